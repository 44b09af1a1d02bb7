/*
 * Sends one ICMP echo request to an IPv4 address and waits for the matching reply, through a
 * socket that IcmpEcho opens in its constructor and closes in its destructor. The constructor
 * tries a datagram ICMP socket and then a raw one, and records which kind it got or why neither
 * opened. Ping builds the request, sends it, and reads replies until one matches or the time runs
 * out. Sequence numbers come from one counter shared by every instance, so pings running at the
 * same time can tell their replies apart. PingOnce wraps a fresh IcmpEcho around a single Ping.
 */
#include "platform/IcmpEcho.h"

#include <QRandomGenerator>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
constexpr std::uint8_t EchoReply = 0, EchoRequest = 8;
constexpr std::size_t HeaderSize = 8, PayloadSize = 32;

// Shared by every IcmpEcho and every thread; each Ping takes the next value, and the 16-bit
// counter wraps from 65535 to 0.
std::atomic<std::uint16_t> NextSequence{1};

// Internet checksum: the big-endian 16-bit words are summed, an odd last byte is padded with a
// zero low byte, carries are folded back in, and the result is complemented. For example, a sum of
// 0x1FFFE folds to 0xFFFF and gives 0x0000.
std::uint16_t Checksum(const std::uint8_t* bytes, std::size_t length)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < length; i += 2)
        sum += std::uint32_t(bytes[i] << 8 | bytes[i + 1]);
    if (length % 2) sum += std::uint32_t(bytes[length - 1] << 8);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

// Network byte order: high byte first.
void Put16(std::uint8_t* at, std::uint16_t value)
{
    at[0] = static_cast<std::uint8_t>(value >> 8);
    at[1] = static_cast<std::uint8_t>(value);
}

std::uint16_t Get16(const std::uint8_t* at)
{
    return static_cast<std::uint16_t>(at[0] << 8 | at[1]);
}
} // namespace

IcmpEcho::IcmpEcho()
{
    fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd >= 0) {
        kind = Kind::Datagram;
        return;
    }
    // Saved here because the second socket call overwrites errno, and both reasons go into the
    // message.
    const int datagramError = errno;
    fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd >= 0) {
        kind = Kind::Raw;
        // A raw socket sees every echo reply on the host; the identifier picks ours.
        id = static_cast<std::uint16_t>(QRandomGenerator::global()->bounded(0x10000));
        return;
    }
    error = QStringLiteral("no ICMP socket: datagram socket: %1 (net.ipv4.ping_group_range does "
                           "not include this user's group); raw socket: %2 (needs root or "
                           "CAP_NET_RAW)")
                .arg(QString::fromLocal8Bit(std::strerror(datagramError)),
                     QString::fromLocal8Bit(std::strerror(errno)));
}

IcmpEcho::~IcmpEcho()
{
    if (fd >= 0) ::close(fd);
}

bool IcmpEcho::Ping(const QString& address, int timeoutMs)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    if (fd < 0 || ::inet_pton(AF_INET, address.toLatin1().constData(), &to.sin_addr) != 1)
        return false;

    const std::uint16_t sequence = NextSequence++;
    // Only the first byte is given, so the type is echo request, the code is 0 and the checksum
    // field is zero, as it must be while the checksum is computed.
    std::uint8_t packet[HeaderSize + PayloadSize] = {EchoRequest};
    Put16(packet + 4, id); // a datagram socket puts its own identifier here
    Put16(packet + 6, sequence);
    // The payload is the letters a to z followed by a to f, 32 bytes in all.
    for (std::size_t i = 0; i < PayloadSize; ++i)
        packet[HeaderSize + i] = static_cast<std::uint8_t>('a' + i % 26);
    Put16(packet + 2, Checksum(packet, sizeof packet));
    if (::sendto(fd, packet, sizeof packet, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) !=
        static_cast<ssize_t>(sizeof packet))
        return false;

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Rounded up, so a fraction of a millisecond still left waits 1 ms instead of ending
        // early. The deadline is fixed once, so replies that do not match shorten the waits that
        // follow.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd wait{fd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
        if (ready == 0) return false;
        if (ready < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        std::uint8_t in[1500];
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n =
            ::recvfrom(fd, in, sizeof in, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return false;
        }
        // A raw socket hands over the IP header as well.
        const std::size_t offset = kind == Kind::Raw && n > 0 ? std::size_t(in[0] & 0x0F) * 4 : 0;
        // The low four bits of the first IP header byte count 32-bit words, so the usual 5 gives
        // an offset of 20. A datagram too short to hold an ICMP header after that offset is
        // skipped.
        if (static_cast<std::size_t>(n) < offset + HeaderSize) continue;
        const std::uint8_t* icmp = in + offset;
        if (icmp[0] != EchoReply || Get16(icmp + 6) != sequence) continue;
        // A datagram socket replaces the identifier with its own, so only the raw socket's replies
        // are compared with id.
        if (kind == Kind::Raw && Get16(icmp + 4) != id) continue;
        // The reply must come from the address that was pinged.
        if (from.sin_addr.s_addr != to.sin_addr.s_addr) continue;
        return true;
    }
}

bool PingOnce(const QString& address, int timeoutMs)
{
    // exchange lets exactly one caller, across all threads, print the reason; later failures stay
    // silent.
    static std::atomic<bool> told{false};
    IcmpEcho echo;
    if (echo.SocketKind() == IcmpEcho::Kind::None && !told.exchange(true))
        std::fprintf(stderr, "vm_krx_cfg: ping: %s\n", qPrintable(echo.Error()));
    return echo.Ping(address, timeoutMs);
}
