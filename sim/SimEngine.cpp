/*
 * Owns the unit's transports and drives its clock and its restart. A one-second timer advances the
 * status block. A restart request from any transport silences the core and suspends every TCP
 * listener, and a single-shot timer ends the restart after the core's restart time. RTU sides are
 * not suspended here; the core simply gives them silence. stopAll deletes every transport and ends
 * a pending restart, so the core is not left silent.
 */
#include "sim/SimEngine.h"

namespace krxsim
{

using Dir = TrafficEntry::Direction;

SimEngine::SimEngine(SimCore& core) : m_core(core)
{
    // The timers become children of the engine, so they follow it when the engine is moved to its
    // own thread.
    m_clock.setParent(this);
    m_restart.setParent(this);
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, [this] { m_core.tickStatus(); });
    m_restart.setSingleShot(true);
    connect(&m_restart, &QTimer::timeout, this, [this] { endRestart(); });
}

SimEngine::~SimEngine()
{
    stopAll();
}

void SimEngine::start()
{
    m_clock.start();
}

quint16 SimEngine::addTcp(const QHostAddress& address, quint16 port, QString* error)
{
    auto* server = new TcpServer(m_core, this);
    // On failure the server is deleted and 0 returned; a successful listen on port 0 returns the
    // port that was actually chosen.
    if (!server->listen(address, port, error)) {
        delete server;
        return 0;
    }
    connect(server, &TcpServer::restartRequested, this, [this] { beginRestart(); });
    m_tcp.append(server);
    return server->port();
}

bool SimEngine::addPty(const QString& linkPath, QString* error)
{
    auto* slave = new RtuSlave(m_core, this);
    // A pseudo-terminal takes the engine's current baud, while addSerial uses the baud it is given
    // and ignores m_baud.
    slave->setBaud(m_baud);
    slave->setStrict(m_strict);
    if (!slave->openPty(linkPath, error)) {
        delete slave;
        return false;
    }
    connect(slave, &RtuSlave::restartRequested, this, [this] { beginRestart(); });
    m_rtu.append(slave);
    return true;
}

bool SimEngine::addSerial(const QString& device, int baud, QString* error)
{
    auto* slave = new RtuSlave(m_core, this);
    slave->setStrict(m_strict);
    if (!slave->openDevice(device, baud, error)) {
        delete slave;
        return false;
    }
    connect(slave, &RtuSlave::restartRequested, this, [this] { beginRestart(); });
    m_rtu.append(slave);
    return true;
}

void SimEngine::setBaud(int baud)
{
    m_baud = baud;
    for (RtuSlave* s : m_rtu)
        s->setBaud(baud);
}

void SimEngine::setStrict(bool on)
{
    m_strict = on;
    for (RtuSlave* s : m_rtu)
        s->setStrict(on);
}

QString SimEngine::ptyDevice() const
{
    for (RtuSlave* s : m_rtu)
        if (s->isPty()) return s->deviceName();
    return {};
}

void SimEngine::stopAll()
{
    m_restart.stop();
    qDeleteAll(m_tcp);
    m_tcp.clear();
    qDeleteAll(m_rtu);
    m_rtu.clear();
    if (m_core.restarting()) m_core.endRestart();
}

void SimEngine::beginRestart()
{
    // A second request during a restart is ignored, so the timer is not started again and the
    // silent period does not grow.
    if (m_core.restarting()) return;
    m_core.beginRestart();
    const int ms = m_core.restartMs();
    m_core.log().add(Dir::Note, QStringLiteral("unit"), {},
                     QStringLiteral("restarting; silent for %1 ms").arg(ms));
    for (TcpServer* s : m_tcp)
        s->suspend();
    m_restart.start(ms);
}

void SimEngine::endRestart()
{
    m_core.endRestart();
    m_core.log().add(Dir::Note, QStringLiteral("unit"), {}, QStringLiteral("running again"));
    for (TcpServer* s : m_tcp) {
        QString error;
        // A listener that cannot bind again is logged and left closed; the other listeners still
        // resume.
        if (!s->resume(&error))
            m_core.log().add(Dir::Note, s->name(), {},
                             QStringLiteral("cannot listen again: ") + error);
    }
}

} // namespace krxsim
