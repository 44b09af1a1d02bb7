/*
 * Modbus RTU CRC, computed bit by bit with reflected polynomial 0xA001 from 0xFFFF.
 */
#include "link/ModBusCrc.h"

std::uint16_t RtuCrc16(const std::uint8_t* bytes, std::uint16_t first, std::uint16_t last)
{
    std::uint16_t crc = 0xFFFF;
    if (last < first) return crc;
    // i is unsigned int, wider than 16 bits, so last = 65535 still ends the loop.
    for (unsigned i = first; i <= last; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}
