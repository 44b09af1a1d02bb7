#pragma once
#include <QJsonObject>
#include <QString>
#include <QVector>
#include <array>
#include <cstdint>

namespace krxsim
{

// What a freshly powered unit holds; every field can be changed from the command line.
struct UnitOptions {
    quint16 productCode = 2516;
    quint16 firmware = 140;
    std::array<quint8, 6> mac{0x00, 0x0e, 0x61, 0x01, 0x02, 0x03};
    quint32 deviceId = 1234;
    QString deviceName = QStringLiteral("KRX50 Gateway");
    quint16 bitSwitches = 0;
    int restartMs = 5000;
    bool enforceNetworkLock = false;
};

// The five register areas of the unit, 1000 registers each.
class RegisterSpace
{
public:
    static constexpr int Size = 1000;

    RegisterSpace();

    static bool hasUnit(int unit);
    static bool inRange(int start, int count)
    {
        return start >= 0 && count >= 0 && start + count <= Size;
    }

    void loadDefaults(const UnitOptions& options);

    quint16 value(int unit, int reg) const;
    void setValue(int unit, int reg, quint16 value);
    QVector<quint16> read(int unit, int start, int count) const;
    void write(int unit, int start, const QVector<quint16>& values);

    // {"units": {"19": [1000 values], ...}}; a unit may also be given as {"reg": value}.
    QJsonObject toJson() const;
    bool fromJson(const QJsonObject& json, QString* error);

private:
    static int slot(int unit);
    std::array<std::array<quint16, Size>, 5> m_units{};
};

QVector<quint16> encodeDeviceId(quint32 id);
QVector<quint16> encodeDeviceName(const QString& name);
QVector<quint16> encodeObjectName(const QString& name);

} // namespace krxsim
