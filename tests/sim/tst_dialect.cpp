// The unit's dialect, its framing and its fault plan, without any I/O.
#include "sim/Faults.h"
#include "sim/Framing.h"
#include "sim/RegisterSpace.h"
#include "sim/UnitLogic.h"

#include "RawMaster.h"

#include <QJsonArray>
#include <QTest>

using namespace krxsim;
using raw::hex;

// Registers Transport with the meta-type system so that networkLock_data can hold it in a test
// column.
Q_DECLARE_METATYPE(Transport)

class TestDialect : public QObject
{
    Q_OBJECT

    RegisterSpace regs;

private slots:
    // QTest calls init before each test function and before each data row, so every test starts
    // from the default registers, including after networkLock has written register 32.
    void init() { regs.loadDefaults(UnitOptions{}); }

    // The codes follow Modbus. Code 1 is for a function that is not taken (standard 3, 105, or 104
    // on unit 20). Code 2 is for a start, count or range outside the register space. Code 3 is for
    // a PDU whose length disagrees with its own fields.
    void refusesWithTheRightCode_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<QByteArray>("pdu");
        QTest::addColumn<int>("code"); // 0: a normal reply

        QTest::newRow("read 20..21") << 19 << hex("6B00140002") << 0;
        QTest::newRow("read last register") << 26 << hex("6B03E70001") << 0;
        // 0x7D is 125, so a read of 125 registers passes and a read of 126 is refused with code 2.
        QTest::newRow("read 125") << 26 << hex("6B0000007D") << 0;
        QTest::newRow("read 126") << 26 << hex("6B0000007E") << 2;
        QTest::newRow("read count 0") << 19 << hex("6B00140000") << 2;
        QTest::newRow("read past the end") << 21 << hex("6B03E70002") << 2;
        // These rows put the last register at 999. Start 999 with count 1 passes, while count 2
        // from 999, or any start at 1000, is refused.
        QTest::newRow("read start 1000") << 20 << hex("6B03E80001") << 2;
        QTest::newRow("write one at 999") << 20 << hex("6703E70001") << 0;
        QTest::newRow("write one at 1000") << 20 << hex("6703E80001") << 2;
        QTest::newRow("ack write at 1000") << 20 << hex("6C03E8FFFF") << 2;
        QTest::newRow("block count 0") << 20 << hex("6D0007000000") << 2;
        // QByteArray::fromHex skips characters that are not hex digits, so the spaces only group
        // the fields.
        QTest::newRow("block past the end") << 20 << hex("6D03E7000204000100 02") << 2;
        QTest::newRow("block byte count wrong") << 20 << hex("6D000700020300010002") << 3;
        QTest::newRow("block short of data") << 20 << hex("6D0007000204000100") << 3;
        QTest::newRow("MAC at 22..27")
            << 19 << hex("6800160006 0C 000E 0061 0001 0002 0003 0004") << 0;
        QTest::newRow("MAC at 28") << 19 << hex("68001C000102 0001") << 2;
        QTest::newRow("MAC over 21..22") << 19 << hex("680015000204 00010002") << 2;
        // Function 104 is accepted by unit 19 only for registers 22..27 (0x16 with count 6). The
        // same PDU sent to unit 20 is refused as a function (1), not as an address.
        QTest::newRow("MAC at unit 20") << 20 << hex("680016000102 0001") << 1;
        QTest::newRow("standard read holding") << 19 << hex("0300140002") << 1;
        QTest::newRow("function 105") << 19 << hex("6900140002") << 1;
        // One byte beyond a complete read PDU is a length error (3) and is not ignored.
        QTest::newRow("read with a stray byte") << 19 << hex("6B0014000200") << 3;
    }

    void refusesWithTheRightCode()
    {
        QFETCH(int, unit);
        QFETCH(QByteArray, pdu);
        QFETCH(int, code);
        UnitLogic logic(regs);
        const Answer a = logic.handle(quint8(unit), pdu, Transport::Rtu);
        if (code == 0) {
            QCOMPARE(a.kind, Answer::Kind::Reply);
            QCOMPARE(a.pdu.at(0), pdu.at(0));
        } else {
            QCOMPARE(a.kind, Answer::Kind::Exception);
            // An exception PDU is the function with its top bit set, then the code, so the read of
            // 126 gives EB 02. A normal reply is only checked for echoing the function.
            QCOMPARE(a.pdu, QByteArray(1, char(quint8(pdu[0]) | 0x80)) + char(code));
        }
    }

    // Units outside the served set get Silence rather than an exception code, and 0 and 255 are
    // among them.
    void unknownUnitsGetNothing()
    {
        UnitLogic logic(regs);
        for (int unit : {0, 1, 18, 23, 25, 27, 247, 255})
            QCOMPARE(logic.handle(quint8(unit), hex("6B00000001"), Transport::Tcp).kind,
                     Answer::Kind::Silence);
    }

    void repliesEchoAndStore()
    {
        UnitLogic logic(regs);
        // A block write is answered with function, start and count only, and its four words land
        // in registers 7..10 of unit 20.
        Answer a = logic.handle(20, hex("6D0007000408 00C0 00A8 0001 0005"), Transport::Tcp);
        QCOMPARE(a.pdu, hex("6D00070004"));
        QCOMPARE(regs.read(20, 7, 4), (QVector<quint16>{192, 168, 1, 5}));

        // A single write echoes its whole PDU. 0xB31B is 45851, stored at register 0x20, which is
        // 32.
        a = logic.handle(19, hex("670020B31B"), Transport::Rtu);
        QCOMPARE(a.pdu, hex("670020B31B"));
        QCOMPARE(regs.value(19, 32), quint16(45851));

        a = logic.handle(20, hex("6B00070004"), Transport::Rtu);
        // The read carries byte count 8 and then the words high byte first, the same bytes the
        // block write sent.
        QCOMPARE(a.pdu, hex("6B0800C000A800010005"));
    }

    // Values of a plausible unit, in the encodings the pages decode.
    void defaultsReadBackEncoded_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("start");
        QTest::addColumn<QVector<quint16>>("values");
        QTest::newRow("identity") << 19 << 20
                                  << QVector<quint16>{2516, 140, 0x00, 0x0e, 0x61, 1, 2, 3};
        QTest::newRow("network allowed") << 19 << 32 << QVector<quint16>{0};
        QTest::newRow("ip, gateway, mask, G50")
            << 20 << 7 << QVector<quint16>{192, 168, 1,   100, 192, 168, 1, 1,
                                           255, 255, 255, 0,   192, 168, 1, 10};
        QTest::newRow("bacnet options")
            << 21 << 4 << QVector<quint16>{0, 0, 0, 0, 0, 0, 1800, 47808};
        QTest::newRow("device id 1234") << 22 << 0 << QVector<quint16>{3076, 512, 1234};
        // 7, 14, 0, "KRX50 Gateway", zeros
        QTest::newRow("device name")
            << 22 << 3 << QVector<quint16>{0x070E, 0x004B, 0x5258, 0x3530, 0x2047, 0x6174,
                                           0x6577, 0x6179, 0,      0,      0};
        QTest::newRow("name 1") << 26 << 0 << QVector<quint16>{0x0755, 0x6E69, 0x7430, 0x3031, 0,
                                                               0,      0,      0,      0,      0};
        QTest::newRow("name 100") << 26 << 990
                                  << QVector<quint16>{0x0755, 0x6E69, 0x7431, 0x3030, 0,
                                                      0,      0,      0,      0,      0};
    }

    void defaultsReadBackEncoded()
    {
        QFETCH(int, unit);
        QFETCH(int, start);
        QFETCH(QVector<quint16>, values);
        UnitLogic logic(regs);
        const Answer a = logic.handle(
            quint8(unit), raw::readPdu(quint16(start), quint16(values.size())), Transport::Tcp);
        QCOMPARE(quint8(a.pdu[1]), quint8(2 * values.size()));
        QVector<quint16> got;
        for (int i = 0; i < values.size(); ++i)
            got << raw::word(a.pdu, 2 + 2 * i);
        QCOMPARE(got, values);
    }

    void encodersFollowTheBlockLayouts()
    {
        // In these cases the second word is 512 plus the id's bits above the low 16, and the third
        // word is the low 16 bits. 4194302 = 63 × 65536 + 65534 gives 575 and 65534, and 1234 in
        // the defaults gives 512 and 1234.
        QCOMPARE(encodeDeviceId(4194302), (QVector<quint16>{3076, 575, 65534}));
        QCOMPARE(encodeDeviceId(0), (QVector<quint16>{3076, 512, 0}));
        // 1795 is 0x0703, so this block opens with bytes 7 and 3. A zero byte and the characters
        // follow, two per word and high byte first (65 = 0x0041, 16896 = 0x4200). The block is
        // padded to 11 words, as in the device name row.
        QCOMPARE(encodeDeviceName("AB"),
                 (QVector<quint16>{1795, 65, 16896, 0, 0, 0, 0, 0, 0, 0, 0}));
        // 1106 is 0x0452: the first byte is the length 4, the text starts in the second byte, and
        // the block is padded to 10 words.
        QCOMPARE(encodeObjectName("Room"),
                 (QVector<quint16>{1106, 28527, 27904, 0, 0, 0, 0, 0, 0, 0}));
        QCOMPARE(encodeObjectName(""), QVector<quint16>(10, 0));
    }

    void commandsAreRecognised()
    {
        UnitLogic logic(regs);
        // A restart is flagged for 0x202A written to register 0x1D (29) of unit 19. This holds for
        // a single write and for a block from 28 whose second word lands on 29. Another value, or
        // unit 20, does not flag it.
        QVERIFY(logic.handle(19, hex("67001D202A"), Transport::Tcp).restart);
        QVERIFY(logic.handle(19, hex("6D001C000204 0000 202A"), Transport::Rtu).restart);
        QVERIFY(!logic.handle(19, hex("67001D202B"), Transport::Tcp).restart);
        QVERIFY(!logic.handle(20, hex("67001D202A"), Transport::Tcp).restart);

        QCOMPARE(logic.ackCount(), 0);
        // Only function 108 with 0xFFFF at register 29 of unit 20 counts, over either transport,
        // so two of these five calls are counted.
        logic.handle(20, hex("6C001DFFFF"), Transport::Rtu);
        logic.handle(20, hex("6C001DFFFF"), Transport::Tcp);
        logic.handle(20, hex("6C001DFFFE"), Transport::Tcp); // not the acknowledgement value
        logic.handle(19, hex("6C001DFFFF"), Transport::Tcp); // not the acknowledgement unit
        logic.handle(20, hex("6C001EFFFF"), Transport::Tcp); // not the register
        QCOMPARE(logic.ackCount(), 2);
    }

    void networkLock_data()
    {
        QTest::addColumn<bool>("enforce");
        QTest::addColumn<int>("lock");
        QTest::addColumn<Transport>("via");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QByteArray>("pdu");
        QTest::addColumn<bool>("refused");
        const QByteArray ip = hex("6D0007000102 00C0");
        // These rows use 45851 in register 32 of unit 19 with the lock enforced. Writes over TCP
        // are refused, including the restart and a write to unit 20's register 32. RTU writes, TCP
        // reads and a TCP write of 0 to unit 19's register 32 get through.
        QTest::newRow("locked, tcp block") << true << 45851 << Transport::Tcp << 20 << ip << true;
        QTest::newRow("locked, rtu block") << true << 45851 << Transport::Rtu << 20 << ip << false;
        QTest::newRow("locked, tcp restart")
            << true << 45851 << Transport::Tcp << 19 << hex("67001D202A") << true;
        QTest::newRow("locked, tcp unlocks")
            << true << 45851 << Transport::Tcp << 19 << hex("6700200000") << false;
        QTest::newRow("locked, tcp reads")
            << true << 45851 << Transport::Tcp << 20 << hex("6B0007000C") << false;
        QTest::newRow("allowed, tcp block") << true << 0 << Transport::Tcp << 20 << ip << false;
        QTest::newRow("not enforced") << false << 45851 << Transport::Tcp << 20 << ip << false;
        QTest::newRow("locked, lock reg of unit 20")
            << true << 45851 << Transport::Tcp << 20 << hex("6700200000") << true;
    }

    void networkLock()
    {
        QFETCH(bool, enforce);
        QFETCH(int, lock);
        QFETCH(Transport, via);
        QFETCH(int, unit);
        QFETCH(QByteArray, pdu);
        QFETCH(bool, refused);
        regs.setValue(19, 32, quint16(lock));
        UnitLogic logic(regs);
        logic.setEnforceNetworkLock(enforce);
        // UnitLogic changes regs itself, so this copy is what a refused request must leave
        // unchanged, compared through toJson.
        const RegisterSpace before = regs;
        const Answer a = logic.handle(quint8(unit), pdu, via);
        QCOMPARE(a.kind == Answer::Kind::Exception, refused);
        if (refused) {
            QCOMPARE(quint8(a.pdu[1]), quint8(1));
            QVERIFY(!a.restart);
            QCOMPARE(regs.toJson(), before.toJson());
        }
    }

    void rtuRequestLength_data()
    {
        QTest::addColumn<QByteArray>("buffer");
        QTest::addColumn<int>("length");
        // 0 means more bytes are needed. Read, single write and ack have a fixed length: unit,
        // five PDU bytes and the CRC, 8 in all.
        QTest::newRow("one byte") << hex("13") << 0;
        QTest::newRow("read") << hex("136B") << 8;
        QTest::newRow("write one") << hex("1367") << 8;
        QTest::newRow("ack") << hex("146C") << 8;
        // A block's length waits for its byte count at index 6 and is then 7 + count + 2. 0x18 =
        // 24 gives 33, and 0x0C = 12 gives 21. -1 marks a function with no known length.
        QTest::newRow("block, no byte count yet") << hex("146D000700") << 0;
        QTest::newRow("block of 12") << hex("146D0007000C18") << 33;
        QTest::newRow("MAC block") << hex("1368001600060C") << 21;
        QTest::newRow("unknown function") << hex("1303") << -1;
    }

    void rtuRequestLength()
    {
        QFETCH(QByteArray, buffer);
        QFETCH(int, length);
        QCOMPARE(rtu::requestLength(buffer), length);
    }

    void rtuCrcOfTheWireExamples()
    {
        // The CRCs here are fixed, so the simulator's rtu::withCrc is held to constants rather
        // than to RawMaster's RtuCrc16. The last two frames differ only in their final byte.
        QCOMPARE(rtu::withCrc(hex("136B00140002")), hex("136B00140002E6B4"));
        QCOMPARE(rtu::withCrc(hex("156B00000028")), hex("156B000000282709"));
        QCOMPARE(rtu::withCrc(hex("146C001DFFFF")), hex("146C001DFFFF02B0"));
        QVERIFY(rtu::crcOk(hex("136B04000102 03D07B")));
        QVERIFY(!rtu::crcOk(hex("136B04000102 03D07C")));
    }

    void mbapFrameLength_data()
    {
        QTest::addColumn<QByteArray>("buffer");
        QTest::addColumn<int>("length");
        // 0 until the whole frame is in, then 6 plus the length field: 6 + 6 = 12, and bytes after
        // the frame are not counted. A length of 1 leaves no room for a function, and 0x012C is
        // 300; both give -1.
        QTest::newRow("header only") << hex("00010000000615") << 0;
        QTest::newRow("read") << hex("000100000006156B00000028") << 12;
        QTest::newRow("read and more") << hex("000100000006156B0000002800") << 12;
        QTest::newRow("length 1") << hex("00010000000115") << -1;
        QTest::newRow("length 300") << hex("0001000001 2C15") << -1;
    }

    void mbapFrameLength()
    {
        QFETCH(QByteArray, buffer);
        QFETCH(int, length);
        QCOMPARE(mbap::frameLength(buffer), length);
    }

    void faultRuleTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("normalised");
        QTest::newRow("silence") << "silence" << true << "silence";
        // Normalising fills in the default (delay becomes delay:1000) and prints values in decimal
        // (0x06 becomes 6).
        QTest::newRow("delay default") << "delay" << true << "delay:1000";
        QTest::newRow("delay filtered") << "delay:250,every=3,unit=21,function=107" << true
                                        << "delay:250,every=3,unit=21,function=107";
        QTest::newRow("exception hex") << "exception:0x06" << true << "exception:6";
        QTest::newRow("wrong unit given") << "wrong-unit:7" << true << "wrong-unit:7";
        QTest::newRow("wrong unit default") << "wrong-unit" << true << "wrong-unit";
        // Rejected: an unknown kind, a value on a kind that takes none, every=0, exception code 0,
        // an unknown key and a negative value. The error text must quote the input.
        QTest::newRow("unknown kind") << "explode" << false << "";
        QTest::newRow("value on silence") << "silence:3" << false << "";
        QTest::newRow("every 0") << "close,every=0" << false << "";
        QTest::newRow("exception 0") << "exception:0" << false << "";
        QTest::newRow("unknown key") << "noise,often=2" << false << "";
        QTest::newRow("negative") << "delay:-5" << false << "";
    }

    void faultRuleTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, normalised);
        QString error;
        const auto rule = FaultRule::parse(text, &error);
        QCOMPARE(rule.has_value(), valid);
        if (valid)
            QCOMPARE(rule->toString(), normalised);
        else
            QVERIFY(error.contains(text));
    }

    void faultPlanCountsOnlyMatchingRequests()
    {
        FaultPlan plan;
        plan.add(*FaultRule::parse("delay,every=2,unit=21,function=107"));
        plan.add(*FaultRule::parse("noise,every=3"));
        QString fired;
        // The first rule matches requests 1, 2, 5 and 6 and fires on its 2nd and 4th match, which
        // are requests 2 and 6. The second rule counts all six and fires on 3 and 6.
        const int requests[][2] = {{21, 107}, {21, 107}, {19, 107},
                                   {21, 108}, {21, 107}, {21, 107}};
        for (const auto& r : requests) {
            const auto f = plan.next(r[0], r[1]);
            fired += f ? FaultRule::kindName(f->kind).left(1) : QStringLiteral(".");
        }
        // delay on every 2nd status read; noise on every 3rd request of any kind, where the
        // first rule that fires wins (the 6th request)
        QCOMPARE(fired, QStringLiteral(".dn..d"));
    }
};

QTEST_GUILESS_MAIN(TestDialect)
#include "tst_dialect.moc"
