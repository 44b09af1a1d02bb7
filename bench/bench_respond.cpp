// Where the user waits, over the network against the simulated unit on
// 127.0.0.70:502 (binding port 502 needs root; run it in a network namespace of its own:
// unshare -n sh -c 'ip link set lo up && build/bin/bench_respond'):
//   (a) click to first request of a G50 Get, clicked at random moments relative to the
//       status poll, against the length of one status poll exchange;
//   (b) the Unit Names page's Get against the same 100 reads without the page;
//   (c) start-up to the window shown against an empty main window with one label, both
//       started as new processes of this program.
//
//   build/bin/bench_respond [CLICKS] [STARTS]
// It runs headless (offscreen) unless QT_QPA_PLATFORM says otherwise; for X11 figures
// run it under xvfb-run with QT_QPA_PLATFORM=xcb.
#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "app/ConnectionPage.h"
#include "app/MessageDialog.h"
#include "app/MsgDisp.h"
#include "link/ResultCode.h"
#include "pages/G50Page.h"
#include "pages/NamesPageLogic.h"
#include "session/RegisterAccess.h"
#include "sim/UnitSim.h"
#include "status/StatusPoll.h"
#include "unit/ObjectNames.h"
#include "unit/RegisterMap.h"
#include "window/AppWindows.h"
#include "window/Main1.h"

