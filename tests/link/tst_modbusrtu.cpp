// The RTU master against a pseudo-terminal where the test plays the unit byte by byte.
#include <QElapsedTimer>
#include <QTest>

#include "link/ModBusPro.h"
#include "link/PtyFarSide.h"
#include "link/ResultCode.h"
#include "link/VexlComms.h"

namespace
{

// The far side is set up as port 8 in init, and the serial component opens that same number.
constexpr int Port = 8;
// Fills the read buffer before each read, so a buffer still full of it after the call shows that
// no register was copied.
constexpr std::uint16_t Sentinel = 0xA5A5;
using Registers = QList<std::uint16_t>;

enum class Op { Read, WriteOne, WriteBlock };

// Appends the RTU CRC of the whole frame, low byte first, so a 6-byte body comes back as an 8-byte
// frame; rows use it wherever no literal frame is written out.
QByteArray WithCrc(QByteArray frame)
{
    const std::uint16_t crc = RtuCrc16(reinterpret_cast<const std::uint8_t*>(frame.constData()), 0,
                                       static_cast<std::uint16_t>(frame.size() - 1));
    frame.append(static_cast<char>(crc & 0xFF));
    frame.append(static_cast<char>(crc >> 8));
    return frame;
}

QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// The code of the exception reply the pieces end with (code, then the CRC).
void CompareExceptionCode(const QList<QByteArray>& pieces)
{
    // The reply ends with two CRC bytes, so the code is the third byte from the end, e.g. 11 for
    // the row built with WithCrc(Hex("13EB0B")).
    const QByteArray all = pieces.join();
    QCOMPARE(int(RtuLastExceptionCode()), int(quint8(all.at(all.size() - 3))));
}

// The read of 2 registers at register 20 of unit 19, and its normal reply.
const QByteArray ReadRequest = Hex("136B00140002E6B4");
// Nine bytes carrying the values {0x0001, 0x0203}; the reply rows cut it, pad it or put noise in
// front of it.
const QByteArray ReadReply = Hex("136B0400010203D07B");

} // namespace

Q_DECLARE_METATYPE(Op)

class TestModbusRtu : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void requestFrames_data();
    void requestFrames();
    void readReplies_data();
    void readReplies();
    void writeReplies_data();
    void writeReplies();
    void statusBlock();
    void countLimits();
    void portNotOpen();
    void closedDuringWait();
    void noReplyForFiftyTicks();

private:
    int Run(Op op, std::uint8_t unit, std::uint8_t function, std::uint16_t start,
            const Registers& in, std::uint16_t timeout, Registers& out);

    // Created fresh in init and destroyed in cleanup, comms first, so the component closes its
    // port while the far side still exists.
    std::unique_ptr<PtyFarSide> far;
    std::unique_ptr<TVexlComms> comms;
};

void TestModbusRtu::init()
{
    far = std::make_unique<PtyFarSide>();
    QVERIFY(far->Ok());
    far->UseAsPort(Port);
    comms = std::make_unique<TVexlComms>();
    comms->SetPortNumber(Port);
    comms->SetRxBufferSize(200);
    QVERIFY(comms->OpenPort());
}

void TestModbusRtu::cleanup()
{
    comms.reset();
    far.reset();
}

// For a read, out is resized to in.size() and filled with Sentinel before the call, so only in's
// count is used and uncopied registers stay visible; writes leave out as it was, and 99 is reached
// only for a value outside the three ops.
int TestModbusRtu::Run(Op op, std::uint8_t unit, std::uint8_t function, std::uint16_t start,
                       const Registers& in, std::uint16_t timeout, Registers& out)
{
    switch (op) {
    case Op::Read:
        out = Registers(in.size(), Sentinel);
        return RtuReadRegisters(comms.get(), unit, function, start,
                                static_cast<std::uint16_t>(in.size()), timeout, out.data());
    case Op::WriteOne:
        return RtuWriteRegister(comms.get(), unit, function, start, in.value(0), timeout);
    case Op::WriteBlock:
        return RtuWriteRegisters(comms.get(), unit, function, start,
                                 static_cast<std::uint16_t>(in.size()), in.constData(), timeout);
    }
    return 99;
}

