// Both links reach the simulated unit through the same three operations and
// come back with the same result codes.
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include "link/ModBusPro.h"
#include "link/ResultCode.h"
#include "link/VexlComms.h"
#include "platform/TcpClient.h"
#include "session/RegisterAccess.h"
#include "sim/UnitSim.h"
#include "unit/RegisterMap.h"

using namespace RegisterMap;
using krxsim::FaultKind;
using krxsim::FaultRule;

namespace
{

// Drives RegisterAccess's ReadRegisters, WriteRegister and WriteRegisters over the serial and
// network links against the simulated unit, and checks that both links return the same result code
// for each row of Cases. initTestCase points KRX_COM30 at a pty path in a temporary directory.
// init then starts a fresh simulator on TCP and that pty and opens port 30 and a TCP client, and
// the access picks the link from serialConnection at each call. The rows cover plain reads and
// writes, the unit's refusals, injected exceptions, and split, garbled and missing replies.
// Further tests cover the exchange observer, components replaced after the access was built, and a
// hang-up during a raw RTU read.
constexpr int Port = 30;
// Read buffers are filled with it beforehand, so a buffer still all Sentinel shows that a failed
// read wrote nothing.
constexpr std::uint16_t Sentinel = 0xA5A5;
using Registers = QList<std::uint16_t>;

enum class Op { Read, WriteOne, WriteBlock };

// One table row: the call and its arguments, the fault armed on each link if any, and the code
// both links should return.
struct Case {
    const char* name;
    Op op;
    int unit;
    std::uint8_t function;
    std::uint16_t start;
    Registers values; // a read asks for values.size() registers
    // Armed only on its own link; when empty, the row runs without a fault.
    std::optional<FaultKind> serialFault;
    std::optional<FaultKind> networkFault;
    int result;
};

// Held in a static so the indexes stored by the _data functions stay valid in the test functions.
// In the beyond-area row, 995 plus 10 passes 1000, so the unit refuses it. The garbled row arms
// BadCrc on serial and BadTid on the network, and both expect -1.
const QList<Case>& Cases()
{
    static const QList<Case> cases = {
        {"identification", Op::Read, UnitSystem, FnRead, 20, Registers(2), {}, {}, 1},
        {"network settings", Op::Read, UnitNetwork, FnRead, 7, Registers(12), {}, {}, 1},
        {"status block", Op::Read, UnitStatus, FnRead, 0, Registers(40), {}, {}, 1},
        {"object name 100", Op::Read, UnitNames, FnRead, Name(100).start, Registers(10), {}, {}, 1},
        {"network lock",
         Op::WriteOne,
         UnitSystem,
         FnWriteOne,
         RegNetworkLock,
         {NetworkLockedValue},
         {},
         {},
         1},
        {"acknowledgement", Op::WriteOne, UnitNetwork, FnWriteAck, RegAck, {AckValue}, {}, {}, 1},
        {"IP settings",
         Op::WriteBlock,
         UnitNetwork,
         FnWriteBlock,
         7,
         {10, 1, 2, 3, 10, 1, 2, 254, 255, 255, 255, 0},
         {},
         {},
         1},
        {"MAC address",
         Op::WriteBlock,
         UnitSystem,
         FnWriteMac,
         22,
         {0, 0x0e, 0x61, 9, 8, 7},
         {},
         {},
         1},
        {"unknown function", Op::Read, UnitSystem, 105, 20, Registers(2), {}, {}, 2},
        {"block beyond the area", Op::Read, UnitSystem, FnRead, 995, Registers(10), {}, {}, 2},
        {"exception reply",
         Op::WriteOne,
         UnitSystem,
         FnWriteOne,
         32,
         {0},
         FaultKind::Exception,
         FaultKind::Exception,
         2},
        {"reply in bursts", Op::Read, UnitBacnet, FnRead, 3, Registers(11), FaultKind::Split,
         FaultKind::Split, 1},
        {"garbled reply", Op::Read, UnitSystem, FnRead, 20, Registers(2), FaultKind::BadCrc,
         FaultKind::BadTid, -1},
        {"no reply", Op::Read, UnitSystem, FnRead, 20, Registers(2), FaultKind::Silence,
         FaultKind::Silence, 0},
    };
    return cases;
}

} // namespace

