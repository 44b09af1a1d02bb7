// The serial port component over pseudo-terminals, with the test as the far side.
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <termios.h>
#include <thread>
#include <time.h>

#include "link/LineTiming.h"
#include "link/PtyFarSide.h"
#include "link/VexlComms.h"
#include "platform/ComPortNames.h"
#include "platform/SerialPort.h"

namespace
{

// Port number that init maps to the pseudo-terminal; the tests pass it to SetPortNumber to reach
// the far side.
constexpr int Port = 7;

// Returns the CPU time used by the whole process, across all its threads, in seconds.
// hangUpDuringWait compares it with wall time to tell a sleeping wait from a spinning one.
double CpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    // Whole seconds plus the nanoseconds scaled down: for example, 2 s and 500000000 ns give 2.5.
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Gives an unsigned view of the array's bytes without copying them. The pointer stays valid only
// while b is alive and unchanged.
const std::uint8_t* U8(const QByteArray& b)
{
    return reinterpret_cast<const std::uint8_t*>(b.constData());
}

// Sends the whole array with the time-out given in ticks. The size is narrowed to 16 bits. It
// returns Transmit's result, which exchangeInsideWaitRefused checks to see whether a nested
// request was turned away.
bool Send(TVexlComms& comms, const QByteArray& bytes, std::uint16_t ticks)
{
    return comms.Transmit(U8(bytes), static_cast<std::uint16_t>(bytes.size()), ticks);
}

} // namespace

// Qt Test fixture: each private slot is a test function, and each _data slot supplies the table
// rows for the slot of the same name.
class TestSerialPort : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void comPortDevices_data();
    void comPortDevices();
    void comPortNumbers_data();
    void comPortNumbers();
    void defaults();
    void openAndClose();
    void notATerminal();
    void secondOpenerRefused();
    void lineSettings_data();
    void lineSettings();
    void transmitReachesFarSide();
    void replyOverSeveralBursts();
    void timeOutTicks_data();
    void timeOutTicks();
    void closeEndsEndlessWait();
    void hangUpDuringWait();
    void messagesReportedOneByOne();
    void bytesHandedOverAsTheyArrive();
    void silenceBeforeRequest_data();
    void silenceBeforeRequest();
    void exchangeInsideWaitRefused_data();
    void exchangeInsideWaitRefused();

private:
    // The far side of a fresh pseudo-terminal. init replaces it before every test and row, so each
    // test starts with its own received bytes and scripted answers.
    std::unique_ptr<PtyFarSide> far;
};

// Runs before each test function and each data row. It fails at once if no pseudo-terminal could
// be made, then maps the slave end to Port so that opening that port number reaches this far side.
void TestSerialPort::init()
{
    far = std::make_unique<PtyFarSide>();
    QVERIFY(far->Ok());
    far->UseAsPort(Port);
}

void TestSerialPort::comPortDevices_data()
{
    // Each row gives a port number, a value for its environment variable (empty means unset) and
    // the device name ComPortDevice must return.
    QTest::addColumn<int>("n");
    QTest::addColumn<QByteArray>("override");
    QTest::addColumn<QString>("device");
    QTest::newRow("COM1 on a USB adapter") << 1 << QByteArray("/dev/ttyUSB0") << "/dev/ttyUSB0";
    QTest::newRow("COM32 overridden") << 32 << QByteArray("/dev/ttyACM1") << "/dev/ttyACM1";
    // Port 0 gives an empty name even though no variable is set.
    QTest::newRow("COM0") << 0 << QByteArray() << QString();
    // Past the mapped range only the variable counts, so a saved COM40 can still work.
    QTest::newRow("COM33 by its variable") << 33 << QByteArray("/dev/ttyUSB3") << "/dev/ttyUSB3";
    // Beyond the mapped range, a number without its variable has no device at all.
    QTest::newRow("COM40 without a variable") << 40 << QByteArray() << QString();
}

