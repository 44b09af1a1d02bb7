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

int RegisterAccess::record(int result, bool serial)
{
    lastResult_ = result;
    lastException_ = result != ResultCode::Exception ? 0
                     : serial                        ? RtuLastExceptionCode()
                                                     : TcpLastExceptionCode();
    return result;
}

int RegisterAccess::ReadRegisters(int unit, std::uint8_t function, std::uint16_t start,
                                  std::uint16_t count, std::uint16_t* values)
{
    if (!ValidUnit(unit)) return record(ResultCode::Failure, false);
    const bool serial = serialConnection; // the link may go away during a serial wait
    if (serial)
        return record(RtuReadRegisters(comms, static_cast<std::uint8_t>(unit), function, start,
                                       count, SerialTimeout, values),
                      serial);
    return record(TcpReadRegisters(tcp, unit, function, start, count, NetworkTimeout, values),
                  serial);
}

int RegisterAccess::WriteRegister(int unit, std::uint8_t function, std::uint16_t reg,
                                  std::uint16_t value)
{
    if (!ValidUnit(unit)) return record(ResultCode::Failure, false);
    const bool serial = serialConnection;
    if (serial)
        return record(RtuWriteRegister(comms, static_cast<std::uint8_t>(unit), function, reg, value,
                                       SerialTimeout),
                      serial);
    return record(TcpWriteRegister(tcp, unit, function, reg, value, NetworkTimeout), serial);
}

int RegisterAccess::WriteRegisters(int unit, std::uint8_t function, std::uint16_t start,
                                   std::uint16_t count, const std::uint16_t* values)
{
    if (!ValidUnit(unit)) return record(ResultCode::Failure, false);
    const bool serial = serialConnection;
    if (serial)
        return record(RtuWriteRegisters(comms, static_cast<std::uint8_t>(unit), function, start,
                                        count, values, SerialTimeout),
                      serial);
    return record(TcpWriteRegisters(tcp, unit, function, start, count, values, NetworkTimeout),
                  serial);
}
