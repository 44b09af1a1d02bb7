#pragma once
#include <cstdint>

// CRC-16/MODBUS of bytes[first..last]; 0xFFFF when last < first.
std::uint16_t RtuCrc16(const std::uint8_t* bytes, std::uint16_t first, std::uint16_t last);