// Each row holds the exact bytes the master must send. requestFrames passes a time-out of 0 with
// no answer scripted, so every call ends in NoReply and only far->received is compared.
void TestModbusRtu::requestFrames_data()
{
    QTest::addColumn<Op>("op");
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("start");
    QTest::addColumn<Registers>("in"); // read: only the count matters
    QTest::addColumn<QByteArray>("frame");

    QTest::newRow("identification read")
        << Op::Read << 19 << 107 << 20 << Registers(2) << ReadRequest;
    QTest::newRow("status read") << Op::Read << 21 << 107 << 0 << Registers(40)
                                 << Hex("156B000000282709");
    QTest::newRow("acknowledgement write")
        << Op::WriteOne << 20 << 108 << 29 << Registers{0xFFFF} << Hex("146C001DFFFF02B0");
    QTest::newRow("restart command")
        << Op::WriteOne << 19 << 103 << 29 << Registers{8234} << WithCrc(Hex("1367001D202A"));
    QTest::newRow("block write of 12")
        << Op::WriteBlock << 20 << 109 << 7
        << Registers{192, 168, 1, 100, 192, 168, 1, 1, 255, 255, 0x1234, 0}
        << WithCrc(Hex("146D0007000C18"
                       "00C000A80001006400C000A80001000100FF00FF12340000"));
    // A count of 0 still sends a frame: the 7-byte head with byte count 0, then the CRC.
    QTest::newRow("block write of 0") << Op::WriteBlock << 22 << 109 << 3 << Registers()
                                      << WithCrc(Hex("166D00030000"
                                                     "00"));
}

void TestModbusRtu::requestFrames()
{
    QFETCH(Op, op);
    QFETCH(int, unit);
    QFETCH(int, function);
    QFETCH(int, start);
    QFETCH(Registers, in);
    QFETCH(QByteArray, frame);

    Registers out;
    const int result = Run(op, static_cast<std::uint8_t>(unit), static_cast<std::uint8_t>(function),
                           static_cast<std::uint16_t>(start), in, 0, out);
    QCOMPARE(result, ResultCode::NoReply);
    QCOMPARE(far->received.toHex(' '), frame.toHex(' '));
    // The 12-register frame is a 7-byte head, 24 data bytes and 2 CRC bytes, 33 in all; byte 6 is
    // the byte count, 2 × 12 = 24.
    if (op == Op::WriteBlock && in.size() == 12) {
        QCOMPARE(frame.size(), 33);
        QCOMPARE(int(frame[6]), 24);
    }
}

// Frames with a bad CRC, a byte count that does not match 2 registers, or bytes trailing the frame
// are refused. A frame one byte short, a frame for another unit, or silence all end as if nothing
// arrived. Noise before a good frame is skipped.
void TestModbusRtu::readReplies_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<int>("result");
    QTest::addColumn<Registers>("values"); // what the caller's buffer holds afterwards

    const Registers untouched{Sentinel, Sentinel};
    const Registers stored{0x0001, 0x0203};
    QTest::newRow("reply") << QList<QByteArray>{ReadReply} << 1 << stored;
    QTest::newRow("reply in three bursts")
        << QList<QByteArray>{Hex("136B"), Hex("040001"), Hex("0203D07B")} << 1 << stored;
    QTest::newRow("reply one byte at a time")
        << QList<QByteArray>{Hex("13"), Hex("6B"), Hex("04"), Hex("00"), Hex("01"),
                             Hex("02"), Hex("03"), Hex("D0"), Hex("7B")}
        << 1 << stored;
    QTest::newRow("noise before the reply")
        << QList<QByteArray>{Hex("FF00AA55"), ReadReply} << 1 << stored;
    QTest::newRow("noise in the reply's burst")
        << QList<QByteArray>{Hex("FE00") + ReadReply} << 1 << stored;
    QTest::newRow("extra bytes after the reply")
        << QList<QByteArray>{ReadReply + Hex("0000")} << -1 << untouched;
    QTest::newRow("exception reply") << QList<QByteArray>{Hex("13EB024F34")} << 2 << untouched;
    QTest::newRow("exception reply, code 11")
        << QList<QByteArray>{WithCrc(Hex("13EB0B"))} << 2 << untouched;
    QTest::newRow("exception reply with wrong CRC")
        << QList<QByteArray>{Hex("13EB024F35")} << -1 << untouched;
    QTest::newRow("wrong CRC") << QList<QByteArray>{Hex("136B0400010203D07C")} << -1 << untouched;
    QTest::newRow("byte count of one register")
        << QList<QByteArray>{WithCrc(Hex("136B0200010203"))} << -1 << untouched;
    QTest::newRow("byte count of three registers")
        << QList<QByteArray>{WithCrc(Hex("136B0600010203"))} << -1 << untouched;
    QTest::newRow("reply one byte short") << QList<QByteArray>{ReadReply.left(8)} << 0 << untouched;
    // A well-formed frame for another unit is not refused; the call ends the same way as with
    // silence.
    QTest::newRow("another unit's reply")
        << QList<QByteArray>{WithCrc(Hex("146B0400010203"))} << 0 << untouched;
    QTest::newRow("no reply") << QList<QByteArray>{} << 0 << untouched;
}

