#pragma once
#include "sim/TrafficLog.h"
#include "unit/RegisterMap.h"

#include <QByteArray>
#include <QList>
#include <QtTest/qtestcase.h>

// One request as the simulated unit saw it: unit, function, start register and count
// (1 for a single-register write, whose count field holds the value).
struct RequestKey {
    int unit, function, start, count;
    bool operator==(const RequestKey&) const = default;
};

inline char* toString(const RequestKey& r)
{
    return qstrdup(QByteArray::number(r.unit) + ' ' + QByteArray::number(r.function) + ' ' +
                   QByteArray::number(r.start) + ' ' + QByteArray::number(r.count));
}

// The requests among the unit's traffic, in order; a TCP frame's header is skipped.
inline QList<RequestKey> RequestKeys(const QList<krxsim::TrafficEntry>& traffic, bool serial)
{
    QList<RequestKey> r;
    for (const krxsim::TrafficEntry& e : traffic) {
        if (e.direction != krxsim::TrafficEntry::Direction::Rx) continue;
        const QByteArray pdu = e.bytes.mid(serial ? 0 : 6);
        if (pdu.size() < 6) continue;
        const auto word = [&](int at) { return quint8(pdu.at(at)) << 8 | quint8(pdu.at(at + 1)); };
        const int function = quint8(pdu.at(1));
        r << RequestKey{quint8(pdu.at(0)), function, word(2),
                        function == RegisterMap::FnWriteOne ? 1 : word(4)};
    }
    return r;
}

// Names first to last, read (107) or written (109), one request each.
inline QList<RequestKey> NameRequestKeys(int function, const QList<int>& names)
{
    QList<RequestKey> r;
    for (int n : names)
        r << RequestKey{RegisterMap::UnitNames, function, RegisterMap::Name(n).start,
                        RegisterMap::NameRegisters};
    return r;
}
