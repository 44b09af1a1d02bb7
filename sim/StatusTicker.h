#pragma once
#include "sim/RegisterSpace.h"

namespace krxsim
{

// Moves the live status block of unit 21 once a second like a working unit.
// Registers 4-11 (the BACnet options) and 39 (the bit switches) are never touched.
class StatusTicker
{
public:
    static constexpr int RingSize = 4352;
    static constexpr int TxBuffers = 4;

    // Power on: the unit has just started and knows nothing yet.
    void reset(RegisterSpace& regs);
    // One more second of running.
    void tick(RegisterSpace& regs);
    int seconds() const { return m_seconds; }

private:
    void write(RegisterSpace& regs);

    int m_seconds = 0;
    int m_ringHead = 0;
    int m_pollState = 2;
    int m_group = 1;
};

} // namespace krxsim