void TestSerialPort::comPortDevices()
{
    QFETCH(int, n);
    QFETCH(QByteArray, override);
    QFETCH(QString, device);
    // The variable is KRX_COM followed by the number; for example, n = 32 gives KRX_COM32.
    const QByteArray name = "KRX_COM" + QByteArray::number(n);
    // An empty override removes the variable, so that a value inherited from the environment of
    // the run cannot change the row.
    if (override.isEmpty())
        qunsetenv(name);
    else
        qputenv(name, override);
    QCOMPARE(ComPortDevice(n), device);
    // Removed again so that later tests see no leftover mapping.
    qunsetenv(name);
}

void TestSerialPort::comPortNumbers_data()
{
    // Only COM1 to COM32, written without a sign or a leading zero and in either case, parse to
    // their number. Every other name in the table gives 0.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("n");
    QTest::newRow("COM1") << "COM1" << 1;
    QTest::newRow("lower case") << "com12" << 12;
    QTest::newRow("COM32") << "COM32" << 32;
    QTest::newRow("COM33") << "COM33" << 0;
    QTest::newRow("COM0") << "COM0" << 0;
    QTest::newRow("leading zero") << "COM05" << 0;
    QTest::newRow("sign") << "COM+5" << 0;
    QTest::newRow("no number") << "COM" << 0;
    QTest::newRow("device path") << "/dev/ttyS0" << 0;
}

void TestSerialPort::comPortNumbers()
{
    QFETCH(QString, name);
    QFETCH(int, n);
    QCOMPARE(ComPortNumber(name), n);
    // For a valid name, the reverse mapping must give back the upper-case form: com12 gives 12,
    // and 12 gives COM12.
    if (n != 0) QCOMPARE(ComPortName(n), name.toUpper());
}

void TestSerialPort::defaults()
{
    // A new object must be closed, set to COM1 at 9600 8N1, use a 256-byte receive buffer and have
    // ReplyState 0.
    TVexlComms comms;
    QCOMPARE(comms.CommPort(), TVexlComms::COM1);
    QCOMPARE(comms.PortNumber(), 1);
    QCOMPARE(comms.BaudRate(), 9600u);
    QCOMPARE(comms.DataBits(), 8);
    QCOMPARE(comms.StopBits(), TVexlComms::sb1);
    QCOMPARE(comms.Parity(), TVexlComms::None);
    QCOMPARE(comms.RxBufferSize(), 256);
    // A never-opened object reads 0 here, while a closed one reads -1, as openAndClose shows.
    QCOMPARE(comms.ReplyState(), 0);
    QVERIFY(!comms.IsOpen());
    comms.SetCommPort(TVexlComms::COM8);
    QCOMPARE(comms.PortNumber(), 8);
    comms.SetPortNumber(20);
    // SetPortNumber(20) yields the enum value 19 while COM8 reports number 8, so the enum counts
    // from zero: COMn is n - 1.
    QCOMPARE(static_cast<int>(comms.CommPort()), 19);
}

void TestSerialPort::openAndClose()
{
    TVexlComms comms;
    // Maps COM3 to a path that does not exist. OpenPort then reports failure by returning false
    // rather than by throwing.
    qputenv("KRX_COM3", "/dev/krx-no-such-device");
    comms.SetPortNumber(3);
    QVERIFY(!comms.OpenPort());
    QVERIFY(!comms.IsOpen());

    comms.SetPortNumber(Port);
    QVERIFY(comms.OpenPort());
    QVERIFY(comms.IsOpen());
    QVERIFY(comms.RxThreadRunning());
    // A second OpenPort on an open object throws ECommsError instead of returning false, and the
    // port stays open.
    try {
        comms.OpenPort();
        QFAIL("a second OpenPort must raise");
    } catch (const ECommsError& e) {
        QCOMPARE(e.Message(), QStringLiteral("Already have a Comm File Open"));
    }
    QVERIFY(comms.IsOpen());

    // Closing stops the receive thread and sets ReplyState to -1. A second close keeps it at -1.
    comms.ClosePort();
    QVERIFY(!comms.IsOpen());
    QVERIFY(!comms.RxThreadRunning());
    QCOMPARE(comms.ReplyState(), -1);
    comms.ClosePort(); // closing a closed port changes nothing
    QCOMPARE(comms.ReplyState(), -1);

    // The same object can be opened again after closing, and its output then reaches the far side.
    QVERIFY(comms.OpenPort());
    Send(comms, "again", 10);
    QTRY_COMPARE(far->received, QByteArray("again"));
}

