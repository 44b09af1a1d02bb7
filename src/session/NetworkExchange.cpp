/*
 * Runs the network page's reads and writes as ExchangeSteps, so each sequence stops at its first
 * failure and reports which block it was.
 */
#include "session/NetworkExchange.h"

#include "unit/MacAddress.h"

namespace NetworkExchange
{

Read ReadSettings(RegisterAccess& registers)
{
    using namespace RegisterMap;
    Read r;
    ExchangeSteps steps(registers);
    std::array<std::uint16_t, UnitIdentity::RegisterCount> identity{};
    std::uint16_t lock = 0;
    // The identity is decoded only when both block reads went through; a failed first read turns
    // the second into a no-op returning false.
    if (steps.read(IpSettings, r.settings.octets.data()) &&
        steps.read(RegisterMap::IdentityAndMac, identity.data()))
        r.identity = UnitIdentity::Decode(identity);
    // If an earlier step failed, this read exchanges nothing and allowConfig keeps its default.
    if (steps.read(NetworkLock, &lock))
        r.settings.allowConfig = NetworkSettings::AllowedByLock(lock);
    r.outcome = steps.outcome();
    return r;
}

ExchangeOutcome WriteSettings(RegisterAccess& registers, const NetworkSettings& settings)
{
    using namespace RegisterMap;
    ExchangeSteps steps(registers);
    steps.write(IpSettings, settings.octets.data());
    // writeOne does nothing once the address block write has failed, and that is what keeps the
    // lock behind the addresses.
    steps.writeOne(UnitSystem, RegNetworkLock, settings.lockValue()); // only after the addresses
    return steps.outcome();
}

ExchangeOutcome Restart(RegisterAccess& registers)
{
    using namespace RegisterMap;
    ExchangeSteps steps(registers);
    steps.writeOne(UnitSystem, RegCommand, RestartCommand);
    return steps.outcome();
}

ExchangeOutcome WriteMac(RegisterAccess& registers, const MacAddress& mac)
{
    ExchangeSteps steps(registers);
    steps.write(RegisterMap::MacAddress, mac.bytes.data(), RegisterMap::FnWriteMac);
    return steps.outcome();
}

} // namespace NetworkExchange
