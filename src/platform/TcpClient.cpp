/*
 * Opens a blocking IPv4 TCP connection with an optional deadline and an optional hook, then sends
 * and receives on it with plain socket calls. open resolves the numeric host and port, and for
 * each address in turn creates a non-blocking socket and lets connectBy wait for the connection,
 * calling the hook between slices of the wait. The first socket that connects is switched back to
 * blocking and kept. send, receive and waitForData then use that one descriptor until close or the
 * destructor releases it.
 */
#include "platform/TcpClient.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

TcpClient::TcpClient() = default;

TcpClient::~TcpClient()
{
    close();
}

namespace
{
using Clock = std::chrono::steady_clock;

// Connects the non-blocking socket fd, waiting until deadline (none when unbounded).
bool connectBy(int fd, const addrinfo& a, bool bounded, Clock::time_point deadline,
               const std::function<void()>& whileWaiting)
{
    if (::connect(fd, a.ai_addr, a.ai_addrlen) == 0) return true;
    // A connect interrupted by a signal goes on by itself, as one in progress does.
    if (errno != EINPROGRESS && errno != EINTR) return false; // refused, unreachable
    // Writable means the connect has finished, whether or not it succeeded; SO_ERROR below tells
    // which.
    pollfd p{fd, POLLOUT, 0};
    for (;;) {
        int wait = -1;
        // Example: a timeoutMs of 120 with a hook waits 50, then 50, then 20 ms, calling the hook
        // after each empty slice. Without a hook, the whole remaining time is one poll.
        if (bounded) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return false;
            wait = static_cast<int>(left);
        }
        // With a hook, no single poll lasts longer than WaitSliceMs, even when the wait is
        // unbounded.
        if (whileWaiting && (wait < 0 || wait > TcpClient::WaitSliceMs))
            wait = TcpClient::WaitSliceMs;
        const int rc = ::poll(&p, 1, wait);
        if (rc > 0) break;
        // A signal only restarts the wait; the deadline stays as it was.
        if (rc < 0 && errno != EINTR) return false;
        if (rc == 0 && whileWaiting) whileWaiting();
    }
    int error = 0;
    socklen_t length = sizeof error;
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}
} // namespace

bool TcpClient::open(const QString& host, const QString& port, int timeoutMs,
                     const std::function<void()>& whileWaiting)
{
    close();
    // Kept even when the connection fails, so host() and port() show what was tried.
    host_ = host;
    port_ = port;
    const bool bounded = timeoutMs >= 0;
    // One deadline covers every address, so trying several never takes longer than timeoutMs in
    // total.
    const auto deadline = Clock::now() + std::chrono::milliseconds(bounded ? timeoutMs : 0);

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    // Addresses only: a connect must never sit waiting on a name resolver.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const QByteArray hostBytes = host.trimmed().toLocal8Bit();
    const QByteArray portBytes = port.trimmed().toLocal8Bit();
    // Anything other than a numeric address and port fails here.
    if (getaddrinfo(hostBytes.constData(), portBytes.constData(), &hints, &found) != 0)
        return false;

    // Stops at the first address that connects.
    for (addrinfo* a = found; a != nullptr && fd_ < 0; a = a->ai_next) {
        // Non-blocking only while connecting, so that the wait has a deadline.
        const int fd =
            ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) continue;
        const int flags = ::fcntl(fd, F_GETFL);
        // After connecting, the socket is made blocking again so that send and receive wait; if
        // that step fails, the socket is dropped.
        if (connectBy(fd, *a, bounded, deadline, whileWaiting) && flags >= 0 &&
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0)
            fd_ = fd;
        else
            ::close(fd);
    }
    freeaddrinfo(found);
    return fd_ >= 0;
}

void TcpClient::close()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool TcpClient::isOpen() const
{
    return fd_ >= 0;
}

int TcpClient::send(const std::uint8_t* data, int length)
{
    if (fd_ < 0 || length < 0) return -1;
    ssize_t sent;
    do {
        // MSG_NOSIGNAL turns a lost peer into EPIPE instead of SIGPIPE. A short count is returned
        // as it is, and the caller sends the rest.
        sent = ::send(fd_, data, static_cast<size_t>(length), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return static_cast<int>(sent);
}

bool TcpClient::waitForData(int milliseconds)
{
    if (fd_ < 0) return false;
    // A negative wait is treated as 0: one check with no waiting.
    const auto deadline =
        Clock::now() + std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds);
    pollfd p{fd_, POLLIN, 0};
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // Rounded up, so a fraction of a millisecond still left waits 1 ms.
        const int rc = ::poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
        if (rc < 0 && errno == EINTR) continue;
        if (rc <= 0) return false;
        break;
    }
    // POLLHUP alone still goes on to the peek, so data that arrived before the peer closed is
    // still reported.
    if (p.revents & (POLLERR | POLLNVAL)) return false;
    // Readable also means "peer closed"; only a byte that is really there counts.
    std::uint8_t byte;
    ssize_t peeked;
    do {
        // MSG_PEEK leaves the byte for receive; a closed peer with nothing left gives 0, so the
        // answer is false.
        peeked = ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    } while (peeked < 0 && errno == EINTR);
    return peeked == 1;
}

int TcpClient::receive(std::uint8_t* buffer, int maxLength)
{
    if (fd_ < 0 || maxLength < 0) return -1;
    ssize_t got;
    do {
        // Blocks until data arrives or the peer closes, because open left the socket blocking.
        got = ::recv(fd_, buffer, static_cast<size_t>(maxLength), 0);
    } while (got < 0 && errno == EINTR);
    return static_cast<int>(got);
}

QString TcpClient::host() const
{
    return host_;
}

QString TcpClient::port() const
{
    return port_;
}
