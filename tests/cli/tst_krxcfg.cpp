// krx-cfg as a separate program against the simulated unit, over Modbus TCP at the
// unit's port 502 (root, in a network namespace of the test run's own) and over a
// pseudo-terminal.
#include "support/CfgRun.h"
#include "support/SimHarness.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace
{
// One loopback address serves every TCP case in the file, each with a fresh simulated unit bound
// there at port 502.
const QString Address = QStringLiteral("127.0.0.31");

// The link arguments that reach the harness's unit: TCP, or COM1 pointed at its pty.
QStringList linkTo(const QString& kind)
{
    // Any kind but "tcp" picks COM1, which startPty(1) points at the harness's pseudo-terminal.
    return kind == QLatin1String("tcp") ? QStringList{"--ip", Address} : QStringList{"--com", "1"};
}
} // namespace

// krx-cfg runs through RunCfg as a separate process, and its output is checked against what the
// simulated unit holds and what it received.
class TestKrxCfg : public QObject
{
    Q_OBJECT

    // A unit on the link of the row's kind; skips TCP where port 502 cannot be bound.
    bool start(SimHarness& sim, const QString& kind)
    {
        // On failure the harness's own error is kept in skipReason, so QSKIP names why this
        // machine cannot run the row.
        if (kind == QLatin1String("tcp")) {
            if (!sim.startTcp(Address)) {
                skipReason = sim.error();
                return false;
            }
            return true;
        }
        if (!sim.startPty(1)) {
            skipReason = sim.error();
            return false;
        }
        return true;
    }
    QString skipReason;

    // The shared kind column makes each case that uses it run once over TCP and once over the
    // pseudo-terminal.
    static void addLinkRows()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("tcp") << "tcp";
        QTest::newRow("pty") << "pty";
    }