class TestRegisterAccess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void bothLinks_data();
    void bothLinks();
    void observerSeesTheFrames_data();
    void observerSeesTheFrames();
    void followsTheCurrentLink();
    void hangUpOfTheUnitsLine();

private:
    QTemporaryDir dir;
    QString ptyLink;
    quint16 tcpPort = 0;
    std::unique_ptr<krxsim::UnitSim> sim;
    bool serialConnection = false;
    TVexlComms* comms = nullptr;
    std::unique_ptr<TVexlComms> ownedComms;
    TcpClient tcp;
};

// Runs once. It sets KRX_COM30 to the path where init has the simulator create its pty, and init
// then opens port 30.
void TestRegisterAccess::initTestCase()
{
    QVERIFY(dir.isValid());
    ptyLink = dir.filePath("com30");
    qputenv("KRX_COM30", ptyLink.toLocal8Bit());
}

// A fresh simulator for each test. TCP and the pty start first, since the serial component and the
// client open onto them; the test owns the serial component, and comms only borrows it.
void TestRegisterAccess::init()
{
    sim = std::make_unique<krxsim::UnitSim>();
    tcpPort = sim->startTcp(QHostAddress(QStringLiteral("127.0.0.1")));
    QVERIFY2(tcpPort != 0, qPrintable(sim->lastError()));
    QVERIFY2(sim->startPty(ptyLink), qPrintable(sim->lastError()));
    sim->freezeStatus(true);

    ownedComms = std::make_unique<TVexlComms>();
    ownedComms->SetPortNumber(Port);
    ownedComms->SetRxBufferSize(200);
    QVERIFY(ownedComms->OpenPort());
    comms = ownedComms.get();
    QVERIFY(tcp.open(QStringLiteral("127.0.0.1"), QString::number(tcpPort)));
}

// comms is nulled before the component it points to is destroyed, and the simulator goes last.
void TestRegisterAccess::cleanup()
{
    tcp.close();
    comms = nullptr;
    ownedComms.reset();
    sim.reset();
}

// Pairs each case with both links, passing its index into Cases rather than the row itself.
void TestRegisterAccess::bothLinks_data()
{
    QTest::addColumn<bool>("serial");
    QTest::addColumn<int>("index");
    for (int i = 0; i < Cases().size(); ++i) {
        QTest::addRow("serial: %s", Cases()[i].name) << true << i;
        QTest::addRow("network: %s", Cases()[i].name) << false << i;
    }
}

void TestRegisterAccess::bothLinks()
{
    QFETCH(bool, serial);
    QFETCH(int, index);
    const Case& c = Cases()[index];
    serialConnection = serial;
    RegisterAccess access(serialConnection, comms, tcp);

    const int n = int(c.values.size());
    // The area ends at register 1000: 995 + 10 = 1005 lies outside, so nothing is seeded or
    // compared for that row.
    const bool inArea = c.start + n <= 1000;
    // Values the unit does not hold by default, so that a read proves it was read.
    if (c.op == Op::Read && inArea)
        for (int i = 0; i < n; ++i)
            sim->setRegister(c.unit, c.start + i, static_cast<quint16>(0x4100 + i));
    // The registers before the call: what a read should return, and what a failed write must leave
    // unchanged.
    const Registers before = inArea ? sim->registers(c.unit, c.start, n) : Registers();
    // Only the fault for the link under test is armed; Split gets param 30 and every other kind
    // gets -1.
    if (const auto fault = serial ? c.serialFault : c.networkFault) {
        FaultRule rule;
        rule.kind = *fault;
        rule.param = *fault == FaultKind::Split ? 30 : -1;
        sim->setFault(rule);
    }
    // Taken before the call so an acknowledgement write can be shown to add exactly one.
    const int acks = sim->ackCount();

    int result = 99;
    Registers values(c.values.size(), Sentinel);
    const auto count = static_cast<std::uint16_t>(c.values.size());
    switch (c.op) {
    case Op::Read:
        result = access.ReadRegisters(c.unit, c.function, c.start, count, values.data());
        break;
    case Op::WriteOne:
        result = access.WriteRegister(c.unit, c.function, c.start, c.values[0]);
        break;
    case Op::WriteBlock:
        result = access.WriteRegisters(c.unit, c.function, c.start, count, c.values.constData());
        break;
    }
    QCOMPARE(result, c.result);
    // What a page words its failure from: the unit's own refusals carry their standard
    // codes (1 for the unknown function, 2 beyond the area), the injected one its default 4.
    int code = 0;
    // The injected exception row has a serial fault, so its code is 4. The unknown-function row
    // reads with 105, not FnRead, so its code is 1. The beyond-area row reads with FnRead, which
    // gives 2.
    if (result == ResultCode::Exception) code = c.serialFault ? 4 : c.function == FnRead ? 2 : 1;
    QCOMPARE(access.LastResult(), result);
    QCOMPARE(access.LastExceptionCode(), code);

    if (c.op == Op::Read) {
        // A read fills the buffer only on a reply; any other result must leave every Sentinel in
        // place.
        QCOMPARE(values, result == ResultCode::Reply ? before : Registers(count, Sentinel));
    } else if (result == ResultCode::Reply && c.function == FnWriteAck) {
        QCOMPARE(sim->ackCount(), acks + 1);
    } else if (result == ResultCode::Reply) {
        QCOMPARE(sim->registers(c.unit, c.start, count), c.values);
    } else if (inArea) {
        QCOMPARE(sim->registers(c.unit, c.start, count), before);
    }
}

