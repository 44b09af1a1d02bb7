#pragma once
#include <QString>
#include <cstdint>
#include <functional>

// A small IPv4 stream-socket client. Every call blocks the caller's thread; no event
// loop is involved, except through the optional hook that open() calls while it waits.
class TcpClient
{
public:
    // How often open() calls its hook while the connection request is unanswered.
    static constexpr int WaitSliceMs = 50;

    TcpClient();
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    // host is a dotted IPv4 address and port a number; names are not looked up.
    // Waits until connected, refused, or timeoutMs have passed (a negative timeoutMs
    // leaves the bound to the system); whileWaiting, when given, is called about every
    // WaitSliceMs until then. An open connection is closed first.
    bool open(const QString& host, const QString& port, int timeoutMs = -1,
              const std::function<void()>& whileWaiting = {});
    void close();
    bool isOpen() const;

    // One send; a lost peer gives -1 instead of SIGPIPE.
    int send(const std::uint8_t* data, int length);
    // True only when at least one byte can be read now; false on time-out, error,
    // a closed peer with nothing left to read, or when not open.
    bool waitForData(int milliseconds);
    // One receive of up to maxLength bytes; bytes received (0 once the peer has
    // closed), or -1.
    int receive(std::uint8_t* buffer, int maxLength);

    QString host() const;
    QString port() const;

private:
    int fd_ = -1;
    QString host_;
    QString port_;
};
