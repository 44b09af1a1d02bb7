/*
 * Tests the Modbus TCP master functions, and the TcpClient under them, against a ScriptedTcpServer
 * that answers each request with one scripted step of pieces sent after set gaps, optionally
 * closing afterwards. Frames are built with header, words and readReply, so a row can bend one
 * field at a time. Each test sets the global TransactionId before calling, since each call takes
 * the current value for its request and advances it by one, even when it refuses to send. A reply
 * with the current identifier is judged, one up to 16 behind is skipped as late, and one further
 * back or ahead is refused. The last tests exercise TcpClient's open, close, send, receive and
 * waitForData on their own.
 */
#include "link/ModBusTCPPro.h"
#include "link/ResultCode.h"
#include "platform/TcpClient.h"

#include "link/ScriptedTcpServer.h"

#include <QElapsedTimer>
#include <QTest>

using Script = QList<ScriptedTcpServer::Step>;

namespace
{

constexpr int Unit = 20;
constexpr quint8 ReadFn = 107;
constexpr quint16 Sentinel = 0xAAAA;
// Most tests set TransactionId to BaseId, so the request and the matching reply carry 0x1234.
constexpr quint16 BaseId = 0x1234;

QByteArray words(std::initializer_list<quint16> values)
{
    QByteArray bytes;
    for (quint16 v : values) {
        bytes.append(char(v >> 8));
        bytes.append(char(v & 0xFF));
    }
    return bytes;
}

// Eight bytes: the identifier, protocol and length words, then unit and function. The length is
// written as given, so rows can make it disagree with what follows.
QByteArray header(quint16 id, quint16 protocol, quint16 length, int unit, int function)
{
    return words({id, protocol, length}) + char(unit) + char(function);
}

// A well-formed reply to a read of `values.size()` registers.
QByteArray readReply(quint16 id, int unit, const QList<quint16>& values)
{
    // The length counts unit, function, byte count and data: 3 + 2 × 2 = 7 for two registers,
    // giving a 6 + 7 = 13-byte frame.
    QByteArray reply = header(id, 0, quint16(3 + 2 * values.size()), unit, ReadFn);
    reply.append(char(2 * values.size()));
    for (quint16 v : values)
        reply += words({v});
    return reply;
}

// Each piece after the first waits gapMs, so the client sees them apart.
Script oneStep(const QByteArrayList& pieces, int gapMs, bool closeAfter)
{
    ScriptedTcpServer::Step step;
    for (qsizetype i = 0; i < pieces.size(); ++i)
        step.pieces.append({pieces[i], i == 0 ? 0 : gapMs});
    step.closeAfter = closeAfter;
    return {step};
}

// Exchange 0 owns {0x1000, 0x2000} and exchange 1 {0x1001, 0x2001}, so a turn can tell its own
// values from another's.
QList<quint16> ownValues(int exchange)
{
    return {quint16(0x1000 + exchange), quint16(0x2000 + exchange)};
}

// One exchange of a row: what the server sends once its request is in, and the outcome.
struct Turn {
    QList<ScriptedTcpServer::Piece> answer;
    quint16 timeout = 20;
    int result = ResultCode::Reply;
    int landedBefore = 0; // pieces that must be in the socket before this request goes out
};
using Turns = QList<Turn>;

// The code an exception reply carries after its function byte; 0 when it ends before.
void CompareExceptionCode(const QByteArrayList& pieces)
{
    const QByteArray reply = pieces.join();
    // Index 8 is the byte after the 8 header bytes; the exception without its code is exactly 8
    // bytes long, so 0 is expected there.
    QCOMPARE(int(TcpLastExceptionCode()), reply.size() > 8 ? int(quint8(reply.at(8))) : 0);
}

bool connectTo(TcpClient& client, const ScriptedTcpServer& server)
{
    return server.listening() && client.open("127.0.0.1", server.portText());
}

} // namespace

Q_DECLARE_METATYPE(Turns)

