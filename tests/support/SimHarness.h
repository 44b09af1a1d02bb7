#pragma once
#include "sim/UnitSim.h"

#include <QByteArray>
#include <QList>
#include <QTemporaryDir>
#include <memory>

// A simulated unit for tests of the whole window: over TCP on a loopback address
// at the unit's own port 502 (needs root, as CI runs), or on a pseudo-terminal
// that COM1 is pointed at. Over RTU it is strict about the 3.5-character silence.
class SimHarness
{
public:
    explicit SimHarness(const krxsim::UnitOptions& options = {});
    ~SimHarness();

    // False (with the reason in error()) when port 502 cannot be bound here.
    bool startTcp(const QString& loopbackAddress);
    // Points COM<comPort> at a new pseudo-terminal.
    bool startPty(int comPort = 1);
    QString error() const { return error_; }

    krxsim::UnitSim& unit() { return *sim_; }
    // Requests the unit received, as raw frames, in order.
    QList<QByteArray> requests() const;

private:
    QTemporaryDir dir_;
    std::unique_ptr<krxsim::UnitSim> sim_;
    QString error_;
    QByteArray comVariable_;
};
