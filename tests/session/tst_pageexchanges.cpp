// The pages' exchanges without a window, over both links against the simulated unit:
// the requests each one makes in order, where a failure stops it and what it reports,
// the BACnet UDP port's firmware gate and the names' progress and skipped rows.
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "link/VexlComms.h"
#include "platform/TcpClient.h"
#include "session/BacnetExchange.h"
#include "session/G50Exchange.h"
#include "session/NamesExchange.h"
#include "session/NetworkExchange.h"
#include "session/RegisterAccess.h"
#include "session/UnitLink.h"
#include "sim/UnitSim.h"
#include "support/RequestKeys.h"
#include "unit/MacAddress.h"

using namespace RegisterMap;
using krxsim::FaultKind;
using krxsim::FaultRule;

namespace
{

using Req = RequestKey;

// Runs each page exchange against the simulated unit, over the serial link and over the network
// link, and checks the request keys the unit recorded, in order. The tests pick the link by
// setting serialConnection through link() before run() starts the exchange on the shared access.
// init() starts the simulator's TCP listener and pty, opens both clients and clears the traffic,
// so seen() holds only the test's own requests. The failure cases arm a FaultRule on the simulator
// and check the outcome's done count, failed block, result and exception code, and that nothing
// follows the failed request. Two further tests cover the BACnet UDP port under the firmware flag
// and the progress and name callbacks of the names exchange.
enum class Action {
    NetworkRead,
    NetworkWrite,
    Restart,
    Mac,
    G50Read,
    G50Write,
    BacnetRead,
    BacnetWrite,
    NamesRead,
    NamesWrite
};

// Builds the row numbers 1 to last in order, and is empty when last is below 1; Upto(3) gives {1,
// 2, 3}. It supplies the 100 name rows and the progress values the tests expect.
QList<int> Upto(int last)
{
    QList<int> n;
    for (int i = 1; i <= last; ++i)
        n << i;
    return n;
}

// The rows a names write in these tests treats as filled.
const QList<int> FilledRows{3, 4, 50, 100};

// Turns FilledRows into the mask a names write takes, so the rows written and the keys expected
// come from one list.
FilledNameRows Filled()
{
    FilledNameRows f;
    for (int n : FilledRows)
        f.fill(n);
    return f;
}

} // namespace

class TestPageExchanges : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void requests_data();
    void requests();
    void stopsAtFirstFailure_data();
    void stopsAtFirstFailure();
    void udpPortGate_data();
    void udpPortGate();
    void namesProgress_data();
    void namesProgress();

private:
    // Sets the flag the shared access was built on and returns that access, so one RegisterAccess
    // serves both links. It must be called before the exchange runs, since the access picks the
    // link from the flag at each call, as followsTheCurrentLink in the register access test shows.
    RegisterAccess& link(bool serial)
    {
        serialConnection = serial;
        return access;
    }
    QList<Req> seen(bool serial) const;
    ExchangeOutcome run(Action action, RegisterAccess& r);

    QTemporaryDir dir;
    std::unique_ptr<krxsim::UnitSim> sim;
    TVexlComms* comms = nullptr;
    TcpClient tcp;
    bool serialConnection = true;
    // Declared after the flag, comms and tcp, so those are initialized first. comms is still null
    // here and is only set in init; this works because the access reads the variable at each call
    // rather than keeping its value from construction.
    RegisterAccess access{serialConnection, comms, tcp};
};

// Runs before each test row, so every row gets a fresh simulator. The pty must exist before the
// serial port opens on it, and clearing the traffic last leaves seen() with only the test's own
// requests.
void TestPageExchanges::init()
{
    QVERIFY(dir.isValid());
    sim = std::make_unique<krxsim::UnitSim>();
    sim->freezeStatus(true);
    const quint16 port = sim->startTcp(QHostAddress(QStringLiteral("127.0.0.1")));
    // startTcp returns 0 when it cannot listen, and the simulator's lastError becomes the failure
    // message.
    QVERIFY2(port != 0, qPrintable(sim->lastError()));
    const QString pty = dir.filePath(QStringLiteral("unit"));
    QVERIFY2(sim->startPty(pty), qPrintable(sim->lastError()));
    comms = NewUnitSerialPort(pty, this);
    QVERIFY(OpenUnitSerialPort(*comms).opened());
    QVERIFY(tcp.open(QStringLiteral("127.0.0.1"), QString::number(port)));
    sim->clearTraffic();
}

// Closes the TCP client and drops the serial component before the simulator goes. comms is reset
// to null so the access holds no dangling pointer between rows.
void TestPageExchanges::cleanup()
{
    tcp.close();
    delete comms;
    comms = nullptr;
    sim.reset();
}

