#include "status/ActivityIndicator.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

namespace
{
const QPixmap& tick()
{
    static const QPixmap p(QStringLiteral(":/images/tick.png"));
    return p;
}
} // namespace

ActivityIndicator::ActivityIndicator(const QString& objectName, const QString& caption,
                                     QWidget* parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    auto* lamp = new QWidget(this);
    lamp->setFixedSize(16, 16);
    auto* socket = new QFrame(lamp);
    socket->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    socket->setGeometry(4, 4, 8, 8);
    picture_ = new QLabel(lamp);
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
    setLit(false);
}

void ActivityIndicator::setLit(bool lit)
{
    lit_ = lit;
    picture_->setPixmap(lit ? tick() : QPixmap());
    picture_->setAccessibleDescription(lit ? QStringLiteral("on") : QStringLiteral("off"));
    picture_->repaint();
}

void ActivityIndicator::setCaptionEnabled(bool enabled)
{
    caption_->setEnabled(enabled);
}

bool ActivityIndicator::isCaptionEnabled() const
{
    return caption_->isEnabled();
}
