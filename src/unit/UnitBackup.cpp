/*
 * Serialises a backup as indented JSON. The flat network octets are cut into three dotted quads,
 * all 100 names are written, and the unit identity becomes a product code, firmware text and MAC
 * label. The finished text then goes through asciiOnly so every non-ASCII character becomes an
 * escape.
 */
#include "unit/UnitBackup.h"

#include "unit/RegisterBytes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace
{
template <std::size_t N> QString dotted(const std::uint16_t* octets)
{
    QStringList parts;
    for (std::size_t i = 0; i < N; ++i)
        parts << QString::number(octets[i]);
    return parts.join(QLatin1Char('.'));
}

QString quad(const std::array<std::uint16_t, 4>& a)
{
    return dotted<4>(a.data());
}

// Qt escapes only the control characters below U+0020; outside the JSON syntax,
// which is ASCII, a character beyond '~' can only stand in a string, so escaping
// it there keeps the file ASCII and every odd byte visible.
QByteArray asciiOnly(const QByteArray& utf8)
{
    const QString text = QString::fromUtf8(utf8);
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() < 0x7F)
            out += c;
        else
            out += QString::asprintf("\\u%04x", unsigned(c.unicode()));
    }
    // Every character left is below 0x7F, so Latin-1 gives the same bytes as ASCII.
    return out.toLatin1();
}
} // namespace

QByteArray BackupToJson(const UnitBackup& b)
{
    const auto& ip = b.network.octets;
    // Offsets 4 and 8 reach the gateway and mask octets.
    QJsonObject network{{"ip", dotted<4>(ip.data())},
                        {"gateway", dotted<4>(ip.data() + 4)},
                        {"mask", dotted<4>(ip.data() + 8)},
                        {"allowConfigViaNetwork", b.network.allowConfig}};
    const BacnetSettings& s = b.bacnet;
    QJsonObject bacnet{{"deviceId", qint64(s.deviceId)},
                       {"deviceName", TextFromBytes(s.deviceName)},
                       {"udpPort", s.udpPort},
                       {"newSettingComparison", s.comparison},
                       {"foreignDevice", s.foreignDevice},
                       {"bbmd", quad(s.bbmd)},
                       {"timeToLive", s.timeToLive}};
    QJsonArray names;
    for (int n = 1; n <= ObjectNames::Count; ++n)
        names.append(QJsonObject{{"address", n}, {"name", TextFromBytes(b.name(n))}});
    const UnitIdentity& id = b.identity;
    // Firmware 130 gives "1.30" and 105 gives "1.05".
    QJsonObject unit{
        {"productCode", id.productCode},
        {"firmware", QString::asprintf("%d.%02d", id.firmware / 100, id.firmware % 100)},
        {"mac", id.mac.label()}};
    const QJsonObject root{{"format", UnitBackup::Format},
                           {"unit", unit},
                           {"network", network},
                           {"g50", QJsonObject{{"ip", quad(b.g50.octets)}}},
                           {"bacnet", bacnet},
                           {"names", names}};
    return asciiOnly(QJsonDocument(root).toJson(QJsonDocument::Indented));
}
