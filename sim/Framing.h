#pragma once
#include "sim/Faults.h"
#include "sim/UnitLogic.h"

#include <QByteArray>
#include <QList>

namespace krxsim
{

// The slave's side of the two framings.
namespace rtu
{
// Length of the request at the front of buf as its function implies it:
// 0 while too few bytes have arrived to tell, -1 when the function gives no length.
int requestLength(const QByteArray& buf);
bool crcOk(const QByteArray& frame);
QByteArray withCrc(QByteArray body);
} // namespace rtu

namespace mbap
{
constexpr int HeaderSize = 7;
constexpr int MaxLength = 256; // unit byte + the longest PDU a request can carry

struct Frame {
    quint16 tid = 0;
    quint16 pid = 0;
    quint8 unit = 0;
    QByteArray pdu;
};
// Size of the first frame in buf: 0 while incomplete, -1 when the stream cannot be framed.
int frameLength(const QByteArray& buf);
Frame parse(const QByteArray& frame);
QByteArray build(quint16 tid, quint8 unit, const QByteArray& pdu);
} // namespace mbap

// One thing a transport does on the way to answering.
struct Step {
    enum class Action { Write, Close, Hangup, Restart };
    Action action = Action::Write;
    int delayMs = 0; // wait this long after the previous step
    QByteArray bytes;
    QString note;  // for the traffic log
    int value = 0; // Hangup: milliseconds until the line comes back
};
using ReplyPlan = QList<Step>;

// The answer as it goes on the wire, with the fault (if any) worked in.
ReplyPlan planRtuReply(quint8 unit, const Answer& answer, const FaultRule* fault);
ReplyPlan planTcpReply(quint16 tid, quint8 unit, const Answer& answer, const FaultRule* fault);

} // namespace krxsim
