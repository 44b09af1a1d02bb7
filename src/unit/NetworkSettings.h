#pragma once
#include "unit/FieldError.h"

#include <QString>
#include <array>
#include <cstdint>
#include <variant>

// The unit's own IP settings (unit 20, registers 7-18, one octet each) and the
// network configuration lock (unit 19, register 32).
struct NetworkSettings {
    static constexpr std::size_t OctetCount = 12;
    static const QString InvalidData;

    // IP octets 1-4, gateway octets 1-4, mask octets 1-4: the field and register order.
    std::array<std::uint16_t, OctetCount> octets{};
    bool allowConfig = false;

    // Only the one locked value forbids configuration over the network.
    static bool AllowedByLock(std::uint16_t lock);
    std::uint16_t lockValue() const;

    std::array<QString, OctetCount> octetTexts() const;
    // The settings the page's fields stand for, or the first field a Send refuses.
    static std::variant<NetworkSettings, FieldError>
    FromFields(const std::array<QString, OctetCount>& texts, bool allowConfig);
};