void TestSerialPort::notATerminal()
{
    // An empty regular file mapped to COM4: a path that exists but is no terminal makes OpenPort
    // throw, unlike the missing path in openAndClose, which only returns false.
    QTemporaryDir dir;
    const QString file = dir.filePath("plain");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    qputenv("KRX_COM4", file.toLocal8Bit());
    TVexlComms comms;
    comms.SetPortNumber(4);
    QVERIFY_THROWS_EXCEPTION(ECommsError, comms.OpenPort());
    // Opens again to check the text of what(). The object must still be closed afterwards.
    try {
        comms.OpenPort();
    } catch (const ECommsError& e) {
        QCOMPARE(QString::fromLatin1(e.what()),
                 QStringLiteral("File Handle is not a Comm Handle."));
    }
    QVERIFY(!comms.IsOpen());
}

void TestSerialPort::secondOpenerRefused()
{
    // Two objects on the same device: the second open fails while the first holds the device, and
    // succeeds once the first has closed it.
    TVexlComms first, second;
    first.SetPortNumber(Port);
    second.SetPortNumber(Port);
    QVERIFY(first.OpenPort());
    QVERIFY(!second.OpenPort());
    first.ClosePort();
    QVERIFY(second.OpenPort());
}

void TestSerialPort::lineSettings_data()
{
    QTest::addColumn<quint32>("baud");
    QTest::addColumn<int>("dataBits");
    // Stop bits are 0 for one, 1 for one and a half and 2 for two. Parity is 0 none, 1 odd, 2
    // even, 3 mark and 4 space, as the row names show.
    QTest::addColumn<int>("stopBits");
    QTest::addColumn<int>("parity");
    QTest::addColumn<uint>("speed");
    QTest::addColumn<uint>("cflags"); // CSIZE | CSTOPB | PARENB | PARODD | CMSPAR
    QTest::newRow("9600 8N1") << 9600u << 8 << 0 << 0 << uint(B9600) << uint(CS8);
    QTest::newRow("19200 7E1") << 19200u << 7 << 0 << 2 << uint(B19200) << uint(CS7 | PARENB);
    QTest::newRow("115200 8O2") << 115200u << 8 << 2 << 1 << uint(B115200)
                                << uint(CS8 | CSTOPB | PARENB | PARODD);
    // One and a half stop bits also set CSTOPB. Mark parity is PARENB with PARODD and CMSPAR,
    // while space parity is PARENB with CMSPAR but without PARODD.
    QTest::newRow("1200 5M1.5") << 1200u << 5 << 1 << 3 << uint(B1200)
                                << uint(CS5 | CSTOPB | PARENB | PARODD | CMSPAR);
    QTest::newRow("4800 6S1") << 4800u << 6 << 0 << 4 << uint(B4800) << uint(CS6 | PARENB | CMSPAR);
    // A rate with no termios constant leaves the speed set beforehand, here B38400.
    QTest::newRow("unknown rate keeps the old one")
        << 12345u << 8 << 0 << 0 << uint(B38400) << uint(CS8);
}

