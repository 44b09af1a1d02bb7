#pragma once
#include "app/ChangeMarks.h"
#include "app/ConnectionPage.h"
#include "app/ServiceCode.h"
#include "support/MessageRecorder.h"
#include "support/SimHarness.h"
#include "support/WorkDir.h"
#include "window/AppWindows.h"
#include "window/Main1.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <memory>

// The real main window in a fresh working directory, with every message box
// recorded, connected to a simulated unit; page actions run through the real
// dispatcher on its own timer.
class WindowSession
{
public:
    explicit WindowSession(bool serviceMode = false)
    {
        QStringList args{QStringLiteral("vm_krx_cfg")};
        if (serviceMode) args << ServiceAccessCode();
        w = CreateAppWindows(args);
        w->show();
        activate();
    }
    ~WindowSession()
    {
        w.reset(); // before the recorder and the working directory go
    }

    // False where port 502 cannot be bound (it needs root) or the link fails.
    bool connectTcp(SimHarness& sim, const QString& address)
    {
        if (!sim.startTcp(address)) {
            qWarning("%s", qPrintable(sim.error()));
            return false;
        }
        const QStringList octets = address.split(QLatin1Char('.'));
        for (int i = 0; i < 4; ++i)
            w->ConnPage->Address[std::size_t(i)]->setText(octets.at(i));
        w->ConnPage->ViaNetworkButton->click();
        return w->CloseConnection1->isEnabled();
    }
    bool connectSerial(SimHarness& sim)
    {
        if (!sim.startPty(1)) {
            qWarning("%s", qPrintable(sim.error()));
            return false;
        }
        w->ConnPage->ViaComButton->click();
        return w->CloseConnection1->isEnabled();
    }

    // Clicks a page's button and waits until the dispatcher has served its request and
    // unlocked the window.
    [[nodiscard]] bool press(QAbstractButton* button, Request request, int timeoutMs = 30000)
    {
        button->click();
        if (!w->State().Flags.isRaised(request) || w->isEnabled()) return false;
        const bool served = QTest::qWaitFor(
            [&] { return !w->State().Flags.isRaised(request) && w->isEnabled(); }, timeoutMs);
        activate(); // as a desktop does once the busy window has gone
        return served;
    }

    // The changed mark as the user sees it and as the window records it: 1 with the
    // page marked, its tab highlighted and "Send To Unit" enabled, 0 with none of
    // these, -1 when they disagree.
    int mark(ConfigPageId page, int tab, const QAbstractButton* send) const
    {
        const bool highlighted = w->PageControl->tabBar()->tabTextColor(tab) ==
                                 w->PageControl->palette().color(QPalette::Highlight);
        const bool marked = w->Marks().isMarked(page);
        return highlighted == marked && send->isEnabled() == marked ? int(marked) : -1;
    }

    bool disconnected() const
    {
        return !w->CloseConnection1->isEnabled() && !w->Timer1.isActive() &&
               !w->Timer2.isActive() && w->isEnabled();
    }

    // The main window becomes the active one, so that its widgets take the focus; the
    // offscreen platform leaves no window active otherwise.
    void activate()
    {
        w->activateWindow();
        active = QTest::qWaitFor([&] { return QApplication::activeWindow() == w.get(); }, 5000);
    }

    WorkDir dir;
    MessageRecorder messages;
    std::unique_ptr<TMainForm> w;
    bool active = false;
};

// The function codes of the requests a simulated unit received, in order; the
// function follows the unit address, or the TCP header.
inline QList<int> FunctionsSeen(const SimHarness& sim, bool serial)
{
    const int at = serial ? 1 : 7;
    QList<int> fns;
    for (const QByteArray& frame : sim.requests())
        if (frame.size() > at) fns << quint8(frame.at(at));
    return fns;
}

// How many write requests (103, 104, 109) the unit received; the status poll's
// acknowledgement (108) does not count.
inline int ConfigWritesSeen(const SimHarness& sim, bool serial)
{
    int n = 0;
    for (int fn : FunctionsSeen(sim, serial))
        n += fn == 103 || fn == 104 || fn == 109;
    return n;
}

// The simulated unit refuses (exception reply, nothing stored) every Nth request of
// this unit and function.
inline krxsim::FaultRule RefuseEvery(int unit, int function, int every = 1)
{
    krxsim::FaultRule rule{krxsim::FaultKind::Exception};
    rule.unit = unit;
    rule.function = function;
    rule.every = every;
    return rule;
}

// Types text into the focused widget key by key, characters beyond ASCII too.
inline void TypeText(QWidget* widget, const QString& text)
{
    for (QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}