class TestModbusTcp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(TransactionId, quint16(0)); }
    void readOutcomes_data();
    void readOutcomes();
    void writeOutcomes_data();
    void writeOutcomes();
    void blockWriteRequestBytes();
    void oversizedCountsFailWithoutSending();
    void staleBytes_data();
    void staleBytes();
    void transactionIdWraps();
    void unitAboveByteRangeNeverMatches();
    void closedClientGivesNoReply();
    void clientOpensAndCloses();
    void clientOpenRefused();
    void clientWaitsForData();
};

void TestModbusTcp::readOutcomes_data()
{
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<bool>("closeAfter");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("timeout");

    const QByteArray good = readReply(BaseId, Unit, {0xBEEF, 0x0102});
    QByteArray wrongCount = good;
    // Index 8 is the byte count, 4 for two registers; 2 and 6 disagree with both the data and the
    // length field.
    wrongCount[8] = 2;
    QByteArray bigCount = good;
    bigCount[8] = 6;
    // Length 8 and three registers of data against a byte count of 4 make a frame one register too
    // long; shortField gives length 6, byte count 3 and three data bytes.
    const QByteArray longField = header(BaseId, 0, 8, Unit, ReadFn) + '\4' + words({1, 2, 3});
    const QByteArray shortField = header(BaseId, 0, 6, Unit, ReadFn) + '\3' + words({1}) + '\1';

    // Rows that must sit out the time-out get a short one; the rest get room to spare.
    auto row = [](const char* name, QByteArrayList pieces, int gap, bool close, int expected,
                  int timeout = 20) {
        QTest::newRow(name) << pieces << gap << close << expected << timeout;
    };
    using namespace ResultCode;
    row("reply", {good}, 0, false, Reply);
    row("reply, then peer closes", {good}, 0, true, Reply);
    row("reply split in three", {good.left(5), good.mid(5, 4), good.mid(9)}, 80, false, Reply);
    row("header first, data late", {good.left(9), good.mid(9)}, 80, false, Reply);
    // An exception is the function with its top bit set, here 107 | 0x80 = 235, and a length of 3:
    // unit, function and code.
    row("exception", {header(BaseId, 0, 3, Unit, ReadFn | 0x80) + '\2'}, 0, false, Exception);
    row("exception 10", {header(BaseId, 0, 3, Unit, ReadFn | 0x80) + '\x0A'}, 0, false, Exception);
    row("exception without its code", {header(BaseId, 0, 2, Unit, ReadFn | 0x80)}, 0, false,
        Exception);
    // This row waits out its 2-tick time-out for the bytes the length of 9 promises, and the
    // result is still an exception.
    row("exception with odd length field", {header(BaseId, 0, 9, Unit, ReadFn | 0x80) + '\2'}, 0,
        false, Exception, 2);
    row("silence", {}, 0, false, NoReply, 2);
    row("peer closes without reply", {}, 0, true, NoReply);
    // A late reply to an earlier exchange is passed over; this one's never comes.
    row("earlier transaction id", {readReply(BaseId - 1, Unit, {1, 2})}, 0, false, NoReply, 2);
    // 17 back is one past the oldest identifier still skipped as late, so it is refused like an
    // identifier ahead.
    row("transaction id 17 back", {readReply(BaseId - 17, Unit, {1, 2})}, 0, false, Failure);
    row("later transaction id", {readReply(BaseId + 1, Unit, {1, 2})}, 0, false, Failure);
    row("protocol id 1", {header(BaseId, 1, 7, Unit, ReadFn) + good.mid(8)}, 0, false, Failure);
    row("other unit", {readReply(BaseId, Unit + 1, {1, 2})}, 0, false, Failure);
    row("other function", {header(BaseId, 0, 7, Unit, 108) + good.mid(8)}, 0, false, Failure);
    row("length field 3+2n+1", {longField}, 0, false, Failure);
    row("length field 3+2n-1", {shortField}, 0, false, Failure);
    row("byte count below 2n", {wrongCount}, 0, false, Failure);
    row("byte count above 2n", {bigCount}, 0, false, Failure);
    // Length 1 covers only the unit, so these 7 bytes are a whole frame with no function, and they
    // are refused at once.
    row("seven-byte frame", {header(BaseId, 0, 1, Unit, ReadFn).left(7)}, 0, false, Failure);
    // Here the length promises more than arrives, 7 of 13 bytes or 11 of 13 below. The call sits
    // out its time-out and then fails instead of reporting no reply.
    row("seven bytes, then silence", {good.left(7)}, 0, false, Failure, 2);
    row("data cut short, then silence", {good.left(11)}, 0, false, Failure, 2);
    row("data cut short, then close", {good.left(11)}, 0, true, Failure);
}