void TestSerialPort::lineSettings()
{
    QFETCH(quint32, baud);
    QFETCH(int, dataBits);
    QFETCH(int, stopBits);
    QFETCH(int, parity);
    QFETCH(uint, speed);
    QFETCH(uint, cflags);
    // The same settings as a SerialLine, which ApplyLine writes into a termios struct without
    // touching any device.
    const SerialLine line{baud, static_cast<std::uint8_t>(dataBits), stopBits, parity};

    // Cooked settings with flow control and the opposite framing, as a port may be left.
    termios tio{};
    // Every flag starts opposite to the expected result, so each check below shows that ApplyLine
    // changed that bit rather than finding it already so.
    tio.c_iflag = ICRNL | IXON | IXOFF | INPCK;
    tio.c_oflag = OPOST | ONLCR;
    tio.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
    tio.c_cflag = CS7 | CSTOPB | PARENB | HUPCL;
    ::cfsetispeed(&tio, B38400);
    ::cfsetospeed(&tio, B38400);
    // Afterwards the settings must be raw: no canonical input, echo, signals, output processing,
    // flow control, CR translation or parity checking. A read returns as soon as one byte is there
    // (VMIN 1, VTIME 0).
    ApplyLine(tio, line);
    QCOMPARE(uint(::cfgetospeed(&tio)), speed);
    QCOMPARE(uint(::cfgetispeed(&tio)), speed);
    QCOMPARE(uint(tio.c_cflag & (CSIZE | CSTOPB | PARENB | PARODD | CMSPAR)), cflags);
    QVERIFY(tio.c_cflag & CREAD);
    QVERIFY(tio.c_cflag & CLOCAL);
    QVERIFY(tio.c_cflag & HUPCL); // left as it was
    QVERIFY(!(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)));
    QVERIFY(!(tio.c_oflag & OPOST));
    QVERIFY(!(tio.c_iflag & (IXON | IXOFF | ICRNL | INPCK)));
    QCOMPARE(tio.c_cc[VMIN], 1);
    QCOMPARE(tio.c_cc[VTIME], 0);

    // On the pseudo-terminal itself: pseudo-terminals force 8 bits without parity
    // enable, so only the speed and raw mode are seen there.
    TVexlComms comms;
    // The same settings through the component, to see that OpenPort applies them to the actual
    // device.
    comms.SetPortNumber(Port);
    comms.SetBaudRate(baud);
    comms.SetDataBits(static_cast<quint8>(dataBits));
    comms.SetStopBits(static_cast<TVexlComms::TStopBits>(stopBits));
    comms.SetParity(static_cast<TVexlComms::TParity>(parity));
    QVERIFY(comms.OpenPort());
    termios seen{};
    QCOMPARE(::tcgetattr(far->Master(), &seen), 0); // the master reports the slave's settings
    // Skipped for the unknown-rate row, whose expected B38400 only reflects what the struct held
    // before, not what the device had.
    if (speed != B38400) QCOMPARE(uint(::cfgetospeed(&seen)), speed);
    QVERIFY(!(seen.c_lflag & (ICANON | ECHO | ISIG)));
    QVERIFY(!(seen.c_oflag & OPOST));
}

void TestSerialPort::transmitReachesFarSide()
{
    TVexlComms comms;
    comms.SetPortNumber(Port);
    QVERIFY(comms.OpenPort());
    // Bytes that a cooked terminal would translate or treat as flow control must arrive unchanged.
    const QByteArray raw = QByteArray::fromHex("0A0D110013FF");
    QVERIFY(Send(comms, raw, 5));
    QTRY_COMPARE(far->received, raw); // no line discipline in the way
}

