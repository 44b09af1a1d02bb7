/*
 * Frames Modbus traffic for the RTU and TCP (MBAP) transports and turns each answer into a
 * ReplyPlan of steps for the transport to carry out. planRtuReply and planTcpReply first apply the
 * faults that replace the reply or change the frame's content. shape then adds the faults that
 * only change timing or surround the frame with extra bytes, and finish appends a restart when the
 * answer asks for one.
 */
#include "sim/Framing.h"

#include "link/ModBusCrc.h"
#include "unit/RegisterMap.h"

namespace krxsim
{

using namespace RegisterMap;

namespace rtu
{

int requestLength(const QByteArray& buf)
{
    if (buf.size() < 2) return 0;
    // Fixed-size requests are unit, function, four bytes and two CRC bytes. Block writes hold a
    // byte count at offset 6, so the total is seven bytes, then the data, then two CRC bytes: a
    // count of 4 gives 13.
    switch (quint8(buf[1])) {
    case FnRead:
    case FnWriteOne:
    case FnWriteAck:
        return 8;
    case FnWriteBlock:
    case FnWriteMac:
        return buf.size() < 7 ? 0 : 9 + quint8(buf[6]);
    default:
        return -1;
    }
}

bool crcOk(const QByteArray& frame)
{
    // Fewer than unit, function and two CRC bytes cannot be a frame; the CRC covers the bytes
    // before its own two and is sent low byte first.
    if (frame.size() < 4) return false;
    const auto* p = reinterpret_cast<const std::uint8_t*>(frame.constData());
    const quint16 crc = RtuCrc16(p, 0, quint16(frame.size() - 3));
    return quint8(frame[frame.size() - 2]) == (crc & 0xFF) &&
           quint8(frame[frame.size() - 1]) == crc >> 8;
}

QByteArray withCrc(QByteArray body)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(body.constData());
    // An empty body skips the CRC call, whose last index would wrap to 65535.
    const quint16 crc = body.isEmpty() ? 0xFFFF : RtuCrc16(p, 0, quint16(body.size() - 1));
    body.append(char(crc & 0xFF));
    body.append(char(crc >> 8));
    return body;
}

} // namespace rtu

namespace mbap
{

int frameLength(const QByteArray& buf)
{
    if (buf.size() < HeaderSize) return 0;
    const int length = quint8(buf[4]) << 8 | quint8(buf[5]);
    // The length counts the unit byte and the PDU, so it must cover at least a unit and a function
    // byte; a length of 6 makes a 12-byte frame.
    if (length < 2 || length > MaxLength) return -1;
    const int total = 6 + length;
    return buf.size() < total ? 0 : total;
}

Frame parse(const QByteArray& frame)
{
    Frame f;
    f.tid = quint16(quint8(frame[0]) << 8 | quint8(frame[1]));
    f.pid = quint16(quint8(frame[2]) << 8 | quint8(frame[3]));
    f.unit = quint8(frame[6]);
    f.pdu = frame.mid(HeaderSize);
    return f;
}

QByteArray build(quint16 tid, quint8 unit, const QByteArray& pdu)
{
    QByteArray out;
    // The length field includes the unit byte: a 5-byte PDU gives 6.
    const int length = pdu.size() + 1;
    out.append(char(tid >> 8)).append(char(tid & 0xFF));
    out.append('\0').append('\0');
    out.append(char(length >> 8)).append(char(length & 0xFF));
    out.append(char(unit));
    out.append(pdu);
    return out;
}

} // namespace mbap

namespace
{

// Noise avoids the unit addresses, so that a master that skips to the unit byte cannot be fooled.
QByteArray noiseBytes(int n)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b.append(char(i % 2 ? 0x00 : 0xFF));
    return b;
}

quint8 wrongUnit(quint8 unit, const FaultRule& f)
{
    // The default wraps: unit 255 answers as unit 0.
    return f.param >= 0 ? quint8(f.param) : quint8(unit + 1);
}

