#pragma once
#include "sim/RegisterSpace.h"

#include <QByteArray>

namespace krxsim
{

enum class Transport { Tcp, Rtu };

// What the unit makes of one request PDU (function byte first).
struct Answer {
    enum class Kind { Reply, Exception, Silence };
    Kind kind = Kind::Silence;
    QByteArray pdu;       // the reply PDU, function byte first
    bool restart = false; // the request was the restart command
};

// The unit's dialect: 107 read, 109 block write, 103/108 single write, 104 MAC block write.
class UnitLogic
{
public:
    static constexpr int MaxCount = 125;

    explicit UnitLogic(RegisterSpace& regs) : m_regs(regs) {}

    Answer handle(quint8 unit, const QByteArray& pdu, Transport via);

    // While the lock register holds its locked value, refuse writes that come over TCP.
    void setEnforceNetworkLock(bool on) { m_enforceLock = on; }
    bool enforceNetworkLock() const { return m_enforceLock; }
    int ackCount() const { return m_acks; }

    static Answer exception(quint8 function, quint8 code);

private:
    Answer store(quint8 unit, quint8 function, int start, const QVector<quint16>& values,
                 const QByteArray& echo, Transport via);
    bool lockedAgainst(quint8 unit, int start, int count, Transport via) const;

    RegisterSpace& m_regs;
    bool m_enforceLock = false;
    int m_acks = 0;
};

// One line for the traffic log: what a request or a reply PDU says.
QString describeRequest(quint8 unit, const QByteArray& pdu);
QString describeReply(quint8 unit, const QByteArray& pdu);

} // namespace krxsim
