// Opening a link to the unit and the identification exchange, without a window:
// what the command-line tool and the window both stand on.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

#include "link/VexlComms.h"
#include "platform/TcpClient.h"
#include "session/Identification.h"
#include "session/UnitLink.h"
#include "sim/UnitSim.h"
#include "support/SimHarness.h"
#include "unit/RegisterMap.h"

using krxsim::FaultKind;
using krxsim::FaultRule;

namespace
{

const QString NoReply = QStringLiteral("No Reply From Unit. Terminating Connection...");
const QString WrongProduct =
    QStringLiteral("This unit is not a Velmora KRX-50. Terminating Connection...");

// One identification scenario, run over both links. result is 1 when the unit answered, 2 for an
// exception, -1 for a garbled reply and 0 for no reply. The three flags are the expected feature
// answers.
struct Case {
    const char* name;
    std::uint16_t product;
    std::uint16_t firmware;
    std::optional<FaultKind> fault;
    int result;
    bool accepted;
    bool networkLock, udpPort, upgrade;
};

const QList<Case>& Cases()
{
    // The firmware rows mark the edges: 134 first has the network lock, 139 the UDP port, 999 the
    // upgrade. A foreign product code is refused but still gets the flags from its firmware. Every
    // fault row expects all flags false.
    static const QList<Case> cases = {
        {"KRX-50 v1.40", 2516, 140, {}, 1, true, true, true, false},
        {"v1.33: no network lock", 2516, 133, {}, 1, true, false, false, false},
        {"v1.34: network lock", 2516, 134, {}, 1, true, true, false, false},
        {"v1.38: no UDP port", 2516, 138, {}, 1, true, true, false, false},
        {"v1.39: UDP port", 2516, 139, {}, 1, true, true, true, false},
        {"v9.98: no upgrade", 2516, 998, {}, 1, true, true, true, false},
        {"v9.99: upgrade", 2516, 999, {}, 1, true, true, true, true},
        {"another product", 2515, 140, {}, 1, false, true, true, false},
        {"product code 0", 0, 140, {}, 1, false, true, true, false},
        {"exception reply", 2516, 140, FaultKind::Exception, 2, false, false, false, false},
        {"garbled reply", 2516, 140, FaultKind::BadCrc, -1, false, false, false, false},
        {"no reply", 2516, 140, FaultKind::Silence, 0, false, false, false, false},
    };
    return cases;
}

} // namespace

class TestIdentification : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void identify_data();
    void identify();
    void openSerial_data();
    void openSerial();
    void openNetwork();

private:
    // Holds the simulator's pty "unit" and the files openSerial makes.
    QTemporaryDir dir;
    std::unique_ptr<krxsim::UnitSim> sim;
    quint16 tcpPort = 0;
    // Deleted in cleanup. openSerial also deletes it and replaces it.
    TVexlComms* comms = nullptr;
    TcpClient tcp;
    // Set before each RegisterAccess is built, to choose serial or network for it.
    bool serialConnection = false;
};

void TestIdentification::init()
{
    QVERIFY(dir.isValid());
    sim = std::make_unique<krxsim::UnitSim>();
    sim->freezeStatus(true);
    // A port of 0 means the TCP listener did not start.
    tcpPort = sim->startTcp(QHostAddress(QStringLiteral("127.0.0.1")));
    QVERIFY2(tcpPort != 0, qPrintable(sim->lastError()));
    const QString pty = dir.filePath(QStringLiteral("unit"));
    QVERIFY2(sim->startPty(pty), qPrintable(sim->lastError()));
    // Opened by its device path, as a second front end may name it.
    comms = NewUnitSerialPort(pty, this);
    QVERIFY2(OpenUnitSerialPort(*comms).opened(), qPrintable(comms->OpenFailure()));
    // The serial line settings are expected to be 9600 baud, 8 data bits, no parity and one stop
    // bit.
    QCOMPARE(comms->BaudRate(), 9600u);
    QCOMPARE(int(comms->DataBits()), 8);
    QCOMPARE(comms->Parity(), TVexlComms::None);
    QCOMPARE(comms->StopBits(), TVexlComms::sb1);
    QVERIFY(tcp.open(QStringLiteral("127.0.0.1"), QString::number(tcpPort)));
}

void TestIdentification::cleanup()
{
    // Both links are closed before the simulator behind them is destroyed.
    tcp.close();
    delete comms;
    comms = nullptr;
    sim.reset();
}

void TestIdentification::identify_data()
{
    QTest::addColumn<bool>("serial");
    QTest::addColumn<int>("index");
    for (int i = 0; i < Cases().size(); ++i) {
        // Each case runs twice, once over serial and once over the network, under names that tell
        // the two apart.
        QTest::addRow("serial: %s", Cases()[i].name) << true << i;
        QTest::addRow("network: %s", Cases()[i].name) << false << i;
    }
}