void TestModbusRtu::readReplies()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(int, result);
    QFETCH(Registers, values);

    // The first argument is the read request's length, 8 bytes; the pieces are the far side's
    // answer to it.
    far->AnswerAfter(ReadRequest.size(), pieces, 25);
    Registers out;
    // Reads 2 registers at 20 from unit 19 with function 107, the request ReadRequest holds,
    // allowing 3 ticks.
    QCOMPARE(Run(Op::Read, 19, 107, 20, Registers(2), 3, out), result);
    QCOMPARE(out, values);
    // Whatever the reply, exactly the one request went out, so no outcome makes the master send
    // again.
    QCOMPARE(far->received, ReadRequest);
    if (result == ResultCode::Exception) CompareExceptionCode(pieces);
}

void TestModbusRtu::writeReplies_data()
{
    QTest::addColumn<Op>("op");
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<int>("result");

    // The write rows are judged on the echo of the request writeReplies sends; below, the same
    // echo is cut, padded or preceded by noise.
    const QByteArray echo = WithCrc(Hex("136700200001"));
    QTest::newRow("write one: echo") << Op::WriteOne << QList<QByteArray>{echo} << 1;
    QTest::newRow("write one: echo in bursts")
        << Op::WriteOne << QList<QByteArray>{echo.left(3), echo.mid(3)} << 1;
    // Noise that happens to fit the reply conditions must not pass for an answer.
    QTest::newRow("write one: wrong CRC")
        << Op::WriteOne << QList<QByteArray>{Hex("1367002000010000")} << -1;
    QTest::newRow("write one: exception")
        << Op::WriteOne << QList<QByteArray>{WithCrc(Hex("13E701"))} << 2;
    QTest::newRow("write one: exception with wrong CRC")
        << Op::WriteOne << QList<QByteArray>{Hex("13E7010000")} << -1;
    QTest::newRow("write one: noise before the echo")
        << Op::WriteOne << QList<QByteArray>{Hex("FF00AA55"), echo} << 1;
    QTest::newRow("write one: exception 6")
        << Op::WriteOne << QList<QByteArray>{WithCrc(Hex("13E706"))} << 2;
    QTest::newRow("write one: noise before the exception")
        << Op::WriteOne << QList<QByteArray>{Hex("FE00") + WithCrc(Hex("13E701"))} << 2;
    QTest::newRow("write one: extra bytes after the echo")
        << Op::WriteOne << QList<QByteArray>{echo + Hex("0000")} << -1;
    QTest::newRow("write one: short reply") << Op::WriteOne << QList<QByteArray>{echo.left(7)} << 0;
    QTest::newRow("write block: reply")
        << Op::WriteBlock << QList<QByteArray>{WithCrc(Hex("136D00200002"))} << 1;
    QTest::newRow("write block: wrong CRC")
        << Op::WriteBlock << QList<QByteArray>{Hex("136D002000020000")} << -1;
    QTest::newRow("write block: exception")
        << Op::WriteBlock << QList<QByteArray>{WithCrc(Hex("13ED02"))} << 2;
    QTest::newRow("write block: exception with wrong CRC")
        << Op::WriteBlock << QList<QByteArray>{Hex("13ED02FFFF")} << -1;
}

void TestModbusRtu::writeReplies()
{
    QFETCH(Op, op);
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(int, result);

    // A single write is 8 bytes. The 2-register block is a 7-byte head, 4 data bytes and 2 CRC
    // bytes, 13 in all.
    const int requestLength = op == Op::WriteOne ? 8 : 13;
    far->AnswerAfter(requestLength, pieces, 25);
    Registers out;
    const std::uint8_t function = op == Op::WriteOne ? 103 : 109;
    // mid(0, 1) gives {1} for the single write and mid(0, 2) gives {1, 2} for the block, both at
    // register 32.
    QCOMPARE(Run(op, 19, function, 32, Registers{1, 2}.mid(0, op == Op::WriteOne ? 1 : 2), 3, out),
             result);
    QCOMPARE(int(far->received.size()), requestLength);
    if (result == ResultCode::Exception) CompareExceptionCode(pieces);
}

