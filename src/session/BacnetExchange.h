#pragma once
#include "session/PageExchange.h"
#include "unit/BacnetSettings.h"

class RegisterAccess;

// The "BACnet" page's exchanges: the Device ID and Device Name blocks (unit 22), then
// the options block (unit 21), read and written in that order.
namespace BacnetExchange
{

enum Step { DeviceId, DeviceName, Options };

struct Read {
    BacnetSettings settings; // each part from its step
    ExchangeOutcome outcome;
};
// udpPortAvailable: the firmware has the UDP port (Identification::hasUdpPort); without
// it the port read is the standard 47808, whatever the register holds.
Read ReadSettings(RegisterAccess& registers, bool udpPortAvailable);

// Every value as given, the UDP port too: a settings value read from a unit without the
// port holds the standard one.
ExchangeOutcome WriteSettings(RegisterAccess& registers, const BacnetSettings& settings);

} // namespace BacnetExchange