void TestIdentification::identify()
{
    using namespace RegisterMap;
    QFETCH(bool, serial);
    QFETCH(int, index);
    const Case& c = Cases()[index];
    serialConnection = serial;
    RegisterAccess access(serialConnection, comms, tcp);
    sim->setRegister(UnitSystem, RegProductCode, c.product);
    sim->setRegister(UnitSystem, RegFirmwareVersion, c.firmware);
    if (c.fault) {
        FaultRule rule;
        // BadCrc applies only to serial frames, so the network run garbles its reply with BadTid
        // instead and expects the same -1.
        rule.kind = *c.fault == FaultKind::BadCrc && !serial ? FaultKind::BadTid : *c.fault;
        sim->setFault(rule);
    }
    // Only the frames of this one identification are counted below.
    sim->clearTraffic();

    const Identification id = ReadIdentification(access);

    QCOMPARE(id.result, c.result);
    QCOMPARE(id.answered(), c.result == 1);
    // An unanswered read leaves the product code and firmware at 0.
    QCOMPARE(id.productCode, id.answered() ? c.product : std::uint16_t(0));
    QCOMPARE(id.firmware, id.answered() ? int(c.firmware) : 0);
    QCOMPARE(id.accepted(), c.accepted);
    QCOMPARE(id.hasNetworkLock(), c.networkLock);
    QCOMPARE(id.hasUdpPort(), c.udpPort);
    QCOMPARE(id.canUpgrade(), c.upgrade);
    // Code 0 picks NoReply, so the answered "product code 0" row also gets the no-reply text.
    QCOMPARE(RefusalMessage(id.productCode), id.productCode == 0 ? NoReply : WrongProduct);

    // One request, for unit 19, registers 20 and 21.
    const QByteArray pdu("\x13\x6b\x00\x14\x00\x02", 6);
    int requests = 0;
    for (const krxsim::TrafficEntry& e : sim->traffic()) {
        if (e.direction != krxsim::TrafficEntry::Direction::Rx) continue;
        ++requests;
        // Network frames are compared after their first six bytes, serial frames from the start.
        QCOMPARE(e.bytes.mid(serial ? 0 : 6, 6).toHex(' '), pdu.toHex(' '));
    }
    QCOMPARE(requests, 1);
}

void TestIdentification::openSerial_data()
{
    QTest::addColumn<QString>("device"); // empty: COM77 by its number
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("message"); // how the message starts
    const QString file = dir.filePath(QStringLiteral("plain-file"));
    const QString missing = dir.filePath(QStringLiteral("missing"));
    // With KRX_COM77 unset, COM77 resolves to no device at all.
    QTest::newRow("COM number without a device")
        << QString() << int(SerialOpening::Outcome::Unavailable)
        << QStringLiteral("Unable To Open Comms Port [COM77].\rPlease Select Another.\r"
                          "COM77: no device stands for this port");
    QTest::newRow("missing device")
        << missing << int(SerialOpening::Outcome::Unavailable)
        << QStringLiteral("Unable To Open Comms Port [%1].\rPlease Select Another.\r%1: ")
               .arg(missing);
    QTest::newRow("not a serial device")
        << file << int(SerialOpening::Outcome::NotSerial)
        << QStringLiteral("File Handle is not a Comm Handle.\r%1: ").arg(file);
}

void TestIdentification::openSerial()
{
    QFETCH(QString, device);
    QFETCH(int, outcome);
    QFETCH(QString, message);
    QFile plain(dir.filePath(QStringLiteral("plain-file")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    // Unset so the rows with an empty device cannot resolve COM77.
    qunsetenv("KRX_COM77");

    std::unique_ptr<TVexlComms> port(device.isEmpty() ? NewUnitSerialPort(77, nullptr)
                                                      : NewUnitSerialPort(device, nullptr));
    const SerialOpening opening = OpenUnitSerialPort(*port);
    QCOMPARE(int(opening.outcome), outcome);
    QVERIFY2(opening.message.startsWith(message), qPrintable(opening.message));
    // A failed open leaves the port closed.
    QVERIFY(!port->IsOpen());

    // The same number pinned to the unit's line opens and answers.
    qputenv("KRX_COM77", dir.filePath(QStringLiteral("unit")).toLocal8Bit());
    delete comms; // the unit's line takes one master at a time
    comms = NewUnitSerialPort(77, this);
    QVERIFY(OpenUnitSerialPort(*comms).opened());
    serialConnection = true;
    RegisterAccess access(serialConnection, comms, tcp);
    QVERIFY(ReadIdentification(access).accepted());
    qunsetenv("KRX_COM77");
}

void TestIdentification::openNetwork()
{
    // The unit's own port, 502, on a loopback address of its own.
    SimHarness unit;
    // Needs the unit's own port on its own address. When that cannot be bound, the test is
    // skipped.
    if (!unit.startTcp(QStringLiteral("127.0.0.34")))
        QSKIP(qPrintable(unit.error() + " (needs root)"));
    TcpClient client;
    QVERIFY(OpenUnitNetworkLink(client, QStringLiteral("127.0.0.34")));
    QVERIFY(client.isOpen());
    // Only the address was given, so 502 is the port the link picked.
    QCOMPARE(client.port(), QStringLiteral("502"));
    serialConnection = false;
    RegisterAccess access(serialConnection, comms, client);
    QVERIFY(ReadIdentification(access).accepted());

    // Nothing listens there: refused at once, and nothing of the attempt is kept.
    QVERIFY(!OpenUnitNetworkLink(client, QStringLiteral("127.0.0.35")));
    // The client was open before this call; a failed attempt leaves it closed.
    QVERIFY(!client.isOpen());
    QCOMPARE(NotRespondingMessage(QStringLiteral("127.0.0.35")),
             QStringLiteral("127.0.0.35 is not responding. Please Select Another IP Address."));
}

QTEST_GUILESS_MAIN(TestIdentification)
#include "tst_identification.moc"