// Runs the observer test on five cases: a read, a block write, an exception, a garbled reply and
// no reply.
void TestRegisterAccess::observerSeesTheFrames_data()
{
    QTest::addColumn<bool>("serial");
    QTest::addColumn<int>("index");
    for (int i = 0; i < Cases().size(); ++i) {
        const QByteArray name = Cases()[i].name;
        if (name != "identification" && name != "IP settings" && name != "exception reply" &&
            name != "garbled reply" && name != "no reply")
            continue;
        QTest::addRow("serial: %s", name.constData()) << true << i;
        QTest::addRow("network: %s", name.constData()) << false << i;
    }
}

// An observer sees each exchange once: the request as the unit received it, the reply
// as the unit sent it (as far as the master took it in), the result and its code.
void TestRegisterAccess::observerSeesTheFrames()
{
    QFETCH(bool, serial);
    QFETCH(int, index);
    const Case& c = Cases()[index];
    serialConnection = serial;
    RegisterAccess access(serialConnection, comms, tcp);
    struct Seen {
        bool serial;
        QByteArray request, reply;
        int result, exceptionCode;
        qint64 roundTripUs;
    };
    QList<Seen> seen;
    // Copies each record's request and reply bytes and its fields into seen.
    access.SetObserver([&](const ExchangeRecord& r) {
        const auto bytes = [](std::span<const std::uint8_t> b) {
            return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
        };
        seen.append({r.serial, bytes(r.request), bytes(r.reply), r.result, r.exceptionCode,
                     qint64(r.roundTrip.count())});
        QVERIFY(access.Busy()); // an observer may not start an exchange of its own
    });
    // Only the kind is set, so the rule keeps its default fields, unlike bothLinks, which gives
    // Split a param.
    if (const auto fault = serial ? c.serialFault : c.networkFault) {
        FaultRule rule;
        rule.kind = *fault;
        sim->setFault(rule);
    }
    // Cleared so the last received and sent entries below belong to this exchange.
    sim->clearTraffic();

    Registers values(c.values.size(), Sentinel);
    const auto count = static_cast<std::uint16_t>(c.values.size());
    const int result =
        c.op == Op::Read ? access.ReadRegisters(c.unit, c.function, c.start, count, values.data())
        : c.op == Op::WriteOne
            ? access.WriteRegister(c.unit, c.function, c.start, c.values[0])
            : access.WriteRegisters(c.unit, c.function, c.start, count, c.values.constData());
    QCOMPARE(result, c.result);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].serial, serial);
    QCOMPARE(seen[0].result, result);
    QCOMPARE(seen[0].exceptionCode, access.LastExceptionCode());
    QVERIFY(seen[0].roundTripUs > 0);

    QByteArray received, sent;
    // Keeps the last request the unit received and the last reply it sent.
    for (const krxsim::TrafficEntry& e : sim->traffic()) {
        if (e.direction == krxsim::TrafficEntry::Direction::Rx) received = e.bytes;
        if (e.direction == krxsim::TrafficEntry::Direction::Tx) sent = e.bytes;
    }
    QCOMPARE(seen[0].request.toHex(' '), received.toHex(' '));
    // A missing reply records no bytes, and a failure records a non-empty start of what the unit
    // sent; otherwise the recorded reply must match byte for byte.
    if (result == ResultCode::NoReply)
        QVERIFY(seen[0].reply.isEmpty());
    else if (result == ResultCode::Failure) // judged on what came, which is all it took in
        QVERIFY2(!seen[0].reply.isEmpty() && sent.startsWith(seen[0].reply),
                 seen[0].reply.toHex(' ').constData());
    else
        QCOMPARE(seen[0].reply.toHex(' '), sent.toHex(' '));

    // Without an observer nothing is kept for anyone.
    access.SetObserver({});
    sim->clearFaults();
    std::uint16_t id[2];
    // A read made after the observer was removed must add no record.
    QCOMPARE(access.ReadRegisters(UnitSystem, FnRead, 20, 2, id), ResultCode::Reply);
    QCOMPARE(seen.size(), 1);
}

