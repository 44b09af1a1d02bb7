#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include <QPointer>

class QObject;
class TVexlComms;
class TcpClient;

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
    template <typename Op> int exchange(Op op);

    const bool& serialConnection;
    TVexlComms* const& comms;
    TcpClient& tcp;
    int lastResult_ = 0;
    int lastException_ = 0;
    int depth_ = 0;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> waiting_;
};