void TestModbusTcp::readOutcomes()
{
    QFETCH(QByteArrayList, pieces);
    QFETCH(int, gapMs);
    QFETCH(bool, closeAfter);
    QFETCH(int, expected);
    QFETCH(int, timeout);

    ScriptedTcpServer server(oneStep(pieces, gapMs, closeAfter));
    TcpClient client;
    QVERIFY(connectTo(client, server));
    // Set after connecting; one call must move it on by exactly one.
    TransactionId = BaseId;
    // Three slots for a 2-register read; the third must keep its sentinel, so nothing is written
    // past the count.
    quint16 values[3] = {Sentinel, Sentinel, Sentinel};

    QCOMPARE(TcpReadRegisters(client, Unit, ReadFn, 7, 2, timeout, values), expected);

    QCOMPARE(TransactionId, quint16(BaseId + 1));
    if (expected == ResultCode::Reply) {
        QCOMPARE(values[0], quint16(0xBEEF));
        QCOMPARE(values[1], quint16(0x0102));
    } else {
        QCOMPARE(values[0], Sentinel);
        QCOMPARE(values[1], Sentinel);
    }
    QCOMPARE(values[2], Sentinel);
    if (expected == ResultCode::Exception) CompareExceptionCode(pieces);
    // 12 bytes: identifier, protocol 0, length 6, unit, function, start 7 and count 2.
    const QByteArray request = words({BaseId, 0, 6}) + char(Unit) + char(ReadFn) + words({7, 2});
    QCOMPARE(server.waitForRequests(1, 5000), QList<QByteArray>{request});
}

void TestModbusTcp::writeOutcomes_data()
{
    QTest::addColumn<bool>("block");
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<int>("expected");

    using namespace ResultCode;
    for (bool block : {false, true}) {
        const int fn = block ? 109 : 108;
        // The echo's last word is the block's count, 12, or the single write's value, 0xFFFF, as
        // writeOutcomes sends them.
        const quint16 last = block ? 12 : 0xFFFF;
        const QByteArray echo = header(BaseId, 0, 6, Unit, fn) + words({29, last});
        auto row = [&](const char* name, QByteArrayList pieces, int expected) {
            QTest::addRow("%s: %s", block ? "block" : "single", name)
                << block << pieces << expected;
        };
        row("echo", {echo}, Reply);
        row("echo split after the function", {echo.left(8), echo.mid(8)}, Reply);
        // Only the part up to the function is checked for a write reply, so other data behind it
        // still passes.
        row("other data after the function", {echo.left(8) + words({0, 0})}, Reply);
        row("exception", {header(BaseId, 0, 3, Unit, fn | 0x80) + '\4'}, Exception);
        row("exception 3", {header(BaseId, 0, 3, Unit, fn | 0x80) + '\3'}, Exception);
        // Its three data bytes match the length of 5, yet the reply is refused; a write reply must
        // have length 6.
        row("length field 5", {header(BaseId, 0, 5, Unit, fn) + words({29}) + '\0'}, Failure);
        row("other function", {header(BaseId, 0, 6, Unit, 107) + words({29, 1})}, Failure);
        row("earlier transaction id", {header(BaseId - 1, 0, 6, Unit, fn) + words({29, 1})},
            NoReply);
        row("later transaction id", {header(BaseId + 1, 0, 6, Unit, fn) + words({29, 1})}, Failure);
        row("silence", {}, NoReply);
    }
}

