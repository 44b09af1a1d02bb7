/*
 * Runs a SimEngine on its own QThread and forwards the transport and timing calls to it by
 * blocking queued invocation, so each returns only after the engine thread has done the work.
 * Register, fault, status, lock and traffic-log calls go straight to the SimCore instead, without
 * crossing threads. The constructor starts the thread before asking the engine to start, and the
 * destructor deletes the engine on that thread before quitting and waiting for it. m_error is
 * filled by those calls and read back through lastError.
 */
#include "sim/UnitSim.h"

#include "sim/SimCore.h"
#include "sim/SimEngine.h"

namespace krxsim
{

// Qt::BlockingQueuedConnection makes the caller wait until the lambda has run in the engine
// thread, which is why the lambdas may capture locals by reference; called from the engine thread
// itself it would deadlock.
template <typename F> void UnitSim::inEngine(F&& f) const
{
    QMetaObject::invokeMethod(m_engine, std::forward<F>(f), Qt::BlockingQueuedConnection);
}

UnitSim::UnitSim(const UnitOptions& options) : m_core(std::make_unique<SimCore>(options))
{
    m_thread.setObjectName(QStringLiteral("krx-unit-sim"));
    // Created without a parent so that it can be moved to the worker thread.
    m_engine = new SimEngine(*m_core);
    m_engine->moveToThread(&m_thread);
    m_thread.start();
    // start runs with the engine thread current, not the caller's.
    inEngine([this] { m_engine->start(); });
}

UnitSim::~UnitSim()
{
    // The engine is deleted on its own thread, and this must come before quit: once the thread's
    // event loop has stopped, the blocking invocation would never be served.
    inEngine([this] { delete m_engine; });
    m_thread.quit();
    m_thread.wait();
}

quint16 UnitSim::startTcp(const QHostAddress& address, quint16 port)
{
    quint16 bound = 0;
    // m_error is written on the engine thread while this thread is blocked, so the two never touch
    // it at once; a failed bind leaves bound at 0.
    inEngine([&] { bound = m_engine->addTcp(address, port, &m_error); });
    return bound;
}

bool UnitSim::startPty(const QString& linkPath)
{
    bool ok = false;
    inEngine([&] { ok = m_engine->addPty(linkPath, &m_error); });
    return ok;
}

bool UnitSim::startSerial(const QString& device, int baud)
{
    bool ok = false;
    inEngine([&] { ok = m_engine->addSerial(device, baud, &m_error); });
    return ok;
}

void UnitSim::setBaud(int baud)
{
    inEngine([&] { m_engine->setBaud(baud); });
}

void UnitSim::setStrict(bool on)
{
    inEngine([&] { m_engine->setStrict(on); });
}

void UnitSim::stop()
{
    inEngine([this] { m_engine->stopAll(); });
}

QString UnitSim::ptyDevice() const
{
    QString name;
    inEngine([&] { name = m_engine->ptyDevice(); });
    return name;
}

void UnitSim::setFault(const FaultRule& rule)
{
    // Replaces the whole fault list with a one-rule list, where addFault adds to it.
    m_core->setFaults({rule});
}
void UnitSim::addFault(const FaultRule& rule)
{
    m_core->addFault(rule);
}
void UnitSim::clearFaults()
{
    m_core->clearFaults();
}

quint16 UnitSim::registerValue(int unit, int reg) const
{
    return m_core->registerValue(unit, reg);
}

QVector<quint16> UnitSim::registers(int unit, int start, int count) const
{
    return m_core->registers(unit, start, count);
}

void UnitSim::setRegister(int unit, int reg, quint16 value)
{
    m_core->setRegister(unit, reg, value);
}

void UnitSim::setRegisters(int unit, int start, const QVector<quint16>& values)
{
    m_core->setRegisters(unit, start, values);
}

void UnitSim::freezeStatus(bool frozen)
{
    m_core->setStatusFrozen(frozen);
}
void UnitSim::setRestartTime(int ms)
{
    m_core->setRestartMs(ms);
}
bool UnitSim::isRestarting() const
{
    return m_core->restarting();
}
void UnitSim::setEnforceNetworkLock(bool on)
{
    m_core->setEnforceNetworkLock(on);
}
int UnitSim::ackCount() const
{
    return m_core->ackCount();
}

QList<TrafficEntry> UnitSim::traffic() const
{
    return m_core->log().entries();
}
void UnitSim::clearTraffic()
{
    m_core->log().clear();
}
void UnitSim::setLogEcho(bool on)
{
    m_core->log().setEcho(on);
}

bool UnitSim::loadState(const QString& path)
{
    return m_core->loadState(path, &m_error);
}
bool UnitSim::saveState(const QString& path)
{
    return m_core->saveState(path, &m_error);
}

} // namespace krxsim