// The 40-register reply is a 3-byte head, 80 data bytes and the CRC: 3 + 80 + 2 = 85. Register i
// holds 0x8000 + i × 0x0101, so 0 gives 0x8000 and 1 gives 0x8101.
void TestModbusRtu::statusBlock()
{
    QByteArray reply = Hex("156B50");
    Registers sent;
    for (int i = 0; i < 40; ++i) {
        const std::uint16_t v = static_cast<std::uint16_t>(i * 0x0101 + 0x8000);
        sent << v;
        reply.append(static_cast<char>(v >> 8)).append(static_cast<char>(v & 0xFF));
    }
    reply = WithCrc(reply);
    QCOMPARE(reply.size(), 85);
    // Pieces of 30, 30 and 25 bytes. The first cut falls 27 bytes into the data, between the two
    // bytes of register 13, so split registers must be joined.
    far->AnswerAfter(8, {reply.left(30), reply.mid(30, 30), reply.mid(60)}, 20);
    Registers out;
    QCOMPARE(Run(Op::Read, 21, 107, 0, Registers(40), 5, out), ResultCode::Reply);
    QCOMPARE(out, sent);
}

// A count one past either limit fails before anything reaches the port; the 50 ms wait lets any
// stray bytes arrive at the far side before the check.
void TestModbusRtu::countLimits()
{
    std::uint16_t values[128] = {};
    QCOMPARE(RtuReadRegisters(comms.get(), 19, 107, 0, RtuReadMaxRegisters + 1, 0, values),
             ResultCode::Failure);
    QCOMPARE(RtuWriteRegisters(comms.get(), 19, 109, 0, RtuWriteMaxRegisters + 1, values, 0),
             ResultCode::Failure);
    QTest::qWait(50);
    QVERIFY2(far->received.isEmpty(), "nothing goes out for a count the buffers cannot carry");

    QCOMPARE(RtuWriteRegisters(comms.get(), 19, 109, 0, RtuWriteMaxRegisters, values, 0),
             ResultCode::NoReply);
    // The data bytes plus 9 more: the 7-byte head and the 2-byte CRC.
    QCOMPARE(int(far->received.size()), 2 * RtuWriteMaxRegisters + 9);

    // The largest read whose reply still fits the copy is recognised in full.
    QByteArray reply = Hex("136B") + QByteArray(1, char(2 * RtuReadMaxRegisters));
    // Every data byte is 0x11, so the last register reads 0x1111 only if the reply was taken in to
    // its end.
    reply += QByteArray(2 * RtuReadMaxRegisters, '\x11');
    far->received.clear();
    far->AnswerAfter(8, {WithCrc(reply)});
    QCOMPARE(RtuReadRegisters(comms.get(), 19, 107, 0, RtuReadMaxRegisters, 5, values),
             ResultCode::Reply);
    QCOMPARE(values[RtuReadMaxRegisters - 1], 0x1111);
}

// A null pointer, a component never opened, and one opened and closed again must all fail at once.
// All nine calls together stay under 1000 ms although each allows 50 ticks, and the read buffer
// keeps its sentinel.
void TestModbusRtu::portNotOpen()
{
    TVexlComms never;
    TVexlComms closed;
    closed.SetPortNumber(Port);
    comms->ClosePort();
    QVERIFY(closed.OpenPort());
    closed.ClosePort();

    std::uint16_t values[2] = {Sentinel, Sentinel};
    QElapsedTimer clock;
    clock.start();
    for (TVexlComms* c : {static_cast<TVexlComms*>(nullptr), &never, &closed}) {
        QCOMPARE(RtuReadRegisters(c, 19, 107, 20, 2, 50, values), ResultCode::Failure);
        QCOMPARE(RtuWriteRegister(c, 19, 103, 32, 0, 50), ResultCode::Failure);
        QCOMPARE(RtuWriteRegisters(c, 19, 109, 20, 2, values, 50), ResultCode::Failure);
    }
    QVERIFY(clock.elapsed() < 1000); // at once, not after a time-out
    QCOMPARE(values[0], Sentinel);
}

// Closing the port 300 ms into the 50-tick wait must give Failure rather than the NoReply of plain
// silence; comms is the timer's context, so the lambda is dropped if comms is gone first.
void TestModbusRtu::closedDuringWait()
{
    QTimer::singleShot(300, comms.get(), [this] { comms->ClosePort(); });
    Registers out;
    QCOMPARE(Run(Op::Read, 19, 107, 20, Registers(2), 50, out), ResultCode::Failure);
    QCOMPARE(out, (Registers{Sentinel, Sentinel}));
}

// Silence waits out the whole time-out: 50 ticks must take 5000 to 6500 ms, which is 100 ms a tick
// with 1500 ms of slack.
void TestModbusRtu::noReplyForFiftyTicks()
{
    QElapsedTimer clock;
    clock.start();
    Registers out;
    QCOMPARE(Run(Op::Read, 19, 107, 20, Registers(2), 50, out), ResultCode::NoReply);
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(elapsed >= 5000 && elapsed < 6500, qPrintable(QString::number(elapsed)));
}

QTEST_GUILESS_MAIN(TestModbusRtu)
#include "tst_modbusrtu.moc"
