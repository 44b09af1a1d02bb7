#pragma once
#include "unit/FieldError.h"

#include <QString>
#include <array>
#include <cstdint>
#include <variant>

// The unit's MAC address (unit 19, registers 22-27, one byte each, byte 1 first).
// Its last three bytes, read as one 24-bit number, are the unit's serial number.
struct MacAddress {
    static constexpr std::size_t ByteCount = 6;
    static const QString InvalidData;

    std::array<std::uint16_t, ByteCount> bytes{};

    // "%.2x:%.2x:%.2x:%.2x:%.2x:%.2x", lower-case.
    QString label() const;
    // Each byte as "%.2x", the way the MAC address dialog shows it.
    std::array<QString, ByteCount> fieldTexts() const;

    // The number that the texts of fields 4, 5 and 6, joined, spell in hexadecimal;
    // 0 when they do not spell one.
    static int SerialNumber(const QString& field4, const QString& field5, const QString& field6);
    // Fields 4-6 for serial number n: its three bytes, most significant first, for n in
    // 0..16777215; a larger n gives field 4 more digits than a byte has.
    static std::array<QString, 3> SerialFields(int n);
    // Each field read as hexadecimal, 0..255; or the first field a Send refuses.
    static std::variant<MacAddress, FieldError>
    FromFields(const std::array<QString, ByteCount>& texts);
};
