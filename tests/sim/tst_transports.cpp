// The simulated unit over Modbus TCP and over its pseudo-terminal, driven by raw masters.
#include "SimFixture.h"

#include <QElapsedTimer>
#include <QFileInfo>

using raw::hex;

// f gives the simulator as f.sim, a raw RTU master as f.rtu on the pseudo-terminal at f.link, and
// a raw TCP master as f.tcp on f.port.
class TestTransports : public QObject
{
    Q_OBJECT
    SimFixture f;

private slots:
    // The fixture is started before and stopped after every slot, so no test sees connections or
    // counters left by another. The baud tests restart it themselves.
    void init() { QVERIFY(f.start()); }
    void cleanup() { f.stop(); }

    void rtuWireExamples()
    {
        f.rtu.send(hex("136B00140002E6B4"));
        // Waits up to 2000 ms for 9 bytes: address, function, byte count, two registers of two
        // bytes and the CRC. left(7) drops the CRC, which rtuCrcOk checks instead.
        QByteArray r = f.rtu.read(2000, 9);
        QCOMPARE(r.left(7), hex("136B0409D4008C"));
        QVERIFY(raw::rtuCrcOk(r));

        f.rtu.send(hex("156B000000282709"));
        // 85 bytes are address, function, byte count, 80 data bytes for 40 registers and a
        // two-byte CRC, so register 10 starts at offset 3 + 2*10.
        r = f.rtu.read(2000, 85);
        QCOMPARE(r.size(), 85);
        QCOMPARE(r.left(3), hex("156B50"));
        QVERIFY(raw::rtuCrcOk(r));
        QCOMPARE(raw::word(r, 3 + 2 * 10), quint16(1800)); // register 10: time to live

        f.rtu.send(hex("146C001DFFFF02B0"));
        // The reply is the request itself, CRC included, and ackCount must have risen to exactly 1
        // from this one write.
        QCOMPARE(f.rtu.read(2000, 8), hex("146C001DFFFF02B0"));
        QCOMPARE(f.sim->ackCount(), 1);
    }

    void tcpWireExamples()
    {
        f.tcp.send(hex("4A2B 0000 0006 15 6B 0000 0028"));
        // 89 bytes are the 7-byte header, function, byte count and 80 data bytes. TCP carries no
        // CRC, so the reply is 4 bytes longer than the RTU one.
        QByteArray r = f.tcp.read(2000, 89);
        QCOMPARE(r.size(), 89);
        QCOMPARE(r.left(9), hex("4A2B00000053156B50"));

        f.tcp.send(hex("4A2C00000006146C001DFFFF"));
        // The write reply repeats all 12 bytes of the request, including its transaction id.
        QCOMPARE(f.tcp.read(2000, 12), hex("4A2C00000006146C001DFFFF"));
        QCOMPARE(f.sim->ackCount(), 1);
    }

    void writtenOverOneReadOverTheOther_data()
    {
        QTest::addColumn<bool>("writeOverTcp");
        QTest::newRow("tcp then rtu") << true;
        QTest::newRow("rtu then tcp") << false;
    }

    void writtenOverOneReadOverTheOther()
    {
        QFETCH(bool, writeOverTcp);
        const QVector<quint16> g50{10, 20, 30, 40};
        const QByteArray write = raw::writeBlockPdu(109, 19, g50);
        // mid(7) removes the TCP header, and mid(1, 5) takes the RTU reply without its address and
        // CRC. Both leave the same function, start and count.
        const QByteArray echo = writeOverTcp ? f.tcpAsk(20, write, raw::TcpWriteReply).mid(7)
                                             : f.rtuAsk(20, write, raw::RtuWriteReply).mid(1, 5);
        QCOMPARE(echo, hex("6D00130004"));

        // The read goes over the other transport. mid(3, 8) and mid(9) both skip to the 8 data
        // bytes of the four registers, so the two transports share one register space.
        const QByteArray r = writeOverTcp
                                 ? f.rtuAsk(20, raw::readPdu(19, 4), raw::rtuReadReply(4)).mid(3, 8)
                                 : f.tcpAsk(20, raw::readPdu(19, 4), raw::tcpReadReply(4)).mid(9);
        QCOMPARE(r, hex("000A0014001E0028"));
        QCOMPARE(f.sim->registers(20, 19, 4), g50);
    }

