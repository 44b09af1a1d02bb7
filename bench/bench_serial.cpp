// Serial link figures against the simulated unit on a pseudo-terminal paced at
// 9600 baud: how close a status read comes to the time its bytes need on the
// line, and what a read that gets no reply costs in CPU while it waits.
//
//   build/bin/bench_serial [EXCHANGES]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <time.h>
#include <vector>

#include "link/ResultCode.h"
#include "link/VexlComms.h"
#include "platform/TcpClient.h"
#include "session/RegisterAccess.h"
#include "sim/UnitSim.h"
#include "unit/RegisterMap.h"

namespace
{

constexpr int Baud = 9600;
constexpr int BitsPerByte = 10;
// An RTU read request is 8 bytes. The reply to 40 registers is address, function and byte count
// (3) plus 80 data bytes plus a 2-byte CRC, 85 in all.
constexpr int RequestBytes = 8;
constexpr int ReplyBytes = 85;
// The same number names the link file com31 and the KRX_COM31 variable, and both are set before
// the port opens.
constexpr int PortNumber = 31;

double LineMs(int bytes)
{
    // For 93 bytes: 930 bits / 9600 = 96.875 ms.
    return 1000.0 * bytes * BitsPerByte / Baud;
}

// Reads a POSIX clock in seconds: process CPU covers all threads, thread CPU covers only the
// caller.
double Seconds(clockid_t clock)
{
    timespec t{};
    ::clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Runs the event loop for ms milliseconds, so queued events run and the line stays quiet before
// the next request.
void Idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int exchanges = argc > 1 ? std::max(1, atoi(argv[1])) : 30;

    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("com%1").arg(PortNumber));
    qputenv(qPrintable(QStringLiteral("KRX_COM%1").arg(PortNumber)), link.toLocal8Bit());

    krxsim::UnitSim sim;
    if (!sim.startPty(link)) {
        std::fprintf(stderr, "bench_serial: %s\n", qPrintable(sim.lastError()));
        return 1;
    }
    sim.setBaud(Baud);

    TVexlComms comms;
    comms.SetPortNumber(PortNumber);
    comms.SetRxBufferSize(200);
    if (!comms.OpenPort()) {
        std::fprintf(stderr, "bench_serial: cannot open %s\n", qPrintable(link));
        return 1;
    }
    bool serialConnection = true;
    TVexlComms* current = &comms;
    TcpClient unused;
    RegisterAccess access(serialConnection, current, unused);

    using RegisterMap::Status;
    std::uint16_t values[Status.count];
    std::vector<double> times;
    int failures = 0;
    // Two extra exchanges are run and the first two successful ones are dropped as warm-up;
    // failures are counted across all of them.
    for (int i = 0; i < exchanges + 2; ++i) {
        Idle(20);
        QElapsedTimer clock;
        clock.start();
        const int result = access.ReadRegisters(Status.unit, RegisterMap::FnRead, Status.start,
                                                Status.count, values);
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (result != ResultCode::Reply)
            ++failures;
        else if (i >= 2) // the first two warm up
            times.push_back(ms);
    }
    if (times.empty()) {
        std::fprintf(stderr, "bench_serial: no status read succeeded\n");
        return 1;
    }
    std::sort(times.begin(), times.end());
    // With an even count this takes the upper of the two middle values.
    const double median = times[times.size() / 2];
    // The paced pty takes the request's bytes' time too, and 3.5 characters of silence
    // come before the reply (and before the next request).
    const double line = LineMs(RequestBytes + ReplyBytes) + 3.5 * LineMs(1);

    std::printf("status read, 40 registers, %d baud, %zu exchanges (%d failed)\n", Baud,
                times.size(), failures);
    std::printf("  exchange time    min %.2f  median %.2f  max %.2f ms\n", times.front(), median,
                times.back());
    std::printf("  line time of %d bytes and the silence before the reply  %.2f ms\n",
                RequestBytes + ReplyBytes, line);
    std::printf("  ratio exchange / line time    %.3f  (goal <= 1.05)\n", median / line);

    krxsim::FaultRule silence;
    silence.kind = krxsim::FaultKind::Silence;
    // A Silence fault makes the unit drop the request, so the next read waits out the whole
    // time-out.
    sim.setFault(silence);
    Idle(20);
    // Process CPU includes the simulator's thread; the thread clock counts only this thread, which
    // runs ReadRegisters and its wait.
    const double cpuStart = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    const double threadStart = Seconds(CLOCK_THREAD_CPUTIME_ID);
    QElapsedTimer wall;
    wall.start();
    const int result =
        access.ReadRegisters(Status.unit, RegisterMap::FnRead, Status.start, Status.count, values);
    const double waited = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    const double cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
    const double eventThread = Seconds(CLOCK_THREAD_CPUTIME_ID) - threadStart;

    std::printf("read without reply, time-out %u ticks: result %d after %.2f s\n",
                RegisterAccess::SerialTimeout, result, waited);
    std::printf("  process CPU time  %.1f ms = %.3f%% of the wait  (goal < 2%%; includes the "
                "idle simulator thread)\n",
                cpu * 1e3, 100.0 * cpu / waited);
    std::printf("  event thread CPU  %.1f ms = %.3f%% of the wait\n", eventThread * 1e3,
                100.0 * eventThread / waited);
    comms.ClosePort();
    sim.stop();
    return 0;
}
