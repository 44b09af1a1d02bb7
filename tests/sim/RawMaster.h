/*
 * Builds Modbus requests by hand, RTU with a trailing CRC and TCP behind a transaction header, and
 * sends them over raw descriptors. The free functions build PDUs and frames. Endpoint owns one
 * descriptor and reads from it until a deadline, a wanted byte count or the peer's end. Tcp and
 * Rtu each open their own kind of descriptor and pair one send with one bounded read in
 * exchange(). LineEnd opens the master side of a pseudo-terminal and publishes the slave's name.
 * The reply lengths at the end are meant as `want`, so that a read returns as soon as a whole
 * normal reply is in.
 */
#pragma once
// Minimal masters for the simulator tests, on plain sockets and file descriptors. They frame
// requests themselves, so that the simulator's framing is checked against independent code.
#include "link/ModBusCrc.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QVector>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace raw
{

inline QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

inline QByteArray readPdu(quint16 start, quint16 count, quint8 fn = 107)
{
    // Five bytes: the function, then start and count as big-endian words, so readPdu(20, 1) gives
    // 6B 00 14 00 01.
    QByteArray p(1, char(fn));
    p.append(char(start >> 8)).append(char(start)).append(char(count >> 8)).append(char(count));
    return p;
}

inline QByteArray writeOnePdu(quint8 fn, quint16 reg, quint16 value)
{
    return readPdu(reg, value, fn);
}

inline QByteArray writeBlockPdu(quint8 fn, quint16 start, const QVector<quint16>& values)
{
    QByteArray p = readPdu(start, quint16(values.size()), fn);
    // A byte count, then each value high byte first, so writeBlockPdu(109, 19, {9, 8, 7, 6}) gives
    // 6D 00 13 00 04 08 and then eight data bytes.
    p.append(char(2 * values.size()));
    for (quint16 v : values)
        p.append(char(v >> 8)).append(char(v));
    return p;
}

inline QByteArray rtuFrame(quint8 unit, const QByteArray& pdu)
{
    QByteArray f = QByteArray(1, char(unit)) + pdu;
    const quint16 crc =
        RtuCrc16(reinterpret_cast<const std::uint8_t*>(f.constData()), 0, quint16(f.size() - 1));
    return f.append(char(crc & 0xFF)).append(char(crc >> 8));
}

inline bool rtuCrcOk(const QByteArray& f)
{
    // Rebuilds the frame from its unit byte and the bytes between that byte and the last two, so
    // the check is a full comparison. Fewer than four bytes leave no room for unit, function and
    // CRC.
    return f.size() >= 4 && rtuFrame(quint8(f[0]), f.mid(1, f.size() - 3)) == f;
}

inline QByteArray tcpFrame(quint16 tid, quint8 unit, const QByteArray& pdu)
{
    QByteArray f;
    // Transaction id, a zero protocol word, a length that counts the unit byte plus the PDU, then
    // the unit. A 5-byte PDU gives length 6 and a 12-byte frame.
    f.append(char(tid >> 8)).append(char(tid)).append(2, '\0');
    f.append(char((pdu.size() + 1) >> 8)).append(char(pdu.size() + 1)).append(char(unit));
    return f + pdu;
}

inline quint16 word(const QByteArray& b, int at)
{
    return quint16(quint8(b[at]) << 8 | quint8(b[at + 1]));
}

// A descriptor with deadline-bound reads; the base of both masters.
class Endpoint
{
public:
    Endpoint() = default;
    // Not copyable, because the destructor closes the descriptor and a copy would close it a
    // second time.
    Endpoint(const Endpoint&) = delete;
    Endpoint& operator=(const Endpoint&) = delete;
    ~Endpoint() { close(); }

    bool isOpen() const { return m_fd >= 0; }
    void close()
    {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
        m_ended = false;
    }
    bool send(const QByteArray& bytes)
    {
        return ::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }

    // Bytes that arrive within ms; returns early once `want` bytes are in or the peer has gone.
    QByteArray read(int ms, int want = -1)
    {
        QByteArray got;
        QElapsedTimer clock;
        clock.start();
        // A negative `want` reads for the whole of ms. One read takes up to 512 bytes, so the
        // result can run past `want` when more was already waiting. The time left is recomputed on
        // each pass, so the total wait stays within ms.
        while (want < 0 || got.size() < want) {
            const int left = ms - int(clock.elapsed());
            if (left <= 0 || !waitReadable(left)) break;
            char buf[512];
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n > 0)
                got.append(buf, int(n));
            else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                m_ended = true;
                break;
            }
        }
        return got;
    }
    // The other side closed or hung up (seen by a read or by poll).
    bool ended() const { return m_ended; }
    bool waitEnd(int ms)
    {
        read(ms);
        return m_ended;
    }