// Decodes what the simulator received on the given link into keys of unit, function, start and
// count, so both framings compare against one expected list.
QList<Req> TestPageExchanges::seen(bool serial) const
{
    return RequestKeys(sim->traffic(), serial);
}

// Runs one exchange with fixed inputs and returns its outcome; for the reads only the outcome is
// kept. The final default return is reached only for a value outside Action.
ExchangeOutcome TestPageExchanges::run(Action action, RegisterAccess& r)
{
    NetworkSettings network;
    // Twelve values fill the twelve-register address block at 7 of unit 20 that the expected write
    // key names.
    network.octets = {10, 1, 2, 3, 10, 1, 2, 1, 255, 255, 255, 0};
    BacnetSettings bacnet;
    bacnet.deviceName = "Dev";
    NamesExchange::Names names;
    // Every row holds text, so which rows a write sends depends only on Filled().
    names.fill("Name");
    switch (action) {
    case Action::NetworkRead:
        return NetworkExchange::ReadSettings(r).outcome;
    case Action::NetworkWrite:
        return NetworkExchange::WriteSettings(r, network);
    case Action::Restart:
        return NetworkExchange::Restart(r);
    case Action::Mac:
        return NetworkExchange::WriteMac(r, ::MacAddress{{0, 14, 97, 4, 5, 6}});
    case Action::G50Read:
        return G50Exchange::ReadSettings(r).outcome;
    case Action::G50Write:
        return G50Exchange::WriteSettings(r, G50Settings{{10, 1, 2, 60}});
    case Action::BacnetRead:
        // The true is the firmware flag that udpPortGate varies; here the UDP port is treated as
        // present.
        return BacnetExchange::ReadSettings(r, true).outcome;
    case Action::BacnetWrite:
        return BacnetExchange::WriteSettings(r, bacnet);
    case Action::NamesRead:
        return NamesExchange::ReadNames(r).outcome;
    case Action::NamesWrite:
        return NamesExchange::WriteNames(r, names, Filled());
    }
    return {};
}

// Each case is added twice, under tags beginning with serial and network, and the test picks the
// link from that prefix. A key reads as unit, function, start, count: the network read asks unit
// 20 with 107 for 12 registers at 7, then asks unit 19 for 8 at 20 and 1 at 32. One expected list
// serves both links.
void TestPageExchanges::requests_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QList<Req>>("expected");
    const struct {
        const char* name;
        Action action;
        QList<Req> requests;
    } cases[] = {
        {"Network read",
         Action::NetworkRead,
         {{20, 107, 7, 12}, {19, 107, 20, 8}, {19, 107, 32, 1}}},
        {"Network write: addresses, then lock",
         Action::NetworkWrite,
         {{20, 109, 7, 12}, {19, 103, 32, 1}}},
        {"restart", Action::Restart, {{19, 103, 29, 1}}},
        {"MAC address", Action::Mac, {{19, 104, 22, 6}}},
        {"G50 read", Action::G50Read, {{20, 107, 19, 4}}},
        {"G50 write", Action::G50Write, {{20, 109, 19, 4}}},
        {"BACnet read", Action::BacnetRead, {{22, 107, 0, 3}, {22, 107, 3, 11}, {21, 107, 4, 8}}},
        {"BACnet write", Action::BacnetWrite, {{22, 109, 0, 3}, {22, 109, 3, 11}, {21, 109, 4, 8}}},
        {"names read: all 100", Action::NamesRead, NameRequestKeys(107, Upto(100))},
        {"names write: filled rows only", Action::NamesWrite, NameRequestKeys(109, FilledRows)},
    };
    for (const auto& c : cases) {
        QTest::addRow("serial: %s", c.name) << int(c.action) << c.requests;
        QTest::addRow("network: %s", c.name) << int(c.action) << c.requests;
    }
}

void TestPageExchanges::requests()
{
    QFETCH(int, action);
    QFETCH(QList<Req>, expected);
    const bool serial = QString(QTest::currentDataTag()).startsWith("serial");
    const ExchangeOutcome outcome = run(Action(action), link(serial));
    QVERIFY2(outcome.ok(), qPrintable(outcome.reason()));
    // There is one step per request, so a full success reports done equal to the request count.
    QCOMPARE(outcome.done, expected.size());
    QCOMPARE(seen(serial), expected);
}

