#pragma once
#include <array>
#include <cstddef>
#include <functional>

// Work waiting for the request dispatcher, in the order it is served.
enum class Request : int {
    NetworkGet,
    NetworkSend,
    G50Get,
    G50Send,
    BACnetGet,
    BACnetSend,
    NamesGet,
    NamesSend,
    Restart,
    MacDialog,
    Poll,
};
constexpr std::size_t RequestCount = 11;

class RequestFlags
{
public:
    void raise(Request r)
    {
        flags_[index(r)] = true;
        if (onRaise_) onRaise_();
    }
    // Run after every raise; the window hands the news to its dispatcher.
    void setRaiseHook(std::function<void()> hook) { onRaise_ = std::move(hook); }
    void clear(Request r) { flags_[index(r)] = false; }
    bool isRaised(Request r) const { return flags_[index(r)]; }
    void clearAll() { flags_.fill(false); }
    // The first raised flag in priority order, or -1.
    int firstRaised() const
    {
        for (std::size_t i = 0; i < RequestCount; ++i)
            if (flags_[i]) return static_cast<int>(i);
        return -1;
    }

private:
    static std::size_t index(Request r) { return static_cast<std::size_t>(r); }
    std::array<bool, RequestCount> flags_{};
    std::function<void()> onRaise_;
};
