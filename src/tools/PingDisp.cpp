/*
 * Runs the ping window's four echo attempts without a worker thread: each attempt is a posted
 * event handled on the GUI thread, and LetEventsRun pumps events between steps so the window
 * repaints and can be closed. The showing counter changes on every non-spontaneous show and hide.
 * Each posted event and running attempt carries the value it started under, so work begun for an
 * earlier showing is dropped. Echo and Clock are replaceable function members, set here to the
 * ICMP echo and a steady clock.
 */
#include "tools/PingDisp.h"

#include "app/AddressFields.h"
#include "app/AppContext.h"
#include "app/FormHelpers.h"
#include "app/MessageDialog.h"
#include "platform/IcmpEcho.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QThread>
#include <QVBoxLayout>

namespace
{
// The window's private next-attempt message, 0x8000 + 400 in the unit's numbering.
const QEvent::Type NextAttempt = static_cast<QEvent::Type>(QEvent::User + 400);

class NextAttemptEvent : public QEvent
{
public:
    explicit NextAttemptEvent(int showing) : QEvent(NextAttempt), showing(showing) {}
    const int showing;
};

qint64 SteadyMilliseconds()
{
    // Started on the first call, so only differences between readings mean anything.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}
} // namespace

TPingForm::TPingForm(AppContext& context, QWidget* parent) : QDialog(parent), context(context)
{
    setObjectName(QStringLiteral("PingForm"));
    setWindowTitle(QStringLiteral("Ping Test....."));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(337, 209);
    Echo = [](const QString& address) { return PingOnce(address, ReplyTimeoutMs); };
    Clock = SteadyMilliseconds;

    auto* group = new QGroupBox(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("IP Address"), group));
    TargetLabel = new QLabel(group);
    TargetLabel->setObjectName(QStringLiteral("PingTarget_Lab"));
    TargetLabel->setAccessibleDescription(QStringLiteral("IP Address"));
    TargetLabel->setStyleSheet(QStringLiteral("color: rgb(0,0,128); font-weight: bold;"));
    top->addWidget(TargetLabel, 1);
    Results = new QListWidget(group);
    Results->setObjectName(QStringLiteral("PingResults_List"));
    Results->setAccessibleName(QStringLiteral("Ping Results")); // its lines read as their text
    auto* g = new QVBoxLayout(group);
    g->addLayout(top);
    g->addWidget(Results);

    CloseButton = MakeButton(this, QStringLiteral("PingClose_Btn"), QStringLiteral("Close"));
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* v = new QVBoxLayout(this);
    v->addWidget(group, 1);
    v->addWidget(CloseButton, 0, Qt::AlignHCenter);
}

void TPingForm::LetEventsRun()
{
    repaint();
    QCoreApplication::processEvents();
}

void TPingForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous()) return; // restored from the task bar: the test goes on
    ++showing;
    TargetLabel->setText(QStringLiteral("???.???.???.???"));
    attemptCount = 0;
    CloseButton->setEnabled(false);
    Results->clear();
    // Qt stacks override cursors, so busyCursor keeps this window to one set and one matching
    // restore.
    if (!busyCursor) QApplication::setOverrideCursor(Qt::WaitCursor);
    busyCursor = true;
    LetEventsRun();
    // The first attempt is posted rather than called, so the show completes before the echo
    // starts.
    PostNextAttempt();
}

void TPingForm::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (event->spontaneous()) return; // minimised
    // Closed from the title bar while attempts remain: they are dropped.
    ++showing;
    Finish();
}

void TPingForm::PostNextAttempt()
{
    QCoreApplication::postEvent(this, new NextAttemptEvent(showing));
}

void TPingForm::customEvent(QEvent* event)
{
    if (event->type() != NextAttempt) return QDialog::customEvent(event);
    // Events from an earlier showing, or ones arriving while the window is hidden, are dropped.
    if (static_cast<NextAttemptEvent*>(event)->showing == showing && isVisible()) AttemptStep();
}

void TPingForm::AttemptStep()
{
    const int current = showing;
    int octets[4];
    const std::array<QLineEdit*, 4> fields{context.Field(23), context.Field(24), context.Field(25),
                                           context.Field(26)};
    // The address is read again on each attempt from the four fields context.Field gives for 23 to
    // 26.
    if (!ReadAddressFields(fields, octets)) {
        ShowMessageDialog(QStringLiteral("Invalid IP Address Selected."), MsgKind::Error,
                          MsgButtons::Ok);
        Finish(); // leaves the window closable and the cursor as it was
        return;
    }
    target = DottedQuad(octets);
    TargetLabel->setText(target);
    startTime = Clock();
    ++attemptCount;
    // processEvents may run hideEvent, which bumps showing, so the saved value is compared
    // afterwards.
    LetEventsRun();
    if (current != showing) return; // closed meanwhile
    // Echo is called synchronously, so the window waits here until it returns.
    const bool reply = Echo(target);
    if (current == showing) ReplyHandler(reply, current);
}

void TPingForm::ReplyHandler(bool reply, int current)
{
    endTime = Clock();
    // The elapsed time gets one added, so a reply within the same millisecond reads as 1ms.
    Results->addItem(
        reply ? QStringLiteral("Attempt %1: Reply From %2 in %3ms")
                    .arg(attemptCount)
                    .arg(target)
                    .arg(endTime - startTime + 1)
              : QStringLiteral("Attempt %1: No Reply From %2").arg(attemptCount).arg(target));
    LetEventsRun();
    if (current != showing) return;
    // After the fourth result the window is left closable; otherwise the next attempt is posted
    // after the pause.
    if (attemptCount >= Attempts) {
        Finish();
        return;
    }
    QThread::msleep(PauseMs); // the window does not answer during the pause
    PostNextAttempt();
}

void TPingForm::Finish()
{
    CloseButton->setEnabled(true);
    // Restores only if this window set the cursor, so Finish can run from both hideEvent and the
    // attempt path without an extra restore.
    if (busyCursor) QApplication::restoreOverrideCursor();
    busyCursor = false;
}
