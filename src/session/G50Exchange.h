#pragma once
#include "session/PageExchange.h"
#include "unit/G50Settings.h"

class RegisterAccess;

// The "G50" page's exchanges: one block, the G50's address.
namespace G50Exchange
{

struct Read {
    G50Settings settings;
    ExchangeOutcome outcome;
};
Read ReadSettings(RegisterAccess& registers);
ExchangeOutcome WriteSettings(RegisterAccess& registers, const G50Settings& settings);

} // namespace G50Exchange