void TestModbusTcp::writeOutcomes()
{
    QFETCH(bool, block);
    QFETCH(QByteArrayList, pieces);
    QFETCH(int, expected);

    ScriptedTcpServer server(oneStep(pieces, 80, false));
    TcpClient client;
    QVERIFY(connectTo(client, server));
    TransactionId = BaseId;
    std::array<quint16, 12> values{};
    for (int i = 0; i < 12; ++i)
        values[i] = quint16(0x0101 * i + 0x8000);

    const quint16 timeout = expected == ResultCode::NoReply ? 2 : 20;
    const int result = block ? TcpWriteRegisters(client, Unit, 109, 29, 12, values.data(), timeout)
                             : TcpWriteRegister(client, Unit, 108, 29, 0xFFFF, timeout);
    QCOMPARE(result, expected);
    if (expected == ResultCode::Exception) CompareExceptionCode(pieces);
    QCOMPARE(TransactionId, quint16(BaseId + 1));
    QCOMPARE(server.waitForRequests(1, 5000).size(), 1);
}

void TestModbusTcp::blockWriteRequestBytes()
{
    ScriptedTcpServer server({});
    TcpClient client;
    QVERIFY(connectTo(client, server));
    TransactionId = 0x0A0B;
    quint16 values[12];
    for (int i = 0; i < 12; ++i)
        values[i] = quint16(0x1100 * i + i + 1);

    // Time-out of 1 and no answer from the server: only the bytes sent matter here, so the results
    // are not checked.
    TcpWriteRegisters(client, 22, 109, 0x0102, 12, values, 1);
    TcpWriteRegister(client, 21, 103, 0x0304, 0xFEDC, 1);

    const QList<QByteArray> sent = server.waitForRequests(2, 5000);
    QCOMPARE(sent.size(), 2);
    // Length 31 = unit 1 + function 1 + start 2 + count 2 + byte count 1 + 24 data bytes; the
    // frame is 6 + 31 = 37 bytes.
    QByteArray block = words({0x0A0B, 0, 31}) + char(22) + char(109) + words({0x0102, 12});
    block.append(char(24));
    for (quint16 v : values)
        block += words({v});
    QCOMPARE(block.size(), 37);
    QCOMPARE(sent[0], block);
    QCOMPARE(sent[1], words({0x0A0C, 0, 6}) + char(21) + char(103) + words({0x0304, 0xFEDC}));
}

// 123 registers is the largest read and 121 the largest block write that pass here. One more of
// either fails with -1 before sending, yet still uses an identifier: 100, then 101.
void TestModbusTcp::oversizedCountsFailWithoutSending()
{
    QList<quint16> full;
    for (int i = 0; i < 123; ++i)
        full.append(quint16(i * 7 + 0x300));
    Script script;
    // The steps carry 102 and 103, the identifiers the two allowed calls get after the two refused
    // ones.
    script.append(oneStep({readReply(102, Unit, full)}, 0, false));
    script.append(oneStep({header(103, 0, 6, Unit, 109) + words({0, 121})}, 0, false));
    ScriptedTcpServer server(script);
    TcpClient client;
    QVERIFY(connectTo(client, server));
    std::array<quint16, 124> values;
    values.fill(Sentinel);

    TransactionId = 100;
    QCOMPARE(TcpReadRegisters(client, Unit, ReadFn, 0, 124, 3, values.data()), -1);
    QCOMPARE(TransactionId, quint16(101));
    QCOMPARE(TcpWriteRegisters(client, Unit, 109, 0, 122, values.data(), 3), -1);
    QCOMPARE(TransactionId, quint16(102));
    QCOMPARE(values[0], Sentinel);

    QCOMPARE(TcpReadRegisters(client, Unit, ReadFn, 0, 123, 20, values.data()), 1);
    for (int i = 0; i < 123; ++i)
        QCOMPARE(values[i], full[i]);
    // A 123-register reply must stop at values[122]; the 124th slot keeps its sentinel.
    QCOMPARE(values[123], Sentinel);
    QCOMPARE(TcpWriteRegisters(client, Unit, 109, 0, 121, values.data(), 20), 1);

    // Only the two that fit went out, numbered after the refused ones.
    const QList<QByteArray> sent = server.waitForRequests(2, 5000);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[0], words({102, 0, 6}) + char(Unit) + char(ReadFn) + words({0, 123}));
    // Length = 7 + 242 = 249, and the frame is 6 + 249 = 255 bytes, which is 13 + 2 × 121.
    QCOMPARE(sent[1].size(), 13 + 2 * 121);
    QCOMPARE(sent[1].left(13),
             words({103, 0, 249}) + char(Unit) + char(109) + words({0, 121}) + char(242));
}

