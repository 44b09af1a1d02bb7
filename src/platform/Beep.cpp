/*
 * Records each beep's kind and a running count, then passes the kind to the installed sink if one
 * is set.
 */
#include "platform/Beep.h"

namespace
{
std::function<void(BeepKind)>& sink()
{
    // Built on first call, whatever the order of static set-up.
    static std::function<void(BeepKind)> s;
    return s;
}
BeepKind lastKind = BeepKind::Default;
int count = 0;
} // namespace

void MessageBeep(BeepKind kind)
{
    lastKind = kind;
    ++count;
    if (sink()) sink()(kind);
}

void SetBeepSink(std::function<void(BeepKind)> s)
{
    sink() = std::move(s);
}
BeepKind LastBeepKind()
{
    return lastKind;
}
int BeepCount()
{
    return count;
}