namespace
{

const char* const UnitAddress = "127.0.0.70";

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
double Max(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// Runs the event loop until done() holds or the time is up.
bool WaitFor(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    QTimer wake; // the wait sleeps between events, and wakes to look at the clock
    wake.start(20);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

double MsSince(const QElapsedTimer& clock)
{
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// The first request for the G50 address (unit 20, function 107, register 19) the unit
// received at or after the given wall-clock millisecond, or -1.
qint64 FirstG50ReadAt(const krxsim::UnitSim& sim, qint64 since)
{
    for (const krxsim::TrafficEntry& e : sim.traffic()) {
        const QByteArray& b = e.bytes;
        if (e.direction != krxsim::TrafficEntry::Direction::Rx || b.size() < 10) continue;
        if (quint8(b[6]) == RegisterMap::UnitNetwork && quint8(b[7]) == RegisterMap::FnRead &&
            quint8(b[9]) == RegisterMap::G50Address.start && e.time.toMSecsSinceEpoch() >= since)
            return e.time.toMSecsSinceEpoch();
    }
    return -1;
}

void ClickToFirstRequest(TMainForm& w, krxsim::UnitSim& sim, int clicks)
{
    QPushButton* get = w.G50Pg->GetButton();
    std::vector<double> waits;
    int served = 0;
    QObject::connect(get, &QPushButton::clicked, [&] { ++served; });
    for (int i = 0; i < clicks; ++i) {
        // A moment anywhere in the poll's cycle; the click is queued from another thread
        // as the window system queues a user's click, behind whatever runs then.
        const int delay = static_cast<int>(QRandomGenerator::global()->bounded(2600));
        std::atomic<qint64> clickedAt{0};
        std::thread user([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            clickedAt = QDateTime::currentMSecsSinceEpoch();
            QMetaObject::invokeMethod(
                get, [get] { get->click(); }, Qt::QueuedConnection);
        });
        const bool done = WaitFor(
            [&] {
                return served == i + 1 && !w.State().Flags.isRaised(Request::G50Get) &&
                       w.isEnabled();
            },
            10000);
        user.join();
        const qint64 at = FirstG50ReadAt(sim, clickedAt);
        if (!done || at < 0) {
            std::printf("  click %d: not served\n", i + 1);
            continue;
        }
        waits.push_back(static_cast<double>(at - clickedAt));
    }

    // One status poll exchange as the dispatcher runs it: the read, the display, the
    // acknowledgement.
    w.Timer1.stop();
    w.Timer2.stop();
    std::vector<double> polls, reads;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer clock;
        clock.start();
        w.Poll->PollStatus();
        polls.push_back(MsSince(clock));
        std::uint16_t regs[RegisterMap::Status.count];
        clock.restart();
        w.Registers().ReadRegisters(RegisterMap::Status.unit, RegisterMap::FnRead,
                                    RegisterMap::Status.start, RegisterMap::Status.count, regs);
        reads.push_back(MsSince(clock));
    }
    std::printf("(a) click to first request, G50 Get over TCP, %zu clicks at random moments\n",
                waits.size());
    std::printf("    median %.0f ms  max %.0f ms  (goal: median < 20 ms, max < one poll "
                "exchange; +-1 ms)\n",
                Median(waits), Max(waits));
    std::printf("    one status poll exchange: median %.2f ms  max %.2f ms (its read alone "
                "median %.2f ms)\n",
                Median(polls), Max(polls), Median(reads));
}

struct PaintCount : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

void NamesGetAgainstReads(TMainForm& w, int runs)
{
    NamesPageLogic& names = *w.NamesLogic;
    PaintCount busyPaints;
    w.windows().busy->installEventFilter(&busyPaints);
    std::vector<double> page, bare; // alternated, so that load drifts hit both
    for (int i = 0; i < runs; ++i) {
        // As after the click: the busy window is on screen when the reads begin (its
        // exposed state may be that of its last showing; its own paint counts).
        const int before = busyPaints.count;
        w.ShowBusy(QStringLiteral("Retrieving Object Names...."));
        WaitFor([&] { return busyPaints.count > before; }, 2000);
        QElapsedTimer clock;
        clock.start();
        if (names.ReadNames()) page.push_back(MsSince(clock));
        w.HideBusy();
        QCoreApplication::processEvents();

        clock.restart();
        int ok = 0;
        for (int k = 1; k <= ObjectNames::Count; ++k) {
            std::uint16_t regs[RegisterMap::NameRegisters];
            const RegisterMap::Block b = RegisterMap::Name(k);
            ok += w.Registers().ReadRegisters(b.unit, RegisterMap::FnRead, b.start, b.count,
                                              regs) == ResultCode::Reply;
        }
        if (ok == ObjectNames::Count) bare.push_back(MsSince(clock));
    }
    std::sort(page.begin(), page.end());
    std::sort(bare.begin(), bare.end());
    if (page.empty() || bare.empty()) {
        std::printf("(b) names Get over TCP: no run completed\n");
        return;
    }
    std::printf("(b) names Get over TCP, %zu runs: through the page median %.1f ms (min %.1f), "
                "the 100 reads alone median %.1f ms (min %.1f), ratio of medians %.2f, of "
                "minimums %.2f (goal <= 1.5)\n",
                page.size(), Median(page), page.front(), Median(bare), bare.front(),
                Median(page) / Median(bare), page.front() / bare.front());
}

// The child's side of (c): builds the window, shows it as main() does, and says "shown"
// once it has been painted.
class ShownReporter : public QObject
{
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !reported_) {
            reported_ = true;
            std::printf("shown\n");
            std::fflush(stdout);
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool reported_ = false;
};

int StartOnly(int argc, char** argv, bool tool)
{
    QApplication app(argc, argv);
    ShownReporter reporter;
    std::unique_ptr<QWidget> window;
    if (tool) {
        QApplication::setApplicationName(QStringLiteral("VM_KRX_Cfg"));
        window = CreateAppWindows({QStringLiteral("vm_krx_cfg")});
    } else {
        auto empty = std::make_unique<QMainWindow>();
        empty->setCentralWidget(new QLabel(QStringLiteral("Velmora KRX-50")));
        window = std::move(empty);
    }
    // Placed as main() places the tool's window, both of them.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    window->installEventFilter(&reporter);
    window->show();
    return app.exec();
}

// Time from starting a process to its "shown" line; -1 when it never said so.
double StartUp(const QString& mode, const QString& workDir)
{
    QProcess p;
    p.setWorkingDirectory(workDir);
    QElapsedTimer clock;
    clock.start();
    p.start(QCoreApplication::applicationFilePath(), {mode});
    const bool shown = p.waitForReadyRead(10000) && p.readLine().startsWith("shown");
    const double ms = MsSince(clock);
    p.waitForFinished(10000);
    return shown ? ms : -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1 &&
        (qstrcmp(argv[1], "--start-tool") == 0 || qstrcmp(argv[1], "--start-empty") == 0))
        return StartOnly(argc, argv, qstrcmp(argv[1], "--start-tool") == 0);

    QApplication app(argc, argv);
    const int clicks = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    const int starts = argc > 2 ? std::max(1, atoi(argv[2])) : 15;

    QTemporaryDir dir; // the window reads and writes its settings file here
    QDir::setCurrent(dir.path());

    // (c) first, before this process has a window of its own.
    std::vector<double> empty, tool;
    for (int i = 0; i < starts; ++i) { // alternated, so that load drifts hit both
        for (auto [mode, times] : {std::pair{"--start-empty", &empty}, {"--start-tool", &tool}})
            if (const double ms = StartUp(QString::fromLatin1(mode), dir.path()); ms >= 0)
                times->push_back(ms);
    }

    krxsim::UnitSim sim;
    if (sim.startTcp(QHostAddress(QString::fromLatin1(UnitAddress)), 502) == 0) {
        std::fprintf(stderr, "bench_respond: %s (port 502 needs root)\n",
                     qPrintable(sim.lastError()));
        return 1;
    }
    sim.freezeStatus(true);
    SetMessageHook([](const MessageRecord& m) {
        std::fprintf(stderr, "bench_respond: message \"%s\"\n", qPrintable(m.text));
        return MsgAnswer::Ok;
    });
    auto w = CreateAppWindows({QStringLiteral("bench_respond")});
    w->show();
    const QStringList octets = QString::fromLatin1(UnitAddress).split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i)
        w->ConnPage->Address[std::size_t(i)]->setText(octets.at(i));
    w->ConnPage->ViaNetworkButton->click();
    if (!w->CloseConnection1->isEnabled()) {
        std::fprintf(stderr, "bench_respond: no connection to the simulated unit\n");
        return 1;
    }

    std::printf("Responsiveness over TCP against the simulated unit at %s:502\n", UnitAddress);
    ClickToFirstRequest(*w, sim, clicks);
    NamesGetAgainstReads(*w, 30);
    std::printf("(c) start-up to the window shown, medians of %zu and %zu starts: the tool %.1f "
                "ms, an empty main window %.1f ms, ratio %.2f (goal <= 1.3)\n",
                tool.size(), empty.size(), Median(tool), Median(empty),
                Median(empty) > 0 ? Median(tool) / Median(empty) : 0.0);

    SetMessageHook({});
    w->State().ClosingRequested = true;
    w->FinishClose();
    sim.stop();
    return 0;
}
