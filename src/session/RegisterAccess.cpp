#include "session/RegisterAccess.h"

#include "link/ModBusPro.h"
#include "link/ModBusTCPPro.h"
#include "link/ResultCode.h"

#include <QTimer>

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

template <typename Op> int RegisterAccess::exchange(Op op)
{
    if (Busy()) return ResultCode::Failure;
    ++depth_;
    const int result = op();
    --depth_;
    if (!waiting_.empty()) {
        // Queued, so the work runs after the caller of this exchange has finished with
        // it; work that finds the next exchange of the same action running waits again.
        auto ready = std::move(waiting_);
        waiting_.clear();
        for (auto& [context, work] : ready)
            if (context)
                QTimer::singleShot(0, context, [this, context, work] { WhenIdle(context, work); });
    }
    return result;
}

void RegisterAccess::WhenIdle(QObject* context, std::function<void()> work)
{
    if (!context) return;
    if (!Busy()) {
        work();
        return;
    }
    waiting_.emplace_back(context, std::move(work));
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
    return record(exchange([&] {
                      if (serial)
                          return RtuReadRegisters(comms, static_cast<std::uint8_t>(unit), function,
                                                  start, count, SerialTimeout, values);
                      return TcpReadRegisters(tcp, unit, function, start, count, NetworkTimeout,
                                              values);
                  }),
                  serial);
}

int RegisterAccess::WriteRegister(int unit, std::uint8_t function, std::uint16_t reg,
                                  std::uint16_t value)
{
    if (!ValidUnit(unit)) return record(ResultCode::Failure, false);
    const bool serial = serialConnection;
    return record(exchange([&] {
                      if (serial)
                          return RtuWriteRegister(comms, static_cast<std::uint8_t>(unit), function,
                                                  reg, value, SerialTimeout);
                      return TcpWriteRegister(tcp, unit, function, reg, value, NetworkTimeout);
                  }),
                  serial);
}

int RegisterAccess::WriteRegisters(int unit, std::uint8_t function, std::uint16_t start,
                                   std::uint16_t count, const std::uint16_t* values)
{
    if (!ValidUnit(unit)) return record(ResultCode::Failure, false);
    const bool serial = serialConnection;
    return record(exchange([&] {
                      if (serial)
                          return RtuWriteRegisters(comms, static_cast<std::uint8_t>(unit), function,
                                                   start, count, values, SerialTimeout);
                      return TcpWriteRegisters(tcp, unit, function, start, count, values,
                                               NetworkTimeout);
                  }),
                  serial);
}
