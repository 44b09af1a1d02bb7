#pragma once
#include "app/AppWindows.h"
#include "app/ConnectionPage.h"
#include "app/Main1.h"
#include "app/ServiceCode.h"
#include "support/MessageRecorder.h"
#include "support/SimHarness.h"
#include "support/WorkDir.h"

#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <memory>

// The real main window in a fresh working directory, with every message box
// recorded, connected to a simulated unit; for tests of the pages end to end.
class WindowSession
{
public:
    explicit WindowSession(bool serviceMode = false)
    {
        QStringList args{QStringLiteral("vm_krx_cfg")};
        if (serviceMode) args << ServiceAccessCode();
        w = CreateAppWindows(args);
        w->show();
    }
    ~WindowSession()
    {
        w.reset(); // before the recorder and the working directory go
    }

    // False where port 502 cannot be bound (the caller skips).
    bool connectTcp(SimHarness& sim, const QString& address)
    {
        if (!sim.startTcp(address)) {
            qWarning("%s", qPrintable(sim.error()));
            return false;
        }
        const QStringList parts = address.split(QLatin1Char('.'));
        for (int i = 0; i < 4; ++i)
            w->ConnPage->Address[std::size_t(i)]->setText(parts.at(i));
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

    // Clicks a page button and waits until the dispatcher has served its request
    // and unlocked the window.
    bool runPageAction(QAbstractButton* button, Request request, int timeoutMs = 15000)
    {
        button->click();
        if (!w->State().Flags.isRaised(request)) return false;
        return QTest::qWaitFor(
            [&] { return !w->State().Flags.isRaised(request) && w->isEnabled(); }, timeoutMs);
    }

    // The changed mark as the user sees it: the tab highlighted and "Send To Unit"
    // enabled; -1 when the two disagree.
    int markShown(int tab, const QAbstractButton* send) const
    {
        const bool highlighted = w->PageControl->tabBar()->tabTextColor(tab) ==
                                 w->PageControl->palette().color(QPalette::Highlight);
        return highlighted == send->isEnabled() ? int(highlighted) : -1;
    }

    bool disconnected() const
    {
        return !w->CloseConnection1->isEnabled() && !w->Timer1.isActive() &&
               !w->Timer2.isActive() && w->isEnabled();
    }

    WorkDir dir;
    MessageRecorder messages;
    std::unique_ptr<TMainForm> w;
};

// The function codes of the requests a simulated unit received, in order.
inline QList<int> FunctionsSeen(const SimHarness& sim, bool serial)
{
    QList<int> fns;
    for (const QByteArray& frame : sim.requests())
        fns << quint8(frame.at(serial ? 1 : 7));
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
