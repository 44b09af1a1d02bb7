// Each injected fault doing what it says, over the transports where it means something.
#include "SimFixture.h"

#include <QElapsedTimer>
#include <QFileInfo>

using krxsim::FaultRule;
using raw::hex;

namespace
{
const QByteArray Request = raw::readPdu(20, 1);
// Reply is the PDU alone. SimFixture::frame wraps it with RawMaster's framing, so each row
// compares against frames not built by the simulator.
const QByteArray Reply = hex("6B0209D4"); // unit 19, register 20 = 2516

enum Expect {
    Exactly,        // the bytes in `expected`
    CrcBroken,      // the normal frame but for its CRC
    OtherTid,       // the normal frame but for the transaction identifier
    ReplyThenExtra, // the normal frame, then `extra` more bytes
    ExtraThenReply, // `extra` bytes, then the normal frame
    Nothing,        // no byte at all
    Closed,         // the connection ends without a byte
};
} // namespace

class TestFaults : public QObject
{
    Q_OBJECT
    SimFixture f;

    // QVERIFY2 returns from setFault alone, so text that does not parse records a failure without
    // leaving the calling test.
    void setFault(const QString& text)
    {
        const auto rule = FaultRule::parse(text);
        QVERIFY2(rule, qPrintable(text));
        f.sim->setFault(*rule);
    }

private slots:
    // init and cleanup run around each test function and each data row, so every row gets a new
    // simulator, socket and pseudo-terminal.
    void init() { QVERIFY(f.start()); }
    void cleanup() { f.stop(); }

    void shapesTheReply_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("overTcp");
        QTest::addColumn<int>("expect");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<int>("extra");
        const QByteArray tcp = SimFixture::frame(true, 19, Reply),
                         rtu = SimFixture::frame(false, 19, Reply);

