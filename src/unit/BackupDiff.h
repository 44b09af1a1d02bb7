#pragma once
#include "unit/UnitBackup.h"

#include <QList>
#include <QString>

// One setting that a restore would change, in the pages' order. The block says
// which write carries it, so that a restore writes only blocks that differ.
struct SettingDifference {
    enum class Block {
        NetworkAddresses, // unit 20, registers 7-18
        NetworkLock,      // unit 19, register 32
        G50Address,
        DeviceId,
        DeviceName,
        BacnetOptions, // comparison, foreign device, BBMD, time to live, UDP port
        Name,          // the name at `address`
    };
    Block block;
    int address = 0; // names only: 1..100
    QString page;    // "Network", "G50", "BACnet", "Unit Names"
    QString setting; // the page's label, "Subnet Mask"; for a name its address "005"
    QString fileValue;
    QString unitValue;
};

// What a restore of `file` would change on the unit that `unit` was read from: all
// but the Network page's settings unless includeNetwork. Empty when nothing differs.
// Addresses read "192.168.1.10", check boxes "yes" or "no", numbers in decimal, and
// names and the Device Name in double quotes with \" and \\ for those two characters
// and \xHH for every byte outside printable ASCII.
QList<SettingDifference> DiffBackups(const UnitBackup& unit, const UnitBackup& file,
                                     bool includeNetwork);

// A name or Device Name as DiffBackups shows it.
QString QuotedBytes(const QByteArray& bytes);
