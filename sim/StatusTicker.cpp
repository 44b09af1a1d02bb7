/*
 * Writes a simulated status block each second from a seconds counter and a few counters of its
 * own. reset goes back to second zero and tick adds one second; both end by recomputing every
 * status register it writes. Those values therefore depend only on this state and on register 5.
 */
#include "sim/StatusTicker.h"

#include "unit/RegisterMap.h"

namespace krxsim
{

using RegisterMap::UnitStatus;

namespace
{
// G50 activity bits in the order a starting unit reaches them: cable first, then the G50 steps.
constexpr int G50Order[] = {4, 0, 1, 2, 3};
} // namespace

void StatusTicker::reset(RegisterSpace& regs)
{
    m_seconds = 0;
    m_ringHead = 0;
    m_pollState = 2;
    m_group = 1;
    write(regs);
}

void StatusTicker::tick(RegisterSpace& regs)
{
    ++m_seconds;
    // The ring head moves by 64 plus a step below 190 that depends on the seconds, wrapped at
    // RingSize: at second 1 it moves 64+37=101, from 0 to 101.
    m_ringHead = (m_ringHead + 64 + (m_seconds * 37) % 190) % RingSize;
    // pollState counts from 3 to 10 and then back to 2. Each wrap advances the group through 1 to
    // 50 and then back to 1.
    if (++m_pollState > 10) {
        m_pollState = 2;
        m_group = m_group % 50 + 1;
    }
    write(regs);
}

void StatusTicker::write(RegisterSpace& regs)
{
    const int s = m_seconds;
    regs.setValue(UnitStatus, 0, s >= 4 ? 1 : 0); // Mnet up a little after the G50 link
    regs.setValue(UnitStatus, 3, s >= 2 ? 1 : 0);

    quint16 g50 = 0;
    // One more bit is set each second for the first five seconds, in G50Order: after 2 seconds the
    // value has bits 4 and 0 set, which is 0x11.
    for (int i = 0; i < 5 && i < s; ++i)
        g50 |= quint16(1u << G50Order[i]);
    regs.setValue(UnitStatus, 14, g50);

    quint16 bacnet = 0;
    if (s >= 2) bacnet |= 0x01;
    if (regs.value(UnitStatus, 5) == 1) {
        bacnet |= 0x02;
        if (s >= 3) bacnet |= 0x04;
        if (s >= 4) bacnet |= 0x08;
    }
    if (s >= 6 && s % 7 < 2) bacnet |= 0x10;
    regs.setValue(UnitStatus, 15, bacnet);

    regs.setValue(UnitStatus, 18, quint16(s % 4));
    // At second 3 the backlog is 159, so register 20 is the ring head minus 159, wrapped into the
    // ring.
    const int backlog = s == 0 ? 0 : (s * 53) % 400;
    regs.setValue(UnitStatus, 19, quint16(m_ringHead));
    regs.setValue(UnitStatus, 20, quint16((m_ringHead - backlog + RingSize) % RingSize));
    regs.setValue(UnitStatus, 21, 2);
    regs.setValue(UnitStatus, 22, TxBuffers);
    for (int i = 0; i < 15; ++i)
        regs.setValue(UnitStatus, 23 + i, i < TxBuffers && s > 0 && (s + i) % 3 == 0 ? 1 : 0);
    // The high byte is the poll state and the low byte the group: state 3 with group 1 gives
    // 0x0301, which is 769.
    regs.setValue(UnitStatus, 38, quint16(s > 0 ? (m_pollState << 8 | m_group) : 0));
}

} // namespace krxsim