void TestModbusTcp::staleBytes_data()
{
    QTest::addColumn<Turns>("turns");

    // Exchange i carries BaseId + i; its own reply holds ownValues(i).
    auto own = [](int i) { return readReply(quint16(BaseId + i), Unit, ownValues(i)); };
    auto late = [](int i) { return readReply(quint16(BaseId + i), Unit, {0xDEAD, 0xBEEF}); };
    const QByteArray lateException = header(BaseId + 1, 0, 3, Unit, ReadFn | 0x80) + '\4';
    const QByteArray extra("\xA5\xA5\xA5", 3);
    // No answer and a 1-tick time-out: the turn ends in NoReply, and its identifier becomes the
    // late one the next turn must skip.
    const Turn silent{{}, 1, ResultCode::NoReply};
    using namespace ResultCode;

    // The late frame carries 0xDEAD 0xBEEF, which must never land in values; its own reply follows
    // 50 ms later.
    QTest::newRow("late frame, then its own")
        << Turns{silent, {{{late(0), 0}, {own(1), 50}}, 20, Reply}};
    QTest::newRow("late frame and its own in one burst")
        << Turns{silent, {{{late(0) + own(1), 0}}, 20, Reply}};
    QTest::newRow("two late frames")
        << Turns{silent, silent, {{{late(0) + lateException, 0}, {own(2), 50}}, 20, Reply}};
    // Cuts at 4 and 10 split the late frame's 13 bytes inside and after its header, and the third
    // piece also starts the next frame, so skipping must work across receives.
    QTest::newRow("late frame split across receives")
        << Turns{silent,
                 {{{late(0).left(4), 0},
                   {late(0).mid(4, 6), 50},
                   {late(0).mid(10) + own(1).left(3), 50},
                   {own(1).mid(3), 50}},
                  20,
                  Reply}};
    QTest::newRow("late frame, then nothing") << Turns{silent, {{{late(0), 0}}, 3, NoReply}};
    // Ten of the late frame's 13 bytes are still passed over; the call then ends in NoReply after
    // its 3 ticks.
    QTest::newRow("late frame cut short, then nothing")
        << Turns{silent, {{{late(0).left(10), 0}}, 3, NoReply}};
    // The first reply is held back 250 ms, past the 1-tick time-out. landedBefore 1 makes the
    // second turn wait until that reply is in the client's socket, so the second request goes out
    // with a stale frame already buffered.
    QTest::newRow("late frame there before the request")
        << Turns{{{{own(0), 250}}, 1, NoReply}, {{{own(1), 0}}, 20, Reply, 1}};
    // With exchange 0 on BaseId, late(-16) carries BaseId - 16, the oldest identifier still
    // skipped; late(-17) below is one too old and is refused.
    QTest::newRow("16 back is still recent") << Turns{{{{late(-16), 0}, {own(0), 50}}, 20, Reply}};
    QTest::newRow("17 back was never recent")
        << Turns{{{{late(-17), 0}, {own(0), 50}}, 50, Failure}};
    // An identifier ahead of the current one is refused, not skipped.
    QTest::newRow("identifier ahead") << Turns{{{{late(1), 0}, {own(0), 50}}, 50, Failure}};
    QTest::newRow("recent identifier, protocol id 1")
        << Turns{silent, {{{header(BaseId, 1, 7, Unit, ReadFn) + late(0).mid(8), 0}}, 50, Failure}};
    // A recent identifier is skipped only when the rest of the header is sound: protocol 1, or a
    // length of 1 or 251, is refused.
    QTest::newRow("recent identifier, length field 1")
        << Turns{silent, {{{header(BaseId, 0, 1, Unit, ReadFn), 0}}, 50, Failure}};
    QTest::newRow("recent identifier, length field 251")
        << Turns{silent, {{{header(BaseId, 0, 251, Unit, ReadFn), 0}}, 50, Failure}};
    // Bytes left behind a judged reply or exception must not spoil the next exchange, which still
    // gets its own Reply.
    QTest::newRow("extra bytes behind a reply, then the next exchange")
        << Turns{{{{own(0) + extra, 0}}, 20, Reply}, {{{own(1), 0}}, 20, Reply}};
    QTest::newRow("extra bytes behind an exception, then the next exchange")
        << Turns{{{{header(BaseId, 0, 3, Unit, ReadFn | 0x80) + '\4' + extra, 0}}, 20, Exception},
                 {{{own(1), 0}}, 20, Reply}};
}

