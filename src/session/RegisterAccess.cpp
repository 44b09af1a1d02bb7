#include "session/RegisterAccess.h"

#include "link/ModBusPro.h"
#include "link/ModBusTCPPro.h"
#include "link/ResultCode.h"

namespace
{
// A unit address is one byte on both links.
bool ValidUnit(int unit)
{
    return unit >= 0 && unit <= 255;
}
} // namespace

RegisterAccess::RegisterAccess(const bool& serialConnection, TVexlComms* const& comms,
                               TcpClient& tcp)
    : serialConnection(serialConnection), comms(comms), tcp(tcp)
{
}

int RegisterAccess::ReadRegisters(int unit, std::uint8_t function, std::uint16_t start,
                                  std::uint16_t count, std::uint16_t* values)
{
    if (!ValidUnit(unit)) return ResultCode::Failure;
    if (serialConnection)
        return RtuReadRegisters(comms, static_cast<std::uint8_t>(unit), function, start, count,
                                SerialTimeout, values);
    return TcpReadRegisters(tcp, unit, function, start, count, NetworkTimeout, values);
}

int RegisterAccess::WriteRegister(int unit, std::uint8_t function, std::uint16_t reg,
                                  std::uint16_t value)
{
    if (!ValidUnit(unit)) return ResultCode::Failure;
    if (serialConnection)
        return RtuWriteRegister(comms, static_cast<std::uint8_t>(unit), function, reg, value,
                                SerialTimeout);
    return TcpWriteRegister(tcp, unit, function, reg, value, NetworkTimeout);
}

int RegisterAccess::WriteRegisters(int unit, std::uint8_t function, std::uint16_t start,
                                   std::uint16_t count, const std::uint16_t* values)
{
    if (!ValidUnit(unit)) return ResultCode::Failure;
    if (serialConnection)
        return RtuWriteRegisters(comms, static_cast<std::uint8_t>(unit), function, start, count,
                                 values, SerialTimeout);
    return TcpWriteRegisters(tcp, unit, function, start, count, values, NetworkTimeout);
}
