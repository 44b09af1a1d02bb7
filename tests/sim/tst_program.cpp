// krx-unit-sim as a program: its command line, its state file and its signals.
#include "RawMaster.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using raw::hex;

class TestProgram : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Output lines up to the one containing `text`, or everything seen when it never comes.
    static QString readUntil(QProcess& p, const QString& text, int ms = 5000)
    {
        // Reads whole lines only, and every line that is ready, so lines past the one sought are
        // consumed and a later call will not see them. It stops early when no output comes before
        // the deadline, as when the process has exited.
        QString seen;
        QDeadlineTimer deadline(ms);
        while (!seen.contains(text) && !deadline.hasExpired()) {
            if (!p.canReadLine() && !p.waitForReadyRead(int(deadline.remainingTime()))) break;
            while (p.canReadLine())
                seen += QString::fromLocal8Bit(p.readLine());
        }
        return seen;
    }

    // An unreadable file gives an empty object. In the written file each unit maps to an array
    // indexed by register.
    static QJsonObject units(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(f.readAll()).object().value("units").toObject();
    }

private slots:
    void helpExplainsEveryOptionWithAnExample()
    {
        QProcess p;
        p.start(KRX_UNIT_SIM, {"--help"});
        QVERIFY(p.waitForFinished(5000));
        const QString help = QString::fromLocal8Bit(p.readAllStandardOutput());
        const QStringList options{"tcp",        "pty",          "serial",        "baud",
                                  "log",        "state",        "firmware",      "product-code",
                                  "mac",        "device-id",    "device-name",   "bit-switches",
                                  "restart-ms", "enforce-lock", "freeze-status", "fault"};
        // Each option's text runs from its own line to the next option's line.
        const QStringList blocks = help.split(QRegularExpression("\\n(?=  -)"));
        for (const QString& name : options) {
            const auto it = std::find_if(blocks.begin(), blocks.end(), [&](const QString& b) {
                // The name must be followed by a space, a newline or nothing, so an option whose
                // name begins another's cannot match the wrong block.
                return b.trimmed().startsWith("--" + name + " ") ||
                       b.trimmed().startsWith("--" + name + "\n") || b.trimmed() == "--" + name;
            });
            QVERIFY2(it != blocks.end(), qPrintable("no --" + name + " in\n" + help));
            // simplified() folds line breaks and runs of spaces, so the example may wrap onto
            // another line.
            QVERIFY2(it->simplified().contains("Example: --" + name), qPrintable(*it));
        }
        for (const char* kind : {"silence", "delay", "bad-crc", "bad-tid", "wrong-unit",
                                 "exception", "split", "trailing", "noise", "close", "hangup"})
            QVERIFY2(help.contains(QString("  %1 ").arg(kind)), kind);
    }

    void refusesBadCommandLines_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("complaint");
        QTest::newRow("nothing to serve") << QStringList{} << "nothing to serve";
        QTest::newRow("bad endpoint") << QStringList{"--tcp", "localhost"} << "ADDRESS:PORT";
        QTest::newRow("bad fault")
            << QStringList{"--tcp", "127.0.0.1:0", "--fault", "explode"} << "explode";
        QTest::newRow("bad firmware")
            << QStringList{"--tcp", "127.0.0.1:0", "--firmware", "x"} << "--firmware";
        QTest::newRow("bad mac") << QStringList{"--tcp", "127.0.0.1:0", "--mac", "00:11"}
                                 << "--mac";
    }

    void refusesBadCommandLines()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, complaint);
        QProcess p;
        p.start(KRX_UNIT_SIM, args);
        QVERIFY(p.waitForFinished(5000));
        // A refusal needs a nonzero exit code and the complaint on standard error.
        QVERIFY(p.exitCode() != 0);
        QVERIFY2(QString::fromLocal8Bit(p.readAllStandardError()).contains(complaint),
                 qPrintable(complaint));
    }

    // A preloaded unit answers what the file says; what was written comes back on SIGUSR1 and at
    // exit.
    void stateFileInAndOut()
    {
        const QString state = dir.filePath("unit.json");
        {
            QFile f(state);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The file gives units and registers as string keys; unit 20 is preloaded at registers
            // 7..10.
            f.write(R"({"units": {"20": {"7": 10, "8": 1, "9": 2, "10": 3}}})");
        }
        QProcess p;
        p.start(KRX_UNIT_SIM,
                {"--tcp", "127.0.0.1:0", "--state", state, "--firmware", "139", "--log"});
        // Port 0 lets the program choose a port, which is read back from its output up to the
        // "ready" line.
        const QString out = readUntil(p, "ready");
        const auto m = QRegularExpression("tcp 127\\.0\\.0\\.1:(\\d+)").match(out);
        QVERIFY2(m.hasMatch(), qPrintable(out));

        raw::Tcp tcp;
        QVERIFY(tcp.connectTo("127.0.0.1", quint16(m.captured(1).toUInt())));
        // 17 is tcpReadReply(4), and mid(9) leaves the four words.
        QCOMPARE(tcp.exchange(1, 20, raw::readPdu(7, 4), 17).mid(9), hex("000A000100020003"));
        // --firmware 139 is 0x008B, which unit 19 reports at register 21.
        QCOMPARE(tcp.exchange(2, 19, raw::readPdu(21, 1), 11).mid(9),
                 hex("008B")); // option beats file
        QCOMPARE(tcp.exchange(3, 20, raw::writeBlockPdu(109, 19, {9, 8, 7, 6}), 12).mid(7),
                 hex("6D00130004"));
        // With --log each frame is printed, and the lines up to the block write's description must
        // include its "TX tcp" line.
        QVERIFY(readUntil(p, "unit 20 write-block(109) start 19 count 4").contains("TX tcp"));

        ::kill(pid_t(p.processId()), SIGUSR1);
        // SIGUSR1 writes the state and leaves the program running. Register 19 of unit 20 then
        // holds the first word of the block.
        QVERIFY(readUntil(p, "state written").contains("state written"));
        QCOMPARE(units(state).value("20").toArray().at(19).toInt(), 9);
        QCOMPARE(p.state(), QProcess::Running);

        QCOMPARE(tcp.exchange(4, 20, raw::writeOnePdu(103, 22, 66), 12).mid(7), hex("6700160042"));
        ::kill(pid_t(p.processId()), SIGTERM);
        // SIGTERM ends the program normally with code 0. The state written at exit keeps the
        // preloaded register 7 and the later write of 66 (0x42) to register 22.
        QVERIFY(p.waitForFinished(5000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        const QJsonArray unit20 = units(state).value("20").toArray();
        QCOMPARE(unit20.at(7).toInt(), 10);
        QCOMPARE(unit20.at(22).toInt(), 66);
    }
};

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