void TestModbusTcp::staleBytes()
{
    QFETCH(Turns, turns);
    Script script;
    for (const Turn& turn : turns)
        script.append({turn.answer, false});
    ScriptedTcpServer server(script);
    TcpClient client;
    QVERIFY(connectTo(client, server));
    TransactionId = BaseId;

    for (int i = 0; i < turns.size(); ++i) {
        const Turn& turn = turns[i];
        // Waits until the server has sent that many pieces and the client sees data, before the
        // request goes out.
        if (turn.landedBefore > 0) {
            QVERIFY(server.waitForSent(turn.landedBefore, 5000));
            QVERIFY(client.waitForData(5000));
        }
        quint16 values[2] = {Sentinel, Sentinel};
        QElapsedTimer clock;
        clock.start();
        const int result = TcpReadRegisters(client, Unit, ReadFn, 0, 2, turn.timeout, values);
        // Times only the call: a NoReply turn of 3 ticks must take at least 3 × 100 − 10 = 290 ms,
        // and a Failure with 50 ticks less than 2500 ms.
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(result, turn.result);
        QCOMPARE(TransactionId, quint16(BaseId + i + 1));
        const QList<quint16> got{values[0], values[1]};
        const QList<quint16> untouched{Sentinel, Sentinel};
        QCOMPARE(got, turn.result == ResultCode::Reply ? ownValues(i) : untouched);
        // Only a missing reply sits out the time-out; a refused one is refused at once.
        if (turn.result == ResultCode::NoReply) QVERIFY(elapsed >= turn.timeout * 100 - 10);
        if (turn.result == ResultCode::Failure)
            QVERIFY2(elapsed < turn.timeout * 50, qPrintable(QString::number(elapsed)));
    }
    QCOMPARE(server.waitForRequests(int(turns.size()), 5000).size(), turns.size());
}

void TestModbusTcp::transactionIdWraps()
{
    Script script;
    script.append(oneStep({readReply(0xFFFF, Unit, {1, 2})}, 0, false));
    script.append(oneStep({readReply(0x0000, Unit, {3, 4})}, 0, false));
    ScriptedTcpServer server(script);
    TcpClient client;
    QVERIFY(connectTo(client, server));
    quint16 values[2];

    TransactionId = 0xFFFF;
    QCOMPARE(TcpReadRegisters(client, Unit, ReadFn, 0, 2, 20, values), 1);
    // 0xFFFF moves on to 0 and then to 1; the two requests begin with 0xFF 0xFF and 0x00 0x00.
    QCOMPARE(TransactionId, quint16(0));
    QCOMPARE(TcpReadRegisters(client, Unit, ReadFn, 0, 2, 20, values), 1);
    QCOMPARE(values[1], quint16(4));
    QCOMPARE(TransactionId, quint16(1));
    const QList<QByteArray> sent = server.waitForRequests(2, 5000);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[0].left(2), QByteArray("\xFF\xFF", 2));
    QCOMPARE(sent[1].left(2), QByteArray("\x00\x00", 2));
}