// Each row holds the action, the fault to arm, how many steps went through, the failed request's
// key, and the result and exception code the outcome should carry.
void TestPageExchanges::stopsAtFirstFailure_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<FaultRule>("fault");
    QTest::addColumn<int>("done");   // steps that went through, then the failed one
    QTest::addColumn<Req>("failed"); // the failed step's block
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("exception");
    const auto add = [](const char* name, Action action, FaultRule fault, int done, Req failed) {
        // Only an injected exception gives result 2, with the fault's param as its code; any other
        // fault gives -1 with code 0.
        const int result = fault.kind == FaultKind::Exception ? 2 : -1;
        const int code = result == 2 ? fault.param : 0;
        QTest::addRow("serial: %s", name)
            << int(action) << fault << done << failed << result << code;
        // fault is the lambda's own copy, so only the network row changes: a bad CRC belongs to
        // the serial framing, and the network row arms BadTid instead, with the same expected
        // result.
        if (fault.kind == FaultKind::BadCrc) fault.kind = FaultKind::BadTid;
        QTest::addRow("network: %s", name)
            << int(action) << fault << done << failed << result << code;
    };
    // The unit refuses the nth request to the failed step's unit and function with code.
    const auto refuse = [&](const char* name, Action action, int done, Req failed, int nth,
                            int code) {
        // The fault hits the nth request sent to that unit with that function, so nth counts the
        // earlier requests that share the pair.
        add(name, action, FaultRule{FaultKind::Exception, code, nth, failed.unit, failed.function},
            done, failed);
    };
    refuse("Network read, addresses", Action::NetworkRead, 0, {20, 107, 7, 12}, 1, 2);
    refuse("Network read, identity", Action::NetworkRead, 1, {19, 107, 20, 8}, 1, 4);
    // nth is 2 because the identity read before it also goes to unit 19 with 107, which makes the
    // lock the second such request.
    refuse("Network read, lock", Action::NetworkRead, 2, {19, 107, 32, 1}, 2, 6);
    refuse("Network write, addresses: no lock", Action::NetworkWrite, 0, {20, 109, 7, 12}, 1, 3);
    refuse("Network write, lock", Action::NetworkWrite, 1, {19, 103, 32, 1}, 1, 4);
    refuse("BACnet write, Device ID", Action::BacnetWrite, 0, {22, 109, 0, 3}, 1, 4);
    refuse("BACnet write, Device Name", Action::BacnetWrite, 1, {22, 109, 3, 11}, 2, 5);
    refuse("BACnet write, options", Action::BacnetWrite, 2, {21, 109, 4, 8}, 1, 10);
    refuse("BACnet read, options", Action::BacnetRead, 2, {21, 107, 4, 8}, 1, 2);
    // Row n starts at (n - 1) * 10, so name 37 starts at 360. The 36 reads before it share its
    // unit and function, which makes it the 37th.
    refuse("names read, name 37", Action::NamesRead, 36, {26, 107, 360, 10}, 37, 4);
    // The third filled row is name 50.
    refuse("names write, third filled row", Action::NamesWrite, 2, {26, 109, 490, 10}, 3, 4);
    add("G50 write, garbled reply", Action::G50Write, FaultRule{FaultKind::BadCrc}, 0,
        {20, 109, 19, 4});
}

// Checks that an exchange stops at the failed request. The outcome counts the steps before it,
// names the failed block with its result and code, and gives a reason.
void TestPageExchanges::stopsAtFirstFailure()
{
    QFETCH(int, action);
    QFETCH(FaultRule, fault);
    QFETCH(int, done);
    QFETCH(Req, failed);
    QFETCH(int, result);
    QFETCH(int, exception);
    const bool serial = QString(QTest::currentDataTag()).startsWith("serial");
    sim->setFault(fault);
    const ExchangeOutcome outcome = run(Action(action), link(serial));

    QVERIFY(!outcome.ok());
    QCOMPARE(outcome.done, done);
    QVERIFY(outcome.failedBlock.has_value());
    QCOMPARE(outcome.failedBlock->unit, failed.unit);
    QCOMPARE(int(outcome.failedBlock->start), failed.start);
    QCOMPARE(int(outcome.failedBlock->count), failed.count);
    QCOMPARE(outcome.result, result);
    QCOMPARE(outcome.exceptionCode, exception);
    QVERIFY(!outcome.reason().isEmpty());
    // Steps before done passed and step done did not; with done 2, steps 0 and 1 pass and step 2
    // fails.
    for (int step = 0; step <= done; ++step)
        QCOMPARE(outcome.passed(step), step < done);
    // Nothing is sent after the failed step.
    const QList<Req> requests = seen(serial);
    // done + 1 requests: those that went through plus the failed one, which must be the last.
    QCOMPARE(requests.size(), done + 1);
    QCOMPARE(requests.last(), failed);
}

