/*
 * Reads and writes the BACnet page's three register blocks in a fixed order through one
 * ExchangeSteps, which tracks the outcome of the whole sequence and reports it at the end.
 */
#include "session/BacnetExchange.h"

namespace BacnetExchange
{

Read ReadSettings(RegisterAccess& registers, bool udpPortAvailable)
{
    Read r;
    BacnetSettings& s = r.settings;
    ExchangeSteps steps(registers);
    BacnetSettings::IdRegisters id{};
    // Each part of the settings is decoded only when its own read succeeded; otherwise it keeps
    // its default value.
    if (steps.read(RegisterMap::DeviceId, id.data()))
        s.deviceId = BacnetSettings::decodeDeviceId(id);
    BacnetSettings::NameRegisters name{};
    if (steps.read(RegisterMap::DeviceName, name.data()))
        s.deviceName = BacnetSettings::decodeDeviceName(name);
    BacnetSettings::OptionRegisters options{};
    if (steps.read(RegisterMap::BacnetOptions, options.data())) {
        s.decodeOptions(options);
        // Replaced only when the options block was read, so a failed read leaves the port as it
        // was.
        if (!udpPortAvailable) s.udpPort = BacnetSettings::StandardUdpPort;
    }
    r.outcome = steps.outcome();
    return r;
}

ExchangeOutcome WriteSettings(RegisterAccess& registers, const BacnetSettings& settings)
{
    ExchangeSteps steps(registers);
    // A failed step ends the exchanges: the steps after it send nothing.
    steps.write(RegisterMap::DeviceId, BacnetSettings::encodeDeviceId(settings.deviceId).data());
    steps.write(RegisterMap::DeviceName,
                BacnetSettings::encodeDeviceName(settings.deviceName).data());
    steps.write(RegisterMap::BacnetOptions, settings.encodeOptions().data());
    return steps.outcome();
}

} // namespace BacnetExchange