        QTest::newRow("silence tcp") << "silence" << true << int(Nothing) << QByteArray() << 0;
        QTest::newRow("silence rtu") << "silence" << false << int(Nothing) << QByteArray() << 0;
        QTest::newRow("bad-crc rtu") << "bad-crc" << false << int(CrcBroken) << rtu << 0;
        // A fault whose target does not exist on a transport (a CRC over TCP, a transaction id
        // over RTU) leaves that reply exact.
        QTest::newRow("bad-crc tcp, no CRC there") << "bad-crc" << true << int(Exactly) << tcp << 0;
        QTest::newRow("bad-tid tcp") << "bad-tid" << true << int(OtherTid) << tcp << 0;
        QTest::newRow("bad-tid rtu, no TID there")
            << "bad-tid" << false << int(Exactly) << rtu << 0;
        QTest::newRow("wrong-unit tcp")
            << "wrong-unit" << true << int(Exactly) << SimFixture::frame(true, 20, Reply) << 0;
        QTest::newRow("wrong-unit:99 rtu")
            << "wrong-unit:99" << false << int(Exactly) << SimFixture::frame(false, 99, Reply) << 0;
        QTest::newRow("exception:6 tcp") << "exception:6" << true << int(Exactly)
                                         << SimFixture::frame(true, 19, hex("EB06")) << 0;
        QTest::newRow("exception:6 rtu") << "exception:6" << false << int(Exactly)
                                         << SimFixture::frame(false, 19, hex("EB06")) << 0;
        QTest::newRow("trailing:4 tcp") << "trailing:4" << true << int(ReplyThenExtra) << tcp << 4;
        QTest::newRow("trailing:4 rtu") << "trailing:4" << false << int(ReplyThenExtra) << rtu << 4;
        QTest::newRow("noise:2 tcp") << "noise:2" << true << int(ExtraThenReply) << tcp << 2;
        QTest::newRow("noise:5 rtu") << "noise:5" << false << int(ExtraThenReply) << rtu << 5;
        // close ends a TCP connection without sending a byte. Over RTU, and with hangup over TCP,
        // nothing arrives and the connection stays up.
        QTest::newRow("close tcp") << "close" << true << int(Closed) << QByteArray() << 0;
        QTest::newRow("close rtu, nothing to close")
            << "close" << false << int(Nothing) << QByteArray() << 0;
        QTest::newRow("hangup tcp, nothing to hang up")
            << "hangup" << true << int(Nothing) << QByteArray() << 0;
    }

    void shapesTheReply()
    {
        QFETCH(QString, text);
        QFETCH(bool, overTcp);
        QFETCH(int, expect);
        QFETCH(QByteArray, expected);
        QFETCH(int, extra);
        setFault(text);
        // Rows that expect nothing wait 400 ms for a single byte. The others wait up to 2000 ms
        // for the whole frame plus its extra bytes.
        const int want = expected.isEmpty() ? 1 : expected.size() + extra;
        const QByteArray got = f.ask(overTcp, 19, Request, want, expected.isEmpty() ? 400 : 2000);
        // Nothing more follows what was expected.
        const QByteArray after = (overTcp ? static_cast<raw::Endpoint&>(f.tcp) : f.rtu).read(150);
        QVERIFY2(after.isEmpty(), after.toHex(' ').constData());

        switch (expect) {
        case Exactly:
            QCOMPARE(got, expected);
            break;
        case CrcBroken:
            QCOMPARE(got.size(), expected.size());
            QCOMPARE(got.chopped(2), expected.chopped(2));
            QVERIFY(!raw::rtuCrcOk(got));
            break;
        case OtherTid:
            QCOMPARE(got.size(), expected.size());
            QCOMPARE(got.mid(2), expected.mid(2));
            QVERIFY(got.left(2) != expected.left(2));
            break;
        case ReplyThenExtra:
            QCOMPARE(got.size(), expected.size() + extra);
            QCOMPARE(got.left(expected.size()), expected);
            break;
        case ExtraThenReply:
            QCOMPARE(got.size(), expected.size() + extra);
            QCOMPARE(got.mid(extra), expected);
            break;
        case Nothing:
            QVERIFY2(got.isEmpty(), got.toHex(' ').constData());
            QVERIFY(!f.tcp.ended());
            break;
        case Closed:
            QVERIFY(got.isEmpty());
            QVERIFY(f.tcp.ended());
            break;
        }

        // The fault is named in the log, and clearing it brings the plain reply back.
        bool logged = false;
        // section(':', 0, 0) keeps only the kind, so "wrong-unit:99" is looked for as "[fault
        // wrong-unit".
        for (const auto& e : f.sim->traffic())
            logged = logged || e.meaning.contains("[fault " + text.section(':', 0, 0));
        QVERIFY(logged);
        f.sim->clearFaults();
        // A closed connection has to be reopened before the plain reply can be asked for.
        if (expect == Closed) QVERIFY(f.tcp.connectTo("127.0.0.1", f.port));
        // 11 bytes is a one-register TCP read reply and is used when no frame was expected.
        QCOMPARE(f.ask(overTcp, 19, Request,
                       expected.isEmpty() ? 11 : SimFixture::frame(overTcp, 19, Reply).size()),
                 SimFixture::frame(overTcp, 19, Reply));
    }

    // Faults by which the unit never takes the request in leave the registers alone.
    void droppedRequestsChangeNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("overTcp");
        QTest::newRow("silence tcp") << "silence" << true;
        QTest::newRow("exception rtu") << "exception:4" << false;
        QTest::newRow("close tcp") << "close" << true;
        QTest::newRow("delay still writes") << "delay:10" << false;
    }

    void droppedRequestsChangeNothing()
    {
        QFETCH(QString, text);
        QFETCH(bool, overTcp);
        setFault(text);
        // Writes 7 to register 100 of unit 20 with function 103. Of these rows only delay lets the
        // write through, and dropsRequest() must agree.
        f.ask(overTcp, 20, raw::writeOnePdu(103, 100, 7), 12, 400);
        const bool written = f.sim->registerValue(20, 100) == 7;
        QCOMPARE(written, !FaultRule::parse(text)->dropsRequest());
    }

    void delayHoldsTheReply_data()
    {
        QTest::addColumn<bool>("overTcp");
        QTest::newRow("tcp") << true;
        QTest::newRow("rtu") << false;
    }

    void delayHoldsTheReply()
    {
        QFETCH(bool, overTcp);
        setFault("delay:600");
        const QByteArray expected = SimFixture::frame(overTcp, 19, Reply);
        QElapsedTimer clock;
        clock.start();
        // Within 300 ms the 600 ms delay lets nothing through. The frame then comes on the same
        // connection at least 550 ms after the request.
        QVERIFY(f.ask(overTcp, 19, Request, 1, 300).isEmpty());
        const QByteArray got =
            (overTcp ? static_cast<raw::Endpoint&>(f.tcp) : f.rtu).read(5000, expected.size());
        QCOMPARE(got, expected);
        QVERIFY(clock.elapsed() >= 550);
    }

    void splitSendsBursts_data() { delayHoldsTheReply_data(); }

    void splitSendsBursts()
    {
        QFETCH(bool, overTcp);
        setFault("split:400");
        const QByteArray expected = SimFixture::frame(overTcp, 19, Reply);
        raw::Endpoint& line = overTcp ? static_cast<raw::Endpoint&>(f.tcp) : f.rtu;
        const QByteArray first = f.ask(overTcp, 19, Request, 1, 2000);
        QVERIFY(!first.isEmpty());
        // After the first burst and a further 200 ms, the frame must still be incomplete, because
        // the gap between bursts (400 ms) is longer than that wait.
        QByteArray got = first + line.read(200);
        QVERIFY2(got.size() < expected.size(),
                 got.toHex(' ').constData()); // the rest is still to come
        got += line.read(5000, expected.size() - got.size());
        QCOMPARE(got, expected);
    }

    void everyNthRequest()
    {
        setFault("silence,every=3");
        QString pattern;
        // Each request has its own transaction id and counts as answered if any byte arrives
        // within 300 ms, so the 3rd and 6th requests are the silent ones.
        for (int i = 0; i < 6; ++i)
            pattern += f.tcpAsk(19, Request, 11, quint16(i), 300).isEmpty() ? '-' : 'r';
        QCOMPARE(pattern, QStringLiteral("rr-rr-"));
    }

    void onlyTheChosenUnitAndFunction()
    {
        setFault("exception:4,unit=21,function=107");
        // mid(1, 2) skips the RTU unit byte to reach function and code, and mid(7) skips the TCP
        // header. Unit 19, and unit 21 with function 108, are untouched by the filter. The TCP row
        // shows the filter applies on both transports.
        QCOMPARE(f.rtuAsk(21, raw::readPdu(0, 1), 5).mid(1, 2), hex("EB04"));
        QCOMPARE(f.rtuAsk(19, Request, 7).mid(1, 4), Reply);
        QCOMPARE(f.rtuAsk(21, raw::writeOnePdu(108, 4, 1), 8).mid(1, 5), hex("6C00040001"));
        QCOMPARE(f.tcpAsk(21, raw::readPdu(0, 1), 9).mid(7), hex("EB04"));
    }

    // The reader sees the line hang up; a new pseudo-terminal then appears at the same path.
    void hangupEndsTheLineAndANewOneAppears()
    {
        setFault("hangup:1500");
        const QString before = f.sim->ptyDevice();
        // The reader gets no byte and then sees the end, and the link path is gone while the fault
        // holds.
        QVERIFY(f.rtuAsk(19, Request, 1, 2000).isEmpty());
        QVERIFY(f.rtu.ended());
        QVERIFY(!QFileInfo::exists(f.link)); // unplugged for a while
        f.sim->clearFaults();
        // The link must come back within 5 s of clearing the fault.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(f.link), 5000);
        // We still hold the old device open, so the new one cannot have its name.
        QVERIFY(QFileInfo(f.link).symLinkTarget() != before);
        QVERIFY(f.rtu.open(f.link));
        QCOMPARE(f.rtuAsk(19, Request, 7), SimFixture::frame(false, 19, Reply));
        QCOMPARE(f.tcpAsk(19, Request, 11),
                 SimFixture::frame(true, 19, Reply)); // TCP never noticed
    }
};

QTEST_GUILESS_MAIN(TestFaults)
#include "tst_faults.moc"