// The faults that act on a finished frame in the same way on both transports.
ReplyPlan shape(QByteArray frame, const FaultRule* fault, const QString& note, bool applicable)
{
    Step step{Step::Action::Write, 0, frame, note};
    if (!fault) return {step};
    const QString tag =
        QStringLiteral(" [fault %1%2]")
            .arg(fault->toString(), applicable ? QString() : QStringLiteral(": no effect here"));
    switch (fault->kind) {
    case FaultKind::Delay:
        step.delayMs = fault->value();
        break;
    case FaultKind::Noise:
        step.bytes.prepend(noiseBytes(fault->value()));
        break;
    case FaultKind::Trailing:
        step.bytes.append(QByteArray(fault->value(), char(0xA5)));
        break;
    case FaultKind::Split: {
        ReplyPlan plan;
        const int n = frame.size();
        // An 8-byte frame is cut at 0, 2, 5 and 8; empty thirds are skipped, and only the first
        // burst actually written goes without the delay.
        const int cuts[] = {0, n / 3, 2 * n / 3, n};
        for (int i = 0; i < 3; ++i) {
            if (cuts[i + 1] <= cuts[i]) continue;
            plan.append(Step{Step::Action::Write, plan.isEmpty() ? 0 : fault->value(),
                             frame.mid(cuts[i], cuts[i + 1] - cuts[i]),
                             QStringLiteral("%1 (burst %2 of 3)").arg(note + tag).arg(i + 1)});
        }
        return plan;
    }
    // Other kinds were already worked into the frame by the caller, so here they only tag the
    // note.
    default:
        break;
    }
    step.note += tag;
    return {step};
}

ReplyPlan finish(ReplyPlan plan, const Answer& answer)
{
    // Appended last, so the reply is written before the restart.
    if (answer.restart) plan.append(Step{Step::Action::Restart, 0, {}, QStringLiteral("restart")});
    return plan;
}

} // namespace

ReplyPlan planRtuReply(quint8 unit, const Answer& answer, const FaultRule* fault)
{
    // Checked before Silence, so the line hangs up even when the unit would not answer.
    if (fault && fault->kind == FaultKind::Hangup)
        return {Step{Step::Action::Hangup,
                     0,
                     {},
                     QStringLiteral("[fault %1]").arg(fault->toString()),
                     fault->value()}};
    if (answer.kind == Answer::Kind::Silence) return {};
    quint8 replyUnit = unit;
    if (fault && fault->kind == FaultKind::WrongUnit) replyUnit = wrongUnit(unit, *fault);
    QByteArray frame = rtu::withCrc(QByteArray(1, char(replyUnit)) + answer.pdu);
    // The CRC is spoiled after it is computed, so only the frame's last byte differs.
    if (fault && fault->kind == FaultKind::BadCrc)
        frame[frame.size() - 1] = char(frame[frame.size() - 1] ^ 0x5A);
    // RTU carries no transaction identifier, so a BadTid rule is tagged as having no effect.
    const bool applicable = !fault || fault->kind != FaultKind::BadTid;
    return finish(shape(frame, fault, describeReply(replyUnit, answer.pdu), applicable), answer);
}

ReplyPlan planTcpReply(quint16 tid, quint8 unit, const Answer& answer, const FaultRule* fault)
{
    if (fault && fault->kind == FaultKind::Close)
        return {
            Step{Step::Action::Close, 0, {}, QStringLiteral("[fault %1]").arg(fault->toString())}};
    if (answer.kind == Answer::Kind::Silence) return {};
    quint8 replyUnit = unit;
    if (fault && fault->kind == FaultKind::WrongUnit) replyUnit = wrongUnit(unit, *fault);
    // Wraps, so transaction 65535 is answered as 0.
    if (fault && fault->kind == FaultKind::BadTid) tid = quint16(tid + 1);
    const QByteArray frame = mbap::build(tid, replyUnit, answer.pdu);
    const bool applicable = !fault || fault->kind != FaultKind::BadCrc;
    return finish(shape(frame, fault, describeReply(replyUnit, answer.pdu), applicable), answer);
}

} // namespace krxsim
