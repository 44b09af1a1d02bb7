/*
 * Opens one TCP socket, binds it to the given loopback address and port, then leaves it as one of
 * three kinds: bound only, listening, or listening with a backlog of 0 and an accept queue full of
 * connections nobody accepts. The bound port is read back, so port 0 yields the kernel's pick,
 * which fillAcceptQueue then connects to. The filler sockets are kept until the destructor closes
 * them along with the listening one. A failure leaves its reason in error_ and the constructor
 * returns without throwing.
 */
#include "support/LoopbackPort.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
sockaddr_in loopback(const QString& address, quint16 port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, address.toLatin1().constData(), &a.sin_addr);
    return a;
}
} // namespace

LoopbackPort::LoopbackPort(Kind kind, const QString& address, quint16 port)
{
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a = loopback(address, port);
    socklen_t length = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), length) != 0) {
        error_ = QStringLiteral("%1:%2 cannot be bound here (%3)")
                     .arg(address)
                     .arg(port)
                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
    // Read back after bind so that port 0 reports the port the kernel chose; portText() and
    // fillAcceptQueue both use it.
    port_ = ntohs(a.sin_port);
    // A backlog of 0 keeps the accept queue as short as the kernel allows.
    if (kind != Refusing && ::listen(fd_, kind == Unanswered ? 0 : 4) != 0)
        error_ = QStringLiteral("cannot listen: %1").arg(std::strerror(errno));
    else if (kind == Unanswered && !fillAcceptQueue(address))
        error_ = QStringLiteral("the accept queue of %1 did not fill").arg(address);
}

LoopbackPort::~LoopbackPort()
{
    for (int fd : fillers_)
        ::close(fd);
    if (fd_ >= 0) ::close(fd_);
}

bool LoopbackPort::fillAcceptQueue(const QString& address)
{
    // Connections nobody accepts, until one is no longer answered within a while.
    const sockaddr_in a = loopback(address, port_);
    for (int i = 0; i < 8; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return false;
        fillers_.push_back(fd);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) continue;
        if (errno != EINPROGRESS) return false;
        pollfd p{fd, POLLOUT, 0};
        // A connect still pending after 300 ms shows that the kernel has stopped answering this
        // port, which is the wanted state; after 8 tries without that, the fill counts as failed.
        if (::poll(&p, 1, 300) == 0) return true;
    }
    return false;
}
