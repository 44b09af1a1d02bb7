#pragma once
#include "sim/SimCore.h"

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

namespace krxsim
{

class TcpConnection;

// The unit's Modbus TCP side on one address and port.
class TcpServer : public QObject
{
    Q_OBJECT
public:
    explicit TcpServer(SimCore& core, QObject* parent = nullptr);
    ~TcpServer() override;

    // Port 0 takes any free port; port() tells which.
    bool listen(const QHostAddress& address, quint16 port, QString* error);
    quint16 port() const { return m_port; }
    QString name() const;

    // A restarting unit refuses connections and drops the ones it had.
    void suspend();
    bool resume(QString* error);
    void stop();

signals:
    void restartRequested();

private:
    void onNewConnection();

    SimCore& m_core;
    QTcpServer m_server;
    QHostAddress m_address;
    quint16 m_port = 0;
    QList<TcpConnection*> m_connections;
    friend class TcpConnection;
};

} // namespace krxsim
