#pragma once
// A fake Modbus TCP unit on 127.0.0.1:<ephemeral> for the master's tests. It accepts
// one connection, records every request frame and answers each with the next step of
// its script: pieces of bytes sent after a delay, then optionally a close. Requests
// beyond the script are recorded and left unanswered.

#include <QByteArray>
#include <QList>
#include <QString>

#include <arpa/inet.h>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

class ScriptedTcpServer
{
public:
    struct Piece {
        QByteArray bytes;
        int delayMs = 0; // before this piece is sent
    };
    struct Step {
        QList<Piece> pieces; // none: stay silent
        bool closeAfter = false;
    };

    explicit ScriptedTcpServer(QList<Step> script) : script_(std::move(script))
    {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
            ::listen(listenFd_, 1) != 0 ||
            ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
            ::pipe2(wake_, O_CLOEXEC) != 0)
            return;
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { run(); });
    }

    ~ScriptedTcpServer()
    {
        if (thread_.joinable()) {
            const char stop = 1;
            [[maybe_unused]] auto ignored = ::write(wake_[1], &stop, 1);
            thread_.join();
        }
        for (int fd : {listenFd_, wake_[0], wake_[1]})
            if (fd >= 0) ::close(fd);
    }

    ScriptedTcpServer(const ScriptedTcpServer&) = delete;
    ScriptedTcpServer& operator=(const ScriptedTcpServer&) = delete;

    bool listening() const { return port_ != 0; }
    QString portText() const { return QString::number(port_); }

    // Blocks until at least `count` requests have been recorded, or the time is up.
    QList<QByteArray> waitForRequests(int count, int milliseconds)
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                          [&] { return requests_.size() >= count; });
        return requests_;
    }

    QList<QByteArray> requests()
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    // Blocks until `count` pieces have been handed to the socket, or the time is up.
    bool waitForSent(int count, int milliseconds)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                 [&] { return sent_ >= count; });
    }

private:
    // Sleeps until fd is readable (or, with fd < 0, for the whole time-out); false
    // when the test asked the server to stop.
    bool await(int fd, int milliseconds)
    {
        pollfd p[2] = {{wake_[0], POLLIN, 0}, {fd, POLLIN, 0}};
        const int rc = ::poll(p, fd >= 0 ? 2 : 1, milliseconds);
        return rc >= 0 && !(p[0].revents & POLLIN);
    }

    bool readExactly(int fd, char* into, int count)
    {
        for (int got = 0; got < count;) {
            if (!await(fd, -1)) return false;
            const ssize_t n = ::recv(fd, into + got, count - got, 0);
            if (n <= 0) return false;
            got += static_cast<int>(n);
        }
        return true;
    }

    void run()
    {
        if (!await(listenFd_, -1)) return;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        serve(fd);
        ::close(fd);
    }

    void serve(int fd)
    {
        for (qsizetype step = 0;; ++step) {
            char header[6];
            if (!readExactly(fd, header, 6)) return;
            const int length = (quint8(header[4]) << 8) | quint8(header[5]);
            QByteArray request(header, 6);
            request.resize(6 + std::min(length, 250));
            if (!readExactly(fd, request.data() + 6, request.size() - 6)) return;
            {
                std::lock_guard lock(mutex_);
                requests_.append(request);
            }
            changed_.notify_all();
            if (step >= script_.size()) continue;
            for (const Piece& piece : script_[step].pieces) {
                if (piece.delayMs > 0 && !await(-1, piece.delayMs)) return;
                ::send(fd, piece.bytes.constData(), piece.bytes.size(), MSG_NOSIGNAL);
                {
                    std::lock_guard lock(mutex_);
                    ++sent_;
                }
                changed_.notify_all();
            }
            if (script_[step].closeAfter) return;
        }
    }

    QList<Step> script_;
    int listenFd_ = -1;
    int wake_[2] = {-1, -1};
    quint16 port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    QList<QByteArray> requests_;
    int sent_ = 0;
};
