// The Unit Names page's Get and Send over the serial link, against the simulated
// unit on a pseudo-terminal paced at 9600 baud: how long the 100 exchanges take
// (busy window percentage and all) against the time their bytes need on the line.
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
#include "sim/UnitSim.h"
#include "unit/ObjectNames.h"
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

double LineMs(int bytes)
{
    return 1000.0 * bytes * BitsPerByte / Baud;
}

struct Figures {
    std::vector<double> ms;
    int incomplete = 0;
};

Figures Measure(int runs, const std::function<int()>& transfer)
{
    Figures f;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        const int done = transfer();
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (done == ObjectNames::Count)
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
    const double line = ObjectNames::Count * LineMs(requestBytes + replyBytes);
    const double replyLine = ObjectNames::Count * LineMs(replyBytes);
    std::printf("%s, %d exchanges of %d + %d bytes, %zu runs (%d incomplete)\n", what,
                ObjectNames::Count, requestBytes, replyBytes, f.ms.size(), f.incomplete);
    std::printf("  time of the 100 exchanges   min %.1f  median %.1f  max %.1f ms\n", f.ms.front(),
                median, f.ms.back());
    std::printf("  line time of their bytes    %.1f ms (replies alone %.1f ms)\n", line, replyLine);
    // The pseudo-terminal carries a request at once, where a real line needs its bytes'
    // time: the request's line time is added to what was measured.
    std::printf("  ratio (measured + request line time) / line time  %.3f  (goal <= 1.05)\n",
                (median + line - replyLine) / line);
    std::printf("  ratio measured / line time                        %.3f\n", median / line);
    // A slave may answer only after 3.5 characters of silence end the request frame.
    const double silence = ObjectNames::Count * LineMs(35) / 10;
    std::printf("  ratio as above, the 3.5-character frame gaps (%.1f ms) counted as line time  "
                "%.3f\n",
                silence, (median + line - replyLine) / (line + silence));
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
    const Figures get = Measure(runs, [&] { return names.ReadNames(); });
    w->SetBusyText(QStringLiteral("Transmitting Object Names...."));
    const Figures send = Measure(runs, [&] { return names.WriteNames(); });
    w->HideBusy();

    std::printf("Unit Names over the serial link at %d baud (simulated unit on a pty)\n", Baud);
    Report("Get", get, ReadRequest, ReadReply);
    Report("Send", send, WriteRequest, WriteReply);
    SetMessageHook({});
    w->State().ClosingRequested = true;
    w->FinishClose();
    sim.stop();
    return 0;
}
