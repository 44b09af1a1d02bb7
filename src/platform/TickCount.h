#pragma once
#include <cstdint>

// Milliseconds since an arbitrary start, from a steady clock; wraps like a 32-bit tick count.
std::uint32_t TickCount();
