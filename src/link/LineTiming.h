#pragma once
#include <chrono>

#include "platform/SerialPort.h"

// The time a character takes on the line and the silence that separates Modbus RTU
// frames: 3.5 character times, or a fixed 1.75 ms above 19200 baud, as the Modbus
// serial line guide sets it so that fast lines need no sub-millisecond timers.
namespace LineTiming
{

constexpr std::chrono::nanoseconds FastLineGap{1'750'000};
constexpr std::uint32_t FastLineAbove = 19200;

// Start bit, data bits, parity bit and stop bits, in half bits (1.5 stop bits).
constexpr long long HalfBitsPerCharacter(const SerialLine& line)
{
    const int stopHalves = line.stopBits == 0 ? 2 : line.stopBits == 1 ? 3 : 4;
    return 2LL * (1 + line.dataBits + (line.parity != 0 ? 1 : 0)) + stopHalves;
}

constexpr std::chrono::nanoseconds Character(const SerialLine& line)
{
    if (line.baudRate == 0) return {};
    return std::chrono::nanoseconds(HalfBitsPerCharacter(line) * 1'000'000'000LL /
                                    (2LL * line.baudRate));
}

constexpr std::chrono::nanoseconds FrameGap(const SerialLine& line)
{
    if (line.baudRate > FastLineAbove) return FastLineGap;
    if (line.baudRate == 0) return {};
    return std::chrono::nanoseconds(7 * HalfBitsPerCharacter(line) * 1'000'000'000LL /
                                    (4LL * line.baudRate));
}

} // namespace LineTiming
