/*
 * Serves Modbus TCP. TcpServer accepts connections and keeps one TcpConnection per socket, each
 * with its own receive buffer and ReplySender. Incoming bytes are cut into MBAP frames and passed
 * through SimCore::process. The plan from planTcpReply is queued on the sender, which writes to
 * the socket and reports each step back through onStep. A connection removes itself from the
 * server's list when its socket disconnects. suspend closes them gracefully for a restart, while
 * stop aborts and deletes them at once.
 */
#include "sim/TcpServer.h"

#include "sim/ReplySender.h"

#include <QTcpSocket>

namespace krxsim
{

using Dir = TrafficEntry::Direction;

class TcpConnection : public QObject
{
public:
    // The connection is a child of the server and takes ownership of the socket; the sender writes
    // straight to the socket and calls onStep for each step of a plan.
    TcpConnection(TcpServer& server, QTcpSocket* socket)
        : QObject(&server), m_server(server), m_socket(socket),
          m_sender([this](const QByteArray& b) { m_socket->write(b); },
                   [this](const Step& s) { onStep(s); }, this)
    {
        m_socket->setParent(this);
        m_name = QStringLiteral("%1 from %2:%3")
                     .arg(server.name(), socket->peerAddress().toString())
                     .arg(socket->peerPort());
        connect(m_socket, &QTcpSocket::readyRead, this, [this] { onReadyRead(); });
        connect(m_socket, &QTcpSocket::disconnected, this, [this] { finish(); });
        log(Dir::Note, {}, QStringLiteral("connected"));
    }

    void drop(const QString& why)
    {
        // Replies still queued are discarded before the graceful close.
        m_sender.clear();
        log(Dir::Note, {}, why);
        m_socket->disconnectFromHost(); // what was written still goes out first
    }

    void shut()
    {
        m_sender.clear();
        // The socket's signals to this connection are cut first, so abort does not reach finish
        // and the connection is not removed from the list a second time.
        m_socket->disconnect(this);
        m_socket->abort();
    }

private:
    void log(Dir d, const QByteArray& bytes, const QString& meaning)
    {
        m_server.m_core.log().add(d, m_name, bytes, meaning);
    }

    void onReadyRead()
    {
        m_rx += m_socket->readAll();
        for (;;) {
            const int length = mbap::frameLength(m_rx);
            // Zero means the frame is not complete yet; the bytes stay in m_rx until the next
            // readyRead.
            if (length == 0) return;
            // A negative length means the stream cannot be framed, so the buffer is dropped and
            // the connection aborted with no attempt to resynchronise.
            if (length < 0) {
                log(Dir::Rx, m_rx, QStringLiteral("cannot frame this; closing"));
                m_rx.clear();
                m_socket->abort();
                return;
            }
            const QByteArray bytes = m_rx.left(length);
            m_rx.remove(0, length);
            handle(bytes);
        }
    }

    void handle(const QByteArray& bytes)
    {
        const mbap::Frame f = mbap::parse(bytes);
        // A frame with a non-zero protocol identifier is logged and skipped, with no call into the
        // core and no answer.
        if (f.pid != 0) {
            log(Dir::Rx, bytes, QStringLiteral("protocol identifier %1, ignored").arg(f.pid));
            return;
        }
        log(Dir::Rx, bytes, describeRequest(f.unit, f.pdu));
        const SimCore::Exchange ex = m_server.m_core.process(f.unit, f.pdu, Transport::Tcp);
        const ReplyPlan plan =
            planTcpReply(f.tid, f.unit, ex.answer, ex.fault ? &*ex.fault : nullptr);
        // An empty plan means the core chose silence or a fault suppressed the reply, so only the
        // reason is logged.
        if (plan.isEmpty())
            log(Dir::Note, {}, ex.silence);
        else
            m_sender.enqueue(plan);
    }

    void onStep(const Step& step)
    {
        switch (step.action) {
        case Step::Action::Write:
            log(Dir::Tx, step.bytes, step.note);
            break;
        case Step::Action::Close:
            drop(QStringLiteral("closed instead of a reply ") + step.note);
            break;
        case Step::Action::Restart:
            // The signal is emitted on the server, so one connection to the server's signal covers
            // all of its connections.
            emit m_server.restartRequested();
            break;
        case Step::Action::Hangup:
            log(Dir::Note, {}, QStringLiteral("no reply ") + step.note);
            break;
        }
    }

    void finish()
    {
        // The guard makes finish run its work only once, even if it is reached again.
        if (m_finished) return;
        m_finished = true;
        m_sender.clear();
        log(Dir::Note, {}, QStringLiteral("disconnected"));
        m_server.m_connections.removeOne(this);
        // deleteLater is used rather than delete because finish runs inside the socket's own
        // signal.
        deleteLater();
    }

    TcpServer& m_server;
    QTcpSocket* m_socket;
    ReplySender m_sender;
    QString m_name;
    QByteArray m_rx;
    bool m_finished = false;
};

TcpServer::TcpServer(SimCore& core, QObject* parent) : QObject(parent), m_core(core)
{
    connect(&m_server, &QTcpServer::newConnection, this, &TcpServer::onNewConnection);
}

TcpServer::~TcpServer()
{
    stop();
}

QString TcpServer::name() const
{
    // IPv6 addresses get brackets so the port separator stays readable, as in tcp [::1]:1502.
    const QString host = m_address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("[%1]").arg(m_address.toString())
                             : m_address.toString();
    return QStringLiteral("tcp %1:%2").arg(host).arg(m_port);
}

bool TcpServer::listen(const QHostAddress& address, quint16 port, QString* error)
{
    m_address = address;
    if (!m_server.listen(address, port)) {
        if (error)
            *error = QStringLiteral("tcp %1:%2: %3")
                         .arg(address.toString())
                         .arg(port)
                         .arg(m_server.errorString());
        return false;
    }
    // The actual port is stored, so a listen on port 0 is followed by a resume on the same port.
    m_port = m_server.serverPort();
    m_core.log().add(Dir::Note, name(), {}, QStringLiteral("listening"));
    return true;
}

void TcpServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection())
        m_connections.append(new TcpConnection(*this, socket));
}

void TcpServer::suspend()
{
    m_server.close();
    // The list is copied because drop can lead to finish, which removes the connection from
    // m_connections while the loop runs.
    const auto connections = m_connections; // dropping may remove them from the list
    for (TcpConnection* c : connections)
        c->drop(QStringLiteral("dropped: restarting"));
}

bool TcpServer::resume(QString* error)
{
    // A listener that is already listening counts as resumed.
    if (m_server.isListening()) return true;
    return listen(m_address, m_port, error);
}

void TcpServer::stop()
{
    m_server.close();
    const auto connections = m_connections;
    // The list is cleared before the loop; shut cuts the socket's signals, so finish does not run
    // for the connections deleted here.
    m_connections.clear();
    for (TcpConnection* c : connections) {
        c->shut();
        delete c;
    }
}

} // namespace krxsim
