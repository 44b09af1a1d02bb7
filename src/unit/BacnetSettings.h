#pragma once
#include "unit/FieldError.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// The BACnet page's fields as they stand when "Send To Unit" is pressed.
struct BacnetEntry {
    QString deviceId;
    QString deviceName;
    QString udpPort;
    bool comparison = false;
    bool foreignDevice = false;
    std::array<QString, 4> bbmd;
    QString timeToLive;
};

// The unit's BACnet settings: the Device object identifier and name (unit 22) and
// the options block (unit 21, registers 4-11), with their encodings.
struct BacnetSettings {
    // The page's fields in the order a Send checks them; FieldError::field is one of these.
    enum Field { DeviceId, UdpPort, Bbmd1, Bbmd2, Bbmd3, Bbmd4, TimeToLive };

    static constexpr std::uint32_t MaxDeviceId = 4194302; // 4194303 is reserved by BACnet
    static constexpr int MaxNameLength = 19;
    static constexpr std::uint16_t StandardUdpPort = 47808;
    static constexpr std::uint16_t DefaultTimeToLive = 1800;

    using IdRegisters = std::array<std::uint16_t, 3>;
    using NameRegisters = std::array<std::uint16_t, 11>;
    using OptionRegisters = std::array<std::uint16_t, 8>;

    std::uint32_t deviceId = 0;
    QByteArray deviceName; // character set 0, one byte per character
    bool comparison = false;
    bool foreignDevice = false;
    std::array<std::uint16_t, 4> bbmd{};
    std::uint16_t timeToLive = DefaultTimeToLive;
    std::uint16_t udpPort = StandardUdpPort;

    // Only the instance bits are read: the tag, length and object type are not examined.
    static std::uint32_t decodeDeviceId(const IdRegisters& r);
    static IdRegisters encodeDeviceId(std::uint32_t id);
    static bool isValidDeviceId(std::int64_t id) { return id >= 0 && id <= MaxDeviceId; }

    // At most 19 characters, whatever the length byte says.
    static QByteArray decodeDeviceName(const NameRegisters& r);
    static NameRegisters encodeDeviceName(const QByteArray& name);
    // What may be typed into the Device Name field: printable ANSI X3.4.
    static bool nameAdmits(QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7E; }

    void decodeOptions(const OptionRegisters& r);
    OptionRegisters encodeOptions() const;

    // The page's message for a field that fails its check.
    static QString message(Field field);

    // The checks a Send runs before its first write, in the page's order, each with
    // the page's message; when all pass the values to send are stored here.
    std::optional<FieldError> assign(const BacnetEntry& entry);
};
