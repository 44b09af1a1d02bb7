// The Unit Names page's Get and Send over the serial link, against the strict
// simulated unit on a pseudo-terminal paced at 9600 baud: how long the 100 exchanges
// take (busy window percentage and all) against their line time, counted as the bytes
// of every request and reply at 10 bits a byte plus one 3.5-character silence before
// every request and before every reply. Under 1.0 would mean a silence was skipped.
//
//   build/bin/bench_names [RUNS]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "app/ConnectionPage.h"
#include "app/MessageDialog.h"
#include "pages/NamesPageLogic.h"
#include "session/RegisterAccess.h"
#include "sim/UnitSim.h"
#include "unit/ObjectNames.h"
#include "unit/RegisterMap.h"
#include "window/AppWindows.h"
#include "window/Main1.h"

#include <QPushButton>

namespace
{

constexpr int Baud = 9600;
constexpr int BitsPerByte = 10;
// RTU frames of one name: a read asks in 8 bytes and gets 25 (5 + 20 data bytes);
// a block write sends 29 (9 + 20) and gets its 8-byte echo.
constexpr int ReadRequest = 8, ReadReply = 25, WriteRequest = 29, WriteReply = 8;
constexpr double Silence = 3.5; // characters between frames

double LineMs(double characters)
{
    return 1000.0 * characters * BitsPerByte / Baud;
}

struct Figures {
    std::vector<double> ms;
    int incomplete = 0;
};

// Each run starts right after an exchange, so that its first request keeps the line's
// silence inside the measured time, as every later one does.
Figures Measure(int runs, RegisterAccess& link, const std::function<bool()>& transfer)
{
    Figures f;
    for (int i = 0; i < runs; ++i) {
        std::uint16_t code = 0;
        link.ReadRegisters(RegisterMap::Identity.unit, RegisterMap::FnRead,
                           RegisterMap::Identity.start, 1, &code);
        QElapsedTimer clock;
        clock.start();
        const bool done = transfer();
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (done)
            f.ms.push_back(ms);
        else
            ++f.incomplete;
    }
    std::sort(f.ms.begin(), f.ms.end());
    return f;
}

void Report(const char* what, const Figures& f, int requestBytes, int replyBytes)
{
    if (f.ms.empty()) {
        std::printf("%s: no run completed (%d incomplete)\n", what, f.incomplete);
        return;
    }
    const double median = f.ms[f.ms.size() / 2];
    const double bytes = ObjectNames::Count * LineMs(requestBytes + replyBytes);
    const double silences = ObjectNames::Count * LineMs(2 * Silence);
    const double line = bytes + silences;
    std::printf("%s, %d exchanges of %d + %d bytes, %zu runs (%d incomplete)\n", what,
                ObjectNames::Count, requestBytes, replyBytes, f.ms.size(), f.incomplete);
    std::printf("  time of the 100 exchanges  min %.1f  median %.1f  max %.1f ms\n", f.ms.front(),
                median, f.ms.back());
    std::printf("  line time                  %.1f ms (bytes %.1f + silences %.1f)\n", line, bytes,
                silences);
    std::printf("  ratio measured / line time  min %.3f  median %.3f  max %.3f  (goal <= 1.02, "
                "never under 1.0)\n",
                f.ms.front() / line, median / line, f.ms.back() / line);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    QTemporaryDir dir; // the window reads and writes its settings file here
    QDir::setCurrent(dir.path());
    const QString link = dir.filePath(QStringLiteral("com1"));
    qputenv("KRX_COM1", link.toLocal8Bit());
    krxsim::UnitSim sim;
    if (!sim.startPty(link)) {
        std::fprintf(stderr, "bench_names: %s\n", qPrintable(sim.lastError()));
        return 1;
    }
    sim.freezeStatus(true);
    sim.setBaud(Baud);
    sim.setStrict(true); // a request that skips the silence goes unanswered
    SetMessageHook([](const MessageRecord& m) {
        std::fprintf(stderr, "bench_names: message \"%s\"\n", qPrintable(m.text));
        return MsgAnswer::Ok;
    });

    auto w = CreateAppWindows({QStringLiteral("bench_names")});
    w->show();
    w->ConnPage->ViaComButton->click();
    if (!w->CloseConnection1->isEnabled()) {
        std::fprintf(stderr, "bench_names: no connection to the simulated unit\n");
        return 1;
    }
    // The benchmark runs the page's transfers itself, so no poll may come between.
    w->Timer1.stop();
    w->Timer2.stop();

    NamesPageLogic& names = *w->NamesLogic;
    w->ShowBusy(QStringLiteral("Retrieving Object Names...."));
    const Figures get = Measure(runs, w->Registers(), [&] { return names.ReadNames(); });
    w->SetBusyText(QStringLiteral("Transmitting Object Names...."));
    const Figures send = Measure(runs, w->Registers(), [&] { return names.WriteNames(); });
    w->HideBusy();

    std::printf("Unit Names over the serial link at %d baud (strict simulated unit on a paced "
                "pty)\n",
                Baud);
    Report("Get", get, ReadRequest, ReadReply);
    Report("Send", send, WriteRequest, WriteReply);
    SetMessageHook({});
    w->State().ClosingRequested = true;
    w->FinishClose();
    sim.stop();
    return 0;
}
