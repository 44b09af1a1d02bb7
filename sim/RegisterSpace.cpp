/*
 * Holds the registers of the five unit areas the simulator answers for, starting from the values a
 * freshly powered unit has, with a JSON form for saving and loading them. Every access goes
 * through slot, which maps a unit number to its area. value and setValue turn an unknown unit or a
 * register outside 0..Size-1 into a read of 0 or an ignored write, and read and write apply them
 * one register at a time.
 */
#include "sim/RegisterSpace.h"

#include "unit/BacnetSettings.h"
#include "unit/ObjectNames.h"
#include "unit/RegisterBytes.h"
#include "unit/RegisterMap.h"

#include <QJsonArray>

namespace krxsim
{

using namespace RegisterMap;

RegisterSpace::RegisterSpace()
{
    loadDefaults(UnitOptions{});
}

int RegisterSpace::slot(int unit)
{
    // Linear search of the five unit numbers in Units; -1 for any other unit.
    for (int i = 0; i < 5; ++i)
        if (Units[i] == unit) return i;
    return -1;
}

bool RegisterSpace::hasUnit(int unit)
{
    return slot(unit) >= 0;
}

quint16 RegisterSpace::value(int unit, int reg) const
{
    const int s = slot(unit);
    if (s < 0 || reg < 0 || reg >= Size) return 0;
    return m_units[s][reg];
}

void RegisterSpace::setValue(int unit, int reg, quint16 value)
{
    const int s = slot(unit);
    if (s >= 0 && reg >= 0 && reg < Size) m_units[s][reg] = value;
}

QVector<quint16> RegisterSpace::read(int unit, int start, int count) const
{
    // A span running past the end reads as zeros for the missing registers rather than failing:
    // start 998, count 4 gives two real values and two zeros.
    QVector<quint16> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out.append(value(unit, start + i));
    return out;
}

void RegisterSpace::write(int unit, int start, const QVector<quint16>& values)
{
    // Registers past the end are dropped one by one; the ones inside are still written.
    for (int i = 0; i < values.size(); ++i)
        setValue(unit, start + i, values[i]);
}

void RegisterSpace::loadDefaults(const UnitOptions& o)
{
    // Clears every area first, so registers without a default below read 0 rather than keeping
    // earlier values.
    for (auto& unit : m_units)
        unit.fill(0);

    setValue(UnitSystem, RegProductCode, o.productCode);
    setValue(UnitSystem, RegFirmwareVersion, o.firmware);
    // One MAC byte per register.
    for (int i = 0; i < 6; ++i)
        setValue(UnitSystem, MacAddress.start + i, o.mac[i]);
    setValue(UnitSystem, RegNetworkLock, NetworkAllowedValue);

    const quint16 ip[] = {192, 168, 1, 100, 192, 168, 1, 1, 255, 255, 255, 0};
    write(UnitNetwork, IpSettings.start, QVector<quint16>(std::begin(ip), std::end(ip)));
    write(UnitNetwork, G50Address.start, {192, 168, 1, 10});

    write(UnitStatus, BacnetOptions.start, {0, 0, 0, 0, 0, 0, 1800, 47808});
    setValue(UnitStatus, 39, o.bitSwitches);

    write(UnitBacnet, DeviceId.start, encodeDeviceId(o.deviceId));
    write(UnitBacnet, DeviceName.start, encodeDeviceName(o.deviceName));

    // Names are numbered from 1, giving Unit001, Unit002 and so on up to NameCount.
    for (int n = 1; n <= NameCount; ++n)
        write(UnitNames, Name(n).start, encodeObjectName(QString::asprintf("Unit%03d", n)));
}

QJsonObject RegisterSpace::toJson() const
{
    QJsonObject units;
    for (int i = 0; i < 5; ++i) {
        QJsonArray values;
        for (quint16 v : m_units[i])
            values.append(int(v));
        // Keys are unit numbers in decimal, and each area is written out in full.
        units.insert(QString::number(Units[i]), values);
    }
    return QJsonObject{{QStringLiteral("units"), units}};
}

bool RegisterSpace::fromJson(const QJsonObject& json, QString* error)
{
    auto fail = [error](const QString& text) {
        if (error) *error = text;
        return false;
    };
    const QJsonValue unitsValue = json.value(QStringLiteral("units"));
    if (!unitsValue.isObject()) return fail(QStringLiteral("no \"units\" object"));
    const QJsonObject units = unitsValue.toObject();
    auto toRegister = [](const QJsonValue& v, quint16* out) {
        // Rejects anything not a whole number in 0..65535: 3.5, -1, 70000 and strings all fail.
        const double d = v.toDouble(-1);
        if (!v.isDouble() || d < 0 || d > 65535 || d != int(d)) return false;
        *out = quint16(d);
        return true;
    };

    // Check everything before changing anything, so a bad file leaves the unit as it was.
    auto next = m_units;
    for (auto it = units.begin(); it != units.end(); ++it) {
        bool ok = false;
        const int s = slot(it.key().toInt(&ok));
        if (!ok || s < 0) return fail(QStringLiteral("unknown unit \"%1\"").arg(it.key()));
        if (it->isArray()) {
            // An array replaces registers from 0 up to its length; a shorter array leaves the rest
            // at their current values.
            const QJsonArray values = it->toArray();
            if (values.size() > Size)
                return fail(
                    QStringLiteral("unit %1: more than %2 registers").arg(it.key()).arg(Size));
            for (int r = 0; r < values.size(); ++r)
                if (!toRegister(values[r], &next[s][r]))
                    return fail(
                        QStringLiteral("unit %1 register %2: not 0..65535").arg(it.key()).arg(r));
        } else if (it->isObject()) {
            // The object form sets only the listed registers, keyed by decimal register number.
            const QJsonObject regs = it->toObject();
            for (auto r = regs.begin(); r != regs.end(); ++r) {
                const int reg = r.key().toInt(&ok);
                if (!ok || reg < 0 || reg >= Size)
                    return fail(
                        QStringLiteral("unit %1: bad register \"%2\"").arg(it.key(), r.key()));
                if (!toRegister(*r, &next[s][reg]))
                    return fail(
                        QStringLiteral("unit %1 register %2: not 0..65535").arg(it.key()).arg(reg));
            }
        } else {
            return fail(QStringLiteral("unit %1: expected an array or an object").arg(it.key()));
        }
    }
    // Units absent from the JSON keep their values.
    m_units = next;
    return true;
}

namespace
{
template <std::size_t N> QVector<quint16> toVector(const std::array<std::uint16_t, N>& r)
{
    return QVector<quint16>(r.begin(), r.end());
}
} // namespace

QVector<quint16> encodeDeviceId(quint32 id)
{
    // The modulus keeps the low 22 bits: 4194305 becomes 1.
    return toVector(BacnetSettings::encodeDeviceId(id % 4194304)); // the 22 instance bits
}

QVector<quint16> encodeDeviceName(const QString& name)
{
    return toVector(BacnetSettings::encodeDeviceName(BytesFromText(name)));
}

QVector<quint16> encodeObjectName(const QString& name)
{
    return toVector(ObjectNames::encode(BytesFromText(name)));
}

} // namespace krxsim
