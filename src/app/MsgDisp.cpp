#include "app/MsgDisp.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

TMsg_Frm::TMsg_Frm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Msg_Frm"));
    setWindowTitle(QStringLiteral("Msg_Frm"));
    setFixedSize(338, 90);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);

    auto* outline = new QFrame(this);
    outline->setGeometry(rect());
    // A plain box is drawn in the foreground role: grey, without a style sheet to build.
    outline->setFrameStyle(QFrame::Box | QFrame::Plain);
    outline->setForegroundRole(QPalette::Mid);
    outline->setObjectName(QStringLiteral("BusyOutline"));

    auto* panel = new QFrame(outline);
    panel->setObjectName(QStringLiteral("BusyPanel"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);
    panel->setGeometry(rect().adjusted(2, 2, -2, -2));

    text_ = new QLabel(panel);
    text_->setObjectName(QStringLiteral("BusyText"));
    text_->setAlignment(Qt::AlignCenter);
    text_->setFixedSize(280, 46);
    text_->move((panel->width() - 280) / 2, (panel->height() - 46) / 2);
}

void TMsg_Frm::setText(const QString& text)
{
    if (text == text_->text()) return;
    text_->setText(text);
    text_->setAccessibleName(text);
}

QString TMsg_Frm::text() const
{
    return text_->text();
}

QPoint TMsg_Frm::centredPosition(const QRect& mainFrame, const QSize& ownFrame)
{
    // Integer division truncates toward zero, as the placement rule wants.
    return QPoint(mainFrame.left() + (mainFrame.width() - ownFrame.width()) / 2,
                  mainFrame.top() + (mainFrame.height() - ownFrame.height()) / 2);
}

void TMsg_Frm::showCentredOver(const QWidget* mainWindow)
{
    const bool wasHidden = !isVisible();
    if (wasHidden) painted_ = false;
    if (mainWindow) move(centredPosition(mainWindow->frameGeometry(), frameGeometry().size()));
    show();
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        raise(); // headless test runs have no stacking to change
    if (wasHidden) waitUntilPainted();
}

void TMsg_Frm::paintEvent(QPaintEvent* event)
{
    painted_ = true;
    QWidget::paintEvent(event);
}

// A new window is drawn only once the window system has mapped and exposed it, and the
// exchange that usually follows blocks the thread: let that happen first. User input
// stays queued, as during the connect wait; the bound covers a window system that
// never exposes it (a minimised main window). The window's exposed state may still be
// that of its last showing, so only its own paint counts.
void TMsg_Frm::waitUntilPainted()
{
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(ExposeWaitMs);
    while (isVisible() && wake.isActive() && !painted_)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                        QEventLoop::ExcludeSocketNotifiers |
                                        QEventLoop::WaitForMoreEvents);
}
