#pragma once

// Outcome of one exchange with the unit. Failures travel only as these codes;
// register values travel only with Reply.
namespace ResultCode
{
constexpr int Reply = 1;     // reply received; for a read the values were stored
constexpr int Exception = 2; // exception reply (function | 0x80)
constexpr int NoReply = 0;   // nothing within the time-out
constexpr int Failure = -1;  // anything else
} // namespace ResultCode
