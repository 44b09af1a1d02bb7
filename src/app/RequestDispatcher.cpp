#include "app/RequestDispatcher.h"

#include <QtGlobal>

RequestDispatcher::RequestDispatcher(DispatchHost& host, RequestFlags& flags)
    : host_(host), flags_(flags)
{
}

void RequestDispatcher::setAction(Request r, Action action)
{
    actions_[static_cast<std::size_t>(r)] = std::move(action);
}

bool RequestDispatcher::hasAction(Request r) const
{
    return static_cast<bool>(actions_[static_cast<std::size_t>(r)]);
}

void RequestDispatcher::ServeSoon()
{
    // Timer2 is off while a dispatch runs, including every wait inside its exchange.
    if (host_.isTimer2Enabled()) host_.postDispatch();
}

void RequestDispatcher::DispatchRequests()
{
    if (!host_.isTimer2Enabled()) return; // a tick that arrived after the timer was stopped
    host_.setTimer2Enabled(false);

    if (host_.closingRequested()) {
        host_.finishClose(); // Timer2 stays off until the next connection
        return;
    }

    const int first = flags_.firstRaised();
    if (first >= 0) {
        const auto r = static_cast<Request>(first);
        const Action& action = actions_[static_cast<std::size_t>(first)];
        if (!action) qWarning("request %d raised with no work registered", first);
        switch (r) {
        case Request::Restart:
        case Request::MacDialog:
            flags_.clear(r);
            if (action) action();
            break;
        case Request::Poll:
            if (action) action();
            flags_.clear(r);
            if (!host_.closingRequested()) host_.setTimer1Enabled(true);
            break;
        default:
            // The flag stays raised while the page works: its change handlers ignore
            // the edits its own read makes.
            if (action) action();
            flags_.clear(r);
            host_.unlockControls();
            break;
        }
    }
    host_.setTimer2Enabled(true);
    // Raised while the work ran (a click during a serial wait, Timer1, a close).
    if (flags_.firstRaised() >= 0 || host_.closingRequested()) host_.postDispatch();
}
