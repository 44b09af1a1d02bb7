/*
 * Converts the BACnet page's settings between the unit's register blocks and this struct, and
 * checks typed entries before anything is stored. The identifier and name have static decode and
 * encode pairs, while the options block uses member functions. assign validates the fields in page
 * order and writes the members only when every check passes, so a refused entry leaves the
 * previous values intact.
 */
#include "unit/BacnetSettings.h"

#include "unit/IntegerText.h"
#include "unit/OctetFields.h"
#include "unit/RegisterBytes.h"

namespace
{
constexpr std::uint16_t ObjectIdTagAndLength = 12 << 8 | 4;
constexpr std::uint16_t DeviceTypeBits = 8 << 6; // object type 8 above the 22 instance bits
constexpr char CharacterStringTag = 7;
constexpr char CharacterSetAnsi = 0;

bool inRange(const QString& text, int low, int high, int* value)
{
    const int v = IntegerTextOr(text, -1);
    if (v < low || v > high) return false;
    *value = v;
    return true;
}
} // namespace

// Keeps the low 6 bits of the second register as instance bits 16 to 21. For example, registers
// 575 and 65534 give 63 * 65536 + 65534 = 4194302.
std::uint32_t BacnetSettings::decodeDeviceId(const IdRegisters& r)
{
    return std::uint32_t(r[1] & 63) * 65536 + r[2];
}

BacnetSettings::IdRegisters BacnetSettings::encodeDeviceId(std::uint32_t id)
{
    return {ObjectIdTagAndLength, std::uint16_t(DeviceTypeBits + id / 65536),
            std::uint16_t(id % 65536)};
}

// Skips the tag, length and character-set bytes. The length byte counts the character set too, so
// a length of 5 yields 4 characters, 0 yields none, and 255 is cut to 19.
QByteArray BacnetSettings::decodeDeviceName(const NameRegisters& r)
{
    const QByteArray bytes = UnpackBytes(r.data(), int(r.size()));
    const int length = std::uint8_t(bytes[1]);
    return bytes.mid(3, std::min(std::max(length - 1, 0), MaxNameLength));
}

// Writes tag 7, then the length as characters plus one, then character set 0, then up to 19
// characters. Registers beyond the packed bytes stay zero.
BacnetSettings::NameRegisters BacnetSettings::encodeDeviceName(const QByteArray& name)
{
    const QByteArray chars = name.left(MaxNameLength);
    QByteArray bytes;
    bytes.append(CharacterStringTag);
    bytes.append(char(chars.size() + 1));
    bytes.append(CharacterSetAnsi);
    bytes.append(chars);
    NameRegisters r{};
    PackBytes(bytes, r.data(), int(r.size()));
    return r;
}

void BacnetSettings::decodeOptions(const OptionRegisters& r)
{
    // Only the value 1 reads as true. encodeOptions writes the same eight registers in the same
    // order, with the flags as 0 or 1.
    comparison = r[0] == 1;
    foreignDevice = r[1] == 1;
    for (std::size_t i = 0; i < bbmd.size(); ++i)
        bbmd[i] = r[2 + i];
    timeToLive = r[6];
    udpPort = r[7];
}

BacnetSettings::OptionRegisters BacnetSettings::encodeOptions() const
{
    return {std::uint16_t(comparison),
            std::uint16_t(foreignDevice),
            bbmd[0],
            bbmd[1],
            bbmd[2],
            bbmd[3],
            timeToLive,
            udpPort};
}

QString BacnetSettings::message(Field field)
{
    switch (field) {
    case DeviceId:
        return QStringLiteral("Unable To Send New BACnet Configuration Due To Invalid Device ID.");
    case UdpPort:
        return QStringLiteral("Unable To Send New BACnet Configuration Due To Invalid UDP Port "
                              "Entry.");
    case Bbmd1:
    case Bbmd2:
    case Bbmd3:
    case Bbmd4:
        return QStringLiteral("Unable To Send New BACnet configuration Due To Invalid BBMD "
                              "Address.");
    // Falls through to the closing return, which also answers any value outside the enum.
    case TimeToLive:
        break;
    }
    return QStringLiteral("Unable To Send New BACnet Configuration Due To Invalid TTL Entry.");
}

std::optional<FieldError> BacnetSettings::assign(const BacnetEntry& e)
{
    int id = 0;
    // IntegerTextOr's fallback of -1 fails every range here, since each lower bound is 0 or more.
    // So text that is not a number is refused just like an out-of-range value.
    if (!inRange(e.deviceId, 0, int(MaxDeviceId), &id))
        return FieldError{DeviceId, message(DeviceId)};
    int port = 0;
    if (!inRange(e.udpPort, 1, 65535, &port)) return FieldError{UdpPort, message(UdpPort)};
    std::array<std::uint16_t, 4> octets{};
    if (e.foreignDevice) {
        const auto parsed = OctetFields::ParseAll(e.bbmd);
        // The int alternative is added to Bbmd1, so 2 reports Bbmd3.
        if (const int* bad = std::get_if<int>(&parsed))
            return FieldError{int(Bbmd1) + *bad, message(Bbmd1)};
        octets = std::get<0>(parsed);
    }
    // Without a foreign device, the BBMD stays all zeros and a bad TTL leaves this at 1800,
    // because inRange writes only on success.
    int ttl = DefaultTimeToLive;
    // Unregistered, the time to live is not the user's concern: a bad one is replaced.
    if (!inRange(e.timeToLive, 1, 65535, &ttl) && e.foreignDevice)
        return FieldError{TimeToLive, message(TimeToLive)};

    deviceId = std::uint32_t(id);
    deviceName = BytesFromText(e.deviceName).left(MaxNameLength);
    comparison = e.comparison;
    foreignDevice = e.foreignDevice;
    bbmd = octets;
    timeToLive = std::uint16_t(ttl);
    udpPort = std::uint16_t(port);
    return std::nullopt;
}
