#pragma once
#include "app/Requests.h"

#include <array>
#include <functional>

// What the dispatcher needs of the main window.
class DispatchHost
{
public:
    virtual ~DispatchHost() = default;
    virtual bool isTimer2Enabled() const = 0;
    virtual void setTimer2Enabled(bool on) = 0;
    virtual void setTimer1Enabled(bool on) = 0;
    virtual bool closingRequested() const = 0;
    virtual void finishClose() = 0;
    virtual void unlockControls() = 0;
    // Runs DispatchRequests once control is back in the event loop (a queued call).
    virtual void postDispatch() = 0;
};

// Serialises all work with the unit: one raised request per dispatch, in priority
// order, with Timer2 off while the work runs so that a tick arriving during a wait
// cannot start a second exchange. An idle dispatcher (Timer2 running) is not left
// waiting for its tick: a new request, or one left over when a dispatch ends, is
// served by a queued dispatch at once.
class RequestDispatcher
{
public:
    using Action = std::function<void()>;

    RequestDispatcher(DispatchHost& host, RequestFlags& flags);

    // The subsystem that owns a request registers the work behind it.
    void setAction(Request r, Action action);
    bool hasAction(Request r) const;

    void DispatchRequests();
    // A request or a close has just been raised: served at once when idle, else
    // when the running dispatch ends.
    void ServeSoon();

private:
    DispatchHost& host_;
    RequestFlags& flags_;
    std::array<Action, RequestCount> actions_;
};
