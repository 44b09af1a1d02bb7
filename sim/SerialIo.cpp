/*
 * Wraps the POSIX terminal calls the RTU side needs: creating a pseudo-terminal pair, opening a
 * serial device, publishing and removing the symbolic link that names the pseudo-terminal, and
 * writing a buffer through a non-blocking descriptor. openPty and openDevice both pass their
 * descriptor through makeRaw, so bytes arrive unaltered. On failure they close whatever they had
 * opened and report the system error text through error.
 */
#include "sim/SerialIo.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace krxsim::serialio
{

namespace
{
QString systemError(const QString& what)
{
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(strerror(errno)));
}

// Puts the terminal into raw mode with one speed for both directions. VMIN 1 with VTIME 0 makes a
// read return as soon as one byte is there, CLOCAL ignores modem lines and CREAD enables the
// receiver. Returns false if reading or applying the settings fails.
bool makeRaw(int fd, speed_t speed)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0) return false;
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

// Any baud not listed falls back to B9600, including 0 and 9600 itself, so asking for 14400 runs
// at 9600 and reports no error.
speed_t speedFor(int baud)
{
    switch (baud) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        return B9600;
    }
}
} // namespace

void closeFd(int& fd)
{
    if (fd >= 0) ::close(fd);
    fd = -1;
}

std::optional<Pty> openPty(QString* error)
{
    Pty p;
    // O_NOCTTY keeps the terminal from becoming the process's controlling terminal.
    p.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (p.master < 0) {
        *error = systemError(QStringLiteral("posix_openpt"));
        return std::nullopt;
    }
    char name[128] = {};
    // grantpt and unlockpt must succeed before the slave can be opened; ptsname_r puts its name
    // into the local buffer.
    if (grantpt(p.master) != 0 || unlockpt(p.master) != 0 ||
        ptsname_r(p.master, name, sizeof name) != 0) {
        *error = systemError(QStringLiteral("pseudo-terminal set-up"));
        closeFd(p.master);
        return std::nullopt;
    }
    p.slaveName = QString::fromLocal8Bit(name);
    // The slave is opened here and held, so the master does not see a hang-up while no other
    // program has the slave open.
    p.slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (p.slave < 0 || !makeRaw(p.slave, B9600)) {
        *error = systemError(p.slaveName);
        closeFd(p.slave);
        closeFd(p.master);
        return std::nullopt;
    }
    // The master is made non-blocking only after set-up, so later reads and writeAll get EAGAIN
    // instead of waiting.
    fcntl(p.master, F_SETFL, fcntl(p.master, F_GETFL) | O_NONBLOCK);
    return p;
}

bool publishLink(const QString& link, const QString& target, QString* error)
{
    const QByteArray path = QFile::encodeName(link);
    const QFileInfo info(link);
    // A real file or directory at link is never replaced; only an existing symbolic link is
    // removed first.
    if (info.exists() && !info.isSymLink()) {
        *error = QStringLiteral("%1 exists and is not a symbolic link").arg(link);
        return false;
    }
    if (info.isSymLink()) ::unlink(path.constData());
    if (::symlink(QFile::encodeName(target).constData(), path.constData()) != 0) {
        *error = systemError(link);
        return false;
    }
    return true;
}

void removeLink(const QString& link, const QString& target)
{
    const QFileInfo info(link);
    // The target check keeps a link that now points elsewhere, such as a newer pseudo-terminal,
    // from being removed.
    if (info.isSymLink() && info.symLinkTarget() == target)
        ::unlink(QFile::encodeName(link).constData());
}

int openDevice(const QString& device, int baud, QString* error)
{
    int fd =
        ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 || !makeRaw(fd, speedFor(baud))) {
        *error = systemError(device);
        closeFd(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const QByteArray& bytes, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        // EAGAIN, EINTR and a zero-byte write all wait in poll and try again. The timeout covers
        // the whole buffer: with 500 ms allowed and 300 ms already spent, the next wait is at most
        // 200 ms.
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        const int left = timeoutMs - int(clock.elapsed());
        if (left <= 0) return false;
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, left);
    }
    return true;
}

} // namespace krxsim::serialio
