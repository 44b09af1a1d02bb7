/*
 * Routes each register read or write to the serial or TCP master, whichever the referenced flag
 * names at call time, and records its result and exception code. Exchanges cannot nest: depth_
 * marks the one in progress, a second one started inside it fails at once, and work deferred with
 * WhenIdle is queued until the exchange ends. With an observer set, the frames are captured
 * through the shared ActiveFrameCapture pointer and reported with the round-trip time.
 */
#include "session/RegisterAccess.h"

#include "link/FrameCapture.h"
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

RegisterAccess::~RegisterAccess() = default;

void RegisterAccess::SetObserver(ExchangeObserver observer)
{
    observer_ = std::move(observer);
    // The capture buffer is created with the first observer and kept when the observer is later
    // cleared.
    if (observer_ && !capture_) capture_ = std::make_unique<FrameCapture>();
}

template <typename Op> int RegisterAccess::observed(bool serial, Op op)
{
    using Clock = std::chrono::steady_clock;
    // Its own copy: the observer may be replaced during a serial wait, or by itself.
    const ExchangeObserver observer = observer_;
    // Cleared so that only this exchange's frames are reported; the master fills it while
    // ActiveFrameCapture points at it.
    capture_->clear();
    ActiveFrameCapture = capture_.get();
    const auto start = Clock::now();
    // record runs before the observer, so the record passed on carries this exchange's exception
    // code.
    const int result = record(op(), serial);
    const auto roundTrip =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    ActiveFrameCapture = nullptr;
    const FrameCapture& c = *capture_;
    observer(ExchangeRecord{serial,
                            {c.request.data(), static_cast<std::size_t>(c.requestSize)},
                            {c.reply.data(), static_cast<std::size_t>(c.replySize)},
                            result,
                            lastException_,
                            roundTrip});
    return result;
}

template <typename Op> int RegisterAccess::exchange(bool serial, Op op)
{
    // A nested exchange fails without touching the link, but it still updates the last result.
    if (Busy()) return record(ResultCode::Failure, serial);
    ++depth_;
    const int result = observer_ ? observed(serial, op) : record(op(), serial);
    --depth_;
    if (!waiting_.empty()) {
        // Queued, so the work runs after the caller of this exchange has finished with
        // it; work that finds the next exchange of the same action running waits again.
        auto ready = std::move(waiting_);
        // A moved-from vector is left in an unspecified state; clearing it gives an empty list for
        // any new waiters.
        waiting_.clear();
        // Entries whose context was destroyed read as null and are dropped.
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
    // Held by QPointer, so a context deleted before the exchange ends drops its work.
    waiting_.emplace_back(context, std::move(work));
}

int RegisterAccess::record(int result, bool serial)
{
    lastResult_ = result;
    // Only an Exception result asks the master for the unit's code; any other result stores 0.
    lastException_ = result != ResultCode::Exception ? 0
                     : serial                        ? RtuLastExceptionCode()
                                                     : TcpLastExceptionCode();
    return result;
}

int RegisterAccess::ReadRegisters(int unit, std::uint8_t function, std::uint16_t start,
                                  std::uint16_t count, std::uint16_t* values)
{
    // An address outside 0 to 255 fails here without a request; the serial flag does not matter,
    // since only Exception reads it.
    if (!ValidUnit(unit)) return record(ResultCode::Failure, false);
    const bool serial = serialConnection; // the link may go away during a serial wait
    // The lambda captures by reference, which holds because exchange calls it before this function
    // returns.
    return exchange(serial, [&] {
        if (serial)
            return RtuReadRegisters(comms, static_cast<std::uint8_t>(unit), function, start, count,
                                    SerialTimeout, values);
        return TcpReadRegisters(tcp, unit, function, start, count, NetworkTimeout, values);
    });
}

int RegisterAccess::WriteRegister(int unit, std::uint8_t function, std::uint16_t reg,
                                  std::uint16_t value)
{
    if (!ValidUnit(unit)) return record(ResultCode::Failure, false);
    const bool serial = serialConnection;
    return exchange(serial, [&] {
        if (serial)
            return RtuWriteRegister(comms, static_cast<std::uint8_t>(unit), function, reg, value,
                                    SerialTimeout);
        return TcpWriteRegister(tcp, unit, function, reg, value, NetworkTimeout);
    });
}

int RegisterAccess::WriteRegisters(int unit, std::uint8_t function, std::uint16_t start,
                                   std::uint16_t count, const std::uint16_t* values)
{
    if (!ValidUnit(unit)) return record(ResultCode::Failure, false);
    const bool serial = serialConnection;
    return exchange(serial, [&] {
        if (serial)
            return RtuWriteRegisters(comms, static_cast<std::uint8_t>(unit), function, start, count,
                                     values, SerialTimeout);
        return TcpWriteRegisters(tcp, unit, function, start, count, values, NetworkTimeout);
    });
}
