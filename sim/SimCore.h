/*
 * Declares SimCore, the mutex-guarded unit state, and Exchange, the result of one request: an
 * answer, the fault applied if there was one, and the reason for silence when there is no answer.
 * Every public method except log takes m_mutex. log hands out the TrafficLog, which does its own
 * locking.
 */
#pragma once
#include "sim/Faults.h"
#include "sim/RegisterSpace.h"
#include "sim/StatusTicker.h"
#include "sim/TrafficLog.h"
#include "sim/UnitLogic.h"

#include <QMutex>
#include <optional>

namespace krxsim
{

// The unit's state as the transports and the in-process user share it; every call locks.
class SimCore
{
public:
    explicit SimCore(const UnitOptions& options = {});

    struct Exchange {
        Answer answer;
        std::optional<FaultRule> fault;
        QString silence; // why there is no answer, when there is none
    };
    Exchange process(quint8 unit, const QByteArray& pdu, Transport via);

    quint16 registerValue(int unit, int reg) const;
    QVector<quint16> registers(int unit, int start, int count) const;
    void setRegister(int unit, int reg, quint16 value);
    void setRegisters(int unit, int start, const QVector<quint16>& values);
    bool loadState(const QString& path, QString* error);
    bool saveState(const QString& path, QString* error) const;

    void setFaults(const QList<FaultRule>& rules);
    void addFault(const FaultRule& rule);
    void clearFaults();

    void setStatusFrozen(bool frozen);
    bool statusFrozen() const;
    void tickStatus();

    void setRestartMs(int ms);
    int restartMs() const;
    bool restarting() const;
    void beginRestart();
    void endRestart();

    void setEnforceNetworkLock(bool on);
    int ackCount() const;

    TrafficLog& log() { return m_log; }

private:
    // Mutable, so the const getters can lock it as well.
    mutable QMutex m_mutex;
    RegisterSpace m_regs;
    // Built from m_regs, so m_regs must stay declared before it.
    UnitLogic m_logic{m_regs};
    FaultPlan m_faults;
    StatusTicker m_ticker;
    bool m_frozen = false;
    bool m_restarting = false;
    int m_restartMs = 5000;
    TrafficLog m_log;
};

} // namespace krxsim