    void exceptionRepliesOnBothTransports_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<QByteArray>("pdu");
        QTest::addColumn<int>("code");
        // Counts 0 and 126 fall outside 1 to 125 registers per request, and 990 plus 20 runs past
        // register 999. The last row uses function 3, from readPdu's third argument, and expects
        // code 1; the others expect code 2.
        QTest::newRow("count 0") << 19 << raw::readPdu(20, 0) << 2;
        QTest::newRow("count 126") << 26 << raw::readPdu(0, 126) << 2;
        QTest::newRow("beyond 999") << 21 << raw::readPdu(990, 20) << 2;
        QTest::newRow("MAC outside 22-27") << 19 << raw::writeBlockPdu(104, 20, {1, 2}) << 2;
        QTest::newRow("read holding registers") << 19 << raw::readPdu(20, 2, 3) << 1;
    }

    void exceptionRepliesOnBothTransports()
    {
        QFETCH(int, unit);
        QFETCH(QByteArray, pdu);
        QFETCH(int, code);
        // An exception reply carries the request's function with its top bit set, then the code;
        // 0x6B becomes 0xEB.
        const char fn = char(quint8(pdu[0]) | 0x80);
        const QByteArray t = f.tcpAsk(quint8(unit), pdu, raw::TcpException);
        // The expected frame uses transaction 1, the id tcpAsk sends when none is given.
        QCOMPARE(t, raw::tcpFrame(1, quint8(unit), QByteArray(1, fn) + char(code)));
        const QByteArray r = f.rtuAsk(quint8(unit), pdu, raw::RtuException);
        QCOMPARE(r, raw::rtuFrame(quint8(unit), QByteArray(1, fn) + char(code)));
    }

    // A unit address that is not there gets nothing, and the link stays usable.
    void unknownUnitsAreSilent()
    {
        // Units 1, 23 and 247 are not served. Each ask waits only 300 ms for a single byte and
        // must get none.
        for (quint8 unit : {quint8(1), quint8(23), quint8(247)}) {
            QVERIFY(f.tcpAsk(unit, raw::readPdu(0, 1), 1, 1, 300).isEmpty());
            QVERIFY(f.rtuAsk(unit, raw::readPdu(0, 1), 1, 300).isEmpty());
        }
        // These reads show that neither link was left stalled or out of step by the unanswered
        // requests.
        QCOMPARE(f.tcpAsk(19, raw::readPdu(20, 1), raw::tcpReadReply(1)).mid(9), hex("09D4"));
        QCOMPARE(f.rtuAsk(19, raw::readPdu(20, 1), raw::rtuReadReply(1)).mid(3, 2), hex("09D4"));
    }

    // Framing from content: a broken frame is dropped, and after a quiet line the next is served.
    void rtuResynchronisesAfterSilence_data()
    {
        QTest::addColumn<QByteArray>("junk");
        // Each row is a frame the unit must drop without a reply. After the quiet line, the next
        // well-formed request is served as usual.
        QTest::newRow("bad CRC") << hex("136B00140002E6B5");
        QTest::newRow("half a frame") << hex("136B0014");
        QTest::newRow("noise") << hex("FF00FF13");
        QTest::newRow("unknown function, bad CRC") << hex("1303001400020000");
    }

    void rtuResynchronisesAfterSilence()
    {
        QFETCH(QByteArray, junk);
        f.rtu.send(junk);
        // The 200 ms read checks that no reply comes, and also gives the line the silence that
        // ends the broken frame.
        QVERIFY(f.rtu.read(200).isEmpty());
        QCOMPARE(f.rtuAsk(19, raw::readPdu(21, 1), raw::rtuReadReply(1)).mid(3, 2), hex("008C"));
    }

    void rtuAnswersUnknownFunctionAfterSilence()
    {
        // Its length is unknown, so only the quiet line ends the frame.
        f.rtu.send(raw::rtuFrame(19, hex("4100")));
        // Five bytes: the address, the function with its top bit set, exception code 1 and the
        // CRC.
        QCOMPARE(f.rtu.read(2000, 5), raw::rtuFrame(19, hex("C101")));
    }

    void rtuServesBackToBackRequests()
    {
        // Both frames go out in one write with no gap, so the unit must split them by their own
        // lengths. 14 bytes are two 7-byte one-register replies.
        f.rtu.send(raw::rtuFrame(19, raw::readPdu(20, 1)) + raw::rtuFrame(20, raw::readPdu(7, 1)));
        const QByteArray r = f.rtu.read(2000, 14);
        QCOMPARE(r, raw::rtuFrame(19, hex("6B0209D4")) + raw::rtuFrame(20, hex("6B0200C0")));
    }

    void tcpServesSeveralConnections()
    {
        raw::Tcp second;
        QVERIFY(second.connectTo("127.0.0.1", f.port));
        // The second connection uses transaction 7 and the fixture uses 8, and each reply must
        // carry its own id. 11 bytes are the header, function, byte count and one register.
        QCOMPARE(second.exchange(7, 19, raw::readPdu(20, 1), 11),
                 raw::tcpFrame(7, 19, hex("6B0209D4")));
        QCOMPARE(f.tcpAsk(19, raw::readPdu(20, 1), 11, 8), raw::tcpFrame(8, 19, hex("6B0209D4")));
    }

    void tcpOnSeveralAddresses()
    {
        // startTcp returns the listening port, or 0 on failure, in which case lastError says why.
        const quint16 other = f.sim->startTcp(QHostAddress(QStringLiteral("127.0.0.2")));
        QVERIFY2(other != 0, qPrintable(f.sim->lastError()));
        raw::Tcp second;
        QVERIFY(second.connectTo("127.0.0.2", other));
        QCOMPARE(second.exchange(3, 19, raw::readPdu(20, 1), 11),
                 raw::tcpFrame(3, 19, hex("6B0209D4")));
    }

    void tcpIgnoresOtherProtocols()
    {
        // Its protocol identifier field is not zero, so the request goes unanswered. The follow-up
        // with transaction 10 shows the stream is still in step.
        f.tcp.send(hex("000900010006136B00140001"));
        QVERIFY(f.tcp.read(200).isEmpty());
        QCOMPARE(f.tcpAsk(19, raw::readPdu(20, 1), 11, 10), raw::tcpFrame(10, 19, hex("6B0209D4")));
    }

    void restartDropsConnectionsAndComesBack()
    {
        // Writing 8234 to register 29 of unit 19 makes the unit restart, but only after the write
        // is acknowledged.
        QCOMPARE(f.tcpAsk(19, raw::writeOnePdu(103, 29, 8234), raw::TcpWriteReply),
                 raw::tcpFrame(1, 19, hex("67001D202A")));
        // The restart closes the open TCP connection, which waitEnd sees within 2000 ms.
        QVERIFY(f.tcp.waitEnd(2000));
        QVERIFY(f.sim->isRestarting());
        // Silent meanwhile on the serial side too, and refusing connections.
        QVERIFY(f.rtuAsk(19, raw::readPdu(20, 1), 1, 100).isEmpty());
        raw::Tcp during;
        QVERIFY(!during.connectTo("127.0.0.1", f.port));

        QElapsedTimer clock;
        clock.start();
        raw::Tcp after;
        // Retries every 50 ms for up to 5 s until the server accepts again; by then isRestarting
        // must be false.
        while (!after.connectTo("127.0.0.1", f.port) && clock.elapsed() < 5000)
            QTest::qWait(50);
        QVERIFY(after.isOpen());
        QVERIFY(!f.sim->isRestarting());
        QCOMPARE(after.exchange(2, 19, raw::readPdu(20, 1), 11),
                 raw::tcpFrame(2, 19, hex("6B0209D4")));
        // The serial side answers again after the same restart.
        QCOMPARE(f.rtuAsk(19, raw::readPdu(20, 1), raw::rtuReadReply(1)).mid(3, 2), hex("09D4"));
    }

    void restartOverTheSerialLine()
    {
        QCOMPARE(f.rtuAsk(19, raw::writeOnePdu(103, 29, 8234), raw::RtuWriteReply),
                 raw::rtuFrame(19, hex("67001D202A")));
        // A restart asked for over the serial line still closes the TCP connection, so both
        // transports go down together.
        QVERIFY(f.tcp.waitEnd(2000));
        QVERIFY(f.rtuAsk(19, raw::readPdu(20, 1), 1, 100).isEmpty());
        // Rechecks until the restart ends or 5 s have passed.
        QTRY_VERIFY_WITH_TIMEOUT(!f.sim->isRestarting(), 5000);
        QCOMPARE(f.rtuAsk(19, raw::readPdu(20, 1), raw::rtuReadReply(1)).mid(3, 2), hex("09D4"));
    }

    void networkLockRefusesTcpWritesOnly()
    {
        // With the lock enforced, writing 45851 to register 32 over TCP is accepted. After that,
        // block writes over TCP get exception code 1 while the same write over RTU succeeds, and
        // writing 0 to register 32 lifts the refusal.
        f.sim->setEnforceNetworkLock(true);
        QCOMPARE(f.tcpAsk(19, raw::writeOnePdu(103, 32, 45851), 12),
                 raw::tcpFrame(1, 19, hex("670020B31B")));
        QCOMPARE(f.tcpAsk(20, raw::writeBlockPdu(109, 19, {1, 2, 3, 4}), 9),
                 raw::tcpFrame(1, 20, hex("ED01")));
        QCOMPARE(f.rtuAsk(20, raw::writeBlockPdu(109, 19, {1, 2, 3, 4}), 8).mid(1, 5),
                 hex("6D00130004"));
        QCOMPARE(f.tcpAsk(19, raw::writeOnePdu(103, 32, 0), 12),
                 raw::tcpFrame(1, 19, hex("6700200000")));
        QCOMPARE(f.tcpAsk(20, raw::writeBlockPdu(109, 19, {5, 6, 7, 8}), 12).mid(7),
                 hex("6D00130004"));
        // The final values come from the TCP write made once the lock was lifted.
        QCOMPARE(f.sim->registers(20, 19, 4), (QVector<quint16>{5, 6, 7, 8}));
    }

    void trafficLogTellsWhatPassed()
    {
        // Clearing first limits the log to what this slot sends.
        f.sim->clearTraffic();
        f.tcpAsk(19, raw::readPdu(20, 2), raw::tcpReadReply(2));
        // Unit 23 gets no reply, so the log must show the received frame, with 17 as 23 in hex,
        // and a no-unit note.
        f.rtuAsk(23, raw::readPdu(0, 1), 1, 200);
        QStringList lines;
        for (const auto& e : f.sim->traffic())
            lines << e.line();
        const QString all = lines.join('\n');
        QVERIFY2(
            all.contains("RX tcp 127.0.0.1:") &&
                all.contains(
                    "00 01 00 00 00 06 13 6B 00 14 00 02 | unit 19 read(107) start 20 count 2"),
            qPrintable(all));
        // Decoded replies list register values in decimal, here the two registers of unit 19 from
        // register 20.
        QVERIFY2(all.contains("TX tcp") && all.contains("unit 19 read(107) 2 registers: 2516 140"),
                 qPrintable(all));
        QVERIFY2(all.contains("RX rtu " + f.link + " | 17 6B 00 00 00 01"), qPrintable(all));
        QVERIFY2(all.contains("no unit 23"), qPrintable(all));
    }

    // At 9600 baud the 85 bytes of the status reply take what a real line takes.
    void baudPacesTheReply()
    {
        // Restarting at 9600 baud paces replies like a real line instead of sending them at once.
        f.stop();
        QVERIFY(f.start(9600));
        f.rtu.send(hex("156B000000282709"));
        // Timing starts when the first byte arrives, so 84 bytes remain. At 10 bits each, 9600
        // baud is about 1.04 ms per byte, 87 ms in all, and 70 ms leaves slack.
        QByteArray got = f.rtu.read(2000, 1);
        QVERIFY(!got.isEmpty());
        QElapsedTimer clock;
        clock.start();
        int reads = 1;
        while (got.size() < 85 && clock.elapsed() < 3000) {
            got += f.rtu.read(3000, 1);
            ++reads;
        }
        const qint64 spread = clock.elapsed();
        QCOMPARE(got.size(), 85);
        QVERIFY(raw::rtuCrcOk(got));
        QVERIFY2(spread >= 70, qPrintable(QString("%1 ms").arg(spread))); // 84 bytes x 1.04 ms
        // More than ten one-byte reads show the bytes arrived spread out, not in one burst.
        QVERIFY(reads > 10);
    }

    // Paced at 9600 baud the line takes the request's 8 bytes, 3.5 characters of silence and
    // the reply's 7 bytes; strict, the unit ignores a request sent right after its reply.
    void strictPacedLine()
    {
        f.stop();
        QVERIFY(f.start(9600));
        // In strict mode the unit ignores a request that starts too soon after its own reply.
        f.sim->setStrict(true);
        const QByteArray reply = raw::rtuFrame(19, hex("6B0209D4"));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(f.rtuAsk(19, raw::readPdu(20, 1), 7), reply);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        // 8 request bytes, 3.5 characters of silence and 7 reply bytes at 10 bits a character give
        // 18.5*10/9.6, about 19.3 ms. The check allows 0.2 ms under and 15 ms over.
        const double line = (8 + 3.5 + 7) * 10 / 9.6;
        QVERIFY2(ms >= line - 0.2 && ms < line + 15, qPrintable(QString("%1 ms").arg(ms)));

        // Sent straight after the reply, this request is ignored and the ask times out after 300
        // ms.
        QVERIFY(f.rtuAsk(19, raw::readPdu(20, 1), 7, 300).isEmpty());
        QTest::qWait(20); // the ignored frame's own silence, then a well-spaced request
        QCOMPARE(f.rtuAsk(19, raw::readPdu(20, 1), 7), reply);
    }

    // --serial: an existing device, here the slave side of a pseudo-terminal the test made.
    void servesAnExistingSerialDevice()
    {
        raw::LineEnd line;
        // create opens a pseudo-terminal pair. The simulator serves the side named by deviceName,
        // and the test talks through line.
        QVERIFY(line.create());
        QVERIFY2(f.sim->startSerial(line.deviceName, 9600), qPrintable(f.sim->lastError()));
        line.send(hex("136B00140002E6B4"));
        const QByteArray r = line.read(2000, 9);
        QCOMPARE(r.left(7), hex("136B0409D4008C"));
        QVERIFY(raw::rtuCrcOk(r));
    }

    void linkIsReplacedAndRemoved()
    {
        // f.link is a symlink to the simulator's pseudo-terminal under /dev/pts.
        const QString target = QFileInfo(f.link).symLinkTarget();
        QCOMPARE(target, f.sim->ptyDevice());
        QVERIFY(target.startsWith("/dev/pts/"));
        krxsim::UnitSim other;
        QVERIFY(other.startPty(f.link)); // an old link is replaced
        QVERIFY(QFileInfo(f.link).symLinkTarget() != target);
        // Stopping removes the link this simulator made at that path.
        other.stop();
        QVERIFY(!QFileInfo(f.link).isSymLink());

        QFile plain(f.dir.filePath("plain"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        // startPty fails rather than overwrite a regular file, which must still exist afterwards.
        QVERIFY(!other.startPty(plain.fileName())); // a real file is never replaced
        QVERIFY(QFileInfo(plain.fileName()).isFile());
    }
};

QTEST_GUILESS_MAIN(TestTransports)
#include "tst_transports.moc"
