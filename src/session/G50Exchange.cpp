/*
 * Reads or writes the G50 address register block as a single exchange step, using the settings'
 * octets as its buffer and returning that step's outcome.
 */
#include "session/G50Exchange.h"

namespace G50Exchange
{

Read ReadSettings(RegisterAccess& registers)
{
    Read r;
    ExchangeSteps steps(registers);
    steps.read(RegisterMap::G50Address, r.settings.octets.data());
    r.outcome = steps.outcome();
    return r;
}

ExchangeOutcome WriteSettings(RegisterAccess& registers, const G50Settings& settings)
{
    ExchangeSteps steps(registers);
    steps.write(RegisterMap::G50Address, settings.octets.data());
    return steps.outcome();
}

} // namespace G50Exchange
