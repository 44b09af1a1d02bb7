/*
 * Holds the unit's registers, request logic, fault plan and status ticker behind one mutex, so TCP
 * connections, RTU sides and the in-process user share one state. process is the entry point for
 * requests: it checks for a restart and a known unit, asks the fault plan for the next fault, and
 * only then lets UnitLogic answer. A restart is split into beginRestart and endRestart. Between
 * the two calls, process answers nothing and tickStatus does nothing, and endRestart clears the
 * command register and powers the status block on again.
 */
#include "sim/SimCore.h"

#include "unit/RegisterMap.h"

#include <QFile>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QSaveFile>

namespace krxsim
{

// The network-lock flag and restart time are copied from the options, then the ticker writes its
// power-on status values into the new registers.
SimCore::SimCore(const UnitOptions& options)
{
    m_regs.loadDefaults(options);
    m_logic.setEnforceNetworkLock(options.enforceNetworkLock);
    m_restartMs = options.restartMs;
    m_ticker.reset(m_regs);
}

SimCore::Exchange SimCore::process(quint8 unit, const QByteArray& pdu, Transport via)
{
    QMutexLocker lock(&m_mutex);
    Exchange ex;
    // While restarting, every request is silent whatever its unit, and no fault is used up.
    if (m_restarting) {
        ex.silence = QStringLiteral("no reply: restarting");
        return ex;
    }
    // An unknown unit or an empty PDU also goes unanswered, and since this check comes before the
    // fault plan, it does not use up a fault either.
    if (!RegisterSpace::hasUnit(unit) || pdu.isEmpty()) {
        ex.silence = QStringLiteral("no reply: no unit %1 here").arg(unit);
        return ex;
    }
    const quint8 fn = quint8(pdu[0]);
    // The fault plan is asked once per accepted request. An Exception fault replaces the answer
    // with its code, and a dropping fault leaves the answer empty with a reason. Any other fault
    // lets the logic answer normally and travels in ex.fault for the transport to act on.
    ex.fault = m_faults.next(unit, fn);
    if (ex.fault && ex.fault->kind == FaultKind::Exception) {
        ex.answer = UnitLogic::exception(fn, quint8(ex.fault->value()));
    } else if (ex.fault && ex.fault->dropsRequest()) {
        ex.silence = QStringLiteral("no reply [fault %1]").arg(ex.fault->toString());
    } else {
        ex.answer = m_logic.handle(unit, pdu, via);
    }
    return ex;
}

quint16 SimCore::registerValue(int unit, int reg) const
{
    QMutexLocker lock(&m_mutex);
    return m_regs.value(unit, reg);
}

QVector<quint16> SimCore::registers(int unit, int start, int count) const
{
    QMutexLocker lock(&m_mutex);
    return m_regs.read(unit, start, count);
}

void SimCore::setRegister(int unit, int reg, quint16 value)
{
    QMutexLocker lock(&m_mutex);
    m_regs.setValue(unit, reg, value);
}

void SimCore::setRegisters(int unit, int start, const QVector<quint16>& values)
{
    QMutexLocker lock(&m_mutex);
    m_regs.write(unit, start, values);
}

bool SimCore::loadState(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    QJsonParseError parseError;
    // Reading and parsing happen before the lock is taken, so a slow file does not hold up
    // requests.
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!doc.isObject()) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, parseError.errorString());
        return false;
    }
    QMutexLocker lock(&m_mutex);
    QString why;
    if (!m_regs.fromJson(doc.object(), &why)) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    }
    return true;
}

bool SimCore::saveState(const QString& path, QString* error) const
{
    QByteArray json;
    {
        QMutexLocker lock(&m_mutex);
        // Only serialising is done under the lock. QSaveFile writes to a temporary file and
        // replaces path only on commit, so a failed write leaves the old state file in place.
        json = QJsonDocument(m_regs.toJson()).toJson(QJsonDocument::Compact);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit()) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

void SimCore::setFaults(const QList<FaultRule>& rules)
{
    QMutexLocker lock(&m_mutex);
    m_faults.set(rules);
}

void SimCore::addFault(const FaultRule& rule)
{
    QMutexLocker lock(&m_mutex);
    m_faults.add(rule);
}

void SimCore::clearFaults()
{
    QMutexLocker lock(&m_mutex);
    m_faults.clear();
}

void SimCore::setStatusFrozen(bool frozen)
{
    QMutexLocker lock(&m_mutex);
    m_frozen = frozen;
}

bool SimCore::statusFrozen() const
{
    QMutexLocker lock(&m_mutex);
    return m_frozen;
}

void SimCore::tickStatus()
{
    QMutexLocker lock(&m_mutex);
    // While frozen or restarting, ticks are skipped, so the seconds count pauses instead of
    // running on.
    if (!m_frozen && !m_restarting) m_ticker.tick(m_regs);
}

void SimCore::setRestartMs(int ms)
{
    QMutexLocker lock(&m_mutex);
    m_restartMs = ms;
}

int SimCore::restartMs() const
{
    QMutexLocker lock(&m_mutex);
    return m_restartMs;
}

bool SimCore::restarting() const
{
    QMutexLocker lock(&m_mutex);
    return m_restarting;
}

void SimCore::beginRestart()
{
    QMutexLocker lock(&m_mutex);
    m_restarting = true;
}

void SimCore::endRestart()
{
    QMutexLocker lock(&m_mutex);
    m_restarting = false;
    // Clears the register that UnitLogic::store watches for the restart command, so the value that
    // caused the restart is gone afterwards.
    m_regs.setValue(RegisterMap::UnitSystem, RegisterMap::RegCommand, 0);
    // A frozen status block keeps its values across the restart; otherwise the ticker starts again
    // from second zero.
    if (!m_frozen) m_ticker.reset(m_regs);
}

void SimCore::setEnforceNetworkLock(bool on)
{
    QMutexLocker lock(&m_mutex);
    m_logic.setEnforceNetworkLock(on);
}

int SimCore::ackCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_logic.ackCount();
}

} // namespace krxsim
