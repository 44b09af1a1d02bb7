#include "platform/TcpClient.h"

#include <cerrno>
#include <chrono>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

TcpClient::TcpClient() = default;

TcpClient::~TcpClient()
{
    close();
}

bool TcpClient::open(const QString& host, const QString& port)
{
    close();
    host_ = host;
    port_ = port;

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    // Addresses only: a connect must never sit waiting on a name resolver.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const QByteArray hostBytes = host.trimmed().toLocal8Bit();
    const QByteArray portBytes = port.trimmed().toLocal8Bit();
    if (getaddrinfo(hostBytes.constData(), portBytes.constData(), &hints, &found) != 0)
        return false;

    for (addrinfo* a = found; a != nullptr && fd_ < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        int rc;
        do {
            rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
        } while (rc < 0 && errno == EINTR);
        if (rc == 0)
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
        sent = ::send(fd_, data, static_cast<size_t>(length), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return static_cast<int>(sent);
}

bool TcpClient::waitForData(int milliseconds)
{
    if (fd_ < 0) return false;
    using Clock = std::chrono::steady_clock;
    const auto deadline =
        Clock::now() + std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds);
    pollfd p{fd_, POLLIN, 0};
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const int rc = ::poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
        if (rc < 0 && errno == EINTR) continue;
        if (rc <= 0) return false;
        break;
    }
    if (p.revents & (POLLERR | POLLNVAL)) return false;
    // Readable also means "peer closed"; only a byte that is really there counts.
    std::uint8_t byte;
    ssize_t peeked;
    do {
        peeked = ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    } while (peeked < 0 && errno == EINTR);
    return peeked == 1;
}

int TcpClient::receive(std::uint8_t* buffer, int maxLength)
{
    if (fd_ < 0 || maxLength < 0) return -1;
    ssize_t got;
    do {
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