void TestModbusTcp::unitAboveByteRangeNeverMatches()
{
    // 275 goes out as 19 and the unit answers as 19, which is still not 275.
    ScriptedTcpServer server(oneStep({readReply(BaseId, 19, {1, 2})}, 0, false));
    TcpClient client;
    QVERIFY(connectTo(client, server));
    TransactionId = BaseId;
    quint16 values[2] = {Sentinel, Sentinel};
    QCOMPARE(TcpReadRegisters(client, 275, ReadFn, 0, 2, 20, values), -1);
    QCOMPARE(values[0], Sentinel);
    const QList<QByteArray> sent = server.waitForRequests(1, 5000);
    QCOMPARE(sent.size(), 1);
    // Byte 6 is the unit, after the three 2-byte words; 275 − 256 = 19.
    QCOMPARE(quint8(sent[0][6]), quint8(19));
}

// A client that never opened gives 0, not -1, for all three calls, and they still use identifiers
// 7, 8 and 9.
void TestModbusTcp::closedClientGivesNoReply()
{
    TcpClient client;
    TransactionId = 7;
    quint16 values[2] = {Sentinel, Sentinel};
    QCOMPARE(TcpReadRegisters(client, Unit, ReadFn, 0, 2, 20, values), 0);
    QCOMPARE(TcpWriteRegister(client, Unit, 108, 0, 0, 20), 0);
    QCOMPARE(TcpWriteRegisters(client, Unit, 109, 0, 2, values, 20), 0);
    QCOMPARE(TransactionId, quint16(10));
    QCOMPARE(values[0], Sentinel);
}

void TestModbusTcp::clientOpensAndCloses()
{
    ScriptedTcpServer server({});
    QVERIFY(server.listening());
    TcpClient client;
    QVERIFY(!client.isOpen());
    QVERIFY(client.open("127.0.0.1", server.portText()));
    QVERIFY(client.isOpen());
    QCOMPARE(client.host(), QString("127.0.0.1"));
    QCOMPARE(client.port(), server.portText());
    client.close();
    QVERIFY(!client.isOpen());
    std::uint8_t byte = 0;
    QCOMPARE(client.send(&byte, 1), -1);
    QVERIFY(!client.waitForData(10));
    QCOMPARE(client.receive(&byte, 1), -1);
    // open refuses a host that is not an address and a port that is not a number, and the client
    // stays closed.
    QVERIFY(!client.open("not an address", "502"));
    QVERIFY(!client.open("127.0.0.1", "not a port"));
    QVERIFY(!client.isOpen());
}

void TestModbusTcp::clientOpenRefused()
{
    // A bound socket that never listens holds the port and refuses connections.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    QVERIFY(::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0);
    QVERIFY(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0);
    TcpClient client;
    // addr.sin_port was 0, so bind took a free port, which getsockname reads back. fd is closed
    // only after the attempt, so the port stays held during it.
    const bool opened = client.open("127.0.0.1", QString::number(ntohs(addr.sin_port)));
    ::close(fd);
    QVERIFY(!opened);
    QVERIFY(!client.isOpen());
}

void TestModbusTcp::clientWaitsForData()
{
    ScriptedTcpServer server(oneStep({"abc"}, 0, true));
    TcpClient client;
    QVERIFY(connectTo(client, server));

    QElapsedTimer timer;
    timer.start();
    // Nothing is sent before a request, so this wait runs out; 140 leaves room for timer rounding.
    QVERIFY(!client.waitForData(150));
    QVERIFY(timer.elapsed() >= 140);

    const QByteArray request = header(1, 0, 6, Unit, ReadFn) + words({0, 1});
    QCOMPARE(client.send(reinterpret_cast<const std::uint8_t*>(request.constData()), 12), 12);
    QVERIFY(client.waitForData(5000));
    QVERIFY(client.waitForData(5000)); // the peek left the byte in place
    std::uint8_t buffer[16];
    QCOMPARE(client.receive(buffer, sizeof buffer), 3);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(buffer), 3), QByteArray("abc"));
    // Peer has closed and nothing is left: readable, but no data.
    QVERIFY(!client.waitForData(5000));
    // 0 here for a peer that has closed, whereas a client closed on this side gives -1.
    QCOMPARE(client.receive(buffer, sizeof buffer), 0);
    QCOMPARE(server.waitForRequests(1, 5000), QList<QByteArray>{request});
}

QTEST_GUILESS_MAIN(TestModbusTcp)
#include "tst_modbustcp.moc"
