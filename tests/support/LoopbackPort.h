#pragma once
#include <QString>
#include <vector>

// A TCP port on a loopback address that ends connection requests one chosen way:
// answered (listening), refused (bound, not listening), or unanswered (listening with
// its accept queue kept full, so the kernel drops further requests, as from a host
// that is switched off or behind a firewall).
class LoopbackPort
{
public:
    enum Kind { Answering, Refusing, Unanswered };

    // port 0 takes any free port.
    LoopbackPort(Kind kind, const QString& address, quint16 port = 0);
    ~LoopbackPort();
    LoopbackPort(const LoopbackPort&) = delete;
    LoopbackPort& operator=(const LoopbackPort&) = delete;

    // Empty once the port is ready; otherwise why it is not.
    QString error() const { return error_; }
    QString portText() const { return QString::number(port_); }

private:
    bool fillAcceptQueue(const QString& address);

    int fd_ = -1;
    std::vector<int> fillers_;
    quint16 port_ = 0;
    QString error_;
};
