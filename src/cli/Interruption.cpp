/*
 * Turns SIGINT and SIGTERM into a Qt signal through a pipe. The handler only sets a flag and
 * writes one byte; a QSocketNotifier on the read end drains the pipe and emits signalled() from
 * the event loop. sleep() runs a local event loop that ends on its timer or on that signal.
 */
#include "cli/Interruption.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
volatile std::sig_atomic_t caught = 0;
int wakePipe[2] = {-1, -1};

void onSignal(int)
{
    caught = 1;
    const char c = 1;
    // The pipe is non-blocking, so a full pipe drops the byte instead of stalling the handler. The
    // flag is already set by then.
    [[maybe_unused]] const auto n = ::write(wakePipe[1], &c, 1);
}
} // namespace

Interruption::Interruption()
{
    // If the pipe cannot be made, no handlers are installed and both signals keep their default
    // action.
    if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        while (::read(wakePipe[0], buffer, sizeof buffer) > 0) {
        }
        emit signalled();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

Interruption::~Interruption()
{
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    delete notifier_;
    for (int& fd : wakePipe)
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
}

bool Interruption::interrupted() const
{
    return caught != 0;
}

bool Interruption::sleep(int ms)
{
    if (interrupted()) return false;
    QEventLoop loop;
    QTimer::singleShot(std::max(ms, 0), &loop, &QEventLoop::quit);
    connect(this, &Interruption::signalled, &loop, &QEventLoop::quit);
    loop.exec();
    return !interrupted();
}
