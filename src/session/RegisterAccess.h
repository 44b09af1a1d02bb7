#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include <QPointer>

class QObject;
class TVexlComms;
class TcpClient;
struct FrameCapture;

// One exchange as an observer of RegisterAccess sees it: the frames as they went out
// and came back (reply empty when nothing of one was kept), the master's result code
// and the time from the call to its end. Valid only during the observer's call.
struct ExchangeRecord {
    bool serial = false;
    std::span<const std::uint8_t> request;
    std::span<const std::uint8_t> reply;
    int result = 0;
    int exceptionCode = 0;
    std::chrono::microseconds roundTrip{0};
};
using ExchangeObserver = std::function<void(const ExchangeRecord&)>;

// The three register operations every page, the status poll and the
// identification use. They follow whichever link is current at the moment of
// the call and pass the master's result code on unchanged.
class RegisterAccess
{
public:
    static constexpr std::uint16_t SerialTimeout = 50, NetworkTimeout = 70;

    // Holds references to the main window's own fields, so that a new serial
    // component or a change of link is seen by the next call.
    RegisterAccess(const bool& serialConnection, TVexlComms* const& comms, TcpClient& tcp);
    ~RegisterAccess();

    // Called after every exchange that reached a master; empty stops it. Without an
    // observer nothing is copied or timed. It runs while Busy(): it may not exchange.
    void SetObserver(ExchangeObserver observer);

    int ReadRegisters(int unit, std::uint8_t function, std::uint16_t start, std::uint16_t count,
                      std::uint16_t* values);
    int WriteRegister(int unit, std::uint8_t function, std::uint16_t reg, std::uint16_t value);
    int WriteRegisters(int unit, std::uint8_t function, std::uint16_t start, std::uint16_t count,
                       const std::uint16_t* values);

    // The result code of the last operation and, after ResultCode::Exception, the
    // unit's exception code (0 otherwise): what a page's failure message explains.
    int LastResult() const { return lastResult_; }
    int LastExceptionCode() const { return lastException_; }

    // True while an exchange is in progress. A handler that runs inside a serial
    // exchange's wait sees it: an exchange it started there would fail at once
    // (result -1), since it cannot end before the one beneath it does.
    bool Busy() const { return depth_ > 0; }
    // Runs work at once when no exchange is in progress; otherwise from the event
    // loop once the exchanges in progress have ended. Dropped if context goes first.
    void WhenIdle(QObject* context, std::function<void()> work);

private:
    int record(int result, bool serial);
    template <typename Op> int exchange(bool serial, Op op);
    template <typename Op> int observed(bool serial, Op op);

    const bool& serialConnection;
    TVexlComms* const& comms;
    TcpClient& tcp;
    int lastResult_ = 0;
    int lastException_ = 0;
    int depth_ = 0;
    ExchangeObserver observer_;
    std::unique_ptr<FrameCapture> capture_;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> waiting_;
};