private slots:
    void identifyAsTextAndJson_data() { addLinkRows(); }
    void identifyAsTextAndJson()
    {
        QFETCH(QString, kind);
        krxsim::UnitOptions options;
        // Firmware 139 appears in the text as "KT2516 v1.39" and in JSON both as the number 139
        // and as that label.
        options.firmware = 139;
        options.mac = {0x00, 0x0e, 0x61, 0xaa, 0xbb, 0xcc};
        SimHarness sim(options);
        if (!start(sim, kind)) QSKIP(qPrintable(skipReason));

        const CfgRun text = RunCfg(linkTo(kind) + QStringList{"identify"});
        QVERIFY2(text.exitCode == 0, Describe(text).constData());
        // A "+" after the colon allows any run of spaces, so the column padding of the text output
        // may change.
        QVERIFY2(text.out.contains(QRegularExpression("Product code: +2516\n")),
                 qPrintable(text.out));
        QVERIFY2(text.out.contains(QRegularExpression("Firmware: +KT2516 v1\\.39\n")),
                 qPrintable(text.out));
        QVERIFY2(text.out.contains(QRegularExpression("MAC address: +00:0e:61:aa:bb:cc\n")),
                 qPrintable(text.out));
        QVERIFY2(text.err.isEmpty(), qPrintable(text.err));

        // Global options may follow the subcommand too.
        const CfgRun json = RunCfg(QStringList{"identify"} + linkTo(kind) + QStringList{"--json"});
        QCOMPARE(json.exitCode, 0);
        QJsonParseError error;
        const QJsonObject o = QJsonDocument::fromJson(json.out.toUtf8(), &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(json.out));
        QCOMPARE(o.value("productCode").toInt(), 2516);
        // JSON keeps the raw number while firmwareLabel carries the text form, so scripts need not
        // parse the label.
        QCOMPARE(o.value("firmware").toInt(), 139);
        QCOMPARE(o.value("firmwareLabel").toString(), QString("KT2516 v1.39"));
        QCOMPARE(o.value("mac").toString(), QString("00:0e:61:aa:bb:cc"));
    }

    // Refused with the window's message, and nothing but the identification is asked.
    void anotherProductIsRefused_data() { addLinkRows(); }
    void anotherProductIsRefused()
    {
        QFETCH(QString, kind);
        krxsim::UnitOptions options;
        // 2517 is any code other than the 2516 reported by the default unit.
        options.productCode = 2517;
        SimHarness sim(options);
        if (!start(sim, kind)) QSKIP(qPrintable(skipReason));
        // Restart is asked for, so the check at the end shows the refusal stopped the command
        // before it was sent.
        const CfgRun r = RunCfg(linkTo(kind) + QStringList{"restart"});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("This unit is not a Velmora KRX-50. Terminating Connection..."),
                 qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        const QList<QByteArray> requests = sim.requests();
        QVERIFY(!requests.isEmpty());
        for (const QByteArray& request : requests) // each an identification: 19, 107, 20, 2
            QVERIFY2(request.toHex().contains("136b00140002"), request.toHex().constData());
        QVERIFY(!sim.unit().isRestarting());
    }

    // A TCP peer that accepts and never answers, and a serial line nobody answers on:
    // both end with the window's refusal within the link's own time-out (7 s for the
    // network reply; 5 s for each of the two serial identifications).
    void unansweredUnitEndsWithinTheTimeOut()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        // A pseudo-terminal master that nobody reads or answers; its slave stands in for a serial
        // line with no unit, and the master stays open until both runs finish.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        QVERIFY(master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0);
        const QString slave = QString::fromLocal8Bit(::ptsname(master));

        QProcess tcp, serial;
        QElapsedTimer clock;
        clock.start();
        // Listening on port 0 earlier gave a free port, so this case needs no root; the address is
        // given in host:port form.
        tcp.start(KRX_CFG, {"--ip", QString("127.0.0.1:%1").arg(silent.serverPort()), "identify"});
        // --device takes the slave's path directly, where --com takes a port number.
        serial.start(KRX_CFG, {"--device", slave, "identify"});
        // Both runs start together and are timed from one clock; serial is waited for second,
        // which is fine since it is expected to take longer.
        QVERIFY(tcp.waitForFinished(20000));
        const qint64 tcpMs = clock.elapsed();
        QVERIFY(serial.waitForFinished(20000));
        const qint64 serialMs = clock.elapsed();
        ::close(master);

        for (QProcess* p : {&tcp, &serial}) {
            const QString err = QString::fromLocal8Bit(p->readAllStandardError());
            QCOMPARE(p->exitCode(), 1);
            QVERIFY2(err.contains("No Reply From Unit. Terminating Connection...\nThe unit did "
                                  "not reply."),
                     qPrintable(err));
        }
        // About 7 s for the one network reply, with 0.5 s below and 2.5 s above as tolerance.
        QVERIFY2(tcpMs >= 6500 && tcpMs < 9500, qPrintable(QString::number(tcpMs)));
        // Two serial identifications of 5 s each make about 10 s, hence 9.5 to 13 s.
        QVERIFY2(serialMs >= 9500 && serialMs < 13000, qPrintable(QString::number(serialMs)));
    }

    void badUsageExitsTwoNamingTheField_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("complaint");
        QTest::newRow("no subcommand") << QStringList{"--ip", "127.0.0.1"} << "subcommand";
        QTest::newRow("unknown subcommand")
            << QStringList{"--ip", "127.0.0.1", "reboot"} << "subcommand";
        QTest::newRow("unknown option")
            << QStringList{"--ip", "127.0.0.1", "identify", "--fast"} << "--fast";
        QTest::newRow("no link") << QStringList{"identify"} << "--ip";
        QTest::newRow("two links")
            << QStringList{"--ip", "127.0.0.1", "--com", "1", "identify"} << "--com";
        QTest::newRow("bad address") << QStringList{"--ip", "127.0.0.256", "identify"}
                                     << "--ip \"127.0.0.256\": Invalid IP Address Selected.";
        // 70000 lies beyond the highest TCP port, 65535.
        QTest::newRow("bad port") << QStringList{"--ip", "127.0.0.1:70000", "identify"} << "--ip";
        QTest::newRow("bad com") << QStringList{"--com", "COMX", "identify"} << "--com";
        QTest::newRow("watch zero")
            << QStringList{"--ip", "127.0.0.1", "status", "--watch", "0"} << "--watch";
    }
    void badUsageExitsTwoNamingTheField()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, complaint);
        // Five seconds suffices, since usage errors are refused before any link is opened.
        const CfgRun r = RunCfg(args, 5000);
        // Exit code 2 marks usage errors, apart from the 1 of a failed unit.
        QVERIFY2(r.exitCode == 2, Describe(r).constData());
        QVERIFY2(r.err.contains(complaint), Describe(r).constData());
        QVERIFY(r.out.isEmpty());
    }

    void helpAndVersion()
    {
        // --help after a subcommand shows that subcommand's own options, hence --watch.
        const CfgRun help = RunCfg({"status", "--help"}, 5000);
        QCOMPARE(help.exitCode, 0);
        QVERIFY2(help.out.contains("--watch"), qPrintable(help.out));
        const CfgRun version = RunCfg({"--version"}, 5000);
        QCOMPARE(version.exitCode, 0);
        QProcess window;
        window.start(VM_KRX_CFG, {"--version"});
        QVERIFY(window.waitForFinished(10000));
        const QString expected =
            QString::fromLocal8Bit(window.readAllStandardOutput()).replace("vm_krx_cfg", "krx-cfg");
        QVERIFY(expected.startsWith("krx-cfg 1."));
        QCOMPARE(version.out, expected);
    }

    // The pages' texts of a known block; the block is read, then acknowledged.
    void statusAsTextAndJson_data() { addLinkRows(); }
    void statusAsTextAndJson()
    {
        QFETCH(QString, kind);
        krxsim::UnitOptions options;
        options.bitSwitches = 0x20; // switch 1 off
        SimHarness sim(options);
        if (!start(sim, kind)) QSKIP(qPrintable(skipReason));
        // Forty registers from register 0 of unit 21, the status block; the entries set below
        // drive each expected line.
        QVector<quint16> block(40, 0);
        block[0] = 1;       // Mnet OK
        block[3] = 1;       // G50 link OK
        block[14] = 0x0003; // Start Process, Found G50
        block[15] = 0x0005; // registration off: bit 2 is masked away
        block[18] = 7;      // packets pending
        block[21] = 9;      // NIC revision
        block[22] = 3;      // three Tx buffers
        // block[22] gives three buffers and block[23] to block[25] their busy flags, 0, 1, 0,
        // which read "1 free, 2 busy, 3 free" and [false, true, false].
        block[24] = 1;      // the second busy
        block[38] = 0x0502; // poll state 5, group 2
        block[39] = 0x20;
        sim.unit().setRegisters(21, 0, block);
        // The count before the runs, so each run is checked to add exactly one acknowledgement, at
        // 996 and 1012.
        const int acks = sim.unit().ackCount();

        const CfgRun text = RunCfg(linkTo(kind) + QStringList{"status"});
        QVERIFY2(text.exitCode == 0, Describe(text).constData());
        for (const char* expected :
             {"G50 Comms Link: +G50 Comms Link OK\n", "Mnet Comms State: +Mnet Comms OK\n",
              "NIC Revision ID: +9\n", "Received Packets Pending: +7\n",
              "No. of Tx Buffers: +3 buffers: 1 free, 2 busy, 3 free\n", "\\[x\\] Start Process\n",
              "\\[x\\] Found G50\n", "\\[ \\] Poll Sequence Started\n", "G50 Poll State: +5\n",
              "G50 Group Polled: +2\n", "\\[x\\] Sent I-Am Msg At Startup\n",
              "\\[ \\] Sent Registration Msg \\(registration off\\)\n",
              "Sw-1: OFF Auto mode will report as Auto.\n", "Sw-2: ON +All Present-Value"})
            QVERIFY2(text.out.contains(QRegularExpression(expected)),
                     qPrintable(QString(expected) + "\nin\n" + text.out));
        QCOMPARE(sim.unit().ackCount(), acks + 1);

        const CfgRun json = RunCfg(linkTo(kind) + QStringList{"--json", "status"});
        QCOMPARE(json.exitCode, 0);
        const QJsonObject o = QJsonDocument::fromJson(json.out.toUtf8()).object();
        QCOMPARE(o.value("g50Link").toString(), QString("G50 Comms Link OK"));
        QCOMPARE(o.value("mnet").toString(), QString("Mnet Comms OK"));
        QCOMPARE(o.value("packetsPending").toInt(), 7);
        QCOMPARE(o.value("pollState").toInt(), 5);
        QCOMPARE(o.value("txBuffers").toObject().value("busy").toArray(),
                 QJsonArray({false, true, false}));
        QCOMPARE(o.value("g50Activity").toObject().value("Found G50").toBool(), true);
        QCOMPARE(o.value("bacnetActivity").toObject().value("Sent Registration Msg").toBool(),
                 false);
        QCOMPARE(o.value("bitSwitches").toArray().at(0).toObject().value("state").toString(),
                 QString("OFF"));
        QCOMPARE(sim.unit().ackCount(), acks + 2);
    }

    // Watching, the fourth failed poll in a row ends it as the window's lost link.
    void watchReportsTheLostLink_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("lost");
        QTest::newRow("tcp, connection closed") << "tcp"
                                                << "close,unit=21"
                                                << "Network Connection Has Been Lost.";
        QTest::newRow("pty, replies garbled") << "pty"
                                              << "bad-crc,unit=21"
                                              << "The Connection Has Been Lost.";
    }
    void watchReportsTheLostLink()
    {
        QFETCH(QString, kind);
        QFETCH(QString, fault);
        QFETCH(QString, lost);
        SimHarness sim;
        if (!start(sim, kind)) QSKIP(qPrintable(skipReason));
        // The fault text is parsed to a rule and applied to unit 21, which every status poll
        // reads.
        sim.unit().setFault(*krxsim::FaultRule::parse(fault));
        // Polls every 0.1 s; twenty seconds bounds the run if the watch never ends.
        const CfgRun r = RunCfg(linkTo(kind) + QStringList{"status", "--watch", "0.1"}, 20000);
        QVERIFY2(r.exitCode == 1, Describe(r).constData());
        QVERIFY2(r.err.contains(lost), qPrintable(r.err));
        // The first three failures are each reported as an error, and the fourth as the lost link.
        QCOMPARE(r.err.count("Error Retrieving The Unit's Status."), 3);
        QVERIFY(r.out.isEmpty());
    }

    // Failures that are not four in a row do not end the watch; SIGINT does, cleanly.
    void watchGoesOnUntilInterrupted()
    {
        SimHarness sim;
        if (!start(sim, "tcp")) QSKIP(qPrintable(skipReason));
        // An exception on every second request means at most one failure in a row, never four.
        sim.unit().setFault(*krxsim::FaultRule::parse("exception:4,every=2,unit=21"));
        QProcess p;
        p.start(KRX_CFG, {"--ip", Address, "--json", "status", "--watch", "0.1"});
        QVERIFY(p.waitForStarted());
        // 1.5 s at 0.1 s per poll leaves room for many polls, successes and failures both.
        QTest::qWait(1500);
        QCOMPARE(p.state(), QProcess::Running);
        ::kill(pid_t(p.processId()), SIGINT);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QVERIFY2(err.contains("exception 4: server device failure"), qPrintable(err));
        QVERIFY2(!err.contains("Lost"), qPrintable(err));
        const QStringList lines =
            QString::fromLocal8Bit(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // Each successful poll prints one JSON object per line, each carrying a "time" key.
        QVERIFY2(lines.size() >= 4, qPrintable(lines.join('\n')));
        for (const QString& line : lines)
            QVERIFY2(QJsonDocument::fromJson(line.toUtf8()).object().contains("time"),
                     qPrintable(line));
    }

    // The restart command reaches the unit, and --trace shows every frame of it.
    void restartWithTrace_data() { addLinkRows(); }
    void restartWithTrace()
    {
        QFETCH(QString, kind);
        SimHarness sim;
        if (!start(sim, kind)) QSKIP(qPrintable(skipReason));
        const CfgRun r = RunCfg(linkTo(kind) + QStringList{"--trace", "restart"});
        QVERIFY2(r.exitCode == 0, Describe(r).constData());
        QTRY_VERIFY(sim.unit().isRestarting());

        // The frames as the unit saw them, each shown once as sent, in order.
        const QString stamp = "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}";
        const QString link = kind == "tcp" ? "tcp" : "rtu";
        QStringList sent;
        // Captures the hex bytes of each sent frame; spaces are removed so it compares with the
        // unit's hex of what it received.
        QRegularExpression tx("^" + stamp + " TX " + link + " ((?:[0-9a-f]{2} ?)+)$",
                              QRegularExpression::MultilineOption);
        for (auto it = tx.globalMatch(r.err); it.hasNext();)
            sent << it.next().captured(1).remove(' ');
        QStringList received;
        for (const QByteArray& request : sim.requests())
            received << QString::fromLatin1(request.toHex());
        QCOMPARE(sent, received);
        QCOMPARE(sent.size(), kind == "tcp" ? 2 : 3); // identification (twice on serial), restart
        QVERIFY2(sent.last().contains("1367001d202a"),
                 qPrintable(sent.last())); // 19, 103, 29, 8234
        // Each reply line ends with its time in milliseconds to one decimal.
        QRegularExpression rx("^" + stamp + " RX " + link + " [0-9a-f ]+ \\(\\d+\\.\\d ms\\)$",
                              QRegularExpression::MultilineOption);
        int replies = 0;
        for (auto it = rx.globalMatch(r.err); it.hasNext(); it.next())
            ++replies;
        // One traced reply for each sent frame, so every request was answered.
        QCOMPARE(replies, sent.size());
    }
};

QTEST_GUILESS_MAIN(TestKrxCfg)
#include "tst_krxcfg.moc"
