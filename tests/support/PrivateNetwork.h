#pragma once
// A network namespace of the calling thread's own, loopback up, with ICMP sysctls
// of the test's choosing, so a test can make loopback silent or forbid a socket
// kind without touching the host. Needs root.
#include <QFile>
#include <QMap>
#include <QString>

#include <cerrno>
#include <cstring>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

// Empty when the thread now runs in the new namespace; else why it could not.
// The keys are names under /proc/sys/net/ipv4/.
inline QString EnterPrivateNetwork(const QMap<QString, QByteArray>& ipv4Settings = {})
{
    if (::unshare(CLONE_NEWNET) != 0)
        return QStringLiteral("no network namespace of our own (unshare: %1; needs root)")
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq lo{};
    std::strcpy(lo.ifr_name, "lo");
    const bool up = s >= 0 && ::ioctl(s, SIOCGIFFLAGS, &lo) == 0 &&
                    (lo.ifr_flags |= IFF_UP, ::ioctl(s, SIOCSIFFLAGS, &lo) == 0);
    if (s >= 0) ::close(s);
    if (!up) return QStringLiteral("cannot bring the namespace's loopback up");
    for (auto it = ipv4Settings.cbegin(); it != ipv4Settings.cend(); ++it) {
        QFile f(QStringLiteral("/proc/sys/net/ipv4/") + it.key());
        if (!f.open(QIODevice::WriteOnly) || f.write(*it) != it->size())
            return QStringLiteral("cannot set net.ipv4.%1").arg(it.key());
    }
    return QString();
}
