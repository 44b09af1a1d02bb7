/*
 * Moves text between bytes and 16-bit registers, high byte first: 0x4142 unpacks as "AB".
 */
#include "unit/RegisterBytes.h"

QByteArray UnpackBytes(const std::uint16_t* registers, int count)
{
    QByteArray bytes;
    bytes.reserve(2 * count);
    for (int i = 0; i < count; ++i) {
        bytes.append(static_cast<char>(registers[i] >> 8));
        bytes.append(static_cast<char>(registers[i] & 0xFF));
    }
    return bytes;
}

void PackBytes(const QByteArray& bytes, std::uint16_t* registers, int count)
{
    auto at = [&](qsizetype i) {
        return i < bytes.size() ? static_cast<std::uint8_t>(bytes[i]) : 0;
    };
    // Bytes past 2 × count are dropped, and an odd last byte gets a zero low byte.
    for (int i = 0; i < count; ++i)
        registers[i] = static_cast<std::uint16_t>(at(2 * i) << 8 | at(2 * i + 1));
}
