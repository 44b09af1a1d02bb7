/*
 * Owns a simulated unit with its status frozen and strict RTU timing, started either on TCP port
 * 502 or on a pseudo-terminal linked inside a temporary directory. Starting on the pseudo-terminal
 * sets KRX_COM<n> to the link's path. The destructor stops the unit, then unsets that variable. A
 * start failure copies the unit's last error into error_ and returns false.
 */
#include "support/SimHarness.h"

#include <QHostAddress>

SimHarness::SimHarness(const krxsim::UnitOptions& options)
    : sim_(std::make_unique<krxsim::UnitSim>(options))
{
    sim_->freezeStatus(true);
    // As a real unit may: a request that skips the line's silence goes unanswered.
    sim_->setStrict(true);
}

SimHarness::~SimHarness()
{
    sim_->stop();
    if (!comVariable_.isEmpty()) qunsetenv(comVariable_.constData());
}

bool SimHarness::startTcp(const QString& loopbackAddress)
{
    if (sim_->startTcp(QHostAddress(loopbackAddress), 502) == 0) {
        error_ = sim_->lastError();
        return false;
    }
    return true;
}

bool SimHarness::startPty(int comPort)
{
    const QString link = dir_.filePath(QStringLiteral("com%1").arg(comPort));
    if (!sim_->startPty(link)) {
        error_ = sim_->lastError();
        return false;
    }
    comVariable_ = QByteArray("KRX_COM") + QByteArray::number(comPort);
    qputenv(comVariable_.constData(), link.toLocal8Bit());
    return true;
}

QList<QByteArray> SimHarness::requests() const
{
    QList<QByteArray> r;
    const auto entries = sim_->traffic();
    for (const krxsim::TrafficEntry& e : entries)
        if (e.direction == krxsim::TrafficEntry::Direction::Rx) r.append(e.bytes);
    return r;
}
