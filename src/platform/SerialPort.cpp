/*
 * Drives a serial terminal device through termios. SerialDevice opens it exclusively and
 * non-blocking, Configure puts it into raw mode with the requested line settings, and Write sends
 * bytes. The receive side runs ReadBursts on the device handle in its own thread, blocked in
 * poll() on both the device and a WakeUpSignal eventfd; signalling that eventfd from another
 * thread ends the reader. Open must come before Configure, Purge and Write: on a closed device
 * Configure and Write return false and Purge does nothing.
 */
#include "platform/SerialPort.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace
{

struct SpeedCode {
    std::uint32_t rate;
    speed_t code;
};

// Rates that have a termios speed code; for any rate not listed, ApplyLine leaves the speed as it
// was.
constexpr SpeedCode Speeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

// Any value other than 5, 6 or 7 data bits gives 8.
tcflag_t SizeFlag(std::uint8_t bits)
{
    switch (bits) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}

// Mark and space use CMSPAR, under which PARODD selects mark (a parity bit that is always 1) and
// its absence selects space (always 0). Any ordinal outside 1 to 4 means no parity.
tcflag_t ParityFlags(int parity)
{
    switch (parity) {
    case 1:
        return PARENB | PARODD;
    case 2:
        return PARENB;
    case 3:
        return PARENB | PARODD | CMSPAR;
    case 4:
        return PARENB | CMSPAR;
    default:
        return 0;
    }
}

// Errors that ReadBursts treats as the device having gone away, not as a failure.
bool IsHangUp(int error)
{
    return error == EIO || error == ENXIO || error == ENODEV;
}

} // namespace

SerialOpenResult SerialDevice::Open(const std::string& path)
{
    // Reopening closes the old handle first, so only one device is held at a time.
    Close();
    openError = 0;
    // O_NOCTTY keeps the port from becoming the controlling terminal, and O_NONBLOCK stops open
    // from waiting for a carrier. The handle stays non-blocking afterwards, which Write depends
    // on.
    const int handle = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) {
        openError = errno;
        return SerialOpenResult::Failed;
    }
    termios probe{};
    // A file that opens but has no terminal attributes is not a serial device.
    if (::tcgetattr(handle, &probe) != 0) {
        openError = ENOTTY;
        ::close(handle);
        return SerialOpenResult::NotTerminal;
    }
    // TIOCEXCL does not stop a privileged second opener; the lock does, for
    // every program that takes it the same way.
    if (::flock(handle, LOCK_EX | LOCK_NB) != 0 || ::ioctl(handle, TIOCEXCL) != 0) {
        // A lock held elsewhere (EWOULDBLOCK) and a port already in exclusive use (EBUSY) are both
        // reported as EBUSY, which DescribeOpenError words as in use.
        openError = (errno == EWOULDBLOCK || errno == EBUSY) ? EBUSY : errno;
        ::close(handle);
        return SerialOpenResult::Failed;
    }
    fd = handle;
    return SerialOpenResult::Opened;
}

std::string DescribeOpenError(int error)
{
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return "missing (no such device)";
    case EBUSY:
        return "in use by another program";
    case EACCES:
    case EPERM:
        return "no permission (join the group dialout: sudo usermod -aG dialout \"$USER\", "
               "then log in again)";
    case ENOTTY:
        return "not a serial device";
    default:
        return std::strerror(error);
    }
}

void SerialDevice::Close()
{
    // TIOCNXCL releases exclusive mode before the close; the flock is released along with the
    // descriptor.
    if (fd < 0) return;
    ::ioctl(fd, TIOCNXCL);
    ::close(fd);
    fd = -1;
}

void ApplyLine(termios& tio, const SerialLine& line)
{
    ::cfmakeraw(&tio);
    // Software flow control and input parity checking are cleared, so every received byte passes
    // through unaltered, XON and XOFF included.
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    // CLOCAL ignores the modem control lines, and CREAD turns the receiver on.
    tio.c_cflag |= CREAD | CLOCAL;
    // The size, stop and parity bits are cleared first, so nothing from an earlier configuration
    // remains.
    tio.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
    tio.c_cflag |= SizeFlag(line.dataBits) | ParityFlags(line.parity);
    if (line.stopBits != 0)
        tio.c_cflag |= CSTOPB; // 1.5 stop bits exist only with 5 data bits; the UART decides
    // A read returns as soon as at least one byte has arrived, with no inter-byte timer.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    for (const SpeedCode& s : Speeds) {
        if (s.rate == line.baudRate) {
            ::cfsetispeed(&tio, s.code);
            ::cfsetospeed(&tio, s.code);
            break;
        }
    }
}

bool SerialDevice::Configure(const SerialLine& line)
{
    termios tio{};
    // The current attributes are read first, so that ApplyLine changes only raw mode and the line
    // settings.
    if (fd < 0 || ::tcgetattr(fd, &tio) != 0) return false;
    ApplyLine(tio, line);
    return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

void SerialDevice::Purge()
{
    if (fd >= 0) ::tcflush(fd, TCIOFLUSH);
}

void PurgeReceive(int deviceFd)
{
    if (deviceFd >= 0) ::tcflush(deviceFd, TCIFLUSH);
}

bool SerialDevice::Write(const std::uint8_t* bytes, std::size_t length)
{
    if (fd < 0) return false;
    ssize_t written;
    // The handle is non-blocking, so a full output buffer gives a short write or EAGAIN, and both
    // are reported as false; only EINTR is retried.
    do {
        written = ::write(fd, bytes, length);
    } while (written < 0 && errno == EINTR);
    return written >= 0 && static_cast<std::size_t>(written) == length;
}

bool WakeUpSignal::Open()
{
    Close();
    // The counter starts at 0, so the descriptor is not readable until Signal adds to it.
    fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return fd >= 0;
}

void WakeUpSignal::Close()
{
    if (fd >= 0) ::close(fd);
    fd = -1;
}

void WakeUpSignal::Signal()
{
    if (fd < 0) return;
    const std::uint64_t one = 1;
    // Adding 1 makes the eventfd readable, which wakes the poll in ReadBursts.
    [[maybe_unused]] ssize_t r = ::write(fd, &one, sizeof one);
}

BurstReadEnd ReadBursts(int deviceFd, int wakeFd, const BurstSink& sink)
{
    std::uint8_t burst[BurstMax];
    for (;;) {
        // Rebuilt on each pass because poll fills in revents.
        pollfd fds[2] = {{deviceFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        // No timeout: the reader sleeps until data, a hang-up, an error or a wake-up arrives.
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return BurstReadEnd::Failed;
        }
        // The wake-up is checked first, so a stop wins even over data still waiting on the device.
        if (fds[1].revents != 0) return BurstReadEnd::Stopped;
        const short events = fds[0].revents;
        if (events & POLLNVAL) return BurstReadEnd::Failed;
        if (!(events & POLLIN)) {
            // POLLHUP or POLLERR alone: nothing left to read on this line.
            return (events & POLLHUP) ? BurstReadEnd::HungUp : BurstReadEnd::Failed;
        }
        const ssize_t got = ::read(deviceFd, burst, BurstMax);
        if (got > 0) {
            // Each read goes to the sink exactly as received, up to BurstMax bytes, without being
            // gathered.
            if (!sink(burst, static_cast<std::size_t>(got))) return BurstReadEnd::Rejected;
            continue;
        }
        // A signal or spurious readiness: poll again.
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        // Zero bytes or a hang-up error means the device is gone; any other error counts as a
        // failure.
        return (got == 0 || IsHangUp(errno)) ? BurstReadEnd::HungUp : BurstReadEnd::Failed;
    }
}
