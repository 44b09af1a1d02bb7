#pragma once
#include "unit/RegisterMap.h"

#include <QString>
#include <cstdint>

class RegisterAccess;

// What the identification exchange (unit 19, registers 20 and 21) found, and what the
// firmware version it reports makes available.
struct Identification {
    static constexpr std::uint16_t AcceptedProductCode = RegisterMap::ProductCodeKrx50;

    int result = 0;                // the master's result code
    std::uint16_t productCode = 0; // 0 when the unit did not answer properly
    int firmware = 0;              // in hundredths (134 = v1.34); 0 without an answer

    bool answered() const;
    bool accepted() const { return answered() && productCode == AcceptedProductCode; }
    // The firmware gates.
    bool hasNetworkLock() const { return firmware > 133; } // "Allow Config Via Network"
    bool hasUdpPort() const { return firmware > 138; }     // BACnet UDP port
    bool canUpgrade() const { return firmware >= 999; }    // upgrade via network
};

// One identification request over the current link.
Identification ReadIdentification(RegisterAccess& registers);

// Why a connection is refused: no answer (or product code 0) or another product.
QString RefusalMessage(std::uint16_t productCode);
