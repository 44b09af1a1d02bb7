#pragma once
#include "sim/RtuSlave.h"
#include "sim/SimCore.h"
#include "sim/TcpServer.h"

#include <QObject>
#include <QTimer>

namespace krxsim
{

// Everything of the unit that needs an event loop: the transports, the status clock and the
// restart. Lives in the simulator's own thread; UnitSim talks to it from outside.
class SimEngine : public QObject
{
public:
    explicit SimEngine(SimCore& core);
    ~SimEngine() override;

    void start(); // call in the engine's thread
    quint16 addTcp(const QHostAddress& address, quint16 port, QString* error);
    bool addPty(const QString& linkPath, QString* error);
    bool addSerial(const QString& device, int baud, QString* error);
    void setBaud(int baud);
    void setStrict(bool on);
    void stopAll();
    QString ptyDevice() const;

private:
    void beginRestart();
    void endRestart();

    SimCore& m_core;
    QList<TcpServer*> m_tcp;
    QList<RtuSlave*> m_rtu;
    QTimer m_clock;
    QTimer m_restart;
    int m_baud = 0;
    bool m_strict = false;
};

} // namespace krxsim