void TestSerialPort::replyOverSeveralBursts()
{
    TVexlComms comms;
    comms.SetPortNumber(Port);
    QVERIFY(comms.OpenPort());
    TRxCondition list;
    const std::uint8_t start = 'S', end = 'E';
    // Waits for an S and then an E, neither taken in order, with MinBefore 0, MinBetween 1 and
    // MinAfter 1. The counts include the key bytes themselves, so S and E alone meet them.
    list.AddCondition(1, &start, false, 1, &end, false, 0, 1, 1);
    comms.AttachConditions(&list);
    // Attach first, then reset, so the found flags and counts start clean before the request goes
    // out.
    comms.ResetConditions();

    QList<QByteArray> bursts;
    QList<int> stateAfterBurst;
    // Called once for each burst handed over. Reading ReplyState inside it shows whether the reply
    // was complete at that point.
    comms.OnReceiveData = [&](const std::uint8_t* bytes, std::uint16_t length) {
        bursts << QByteArray(reinterpret_cast<const char*>(bytes), length);
        stateAfterBurst << comms.ReplyState();
    };
    // The far side answers once it has received 3 bytes, the length of req, with four pieces 40 ms
    // apart.
    far->AnswerAfter(3, {"xxS", "abc", "dE", "zz"}, 40);
    Send(comms, "req", 20);
    // WaitReply returns the number of the satisfied condition, here 1.
    QCOMPARE(comms.WaitReply(), 1);
    // Pieces 40 ms apart arrive as bursts of their own, unless the machine stalls.
    QVERIFY(bursts.size() >= 2);
    // The trailing zz is not among the bursts seen by the time WaitReply returns.
    QCOMPARE(bursts.join(), QByteArray("xxSabcdE"));
    QCOMPARE(stateAfterBurst.last(), 1);
    // Every burst but the last saw -1 (still incomplete), and the last saw 1.
    QCOMPARE(stateAfterBurst.count(-1), stateAfterBurst.size() - 1);

    std::uint8_t copy[64];
    // pre 0 starts at Key1, and -1 for mid and post takes all through the newest byte, so the
    // leading xx is left out. 63 leaves room for the terminating zero.
    const std::uint16_t n = comms.CopyMessage(1, copy, 63, 0, -1, -1);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(copy), n), QByteArray("SabcdE"));
    comms.DetachConditions();
}

void TestSerialPort::timeOutTicks_data()
{
    QTest::addColumn<int>("ticks");
    QTest::addColumn<int>("earliestMs");
    QTest::addColumn<int>("latestMs");
    // The upper bounds are wide to allow for a loaded machine; the lower bounds are what must
    // hold.
    QTest::newRow("0 expires at the first tick") << 0 << 50 << 1000;
    QTest::newRow("3 ticks") << 3 << 350 << 1500;
    QTest::newRow("50 ticks") << 50 << 5000 << 6500;
}

void TestSerialPort::timeOutTicks()
{
    QFETCH(int, ticks);
    QFETCH(int, earliestMs);
    QFETCH(int, latestMs);
    TVexlComms comms;
    comms.SetPortNumber(Port);
    QVERIFY(comms.OpenPort());
    int timeOuts = 0;
    // OnTimeOut must fire exactly once per expired wait.
    comms.OnTimeOut = [&] { ++timeOuts; };
    QElapsedTimer clock;
    clock.start();
    Send(comms, "?", static_cast<std::uint16_t>(ticks));
    // A timed-out wait returns 0 and leaves ReplyState at 0.
    QCOMPARE(comms.WaitReply(), 0);
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(elapsed >= earliestMs && elapsed <= latestMs, qPrintable(QString::number(elapsed)));
    QCOMPARE(timeOuts, 1);
    QCOMPARE(comms.ReplyState(), 0);
}

void TestSerialPort::closeEndsEndlessWait()
{
    TVexlComms comms;
    comms.SetPortNumber(Port);
    QVERIFY(comms.OpenPort());
    // The close runs from a timer while WaitReply is waiting, so WaitReply has to keep processing
    // events for it to fire at all.
    QTimer::singleShot(600, &comms, [&] { comms.ClosePort(); });
    QElapsedTimer clock;
    clock.start();
    // 65535, the largest tick count, gives a wait that only the close can end within the test.
    Send(comms, "?", 65535);
    QCOMPARE(comms.WaitReply(), -1);
    // 590 rather than 600 allows for timer jitter.
    QVERIFY(clock.elapsed() >= 590);
    QVERIFY(!comms.IsOpen());
    // On a closed port, WaitReply returns -1 without waiting.
    QCOMPARE(comms.WaitReply(), -1); // not open: at once
}