// Checks that the access reads the link flag and comms pointer at each call. current is a
// reference to the member, so a later assignment to comms changes what access uses.
// withoutComponent has a null component and fails with -1 on serial.
void TestRegisterAccess::followsTheCurrentLink()
{
    TVexlComms* noComms = nullptr;
    TVexlComms* const& current = comms;
    RegisterAccess access(serialConnection, current, tcp);
    RegisterAccess withoutComponent(serialConnection, noComms, tcp);
    std::uint16_t values[2] = {};

    // Returns the first word of the transport of the last request the unit received: rtu or tcp
    // here.
    auto lastTransport = [this] {
        const auto log = sim->traffic();
        for (auto it = log.crbegin(); it != log.crend(); ++it)
            if (it->direction == krxsim::TrafficEntry::Direction::Rx)
                return it->transport.section(' ', 0, 0);
        return QString();
    };

    serialConnection = true;
    QCOMPARE(withoutComponent.ReadRegisters(UnitSystem, FnRead, 20, 2, values), -1);
    QCOMPARE(access.ReadRegisters(UnitSystem, FnRead, 20, 2, values), 1);
    QCOMPARE(lastTransport(), QStringLiteral("rtu"));
    serialConnection = false;
    QCOMPARE(access.ReadRegisters(UnitSystem, FnRead, 20, 2, values), 1);
    QCOMPARE(lastTransport(), QStringLiteral("tcp"));
    // Register 20 of the system unit holds ProductCodeKrx50, read here over the network.
    QCOMPARE(values[0], ProductCodeKrx50);

    // A component replaced after the access was made is the one used.
    serialConnection = true;
    // With the owned port closed, a serial read fails with -1 until comms points at an open
    // component.
    ownedComms->ClosePort();
    QCOMPARE(access.ReadRegisters(UnitSystem, FnRead, 20, 2, values), -1);
    auto replacement = std::make_unique<TVexlComms>();
    replacement->SetPortNumber(Port);
    replacement->SetRxBufferSize(200);
    QVERIFY(replacement->OpenPort());
    comms = replacement.get();
    QCOMPARE(access.ReadRegisters(UnitSystem, FnRead, 20, 2, values), 1);
    // Pointed back at the owned component before replacement is destroyed at the end of the
    // function, so cleanup never sees a pointer to it.
    comms = ownedComms.get();
    QCOMPARE(access.ReadRegisters(1000, FnRead, 20, 2, values), -1); // no such unit byte
}

// Arms a Hangup fault and calls the raw RTU read directly. The read must report no reply after at
// least a second, its receive thread must stop, and the buffer must keep its Sentinel values.
void TestRegisterAccess::hangUpOfTheUnitsLine()
{
    FaultRule rule;
    rule.kind = FaultKind::Hangup;
    rule.param = 60000;
    sim->setFault(rule);
    std::uint16_t values[2] = {Sentinel, Sentinel};
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(RtuReadRegisters(comms, UnitSystem, FnRead, 20, 2, 10, values), ResultCode::NoReply);
    QVERIFY(clock.elapsed() >= 1000);
    // QTRY_VERIFY2 keeps processing events and retrying until the thread has stopped or its
    // default timeout passes.
    QTRY_VERIFY2(!comms->RxThreadRunning(), "the receive thread ends when the line hangs up");
    QCOMPARE(values[0], Sentinel);
}

QTEST_GUILESS_MAIN(TestRegisterAccess)
#include "tst_registeraccess.moc"