// available stands for the firmware flag. With it, the port comes from the unit's register, 47809
// here; without it, the read reports 47808 whatever the register holds.
void TestPageExchanges::udpPortGate_data()
{
    QTest::addColumn<bool>("serial");
    QTest::addColumn<bool>("available");
    QTest::addColumn<int>("port");
    QTest::newRow("serial, v1.39 or later") << true << true << 47809;
    QTest::newRow("serial, v1.38 or earlier") << true << false << 47808;
    QTest::newRow("network, v1.39 or later") << false << true << 47809;
    QTest::newRow("network, v1.38 or earlier") << false << false << 47808;
}

void TestPageExchanges::udpPortGate()
{
    QFETCH(bool, serial);
    QFETCH(bool, available);
    QFETCH(int, port);
    // Comparison 2 is not 1: off; registration 1: on.
    sim->setRegisters(UnitStatus, 4, {2, 1, 10, 1, 2, 50, 600, 47809});
    // link(serial) also sets the link that the write below uses through access.
    const BacnetExchange::Read r = BacnetExchange::ReadSettings(link(serial), available);
    QVERIFY(r.outcome.ok());
    QCOMPARE(r.settings.udpPort, std::uint16_t(port));
    QVERIFY(!r.settings.comparison);
    QVERIFY(r.settings.foreignDevice);
    QCOMPARE(r.settings.timeToLive, std::uint16_t(600));

    // Written back as read: the standard port where the firmware has none.
    BacnetSettings s = r.settings;
    // Changing only comparison turns the first register from 2 to 1, so the compare shows the
    // write landed while every other field, the port included, goes back as read.
    s.comparison = true;
    QVERIFY(BacnetExchange::WriteSettings(access, s).ok());
    QCOMPARE(sim->registers(UnitStatus, 4, 8),
             QVector<quint16>({1, 1, 10, 1, 2, 50, 600, quint16(port)}));
}

void TestPageExchanges::namesProgress_data()
{
    QTest::addColumn<bool>("serial");
    QTest::newRow("serial") << true;
    QTest::newRow("network") << false;
}

// The progress callback gets the row number as its percent, since there are 100 rows, before each
// row's request, then a final 100 when all are done. The name callback gets the number of each row
// that was read.
void TestPageExchanges::namesProgress()
{
    QFETCH(bool, serial);
    RegisterAccess& r = link(serial);
    QList<int> progress, shown;
    const auto note = [&](int percent) { progress << percent; };

    // A read: each name before its request, then 100; each name as it comes.
    sim->setRegisters(UnitNames, Name(2).start, {0x0341, 0x4243, 0, 0, 0, 0, 0, 0, 0, 0});
    const NamesExchange::Read read =
        NamesExchange::ReadNames(r, note, [&](int n, const QByteArray&) { shown << n; });
    QVERIFY(read.outcome.ok());
    QCOMPARE(progress, Upto(100) << 100);
    QCOMPARE(shown, Upto(100));
    QCOMPARE(read.names[1], QByteArray("ABC"));

    // Failing at name 37: names 1 to 36 shown, no 100.
    progress.clear();
    shown.clear();
    // The 37th read of the names unit with FnRead is refused with code 4. progress has already
    // reported 37 before that request, but no name and no 100 follow.
    sim->setFault(FaultRule{FaultKind::Exception, 4, 37, UnitNames, FnRead});
    QVERIFY(!NamesExchange::ReadNames(r, note, [&](int n, const QByteArray&) {
                 shown << n;
             }).outcome.ok());
    QCOMPARE(progress, Upto(37));
    QCOMPARE(shown, Upto(36));
    // Cleared so the writes below are not refused.
    sim->clearFaults();

    // A write: only the filled rows, each before its request, then 100.
    progress.clear();
    NamesExchange::Names names;
    // Index 49 is row 50, the only row given text.
    names[49] = "Fifty";
    sim->clearTraffic();
    QVERIFY(NamesExchange::WriteNames(r, names, Filled(), note).ok());
    QCOMPARE(progress, QList<int>(FilledRows) << 100);
    QCOMPARE(seen(serial), NameRequestKeys(109, FilledRows));
    // The first three registers of row 50 must hold the encoding of Fifty, set above.
    QCOMPARE(sim->registers(UnitNames, Name(50).start, 3),
             QVector<quint16>({0x0546, 0x6966, 0x7479}));

    // Nothing filled: no request, and the write is complete.
    progress.clear();
    sim->clearTraffic();
    // An empty mask sends nothing, yet the write still reports 100 and success.
    QVERIFY(NamesExchange::WriteNames(r, names, FilledNameRows(), note).ok());
    QCOMPARE(progress, QList<int>({100}));
    QCOMPARE(seen(serial), QList<Req>());
}

QTEST_GUILESS_MAIN(TestPageExchanges)
#include "tst_pageexchanges.moc"
