/*
 * Drives RequestDispatcher against a fake host that logs every timer change, close, unlock and
 * action run, so each test compares the exact sequence of side effects of one DispatchRequests
 * call. Each test starts from a fresh host, fresh flags and a dispatcher whose actions log their
 * request name and whether that request's flag was still raised while the action ran. The tests
 * expect one raised flag to be served per tick in table order, a pending close to override any
 * raised flags, and Timer2 to be off while an action runs. They also expect ServeSoon to ask for a
 * queued dispatch through postDispatch only when no work is running and Timer2 is on.
 */
#include "app/RequestDispatcher.h"

#include <QStringList>
#include <QTest>

namespace
{
// Records what the dispatcher does to the window, in order.
struct FakeHost : DispatchHost {
    // Starts true because a tick that finds Timer2 already off does nothing (see
    // tickAfterTimerStoppedDoesNothing); each served tick switches it off and back on.
    bool timer2 = true;
    bool timer1 = false;
    bool closing = false;
    int posted = 0; // queued dispatches asked for; kept out of the log
    // Compared whole in the tests, so the wording and order of every entry are part of each
    // expectation.
    QStringList log;

    bool isTimer2Enabled() const override { return timer2; }
    void setTimer2Enabled(bool on) override
    {
        timer2 = on;
        log << (on ? "timer2 on" : "timer2 off");
    }
    void setTimer1Enabled(bool on) override
    {
        timer1 = on;
        log << (on ? "timer1 on" : "timer1 off");
    }
    bool closingRequested() const override { return closing; }
    void finishClose() override { log << "finishClose"; }
    void unlockControls() override { log << "unlock"; }
    // Only counts: the tests call DispatchRequests themselves in place of the queued dispatch, so
    // posted tells how many such calls the dispatcher asked for.
    void postDispatch() override { ++posted; }
};

// Indexed by Request value, so it must hold one name per request in enumeration order;
// everyFlagServedInTableOrder uses it as the expected service order.
const char* const Names[] = {"NetworkGet", "NetworkSend", "G50Get",   "G50Send",
                             "BACnetGet",  "BACnetSend",  "NamesGet", "NamesSend",
                             "Restart",    "MacDialog",   "Poll"};
} // namespace

class TestDispatcher : public QObject
{
    Q_OBJECT

    FakeHost host;
    RequestFlags flags;
    // Rebuilt in init because it binds to host and flags, which init reassigns in place rather
    // than replacing, so the bound objects keep their addresses.
    std::unique_ptr<RequestDispatcher> d;

    // Every action logs its name and whether its own flag was still raised.
    void registerAll()
    {
        for (int i = 0; i < int(RequestCount); ++i) {
            const auto r = static_cast<Request>(i);
            // Capturing r lets each action report its own flag: a flag cleared before the action
            // shows flag=0, one cleared after shows flag=1.
            d->setAction(r, [this, r, i] {
                host.log << QString("%1 flag=%2").arg(Names[i]).arg(flags.isRaised(r));
            });
        }
    }

private slots:
    void init()
    {
        // Assigning in place keeps the address the new dispatcher binds to; the previous
        // dispatcher is destroyed when d is reassigned.
        host = FakeHost{};
        flags = RequestFlags{};
        d = std::make_unique<RequestDispatcher>(host, flags);
        registerAll();
    }

    void oneRequestPerTickInPriorityOrder()
    {
        // Poll is raised first yet NetworkGet is served first, so priority follows table order,
        // not raise order.
        flags.raise(Request::Poll);
        flags.raise(Request::NetworkGet);
        d->DispatchRequests();
        // NetworkGet's flag is still raised inside its action and cleared after it; an ordinary
        // request ends with an unlock, and Timer2 is re-enabled last.
        QCOMPARE(host.log, QStringList({"timer2 off", "NetworkGet flag=1", "unlock", "timer2 on"}));
        QVERIFY(!flags.isRaised(Request::NetworkGet));
        QVERIFY(flags.isRaised(Request::Poll));
        host.log.clear();
        d->DispatchRequests();
        // Poll ends by enabling Timer1 instead of unlocking the controls.
        QCOMPARE(host.log, QStringList({"timer2 off", "Poll flag=1", "timer1 on", "timer2 on"}));
        // A firstRaised of -1 means no flag remains.
        QCOMPARE(flags.firstRaised(), -1);
    }

    void everyFlagServedInTableOrder()
    {
        // Raising in reverse shows that the order served does not depend on the order raised.
        for (int i = int(RequestCount) - 1; i >= 0; --i)
            flags.raise(static_cast<Request>(i));
        QStringList served;
        for (int tick = 0; tick < int(RequestCount); ++tick) {
            host.log.clear();
            d->DispatchRequests();
            // Entry 1 of the log is the action's line, right after "timer2 off"; its first word is
            // the request name.
            served << host.log.at(1).section(' ', 0, 0);
        }
        QStringList expected;
        for (const char* n : Names)
            expected << n;
        QCOMPARE(served, expected);
    }

    void restartAndMacDialogClearTheirFlagFirst_data()
    {
        QTest::addColumn<int>("request");
        QTest::newRow("restart") << int(Request::Restart);
        QTest::newRow("mac dialog") << int(Request::MacDialog);
    }
    void restartAndMacDialogClearTheirFlagFirst()
    {
        QFETCH(int, request);
        flags.raise(static_cast<Request>(request));
        d->DispatchRequests();
        // These two clear their flag before the action runs (flag=0), and neither is followed by
        // an unlock or by Timer1.
        QCOMPARE(host.log, QStringList({"timer2 off", QString("%1 flag=0").arg(Names[request]),
                                        "timer2 on"}));
    }

