/*
 * Answers the unit's own function codes against the register space: one read, two single-register
 * writes, and two block writes, one of them limited to the system unit's MAC address range. handle
 * checks each PDU's length, count and range and returns an exception at the first failed check.
 * Writes go through store, which applies the network lock, writes the values, counts
 * acknowledgements and flags a restart. describeRequest and describeReply turn PDUs into the text
 * shown in the traffic log.
 */
#include "sim/UnitLogic.h"

#include "unit/RegisterMap.h"

#include <QStringList>

namespace krxsim
{

using namespace RegisterMap;

namespace
{
enum ExceptionCode : quint8 { IllegalFunction = 1, IllegalAddress = 2, IllegalValue = 3 };

// Big-endian: the bytes 0x01 0x2C at position at give 300. The caller must make sure at+1 is
// inside b.
quint16 word(const QByteArray& b, int at)
{
    return quint16(quint8(b[at]) << 8 | quint8(b[at + 1]));
}

void appendWord(QByteArray& b, quint16 v)
{
    b.append(char(v >> 8));
    b.append(char(v & 0xFF));
}

bool isBlockWrite(quint8 fn)
{
    return fn == FnWriteBlock || fn == FnWriteMac;
}
bool isSingleWrite(quint8 fn)
{
    return fn == FnWriteOne || fn == FnWriteAck;
}

QString functionName(quint8 fn)
{
    switch (fn) {
    case FnRead:
        return QStringLiteral("read(107)");
    case FnWriteBlock:
        return QStringLiteral("write-block(109)");
    case FnWriteOne:
        return QStringLiteral("write-one(103)");
    case FnWriteAck:
        return QStringLiteral("write-one(108)");
    case FnWriteMac:
        return QStringLiteral("write-mac(104)");
    default:
        return QStringLiteral("function %1").arg(fn);
    }
}

QString valueList(const QByteArray& b, int from, int count)
{
    QStringList values;
    // Stops at count or at the end of the buffer, whichever comes first, so a truncated PDU lists
    // fewer values instead of reading past its end.
    for (int i = 0; i < count && from + 2 * i + 1 < b.size(); ++i)
        values << QString::number(word(b, from + 2 * i));
    return values.join(QLatin1Char(' '));
}
} // namespace

Answer UnitLogic::exception(quint8 function, quint8 code)
{
    Answer a;
    a.kind = Answer::Kind::Exception;
    // Two bytes: the function with the exception bit set, then the code.
    a.pdu.append(char(function | ExceptionBit));
    a.pdu.append(char(code));
    return a;
}

Answer UnitLogic::handle(quint8 unit, const QByteArray& pdu, Transport via)
{
    // An unknown unit or an empty PDU gets a default Answer; process filters these out first, so
    // this only matters to other callers.
    if (!RegisterSpace::hasUnit(unit) || pdu.isEmpty()) return {};
    const quint8 fn = quint8(pdu[0]);

    if (fn == FnRead) {
        // A read PDU is exactly function, start and count, 5 bytes in all; any other length gets
        // IllegalValue.
        if (pdu.size() != 5) return exception(fn, IllegalValue);
        const int start = word(pdu, 1), count = word(pdu, 3);
        // A count of 0, a count above MaxCount, or a range outside the register space gets
        // IllegalAddress.
        if (count == 0 || count > MaxCount || !RegisterSpace::inRange(start, count))
            return exception(fn, IllegalAddress);
        // The reply is the function, a byte count of 2*count, then the values big-endian: reading
        // 2 registers gives 1+1+4=7 bytes.
        Answer a{Answer::Kind::Reply, QByteArray(1, char(fn)), false};
        a.pdu.append(char(2 * count));
        for (quint16 v : m_regs.read(unit, start, count))
            appendWord(a.pdu, v);
        return a;
    }

    if (isSingleWrite(fn)) {
        if (pdu.size() != 5) return exception(fn, IllegalValue);
        const int reg = word(pdu, 1);
        if (!RegisterSpace::inRange(reg, 1)) return exception(fn, IllegalAddress);
        // The reply echoes the request's first 5 bytes: function, register and value.
        return store(unit, fn, reg, {word(pdu, 3)}, pdu.left(5), via);
    }

    if (isBlockWrite(fn)) {
        // The MAC write is accepted only for the system unit; any other unit gets IllegalFunction
        // before the length is checked.
        if (fn == FnWriteMac && unit != UnitSystem) return exception(fn, IllegalFunction);
        if (pdu.size() < 6) return exception(fn, IllegalValue);
        const int start = word(pdu, 1), count = word(pdu, 3);
        if (count == 0 || count > MaxCount || !RegisterSpace::inRange(start, count))
            return exception(fn, IllegalAddress);
        if (fn == FnWriteMac &&
            (start < MacAddress.start || start + count > MacAddress.start + MacAddress.count))
            return exception(fn, IllegalAddress);
        // The byte count must equal 2*count and the PDU must be exactly that long: a count of 3
        // needs byte 5 to be 6 and 12 bytes in all.
        if (quint8(pdu[5]) != 2 * count || pdu.size() != 6 + 2 * count)
            return exception(fn, IllegalValue);
        QVector<quint16> values;
        for (int i = 0; i < count; ++i)
            values.append(word(pdu, 6 + 2 * i));
        // Block writes echo function, start and count.
        return store(unit, fn, start, values, pdu.left(5), via);
    }

    return exception(fn, IllegalFunction);
}

bool UnitLogic::lockedAgainst(quint8 unit, int start, int count, Transport via) const
{
    // The lock holds only for TCP requests, only while enforcement is on, and only while the lock
    // register holds the locked value.
    if (!m_enforceLock || via != Transport::Tcp) return false;
    if (m_regs.value(UnitSystem, RegNetworkLock) != NetworkLockedValue) return false;
    // The lock register itself stays writable, or the lock could never be lifted.
    return !(unit == UnitSystem && start == RegNetworkLock && count == 1);
}

Answer UnitLogic::store(quint8 unit, quint8 function, int start, const QVector<quint16>& values,
                        const QByteArray& echo, Transport via)
{
    // A locked write is refused as a whole with IllegalFunction and writes nothing.
    if (lockedAgainst(unit, start, values.size(), via)) return exception(function, IllegalFunction);
    m_regs.write(unit, start, values);

    Answer a{Answer::Kind::Reply, echo, false};
    // True when the written range includes register reg of unit u with the given value: writing 5,
    // 7 from register 10 covers register 11 with 7.
    auto covers = [&](int u, int reg, quint16 value) {
        return unit == u && reg >= start && reg < start + values.size() &&
               values[reg - start] == value;
    };
    // Each write that covers the ack value counts once, even if the register already held that
    // value.
    if (covers(UnitNetwork, RegAck, AckValue)) ++m_acks;
    if (covers(UnitSystem, RegCommand, RestartCommand)) a.restart = true;
    return a;
}

QString describeRequest(quint8 unit, const QByteArray& pdu)
{
    if (pdu.isEmpty()) return QStringLiteral("unit %1, empty").arg(unit);
    const quint8 fn = quint8(pdu[0]);
    QString text = QStringLiteral("unit %1 %2").arg(unit).arg(functionName(fn));
    // Only requests long enough to hold two words get details; shorter ones show just the unit and
    // function.
    if ((fn == FnRead || isSingleWrite(fn)) && pdu.size() >= 5) {
        if (fn == FnRead)
            text += QStringLiteral(" start %1 count %2").arg(word(pdu, 1)).arg(word(pdu, 3));
        else
            text += QStringLiteral(" register %1 value %2").arg(word(pdu, 1)).arg(word(pdu, 3));
    } else if (isBlockWrite(fn) && pdu.size() >= 5) {
        const int count = word(pdu, 3);
        text += QStringLiteral(" start %1 count %2 values %3")
                    .arg(word(pdu, 1))
                    .arg(count)
                    .arg(valueList(pdu, 6, count));
    }
    return text;
}

QString describeReply(quint8 unit, const QByteArray& pdu)
{
    if (pdu.isEmpty()) return QStringLiteral("unit %1, empty").arg(unit);
    const quint8 fn = quint8(pdu[0]);
    if (fn & ExceptionBit) {
        // -1 marks an exception reply that has no code byte.
        const int code = pdu.size() > 1 ? quint8(pdu[1]) : -1;
        return QStringLiteral("unit %1 exception %2 to %3")
            .arg(unit)
            .arg(code)
            .arg(functionName(fn & ~ExceptionBit));
    }
    QString text = QStringLiteral("unit %1 %2").arg(unit).arg(functionName(fn));
    // The register count shown is half the byte count, so an odd byte count rounds down.
    if (fn == FnRead && pdu.size() >= 2)
        text += QStringLiteral(" %1 registers: %2")
                    .arg(quint8(pdu[1]) / 2)
                    .arg(valueList(pdu, 2, quint8(pdu[1]) / 2));
    else if (isSingleWrite(fn) && pdu.size() >= 5)
        text += QStringLiteral(" register %1 value %2").arg(word(pdu, 1)).arg(word(pdu, 3));
    else if (isBlockWrite(fn) && pdu.size() >= 5)
        text += QStringLiteral(" start %1 count %2").arg(word(pdu, 1)).arg(word(pdu, 3));
    return text;
}

} // namespace krxsim
