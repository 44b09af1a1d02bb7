/*
 * Compares two unit backups setting by setting and lists, in page order, each setting whose
 * rendered text differs, tagged with the block a restore would write. Every value is turned into
 * text first, so the comparison is of what the user sees: octets joined with dots, flags as yes or
 * no, numbers in decimal, and names quoted through QuotedBytes.
 */
#include "unit/BackupDiff.h"

#include "unit/ObjectNames.h"

#include <QStringList>

namespace
{
using Block = SettingDifference::Block;

// Joins the four values at octets with dots and does no range checks: {192, 168, 1, 10} gives
// 192.168.1.10.
QString dotted(const std::uint16_t* octets)
{
    QStringList parts;
    for (int i = 0; i < 4; ++i)
        parts << QString::number(octets[i]);
    return parts.join(QLatin1Char('.'));
}

QString yesNo(bool on)
{
    return on ? QStringLiteral("yes") : QStringLiteral("no");
}

class Collector
{
public:
    QList<SettingDifference> list;

    // Adds an entry only when the two texts differ. The address stays 0 for everything except
    // names.
    void compare(Block block, const char* page, const char* setting, const QString& file,
                 const QString& unit, int address = 0)
    {
        if (file != unit) list << SettingDifference{block, address, page, setting, file, unit};
    }
};
} // namespace

// Escapes a double quote or a backslash with a backslash, and writes any byte outside 0x20 to 0x7E
// as \xHH in upper case. So the bytes A, a double quote and 0x07 come out as "A\"\x07".
QString QuotedBytes(const QByteArray& bytes)
{
    QString out(QLatin1Char('"'));
    for (const char b : bytes) {
        const auto u = std::uint8_t(b);
        if (b == '"' || b == '\\')
            out += QLatin1StringView("\\") + QLatin1Char(b);
        else if (u >= 0x20 && u < 0x7F)
            out += QLatin1Char(b);
        else
            out += QString::asprintf("\\x%02X", unsigned(u));
    }
    return out + QLatin1Char('"');
}

QList<SettingDifference> DiffBackups(const UnitBackup& unit, const UnitBackup& file,
                                     bool includeNetwork)
{
    Collector c;
    if (includeNetwork) {
        static const char* const labels[] = {"IP Address", "Gateway Address", "Subnet Mask"};
        // The network block holds twelve octets, four per address: the IP address at 0, the
        // gateway at 4 and the subnet mask at 8.
        for (int k = 0; k < 3; ++k)
            c.compare(Block::NetworkAddresses, "Network", labels[k],
                      dotted(file.network.octets.data() + 4 * k),
                      dotted(unit.network.octets.data() + 4 * k));
        c.compare(Block::NetworkLock, "Network", "Allow Config Via Network",
                  yesNo(file.network.allowConfig), yesNo(unit.network.allowConfig));
    }
    c.compare(Block::G50Address, "G50", "IP Address", dotted(file.g50.octets.data()),
              dotted(unit.g50.octets.data()));

    const BacnetSettings& f = file.bacnet;
    const BacnetSettings& u = unit.bacnet;
    c.compare(Block::DeviceId, "BACnet", "Device ID", QString::number(f.deviceId),
              QString::number(u.deviceId));
    c.compare(Block::DeviceName, "BACnet", "Device Name", QuotedBytes(f.deviceName),
              QuotedBytes(u.deviceName));
    // Five settings share this block, so a difference in any one of them marks the same options
    // write.
    const Block options = Block::BacnetOptions;
    c.compare(options, "BACnet", "UDP Port", QString::number(f.udpPort),
              QString::number(u.udpPort));
    c.compare(options, "BACnet", "New Setting Comparison", yesNo(f.comparison),
              yesNo(u.comparison));
    c.compare(options, "BACnet", "Register as a Foreign Device", yesNo(f.foreignDevice),
              yesNo(u.foreignDevice));
    c.compare(options, "BACnet", "BBMD IP Address", dotted(f.bbmd.data()), dotted(u.bbmd.data()));
    c.compare(options, "BACnet", "Time To Live", QString::number(f.timeToLive),
              QString::number(u.timeToLive));

    // Names are compared as raw bytes, giving one entry for each differing address from 1 to
    // ObjectNames::Count, labelled with that address's text.
    for (int n = 1; n <= ObjectNames::Count; ++n)
        if (file.name(n) != unit.name(n))
            c.list << SettingDifference{Block::Name,
                                        n,
                                        QStringLiteral("Unit Names"),
                                        ObjectNames::addressText(n),
                                        QuotedBytes(file.name(n)),
                                        QuotedBytes(unit.name(n))};
    return c.list;
}
