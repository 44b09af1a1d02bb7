#pragma once
#include "session/PageExchange.h"
#include "unit/NetworkSettings.h"
#include "unit/UnitIdentity.h"

class RegisterAccess;
struct MacAddress;

// The "Network" page's exchanges: its settings, the restart and the MAC address.
namespace NetworkExchange
{

// The Get's steps in order.
enum Step { Addresses, IdentityAndMac, Lock };

struct Read {
    NetworkSettings settings; // octets from step Addresses, allowConfig from step Lock
    UnitIdentity identity;    // from step IdentityAndMac
    ExchangeOutcome outcome;
};
// The IP settings block, then the identity and MAC block, then the lock register.
Read ReadSettings(RegisterAccess& registers);

// The IP settings block, then (only once it went through) the lock register, with
// function 103. The lock is written whatever the firmware: a unit without it (firmware
// 133 or lower, the page's box hidden and never ticked) is sent the locked value.
ExchangeOutcome WriteSettings(RegisterAccess& registers, const NetworkSettings& settings);

// The restart command (function 103, register 29 of unit 19).
ExchangeOutcome Restart(RegisterAccess& registers);

// Programs the MAC address (function 104). Meant for the serial line only: the caller
// decides, as nothing here knows the link.
ExchangeOutcome WriteMac(RegisterAccess& registers, const MacAddress& mac);

} // namespace NetworkExchange
