// krx-cfg's page commands as a separate program against simulated units: get, set,
// names import, and backup/restore/diff from one unit into a second.
#include "support/CfgRun.h"
#include "support/SimHarness.h"
#include "unit/NetworkSettings.h"
#include "unit/ObjectNames.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace
{
// Each unit gets its own loopback address, so the two simulated units in restoreIntoASecondUnit
// can run side by side and be told apart on the command line.
const QString First = QStringLiteral("127.0.0.32");
const QString Second = QStringLiteral("127.0.0.33");

// The registers a restore writes: network addresses and lock, then the rest.
QVector<quint16> networkRegisters(krxsim::UnitSim& u)
{
    // The 12 registers from unit 20 at 7 and the one register at unit 19, 32 are joined into one
    // vector, so tests compare the whole set in one step.
    return u.registers(20, 7, 12) + u.registers(19, 32, 1);
}
QVector<quint16> otherRegisters(krxsim::UnitSim& u)
{
    // The unit 26 range of 1000 registers covers every name slot that setName can reach: name 100
    // starts at offset (100 - 1) * 10 = 990 and ends at 999.
    return u.registers(20, 19, 4) + u.registers(21, 4, 8) + u.registers(22, 0, 14) +
           u.registers(26, 0, 1000);
}

// Names are numbered from 1 and each takes 10 registers at unit 26, so name 7 starts at offset 60.
void setName(krxsim::UnitSim& u, int n, const QByteArray& name)
{
    const ObjectNames::Registers r = ObjectNames::encode(name);
    u.setRegisters(26, (n - 1) * 10, QVector<quint16>(r.begin(), r.end()));
}

// Write requests (functions 103, 108, 109) among a TCP unit's requests.
int writes(const SimHarness& sim)
{
    // Byte 7 of a Modbus TCP frame is the function code, because it follows the 7-byte MBAP
    // header; a frame of 7 bytes or fewer would make at() go out of range.
    int count = 0;
    for (const QByteArray& request : sim.requests()) {
        const auto function = quint8(request.at(7));
        // The comparison gives a bool, which adds 0 or 1 to the count.
        count += function == 103 || function == 108 || function == 109;
    }
    return count;
}
} // namespace

