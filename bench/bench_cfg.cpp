// krx-cfg figures against the simulated unit, side by side in one run:
//  (a) a whole-unit backup over a pseudo-terminal paced at 9600 baud, against the line
//      time of its exchanges (every request and reply at 10 bits a byte, plus the
//      3.5-character silence before each);
//  (b) the same over TCP, against the same requests sent with libmodbus's raw request;
//  (c) an inventory backup of 32 units over TCP, each replying 20 ms after a request,
//      with --jobs 1 and --jobs 8.
// Until krx-cfg has its backup command, `identify` stands in for it, and says so.
//
//   build/bin/bench_cfg [UNITS]
#include "sim/UnitSim.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

#ifdef KRX_HAVE_LIBMODBUS
#include <modbus.h>
#include <sys/socket.h>
#endif

namespace
{
// The line-time model: each byte costs 10 bits on the line, and each frame is preceded by a
// 3.5-character silence of 35 bits, about 3.65 ms at 9600 baud.
constexpr int Baud = 9600;
constexpr int BitsPerByte = 10;
constexpr double SilenceBits = 3.5 * BitsPerByte;
// Every runCfg and hasBackup call starts the program at this path.
const QString Cfg = QStringLiteral(KRX_CFG);

// Result of one krx-cfg run. exitCode stays -1 when the process did not exit normally. ms is wall
// time including process start and exit. err holds trimmed stderr, where --trace output and error
// text both appear.
struct Timed {
    int exitCode = -1;
    double ms = 0;
    QString err;
};

// The clock starts before QProcess::start, so the figure covers launch, the exchanges and exit;
// the wait is capped at 600000 ms.
Timed runCfg(const QStringList& args)
{
    QProcess p;
    QElapsedTimer clock;
    clock.start();
    p.start(Cfg, args);
    p.waitForFinished(600000);
    Timed t{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            double(clock.nsecsElapsed()) / 1e6,
            QString::fromLocal8Bit(p.readAllStandardError()).trimmed()};
    return t;
}

// The round trips --trace reports, added up: the exchanges without the program's start.
double tracedMs(const QString& trace)
{
    // Matches only round trips printed with exactly one decimal, such as " (12.3 ms)". Two lines
    // reading "(1.5 ms)" and "(2.0 ms)" add up to 3.5.
    static const QRegularExpression roundTrip(QStringLiteral(" \\((\\d+\\.\\d) ms\\)"));
    double ms = 0;
    for (auto it = roundTrip.globalMatch(trace); it.hasNext();)
        ms += it.next().captured(1).toDouble();
    return ms;
}

// True only when `backup --help` exits with 0 and prints "krx-cfg backup"; otherwise every section
// measures identify instead.
bool hasBackup()
{
    QProcess p;
    p.start(Cfg, {"backup", "--help"});
    p.waitForFinished();
    return p.exitCode() == 0 && p.readAllStandardOutput().contains("krx-cfg backup");
}

// requests keeps the raw frames the unit received, for replay over libmodbus. frames counts
// requests and replies together, and bytes sums the lengths of both.
struct Exchanges {
    QList<QByteArray> requests;
    int frames = 0;
    qint64 bytes = 0;
};

// Note entries carry no line bytes and are skipped. Rx entries are the requests the unit received;
// every other non-note entry counts as a reply frame.
Exchanges exchangesOf(const krxsim::UnitSim& sim)
{
    Exchanges e;
    for (const krxsim::TrafficEntry& t : sim.traffic()) {
        if (t.direction == krxsim::TrafficEntry::Direction::Note) continue;
        if (t.direction == krxsim::TrafficEntry::Direction::Rx) {
            e.requests << t.bytes;
        }
        ++e.frames;
        e.bytes += t.bytes.size();
    }
    return e;
}

double lineMs(const Exchanges& e)
{
    // For 10 frames and 500 bytes: (500·10 + 10·35) / 9600 s = 557.3 ms.
    return 1000.0 * (double(e.bytes) * BitsPerByte + e.frames * SilenceBits) / Baud;
}

QStringList command(bool backup, const QString& file)
{
    // backup writes its result to file; identify takes no file argument.
    return backup ? QStringList{"backup", file} : QStringList{"identify"};
}

// Runs one krx-cfg pass against a paced, strict simulated unit on a pseudo-terminal. It compares
// the whole run, and then the traced round trips alone, with the computed line time.
void serialFigures(bool backup, const QTemporaryDir& dir)
{
    krxsim::UnitSim sim;
    sim.freezeStatus(true);
    sim.setStrict(true);
    sim.setBaud(Baud);
    const QString link = dir.filePath("com");
    if (!sim.startPty(link)) {
        std::printf("(a) serial: no pseudo-terminal: %s\n", qPrintable(sim.lastError()));
        return;
    }
    // --trace puts the round trips on stderr for tracedMs. t.ms also includes the program's start,
    // so its ratio sits above the traced one.
    const Timed t =
        runCfg(QStringList{"--trace", "--device", link} + command(backup, dir.filePath("a.json")));
    if (t.exitCode != 0) {
        std::printf("(a) serial: krx-cfg failed: %s\n", qPrintable(t.err));
        return;
    }
    // The traffic is read after the single run, so it holds exactly that run's exchanges.
    const Exchanges e = exchangesOf(sim);
    const double line = lineMs(e);
    const double traced = tracedMs(t.err);
    std::printf("(a) serial 9600 baud: %d frames, %lld bytes, line time %.0f ms; krx-cfg %.0f ms "
                "(ratio %.3f, goal <= 1.02); its round trips (--trace) %.0f ms (%.3f)\n",
                e.frames, static_cast<long long>(e.bytes), line, t.ms, t.ms / line, traced,
                traced / line);
}

#ifdef KRX_HAVE_LIBMODBUS
// The requests again, as libmodbus sends them; its reader knows only the standard
// functions' lengths, so the rest of a reply the MBAP header announces is read after it.
double libmodbusMs(quint16 port, const QList<QByteArray>& requests)
{
    // Returns -1 on any connect, send or receive failure. The clock starts after connecting, so
    // connection set-up is not counted.
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
    if (!ctx || modbus_connect(ctx) != 0) return -1;
    std::vector<uint8_t> reply(MODBUS_TCP_MAX_ADU_LENGTH);
    QElapsedTimer clock;
    clock.start();
    for (const QByteArray& frame : requests) {
        // The first 6 bytes of a Modbus TCP frame are the MBAP header (transaction id, protocol
        // id, length); only the unit id and PDU are passed on.
        const QByteArray raw = frame.mid(6); // unit and PDU; libmodbus adds its own header
        if (modbus_send_raw_request(ctx, reinterpret_cast<const uint8_t*>(raw.constData()),
                                    int(raw.size())) < 0)
            return -1;
        int got = modbus_receive_confirmation(ctx, reply.data());
        // Fewer than 7 bytes means not even the header and unit id arrived.
        if (got < 7) return -1;
        // MBAP bytes 4 and 5 hold the length of unit id plus PDU. A length of 0x0053 (83) gives 89
        // bytes in all.
        const int total = 6 + (reply[4] << 8 | reply[5]);
        while (got < total) {
            // Reads the rest of the reply straight from libmodbus's socket until the announced
            // length is in.
            const ssize_t n = ::recv(modbus_get_socket(ctx), reply.data() + got, total - got, 0);
            if (n <= 0) return -1;
            got += int(n);
        }
    }
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    modbus_close(ctx);
    modbus_free(ctx);
    return ms;
}
#endif

void tcpFigures(bool backup, const QTemporaryDir& dir)
{
    krxsim::UnitSim sim;
    sim.freezeStatus(true);
    // Port 0 asks for any free port; a returned 0 means the server did not start.
    const quint16 port = sim.startTcp(QHostAddress::LocalHost, 0);
    if (port == 0) {
        std::printf("(b) tcp: %s\n", qPrintable(sim.lastError()));
        return;
    }
    const QString ip = QStringLiteral("127.0.0.1:%1").arg(port);
    constexpr int Repeats = 20;
    double wall = 0, traced = 0;
    for (int i = 0; i < Repeats; ++i) {
        // Cleared before each run, so after the loop the traffic holds only the last run, and
        // e.requests is one run's request list.
        sim.clearTraffic();
        const Timed t =
            runCfg(QStringList{"--trace", "--ip", ip} + command(backup, dir.filePath("b.json")));
        if (t.exitCode != 0) {
            std::printf("(b) tcp: krx-cfg failed: %s\n", qPrintable(t.err));
            return;
        }
        wall += t.ms;
        traced += tracedMs(t.err);
    }
    const Exchanges e = exchangesOf(sim);
    std::printf("(b) tcp, %d runs of %lld requests: krx-cfg %.1f ms a run in all, its round "
                "trips (--trace) %.2f ms a run\n",
                Repeats, static_cast<long long>(e.requests.size()), wall / Repeats,
                traced / Repeats);
#ifdef KRX_HAVE_LIBMODBUS
    double raw = 0;
    // The first failed replay sets raw to -1 and stops the loop.
    for (int i = 0; i < Repeats && raw >= 0; ++i) {
        const double once = libmodbusMs(port, e.requests);
        raw = once < 0 ? -1 : raw + once;
    }
    if (raw < 0)
        std::printf("    libmodbus: the raw requests failed\n");
    else
        std::printf("    libmodbus raw requests, the same: %.2f ms a run; ratio of round trips "
                    "%.2f, goal <= 1.0\n",
                    raw / Repeats, traced / raw);
#else
    std::printf("    libmodbus: not built in (libmodbus-dev missing)\n");
#endif
}

void inventoryFigures(bool backup, int count, const QTemporaryDir& dir)
{
    std::vector<std::unique_ptr<krxsim::UnitSim>> units;
    QByteArray csv = "name,link\n";
    for (int i = 0; i < count; ++i) {
        auto sim = std::make_unique<krxsim::UnitSim>();
        sim->freezeStatus(true);
        krxsim::FaultRule delay;
        delay.kind = krxsim::FaultKind::Delay;
        delay.param = 20;
        sim->addFault(delay);
        const quint16 port = sim->startTcp(QHostAddress::LocalHost, 0);
        if (port == 0) {
            std::printf("(c) inventory: %s\n", qPrintable(sim->lastError()));
            return;
        }
        csv += QStringLiteral("unit%1,--ip 127.0.0.1:%2\n").arg(i + 1).arg(port).toUtf8();
        units.push_back(std::move(sim));
    }
    QFile file(dir.filePath("units.csv"));
    // If the inventory file cannot be written, the section prints nothing.
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(csv);
    file.close();
    double ms[2] = {};
    const int jobs[2] = {1, 8};
    // --jobs 1 runs first, then --jobs 8, against the same units. Their traffic is never cleared,
    // so the request count covers both runs.
    for (int j = 0; j < 2; ++j) {
        const QStringList args{"--inventory", file.fileName(), "--jobs", QString::number(jobs[j])};
        const Timed t = runCfg(
            args + (backup ? QStringList{"backup", dir.filePath("c")} : QStringList{"identify"}));
        if (t.exitCode != 0) {
            std::printf("(c) inventory --jobs %d failed: %s\n", jobs[j], qPrintable(t.err));
            return;
        }
        ms[j] = t.ms;
    }
    qint64 requests = 0;
    for (const auto& sim : units)
        requests += exchangesOf(*sim).requests.size();
    // The speed-up is ms[0] / ms[1]; 6400 ms with one job and 800 ms with eight give 8.00.
    std::printf(
        "(c) inventory %s of %d units (20 ms a reply, %lld requests in both runs): --jobs 1 "
        "%.0f ms, --jobs 8 %.0f ms; speed-up %.2f, goal >= 6\n",
        backup ? "backup" : "identify", count, static_cast<long long>(requests), ms[0], ms[1],
        ms[0] / ms[1]);
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // A non-numeric argument parses as 0 and is raised to 1; without an argument 32 units are
    // used.
    const int count = argc > 1 ? std::max(1, QString(argv[1]).toInt()) : 32;
    // Every output file (a.json, b.json, units.csv, c) goes inside this directory, which is
    // removed when main returns.
    QTemporaryDir dir;
    const bool backup = hasBackup();
    if (!backup)
        std::printf("krx-cfg has no backup command yet: (a) and (b) measure identify instead "
                    "(line time and libmodbus over the same exchanges), (c) inventory "
                    "identify.\n");
    // A --version run gives the bare start-and-exit cost to weigh against the whole-run figures of
    // (a) and (b).
    const Timed start = runCfg({"--version"});
    std::printf("krx-cfg start and exit (--version): %.1f ms\n", start.ms);
    serialFigures(backup, dir);
    tcpFigures(backup, dir);
    inventoryFigures(backup, count, dir);
    return 0;
}
