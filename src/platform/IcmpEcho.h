#pragma once
#include <QString>
#include <cstdint>

// ICMP echo to an IPv4 address. An unprivileged datagram socket is tried first
// (allowed when net.ipv4.ping_group_range includes the user's group), then a raw
// socket (root or CAP_NET_RAW).
class IcmpEcho
{
public:
    enum class Kind { None, Datagram, Raw };

    IcmpEcho();
    ~IcmpEcho();
    IcmpEcho(const IcmpEcho&) = delete;
    IcmpEcho& operator=(const IcmpEcho&) = delete;

    Kind SocketKind() const { return kind; }
    // Why no socket could be opened; empty when one did.
    QString Error() const { return error; }

    // Sends one echo request; true when its reply came from address within timeoutMs.
    bool Ping(const QString& address, int timeoutMs);

private:
    int fd = -1;
    Kind kind = Kind::None;
    QString error;
    std::uint16_t id = 0;
};

// One echo with a socket of its own. When no socket can be opened the answer is
// false, and the reason goes to standard error the first time only.
bool PingOnce(const QString& address, int timeoutMs);