void TestSerialPort::hangUpDuringWait()
{
    TVexlComms comms;
    comms.SetPortNumber(Port);
    QVERIFY(comms.OpenPort());
    // The far side hangs up once it has received 4 bytes, the length of ping.
    far->HangUpAfter(4);

    const double cpuBefore = CpuSeconds();
    QElapsedTimer clock;
    clock.start();
    Send(comms, "ping", 10);
    QCOMPARE(comms.WaitReply(), 0);
    const double wall = static_cast<double>(clock.elapsed()) / 1000.0;
    const double cpu = CpuSeconds() - cpuBefore;
    // The wait still lasts at least 1 s and returns 0, so the time-out ends it rather than the
    // hang-up.
    QVERIFY2(wall >= 1.0, qPrintable(QString::number(wall)));
    QVERIFY2(!comms.RxThreadRunning(), "the receive thread ends on a hang-up");
    // A spinning reader or wait would burn a whole core for the entire wait.
    QVERIFY2(cpu < wall / 2, qPrintable(QStringLiteral("cpu %1 s of %2 s").arg(cpu).arg(wall)));

    // The port stays open; later requests just time out, and closing still works.
    QVERIFY(comms.IsOpen());
    // 0 ticks gives the short expiry measured in timeOutTicks.
    Send(comms, "ping", 0);
    QCOMPARE(comms.WaitReply(), 0);
    comms.ClosePort();
    QVERIFY(!comms.IsOpen());
}

void TestSerialPort::messagesReportedOneByOne()
{
    TVexlComms comms;
    comms.SetPortNumber(Port);
    QVERIFY(comms.OpenPort());
    TRxCondition list;
    const std::uint8_t start = 'S', end = 'E';
    // The same S and E keys as before, with all minimum counts 0.
    list.AddCondition(1, &start, false, 1, &end, false, 0, 0, 0);
    comms.AttachConditions(&list);
    comms.ResetConditions();

    QStringList messages;
    // Receives the condition number. Copying inside the handler yields the message that has just
    // been completed.
    comms.OnReceiveMsg = [&](int condnum) {
        std::uint8_t copy[32];
        const std::uint16_t n =
            comms.CopyMessage(static_cast<std::uint16_t>(condnum), copy, 31, 0, -1, -1);
        messages << QString::fromLatin1(reinterpret_cast<const char*>(copy), n);
    };
    // Two complete messages and a third just begun, with dashes as noise around them.
    far->Write("-SabE-SxyE-S");
    // Each S…E is reported on its own and in order, without the dashes, so matching starts over
    // after each report.
    QTRY_COMPARE(messages, (QStringList{"SabE", "SxyE"}));
    QCOMPARE(list.Item(0).Key1Found, true); // the trailing S has started a third message
}

// A reply whose bytes come 0.4 ms apart, closer than any quiet interval a reader
// could wait for: its first bytes reach the event thread while the rest is still
// coming, and the wait ends with the byte that completes it.
void TestSerialPort::bytesHandedOverAsTheyArrive()
{
    TVexlComms comms;
    comms.SetPortNumber(Port);
    QVERIFY(comms.OpenPort());
    TRxCondition list;
    const std::uint8_t start = 'S', end = 'E';
    list.AddCondition(1, &start, false, 1, &end, false, 0, 1, 1);
    comms.AttachConditions(&list);
    comms.ResetConditions();
    QElapsedTimer clock;
    QList<qint64> blockAt;
    // Records when each block reaches the handler, on the same clock as the writer thread.
    comms.OnReceiveData = [&](const std::uint8_t*, std::uint16_t) {
        blockAt << clock.nsecsElapsed();
    };
    const QByteArray reply = "S" + QByteArray(30, 'x') + "E";
    // Atomic because the writer thread stores it while WaitReply runs on this one.
    std::atomic<qint64> lastWrittenAt{0};
    clock.start();
    Send(comms, "ask", 20);
    // Plays the unit on a second thread, writing one byte at a time to the master while this
    // thread sits in WaitReply.
    std::thread unit([&] {
        for (char c : reply) {
            [[maybe_unused]] ssize_t r = ::write(far->Master(), &c, 1);
            lastWrittenAt = clock.nsecsElapsed();
            std::this_thread::sleep_for(std::chrono::microseconds(400));
        }
    });
    const int state = comms.WaitReply();
    unit.join();
    comms.DetachConditions();
    QCOMPARE(state, 1);
    // More than one block shows that the reply was not gathered into one piece.
    QVERIFY(blockAt.size() > 1);
    // The first block was handled before the last byte was even written, so bytes were handed over
    // while more were still coming.
    QVERIFY2(blockAt.first() < lastWrittenAt,
             qPrintable(QStringLiteral("first block %1 us, last byte written %2 us")
                            .arg(blockAt.first() / 1000)
                            .arg(lastWrittenAt / 1000)));
}

