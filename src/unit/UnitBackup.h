#pragma once
#include "unit/BacnetSettings.h"
#include "unit/G50Settings.h"
#include "unit/NetworkSettings.h"
#include "unit/ObjectNames.h"
#include "unit/UnitIdentity.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <variant>

// Everything a restore writes back to a unit, and for information the identity of
// the unit it was read from. The backup file of both tools.
struct UnitBackup {
    // The file's "format"; a reader refuses any other.
    static constexpr int Format = 1;

    NetworkSettings network; // addresses and "Allow Config Via Network"
    G50Settings g50;
    BacnetSettings bacnet;
    std::array<QByteArray, ObjectNames::Count> names; // names[0] is address 1
    UnitIdentity identity;                            // not written back

    QByteArray& name(int address) { return names[std::size_t(address - 1)]; }
    const QByteArray& name(int address) const { return names[std::size_t(address - 1)]; }
};

// Why a file was refused: the JSON path of the first bad value ("bacnet.deviceId",
// "names[4].name") and the reason, the page's own message where a page checks it.
struct BackupError {
    QString field;
    QString message;
    QString text() const
    {
        return field.isEmpty() ? message : field + QStringLiteral(": ") + message;
    }
};

// The file, JSON (Qt writes an object's keys in alphabetical order), for example:
//   {"format": 1,
//    "unit": {"productCode": 2516, "firmware": "1.34", "mac": "00:1a:2b:3c:4d:5e"},
//    "network": {"ip": "192.168.1.10", "gateway": "192.168.1.254", "mask": "255.255.255.0",
//                "allowConfigViaNetwork": true},
//    "g50": {"ip": "192.168.1.20"},
//    "bacnet": {"deviceId": 1001, "deviceName": "KRX", "udpPort": 47808,
//               "newSettingComparison": false, "foreignDevice": false,
//               "bbmd": "0.0.0.0", "timeToLive": 1800},
//    "names": [{"address": 1, "name": "Unit001"}, ... 100 entries]}
//
// Names and the Device Name are the unit's bytes, one character each, as Latin-1
// code points U+0000 to U+00FF (the window's own TextFromBytes). The file is
// written in ASCII: a printable ASCII byte stands as itself and every other byte as
// the escape \u00XX, so "Caf\u00e9\u0000" is the five bytes 43 61 66 E9 00. A
// reader accepts the same characters unescaped; one above U+00FF is refused.
QByteArray BackupToJson(const UnitBackup& backup);

// Reads the whole file and checks every value before returning any: the pages'
// rules and messages for what a page checks (addresses, Device ID, UDP port, BBMD,
// time to live), and for the rest that it fits its registers. What a page does not
// check when foreign-device registration is off (BBMD, time to live) is kept as
// the file says, so a restore writes back exactly what a backup read.
std::variant<UnitBackup, BackupError> BackupFromJson(const QByteArray& json);
