#pragma once
#include "unit/MacAddress.h"

#include <QString>
#include <array>
#include <cstdint>

// What unit 19, registers 20-27, say about the unit: its product code, its firmware
// version in hundredths and its MAC address.
struct UnitIdentity {
    static constexpr std::size_t RegisterCount = 8;

    std::uint16_t productCode = 0;
    std::uint16_t firmware = 0;
    MacAddress mac;

    static UnitIdentity Decode(const std::array<std::uint16_t, RegisterCount>& registers);
    // "KT%.4d v%.1d.%.2d": product code 2516 with version 134 reads "KT2516 v1.34".
    QString firmwareLabel() const;
};