// Each test starts simulated units through SimHarness, runs krx-cfg through RunCfg, and then
// checks the exit code, the output and the registers the simulation holds afterwards.
class TestKrxCfgPages : public QObject
{
    Q_OBJECT

private slots:
    // The second unit takes the first's settings byte for byte; its network settings
    // only with --include-network. diff says so before (exit 1) and after (exit 0).
    void restoreIntoASecondUnit_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("includeNetwork");
        QTest::newRow("tcp") << "tcp" << false;
        QTest::newRow("tcp, network") << "tcp" << true;
        QTest::newRow("pty, network") << "pty" << true;
    }
    void restoreIntoASecondUnit()
    {
        QFETCH(QString, kind);
        QFETCH(bool, includeNetwork);
        SimHarness first;
        if (!first.startTcp(First)) QSKIP(qPrintable(first.error()));
        setName(first.unit(), 7, QByteArray("Caf\xe9\x01\"", 6));
        first.unit().setRegisters(20, 7, {10, 1, 2, 3, 10, 1, 2, 254, 255, 255, 255, 0});
        first.unit().setRegisters(21, 4, {1, 1, 10, 1, 2, 9, 600, 47809});
        krxsim::UnitOptions options;
        options.deviceId = 4000;
        options.deviceName = QStringLiteral("Spare");
        SimHarness second(options);
        const bool started =
            kind == QLatin1String("tcp") ? second.startTcp(Second) : second.startPty(1);
        QVERIFY2(started, qPrintable(second.error()));
        const QStringList link =
            kind == QLatin1String("tcp") ? QStringList{"--ip", Second} : QStringList{"--com", "1"};
        const QVector<quint16> secondNetwork = networkRegisters(second.unit());
        QVERIFY(otherRegisters(first.unit()) != otherRegisters(second.unit()));
        QVERIFY(networkRegisters(first.unit()) != secondNetwork);

        QTemporaryDir dir;
        const QString file = dir.filePath("unit.json");
        // The backup is always read from the first unit over TCP, whatever kind the second unit
        // is.
        const CfgRun backup = RunCfg({"--ip", First, "backup", file});
        QVERIFY2(backup.exitCode == 0, Describe(backup));
        const QStringList network =
            includeNetwork ? QStringList{"--include-network"} : QStringList{};
        const CfgRun before = RunCfg(link + QStringList{"diff", file} + network);
        QVERIFY2(before.exitCode == 1, Describe(before));
        QVERIFY2(before.out.contains("Unit Names / 007: file \"Caf\\xE9\\x01\\\"\", unit "
                                     "\"Unit007\"\n"),
                 Describe(before));
        // The "Network / IP Address" line shows up in diff's output only when --include-network is
        // passed.
        QCOMPARE(before.out.contains("Network / IP Address"), includeNetwork);

        const CfgRun restore = RunCfg(link + QStringList{"restore", file} + network);
        QVERIFY2(restore.exitCode == 0, Describe(restore));
        QCOMPARE(otherRegisters(second.unit()), otherRegisters(first.unit()));
        QCOMPARE(networkRegisters(second.unit()),
                 includeNetwork ? networkRegisters(first.unit()) : secondNetwork);
        const CfgRun after = RunCfg(link + QStringList{"diff", file} + network);
        // After the restore, diff must report nothing: exit code 0 and empty output.
        QVERIFY2(after.exitCode == 0 && after.out.isEmpty(), Describe(after));
    }

    // Refused with exit 2 and the reason, nothing written; --force sends what the window
    // would only have asked about.
    void setChecksThePageFirst_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("firmware");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("reg");
        QTest::addColumn<int>("value"); // the register afterwards
        // The refused ID leaves register 22/2 at 1234, the same device ID that getAllAsJson reads
        // from an untouched unit.
        QTest::newRow("reserved device id")
            << QStringList{"set", "bacnet", "--device-id", "4194303"} << 140 << 2
            << "Device ID: Unable To Send New BACnet Configuration Due To Invalid Device ID." << 22
            << 2 << 1234;
        // Only the low 16 bits are checked here: 4194302 is 0x3FFFFE, so the register must hold
        // 0xFFFE, which is 65534.
        QTest::newRow("device id") << QStringList{"set", "bacnet", "--device-id", "4194302"} << 140
                                   << 0 << "" << 22 << 2 << (4194302 & 0xffff);
        QTest::newRow("foreign at bbmd 0.0.0.0")
            << QStringList{"set", "bacnet", "--foreign", "on", "--bbmd", "0.0.0.0"} << 140 << 2
            << "BBMD address is 0.0.0.0" << 21 << 5 << 0;
        QTest::newRow("octet out of range")
            << QStringList{"set", "g50", "--ip", "10.0.0.256"} << 140 << 2
            << "IP Address octet 4: Unable To Send New G50 Settings Due To Invalid Data." << 20
            << 19 << 192;
        QTest::newRow("mask not contiguous")
            << QStringList{"set", "network", "--mask", "255.0.255.0"} << 140 << 2
            << "not contiguous" << 20 << 16 << 255;
        QTest::newRow("mask forced")
            << QStringList{"set", "network", "--mask", "255.0.255.0", "--force"} << 140 << 0 << ""
            << 20 << 16 << 0;
        // On a refusal the lock register keeps the value that NetworkSettings{{}, true} produces.
        // The forced row below leaves the default-constructed value instead.
        QTest::newRow("lock over the network")
            << QStringList{"set", "network", "--allow-network-config", "no"} << 140 << 2
            << "only be re-enabled over a serial connection" << 19 << 32
            << int(NetworkSettings{{}, true}.lockValue());
        QTest::newRow("lock forced")
            << QStringList{"set", "network", "--allow-network-config", "no", "--force"} << 140 << 0
            << "" << 19 << 32 << int(NetworkSettings{}.lockValue());
        // Firmware without the UDP port or the lock: the window's disabled or hidden field.
        QTest::newRow("no udp port") << QStringList{"set", "bacnet", "--udp-port", "47809"} << 138
                                     << 2 << "no UDP port setting" << 21 << 11 << 47808;
        QTest::newRow("no lock box")
            << QStringList{"set", "network", "--allow-network-config", "yes"} << 133 << 2
            << "no \"Allow Config Via Network\" setting" << 19 << 32
            << int(NetworkSettings{{}, true}.lockValue());
        // On firmware 133 an unrelated network set still writes the lock register, with the
        // default-constructed lock value.
        QTest::newRow("no lock box, sent as the window sends it")
            << QStringList{"set", "network", "--ip", "192.168.1.101"} << 133 << 0 << "" << 19 << 32
            << int(NetworkSettings{}.lockValue());
        QTest::newRow("no lock box reads allowed")
            << QStringList{"get", "network"} << 133 << 0 << "Allow Config Via Network:      yes"
            << 19 << 32 << int(NetworkSettings{}.lockValue());
    }

    void setChecksThePageFirst()
    {
        QFETCH(QStringList, args);
        QFETCH(int, firmware);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QFETCH(int, unit);
        QFETCH(int, reg);
        QFETCH(int, value);
        krxsim::UnitOptions options;
        options.firmware = quint16(firmware);
        SimHarness sim(options);
        if (!sim.startTcp(First)) QSKIP(qPrintable(sim.error()));
        // Without the lock the register may hold anything, the locked value too.
        if (args.first() == QLatin1String("get"))
            sim.unit().setRegisters(19, 32, {quint16(NetworkSettings{}.lockValue())});
        // The tool always reaches the unit over TCP at First, and args supplies the page and its
        // options.
        const CfgRun r = RunCfg(QStringList{"--ip", First} + args);
        QVERIFY2(r.exitCode == exitCode, Describe(r));
        // Rows with an empty message always pass this check, because contains("") is true. The
        // output and error streams are joined because a message may be printed on either one.
        QVERIFY2((r.err + r.out).contains(message), Describe(r));
        // Writes are counted only for refused rows; successful rows are judged by the register
        // check below.
        if (exitCode != 0) QCOMPARE(writes(sim), 0);
        // Every row checks one register, the successful rows included.
        QCOMPARE(int(sim.unit().registers(unit, reg, 1).at(0)), value);
    }

    void getAllAsJson()
    {
        SimHarness sim;
        if (!sim.startTcp(First)) QSKIP(qPrintable(sim.error()));
        setName(sim.unit(), 100, "Last, \"one\"");
        const CfgRun r = RunCfg({"--ip", First, "--json", "get", "all"});
        QVERIFY2(r.exitCode == 0, Describe(r));
        QJsonParseError error;
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8(), &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, Describe(r));
        QCOMPARE(o["network"]["ip"].toString(), QString("192.168.1.100"));
        QCOMPARE(o["unit"]["productCode"].toInt(), 2516);
        QCOMPARE(o["bacnet"]["deviceId"].toInt(), 1234);
        const QJsonArray names = o["names"].toArray();
        QCOMPARE(names.size(), 100);
        QCOMPARE(names[99]["name"].toString(), QString("Last, \"one\""));
        // A get must not send any write function.
        QCOMPARE(writes(sim), 0);
    }

    // A bad row refuses the whole file before any write; a good one writes only its rows.
    void namesImport()
    {
        SimHarness sim;
        if (!sim.startTcp(First)) QSKIP(qPrintable(sim.error()));
        QTemporaryDir dir;
        const auto write = [&](const char* name, const QByteArray& csv) {
            QFile f(dir.filePath(name));
            f.open(QIODevice::WriteOnly);
            f.write(csv);
            return f.fileName();
        };
        // The UTF-8 byte order mark and the CRLF line ends are part of the input being tested.
        QByteArray bad = "\xEF\xBB\xBFname,address\r\n";
        for (int n = 1; n <= 10; ++n)
            bad += "N" + QByteArray::number(n) + "," + QByteArray::number(n) + "\r\n";
        // Counting the header as row 1, N1 to N10 are rows 2 to 11, so this row is row 12 in the
        // expected error.
        bad += "Hi!,11\r\n";
        const CfgRun refused = RunCfg({"--ip", First, "names", "import", write("bad.csv", bad)});
        QVERIFY2(refused.exitCode == 2, Describe(refused));
        QVERIFY2(refused.err.contains("Row 12: the name holds \"!\""), Describe(refused));
        // The whole file is refused even though rows 2 to 11 are valid.
        QCOMPARE(writes(sim), 0);

        // The columns come in the reverse order, and the quoted name contains a comma; each of the
        // two rows costs exactly one write.
        const CfgRun ok = RunCfg({"--ip", First, "names", "import",
                                  write("good.csv", "address,name\r\n3,\"A, b\"\r\n9,Z\r\n")});
        QVERIFY2(ok.exitCode == 0 && ok.err.isEmpty(), Describe(ok)); // no progress: a pipe
        QCOMPARE(writes(sim), 2);
        // The lambda sits in parentheses because the commas inside it would otherwise split the
        // QCOMPARE macro's arguments. Address 3 lives at offset (3 - 1) * 10 = 20.
        QCOMPARE(sim.unit().registers(26, 20, 10), ([] {
                     const auto r = ObjectNames::encode("A, b");
                     return QVector<quint16>(r.begin(), r.end());
                 }()));
        // Address 4, at offset 30, is not in the file, so it must still decode to the simulation's
        // default name.
        QCOMPARE(ObjectNames::decode([&] {
                     ObjectNames::Registers r{};
                     const QVector<quint16> v = sim.unit().registers(26, 30, 10);
                     std::copy(v.begin(), v.end(), r.begin());
                     return r;
                 }()),
                 QByteArray("Unit004"));
    }
};

// QTEST_MAIN supplies main(), which creates the application object and runs every private slot as
// a test.
QTEST_MAIN(TestKrxCfgPages)
#include "tst_krxcfg_pages.moc"
