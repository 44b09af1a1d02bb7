#pragma once
#include "unit/FieldError.h"

#include <QString>
#include <array>
#include <cstdint>
#include <variant>

// The address at which the unit reaches its G50 (unit 20, registers 19-22, one
// octet each, octet 1 first).
struct G50Settings {
    static constexpr std::size_t OctetCount = 4;
    static const QString InvalidData;

    std::array<std::uint16_t, OctetCount> octets{};

    std::array<QString, OctetCount> octetTexts() const;
    static std::variant<G50Settings, FieldError>
    FromFields(const std::array<QString, OctetCount>& texts);
};