protected:
    bool waitReadable(int ms)
    {
        pollfd p{m_fd, POLLIN, 0};
        const int r = ::poll(&p, 1, ms);
        // A hang-up or error with nothing to read is the end. When POLLIN comes with it, the data
        // is read first and the end shows later as a zero-length read.
        if (r > 0 && (p.revents & (POLLHUP | POLLERR)) && !(p.revents & POLLIN)) {
            m_ended = true;
            return false;
        }
        return r > 0;
    }
    int m_fd = -1;
    bool m_ended = false;
};

class Tcp : public Endpoint
{
public:
    bool connectTo(const char* ip, quint16 port)
    {
        close();
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        ::inet_pton(AF_INET, ip, &a.sin_addr);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close();
            return false;
        }
        int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return true;
    }
    // One request, one reply of the expected length (or whatever came within ms).
    QByteArray exchange(quint16 tid, quint8 unit, const QByteArray& pdu, int want, int ms = 2000)
    {
        send(tcpFrame(tid, unit, pdu));
        return read(ms, want);
    }
};

class Rtu : public Endpoint
{
public:
    bool open(const QString& path)
    {
        close();
        // O_NONBLOCK makes a drained read return EAGAIN, so the deadline in read() does the
        // waiting. O_NOCTTY keeps the terminal from becoming the controlling one.
        m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0) return false;
        // Raw mode passes bytes through without echo, line buffering or translation, and the flush
        // drops anything queued before this open.
        termios t{};
        ::tcgetattr(m_fd, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(m_fd, TCSANOW, &t);
        ::tcflush(m_fd, TCIOFLUSH);
        return true;
    }
    QByteArray exchange(quint8 unit, const QByteArray& pdu, int want, int ms = 2000)
    {
        send(rtuFrame(unit, pdu));
        return read(ms, want);
    }
};

// The far end of a serial line: a pseudo-terminal whose slave side plays the unit's device.
class LineEnd : public Endpoint
{
public:
    QString deviceName;

    bool create()
    {
        close();
        m_fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_fd < 0 || ::grantpt(m_fd) != 0 || ::unlockpt(m_fd) != 0) return false;
        deviceName = QString::fromLocal8Bit(::ptsname(m_fd));
        return true;
    }
};

// Lengths of normal replies, for `want`.
constexpr int rtuReadReply(int count)
{
    // Unit, function, byte count, two bytes per register and a two-byte CRC, so a count of 1 gives
    // 7.
    return 5 + 2 * count;
}
constexpr int tcpReadReply(int count)
{
    // Seven header bytes, function, byte count and two bytes per register, so a count of 1 gives
    // 11.
    return 9 + 2 * count;
}
// A write reply echoes a five-byte PDU: 1 + 5 + 2 over RTU and 7 + 5 over TCP. An exception PDU is
// two bytes, which gives 5 and 9.
constexpr int RtuWriteReply = 8;
constexpr int TcpWriteReply = 12;
constexpr int RtuException = 5;
constexpr int TcpException = 9;

} // namespace raw
