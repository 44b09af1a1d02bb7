#pragma once
#include "sim/Faults.h"
#include "sim/RegisterSpace.h"
#include "sim/TrafficLog.h"

#include <QHostAddress>
#include <QThread>
#include <memory>

namespace krxsim
{

class SimCore;
class SimEngine;

// A simulated unit running in its own thread, so that a caller blocked in a read is still
// answered. Every member may be called from any thread but the simulator's own.
class UnitSim
{
public:
    explicit UnitSim(const UnitOptions& options = {});
    ~UnitSim();
    UnitSim(const UnitSim&) = delete;
    UnitSim& operator=(const UnitSim&) = delete;

    // Transports; several of each may run at once. Port 0 takes a free port.
    // Return the port (0 on failure) or success; lastError() says why not.
    quint16 startTcp(const QHostAddress& address, quint16 port = 0);
    bool startPty(const QString& linkPath);
    bool startSerial(const QString& device, int baud = 9600);
    // Pace pseudo-terminal replies at this many baud (0: as fast as possible).
    void setBaud(int baud);
    // RTU: ignore a request that begins less than 3.5 characters after our reply.
    void setStrict(bool on);
    void stop();
    QString lastError() const { return m_error; }
    QString ptyDevice() const;

    void setFault(const FaultRule& rule);
    void addFault(const FaultRule& rule);
    void clearFaults();

    quint16 registerValue(int unit, int reg) const;
    QVector<quint16> registers(int unit, int start, int count) const;
    void setRegister(int unit, int reg, quint16 value);
    void setRegisters(int unit, int start, const QVector<quint16>& values);

    // Frozen, the status block keeps what was last written to it.
    void freezeStatus(bool frozen);
    void setRestartTime(int ms);
    bool isRestarting() const;
    void setEnforceNetworkLock(bool on);
    int ackCount() const;

    QList<TrafficEntry> traffic() const;
    void clearTraffic();
    void setLogEcho(bool on);

    bool loadState(const QString& path);
    bool saveState(const QString& path);

private:
    template <typename F> void inEngine(F&& f) const;

    std::unique_ptr<SimCore> m_core;
    QThread m_thread;
    SimEngine* m_engine = nullptr;
    QString m_error;
};

} // namespace krxsim
