#pragma once
#include "app/AppWindows.h"
#include "app/ChangeMarks.h"
#include "app/ConnectionPage.h"
#include "app/Main1.h"
#include "support/MessageRecorder.h"
#include "support/SimHarness.h"
#include "support/WorkDir.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <memory>

// Types text into the focused widget key by key, characters beyond ASCII too.
inline void TypeText(QWidget* widget, const QString& text)
{
    for (QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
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

// How many block writes (function 109) the unit received.
inline int BlockWritesIn(const QList<QByteArray>& requests, bool serial)
{
    int n = 0;
    for (const QByteArray& r : requests) // the function follows the unit, or the TCP header
        n += r.size() > 8 && quint8(r[serial ? 1 : 7]) == 109;
    return n;
}

// The real main window in a fresh working directory, with every message box
// recorded, connected to a simulated unit; page actions run through the real
// dispatcher on its own timer.
class ConnectedWindow
{
public:
    ConnectedWindow()
    {
        w = CreateAppWindows({"vm_krx_cfg"});
        w->show();
        activate();
    }

    // False when port 502 cannot be bound here (it needs root).
    bool viaNetwork(SimHarness& sim, const QString& address)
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
    bool viaComPort(SimHarness& sim)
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
    [[nodiscard]] bool press(QPushButton* button, Request request, int timeoutMs = 30000)
    {
        button->click();
        if (!w->State().Flags.isRaised(request) || w->isEnabled()) return false;
        const bool served = QTest::qWaitFor(
            [&] { return !w->State().Flags.isRaised(request) && w->isEnabled(); }, timeoutMs);
        activate(); // as a desktop does once the busy window has gone
        return served;
    }
    // The changed mark: the tab highlighted together with an enabled "Send To Unit".
    bool marked(ConfigPageId id, int tab, const QPushButton* send) const
    {
        const bool highlighted = w->PageControl->tabBar()->tabTextColor(tab) ==
                                 w->PageControl->palette().color(QPalette::Highlight);
        return w->Marks().isMarked(id) && highlighted && send->isEnabled();
    }
    // The main window becomes the active one, so that its widgets take the focus.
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