void TestSerialPort::silenceBeforeRequest_data()
{
    QTest::addColumn<quint32>("baud");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("stopBits");
    // Stop bits 2 means two stop bits, as the 8E2 row name shows.
    QTest::addColumn<bool>("afterReply"); // else right after a 10-byte request of its own
    QTest::addColumn<double>("silenceMs");
    // 3.5 characters of 10 bits (11 with parity, 12 with two stop bits as well).
    QTest::newRow("9600 8N1 after a reply") << 9600u << 0 << 0 << true << 35.0 / 9.6;
    QTest::newRow("1200 8N1 after a reply") << 1200u << 0 << 0 << true << 35.0 / 1.2;
    // Even parity and two stop bits make 12 bits a character, and 3.5 × 12 = 42 bits.
    QTest::newRow("2400 8E2 after a reply") << 2400u << 2 << 2 << true << 42.0 / 2.4;
    // At 38400 the gap is a fixed 1.75 ms, longer than 3.5 characters would give (35 / 38.4 ≈ 0.91
    // ms).
    QTest::newRow("38400: fixed 1.75 ms") << 38400u << 0 << 0 << true << 1.75;
    // Its own request is on the line for its 10 characters before the silence starts.
    QTest::newRow("1200 8N1 after its own request") << 1200u << 0 << 0 << false << 135.0 / 1.2;
}

// Before each request the line stays silent for 3.5 characters after its last byte in
// either direction: a strict unit ignores a request that begins sooner.
void TestSerialPort::silenceBeforeRequest()
{
    QFETCH(quint32, baud);
    QFETCH(int, parity);
    QFETCH(int, stopBits);
    QFETCH(bool, afterReply);
    QFETCH(double, silenceMs);
    const SerialLine line{baud, 8, stopBits, parity};
    // count() is in nanoseconds here, so dividing by 1e6 gives milliseconds.
    const double gapMs = static_cast<double>(LineTiming::FrameGap(line).count()) / 1e6;
    const double charMs = static_cast<double>(LineTiming::Character(line).count()) / 1e6;
    // Checks the LineTiming arithmetic alone, to the microsecond, before any timing on the line.
    // For the last row, 29.17 + 10 × 8.333 = 112.5 ms.
    QCOMPARE(qRound((afterReply ? gapMs : gapMs + 10 * charMs) * 1000), qRound(silenceMs * 1000));

    TVexlComms comms;
    comms.SetPortNumber(Port);
    comms.SetBaudRate(baud);
    comms.SetParity(static_cast<TVexlComms::TParity>(parity));
    comms.SetStopBits(static_cast<TVexlComms::TStopBits>(stopBits));
    QVERIFY(comms.OpenPort());
    QElapsedTimer clock;
    clock.start();
    qint64 lastByteNs = 0; // when the event thread had the reply's last byte: no earlier
    // Overwritten for each block, so after the wait it holds the time of the last one.
    comms.OnReceiveData = [&](const std::uint8_t*, std::uint16_t) {
        lastByteNs = clock.nsecsElapsed();
    };
    TRxCondition list;
    const std::uint8_t start = 'S', end = 'E';
    list.AddCondition(1, &start, false, 1, &end, false, 0, 1, 1);
    comms.AttachConditions(&list);
    comms.ResetConditions();
    if (afterReply) {
        far->AnswerAfter(4, {"SaE"});
        Send(comms, "ping", 20);
        QCOMPARE(comms.WaitReply(), 1);
    } else {
        // 0 ticks, and nothing is awaited. The silence is expected to run from here plus the 10
        // characters' line time, since Send returns before they have gone out.
        Send(comms, "0123456789", 0);
        lastByteNs = clock.nsecsElapsed();
    }
    // This Send is expected to hold back until the silence has passed, so the moment it returns
    // measures the gap.
    Send(comms, "next", 20);
    const double quietMs = static_cast<double>(clock.nsecsElapsed() - lastByteNs) / 1e6;
    comms.DetachConditions();
    // The event thread hears of a byte a little after it came in; the silence counts from then.
    QVERIFY2(quietMs >= silenceMs - 0.3 && quietMs < silenceMs + 50,
             qPrintable(QStringLiteral("%1 ms").arg(quietMs)));
    // The delayed request must still reach the far side.
    QTRY_VERIFY(far->received.endsWith("next"));
}

