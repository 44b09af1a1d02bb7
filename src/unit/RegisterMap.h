#pragma once
#include <cstdint>

// Every register block the tool exchanges with the unit. Shared by the pages,
// the status poll, the connection logic and the simulated unit.
namespace RegisterMap
{

// Function codes of the unit's own dialect.
constexpr std::uint8_t FnRead = 107;
constexpr std::uint8_t FnWriteBlock = 109;
constexpr std::uint8_t FnWriteOne = 103;
constexpr std::uint8_t FnWriteAck = 108;
constexpr std::uint8_t FnWriteMac = 104;
constexpr std::uint8_t ExceptionBit = 0x80;

// Unit addresses, one area of registers each.
constexpr int UnitSystem = 19;
constexpr int UnitNetwork = 20;
constexpr int UnitStatus = 21;
constexpr int UnitBacnet = 22;
constexpr int UnitNames = 26;
constexpr int Units[] = {UnitSystem, UnitNetwork, UnitStatus, UnitBacnet, UnitNames};
constexpr int RegistersPerUnit = 1000;

struct Block {
    int unit;
    std::uint16_t start;
    std::uint16_t count;
};

// Unit 19: identity, MAC address, commands and the network configuration lock.
constexpr Block Identity{UnitSystem, 20, 2};       // product code, firmware version
constexpr Block IdentityAndMac{UnitSystem, 20, 8}; // product code, firmware, MAC 1-6
constexpr Block MacAddress{UnitSystem, 22, 6};     // written with FnWriteMac only
constexpr Block NetworkLock{UnitSystem, 32, 1};
constexpr std::uint16_t RegProductCode = 20;
constexpr std::uint16_t RegFirmwareVersion = 21;
constexpr std::uint16_t RegCommand = 29;
constexpr std::uint16_t RegNetworkLock = 32;
constexpr std::uint16_t ProductCodeKrx50 = 2516;
constexpr std::uint16_t RestartCommand = 8234;
constexpr std::uint16_t NetworkLockedValue = 45851; // any other value: allowed
constexpr std::uint16_t NetworkAllowedValue = 0;

// Unit 20: the unit's own IP settings, the G50 address, the poll acknowledgement.
constexpr Block IpSettings{UnitNetwork, 7, 12}; // IP, gateway, mask; one octet a register
constexpr Block G50Address{UnitNetwork, 19, 4};
constexpr std::uint16_t RegAck = 29;
constexpr std::uint16_t AckValue = 0xFFFF;

// Unit 21: the live status block; registers 4-11 are the BACnet options.
constexpr Block Status{UnitStatus, 0, 40};
constexpr Block BacnetOptions{UnitStatus, 4, 8};

// Unit 22: BACnet Device object identifier and Device Name.
constexpr Block DeviceId{UnitBacnet, 0, 3};
constexpr Block DeviceName{UnitBacnet, 3, 11};

// Unit 26: 100 object names, ten registers each.
constexpr int NameCount = 100;
constexpr std::uint16_t NameRegisters = 10;
constexpr Block Name(int n) // n = 1..100
{
    return Block{UnitNames, static_cast<std::uint16_t>((n - 1) * NameRegisters), NameRegisters};
}

} // namespace RegisterMap
