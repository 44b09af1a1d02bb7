/*
 * Builds a lamp-and-caption widget whose 16 by 16 picture shows a tick while lit, over a small
 * sunken frame. The lit flag lives on LampPicture, so an accessibility factory installed once can
 * present the picture as a read-only check box. setLit announces each change to screen readers.
 */
#include "status/ActivityIndicator.h"

#include <QAccessibleWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

namespace
{
const QPixmap& tick()
{
    // Loaded on first use and shared by every lamp.
    static const QPixmap p(QStringLiteral(":/images/tick.png"));
    return p;
}
} // namespace

// The lamp's picture, known to the accessibility factory by its type.
class LampPicture : public QLabel
{
public:
    using QLabel::QLabel;
    bool lit = false;
};

namespace
{
// A screen reader hears the lamp as a read-only check box, ticked while lit.
class LampAccessible : public QAccessibleWidget
{
public:
    explicit LampAccessible(LampPicture* lamp) : QAccessibleWidget(lamp, QAccessible::CheckBox) {}
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = static_cast<const LampPicture*>(widget())->lit;
        s.readOnly = true;
        return s;
    }
};

QAccessibleInterface* lampFactory(const QString&, QObject* object)
{
    // Returning null leaves any other object to Qt's own accessibility handling.
    if (auto* lamp = dynamic_cast<LampPicture*>(object)) return new LampAccessible(lamp);
    return nullptr;
}
} // namespace

ActivityIndicator::ActivityIndicator(const QString& objectName, const QString& caption,
                                     QWidget* parent)
    : QWidget(parent)
{
    // A function-local static runs its initialiser once, so the factory is installed with the
    // first indicator only.
    static const bool factoryInstalled = (QAccessible::installFactory(lampFactory), true);
    Q_UNUSED(factoryInstalled);
    setObjectName(objectName);
    auto* lamp = new QWidget(this);
    lamp->setFixedSize(16, 16);
    auto* socket = new QFrame(lamp);
    socket->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Centred in the 16 by 16 lamp (4 + 8 + 4 = 16). The picture is created later and sits above
    // it, so the frame shows through when no tick is drawn.
    socket->setGeometry(4, 4, 8, 8);
    picture_ = new LampPicture(lamp);
    picture_->setObjectName(objectName + QStringLiteral("_Img"));
    picture_->setGeometry(0, 0, 16, 16);
    picture_->setAccessibleName(caption);

    caption_ = new QLabel(caption, this);
    caption_->setObjectName(objectName + QStringLiteral("_Lab"));

    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    h->addWidget(lamp);
    h->addWidget(caption_, 1);
    // Since lit starts false, changed is false here and no accessibility event is sent at
    // construction.
    setLit(false);
}

void ActivityIndicator::setLit(bool lit)
{
    const bool changed = lit != picture_->lit;
    picture_->lit = lit;
    picture_->setPixmap(lit ? tick() : QPixmap());
    picture_->repaint();
    if (changed) {
        QAccessible::State checked;
        checked.checked = true;
        // The state passed marks which flag changed, not its new value; a screen reader reads that
        // from state().
        QAccessibleStateChangeEvent event(picture_, checked);
        QAccessible::updateAccessibility(&event);
    }
}

void ActivityIndicator::setCaptionEnabled(bool enabled)
{
    caption_->setEnabled(enabled);
}

bool ActivityIndicator::isCaptionEnabled() const
{
    return caption_->isEnabled();
}

bool ActivityIndicator::isLit() const
{
    return picture_->lit;
}