void TestSerialPort::exchangeInsideWaitRefused_data()
{
    QTest::addColumn<bool>("answered");
    QTest::newRow("the first exchange is answered") << true;
    QTest::newRow("the first exchange times out") << false;
}

// A handler that runs inside a wait starts a second exchange of its own, as the MAC
// dialog's Send did during a status poll: it must neither reach the line nor take
// over the waiting exchange, whose wait ends with its own result within its time-out.
void TestSerialPort::exchangeInsideWaitRefused()
{
    QFETCH(bool, answered);
    TVexlComms comms;
    comms.SetPortNumber(Port);
    QVERIFY(comms.OpenPort());
    TRxCondition first;
    const std::uint8_t start = 'S', end = 'E';
    first.AddCondition(1, &start, false, 1, &end, false, 0, 1, 1);
    comms.AttachConditions(&first);
    comms.ResetConditions();
    // The answer comes only in the answered row: once the far side has the 5 bytes of first, it
    // sends two pieces 300 ms apart.
    if (answered) far->AnswerAfter(5, {"xxS", "abE"}, 300);

    // Both start at values the nested exchange has to change, so an untouched variable fails the
    // checks below.
    bool nestedSent = true;
    int nestedState = 99;
    // Fires 100 ms into the outer wait, while WaitReply is processing events.
    QTimer::singleShot(100, &comms, [&] {
        TRxCondition second;
        const std::uint8_t key = 'x';
        // A condition on x alone, which the xx noise of the answer would satisfy if this exchange
        // took over the wait.
        second.AddCondition(1, &key, false, 0, nullptr, false, 0, 0, 0);
        comms.AttachConditions(&second);
        comms.ResetConditions();
        nestedSent = Send(comms, "other", 10);
        nestedState = comms.WaitReply();
        comms.DetachConditions();
    });
    // Turns a wait that never ends into a failure instead of a hung test.
    QTimer::singleShot(12000, &comms, [&] { comms.ClosePort(); });
    QElapsedTimer clock;
    clock.start();
    Send(comms, "first", 10);
    const int state = comms.WaitReply();
    const qint64 elapsed = clock.elapsed();

    // Either row must end far sooner than the 12 s safety close.
    QVERIFY2(elapsed < 2500, qPrintable(QString::number(elapsed)));
    QCOMPARE(state, answered ? 1 : 0);
    // The nested Send returns false, and its WaitReply returns -1 at once.
    QVERIFY(!nestedSent);
    QCOMPARE(nestedState, -1);
    // A short pause, so that any nested bytes that did reach the line would have arrived before
    // the check.
    QTest::qWait(50);
    QCOMPARE(far->received, QByteArray("first"));
    if (answered) {
        std::uint8_t copy[32];
        // The outer list still serves CopyMessage after the nested attach and detach, and yields
        // SabE without the xx noise.
        const std::uint16_t n = comms.CopyMessage(1, copy, 31, 0, -1, -1);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(copy), n), QByteArray("SabE"));
    }
    // The link is free again for the next exchange.
    far->AnswerAfter(10, {"S-E"});
    // Resets the first list, which is still attached. The far side now answers once its total
    // reaches 10 bytes, first plus again.
    comms.ResetConditions();
    QVERIFY(Send(comms, "again", 10));
    QCOMPARE(comms.WaitReply(), 1);
    comms.DetachConditions();
}

// Runs without a GUI but with an event loop, which the timers, WaitReply's event handling and the
// QTRY checks rely on.
QTEST_GUILESS_MAIN(TestSerialPort)
#include "tst_serialport.moc"
