#include "app/RequestDispatcher.h"

#include <QStringList>
#include <QTest>

namespace
{
// Records what the dispatcher does to the window, in order.
struct FakeHost : DispatchHost {
    bool timer2 = true;
    bool timer1 = false;
    bool closing = false;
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
};

const char* const Names[] = {"NetworkGet", "NetworkSend", "G50Get",   "G50Send",
                             "BACnetGet",  "BACnetSend",  "NamesGet", "NamesSend",
                             "Restart",    "MacDialog",   "Poll"};
} // namespace

class TestDispatcher : public QObject
{
    Q_OBJECT

    FakeHost host;
    RequestFlags flags;
    std::unique_ptr<RequestDispatcher> d;

    // Every action logs its name and whether its own flag was still raised.
    void registerAll()
    {
        for (int i = 0; i < int(RequestCount); ++i) {
            const auto r = static_cast<Request>(i);
            d->setAction(r, [this, r, i] {
                host.log << QString("%1 flag=%2").arg(Names[i]).arg(flags.isRaised(r));
            });
        }
    }

private slots:
    void init()
    {
        host = FakeHost{};
        flags = RequestFlags{};
        d = std::make_unique<RequestDispatcher>(host, flags);
        registerAll();
    }

    void oneRequestPerTickInPriorityOrder()
    {
        flags.raise(Request::Poll);
        flags.raise(Request::NetworkGet);
        d->DispatchRequests();
        QCOMPARE(host.log, QStringList({"timer2 off", "NetworkGet flag=1", "unlock", "timer2 on"}));
        QVERIFY(!flags.isRaised(Request::NetworkGet));
        QVERIFY(flags.isRaised(Request::Poll));
        host.log.clear();
        d->DispatchRequests();
        QCOMPARE(host.log, QStringList({"timer2 off", "Poll flag=1", "timer1 on", "timer2 on"}));
        QCOMPARE(flags.firstRaised(), -1);
    }

    void everyFlagServedInTableOrder()
    {
        for (int i = int(RequestCount) - 1; i >= 0; --i)
            flags.raise(static_cast<Request>(i));
        QStringList served;
        for (int tick = 0; tick < int(RequestCount); ++tick) {
            host.log.clear();
            d->DispatchRequests();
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
        QCOMPARE(host.log, QStringList({"timer2 off", QString("%1 flag=0").arg(Names[request]),
                                        "timer2 on"}));
    }

    void closingWinsOverRaisedFlags()
    {
        flags.raise(Request::NetworkSend);
        flags.raise(Request::Poll);
        host.closing = true;
        d->DispatchRequests();
        QCOMPARE(host.log, QStringList({"timer2 off", "finishClose"}));
        QVERIFY(!host.timer2);
        QVERIFY(flags.isRaised(Request::NetworkSend));
    }

    void pollThatStartsClosingLeavesTimer1Off()
    {
        d->setAction(Request::Poll, [this] { host.closing = true; });
        flags.raise(Request::Poll);
        d->DispatchRequests();
        QCOMPARE(host.log, QStringList({"timer2 off", "timer2 on"}));
        QVERIFY(!host.timer1);
        QVERIFY(!flags.isRaised(Request::Poll));
    }

    void tickAfterTimerStoppedDoesNothing()
    {
        host.timer2 = false;
        flags.raise(Request::NetworkGet);
        d->DispatchRequests();
        QVERIFY(host.log.isEmpty());
        QVERIFY(flags.isRaised(Request::NetworkGet));
    }

    void actionRunsWithTimer2Off()
    {
        bool timer2DuringAction = true;
        d->setAction(Request::G50Get, [&] { timer2DuringAction = host.timer2; });
        flags.raise(Request::G50Get);
        d->DispatchRequests();
        QVERIFY(!timer2DuringAction);
        QVERIFY(host.timer2);
    }

    void idleTickRestartsTimer2Only()
    {
        d->DispatchRequests();
        QCOMPARE(host.log, QStringList({"timer2 off", "timer2 on"}));
    }
};

QTEST_GUILESS_MAIN(TestDispatcher)
#include "tst_dispatcher.moc"
