#pragma once
#include <cstdint>

#include "link/ModBusCrc.h"

class TVexlComms;

// Modbus RTU master over the serial component: one request, one judged reply.
// Results are the codes of link/ResultCode.h; a null component or a port that
// is not open gives -1 at once. Time-outs count 100 ms timer ticks.
constexpr std::uint16_t RtuReadMaxRegisters = 97;  // 2n + 5 reply bytes fit the 200-byte copy
constexpr std::uint16_t RtuWriteMaxRegisters = 20; // 2n + 9 request bytes fit 50

int RtuReadRegisters(TVexlComms* comms, std::uint8_t unit, std::uint8_t function,
                     std::uint16_t start, std::uint16_t count, std::uint16_t timeout,
                     std::uint16_t* values);
int RtuWriteRegister(TVexlComms* comms, std::uint8_t unit, std::uint8_t function, std::uint16_t reg,
                     std::uint16_t value, std::uint16_t timeout);
int RtuWriteRegisters(TVexlComms* comms, std::uint8_t unit, std::uint8_t function,
                      std::uint16_t start, std::uint16_t count, const std::uint16_t* values,
                      std::uint16_t timeout);

// The unit's exception code (the byte after function | 0x80) of the last exchange
// that returned ResultCode::Exception; meaningless after any other result.
std::uint8_t RtuLastExceptionCode();