    void closingWinsOverRaisedFlags()
    {
        flags.raise(Request::NetworkSend);
        flags.raise(Request::Poll);
        host.closing = true;
        d->DispatchRequests();
        // With a close pending the tick switches Timer2 off, finishes the close and stops: no
        // action runs and Timer2 stays off, so raised flags are left as they were.
        QCOMPARE(host.log, QStringList({"timer2 off", "finishClose"}));
        QVERIFY(!host.timer2);
        QVERIFY(flags.isRaised(Request::NetworkSend));
    }

    void pollThatStartsClosingLeavesTimer1Off()
    {
        // The replacement action logs nothing, so only the timer changes remain in the log.
        d->setAction(Request::Poll, [this] { host.closing = true; });
        flags.raise(Request::Poll);
        d->DispatchRequests();
        QCOMPARE(host.log, QStringList({"timer2 off", "timer2 on"}));
        // A close requested by the poll keeps Timer1 from being restarted, while the Poll flag is
        // still cleared.
        QVERIFY(!host.timer1);
        QVERIFY(!flags.isRaised(Request::Poll));
    }

    void tickAfterTimerStoppedDoesNothing()
    {
        host.timer2 = false;
        flags.raise(Request::NetworkGet);
        d->DispatchRequests();
        // A tick arriving after Timer2 was switched off, as after a close, changes nothing and
        // serves nothing.
        QVERIFY(host.log.isEmpty());
        QVERIFY(flags.isRaised(Request::NetworkGet));
    }

    void actionRunsWithTimer2Off()
    {
        bool timer2DuringAction = true;
        d->setAction(Request::G50Get, [&] { timer2DuringAction = host.timer2; });
        flags.raise(Request::G50Get);
        d->DispatchRequests();
        // The action runs between the "timer2 off" and "timer2 on" steps, so it observes Timer2
        // disabled.
        QVERIFY(!timer2DuringAction);
        QVERIFY(host.timer2);
    }

    // An idle dispatcher serves a raised flag by a queued dispatch, not on its next tick;
    // the raise itself runs nothing.
    void raisedFlagIsServedAtOnceWhenIdle_data()
    {
        QTest::addColumn<int>("request");
        for (int i = 0; i < int(RequestCount); ++i)
            QTest::newRow(Names[i]) << i;
    }
    void raisedFlagIsServedAtOnceWhenIdle()
    {
        QFETCH(int, request);
        const auto r = static_cast<Request>(request);
        // The hook calls ServeSoon on every raise, so raising a flag asks the idle dispatcher for
        // one queued dispatch.
        flags.setRaiseHook([this] { d->ServeSoon(); });
        flags.raise(r);
        QCOMPARE(host.posted, 1);
        QVERIFY(host.log.isEmpty());
        d->DispatchRequests(); // the queued dispatch
        QCOMPARE(host.log.at(1), QString("%1 flag=%2")
                                     .arg(Names[request])
                                     .arg(int(r < Request::Restart || r == Request::Poll)));
        QVERIFY(!flags.isRaised(r));
        QCOMPARE(host.posted, 1); // nothing left to serve
    }

    // A flag raised while work runs (a click during a serial poll's wait) asks for
    // nothing until that work has ended; then it is served next.
    void flagRaisedDuringWorkWaitsForItsEnd()
    {
        flags.setRaiseHook([this] { d->ServeSoon(); });
        int postedDuringWork = -1;
        d->setAction(Request::Poll, [&] {
            host.log << "Poll";
            flags.raise(Request::G50Get);
            // Recorded inside the action: raising G50Get while the poll runs must not post a
            // dispatch yet.
            postedDuringWork = host.posted;
        });
        flags.raise(Request::Poll);
        QCOMPARE(host.posted, 1);
        d->DispatchRequests();
        QCOMPARE(postedDuringWork, 1);
        // The second post comes only once the poll's tick has finished, so G50Get is served by the
        // next tick.
        QCOMPARE(host.posted, 2);
        QCOMPARE(host.log, QStringList({"timer2 off", "Poll", "timer1 on", "timer2 on"}));
        host.log.clear();
        d->DispatchRequests();
        QCOMPARE(host.log, QStringList({"timer2 off", "G50Get flag=1", "unlock", "timer2 on"}));
    }

    void closeIsServedAtOnceWhenIdle()
    {
        host.closing = true;
        // With no flag raised, a pending close alone is enough for ServeSoon to post.
        d->ServeSoon();
        QCOMPARE(host.posted, 1);
        d->DispatchRequests();
        QCOMPARE(host.log, QStringList({"timer2 off", "finishClose"}));
        d->ServeSoon(); // Timer2 stays off after the close
        QCOMPARE(host.posted, 1);
    }

    // A close raised by the work itself (a restart, a lost link) is served right after.
    void closeRaisedByTheWorkIsServedNext()
    {
        d->setAction(Request::Restart, [this] { host.closing = true; });
        flags.raise(Request::Restart);
        d->DispatchRequests();
        // No raise hook is set here, so this post comes from the dispatcher noticing the close
        // left by the Restart action.
        QCOMPARE(host.posted, 1);
        host.log.clear();
        d->DispatchRequests();
        QCOMPARE(host.log, QStringList({"timer2 off", "finishClose"}));
    }

    void idleTickRestartsTimer2Only()
    {
        // With nothing raised and no close, a tick only turns Timer2 off and on again: no unlock
        // and no Timer1.
        d->DispatchRequests();
        QCOMPARE(host.log, QStringList({"timer2 off", "timer2 on"}));
    }
};

QTEST_GUILESS_MAIN(TestDispatcher)
#include "tst_dispatcher.moc"
