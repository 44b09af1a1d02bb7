#pragma once
#include "unit/UnitBackup.h"

// A unit's settings with no field at its default, and names that hold every kind
// of byte a unit may: printable ASCII, NUL, control bytes, DEL, bytes above 127.
inline UnitBackup SampleBackup()
{
    UnitBackup b;
    b.network.octets = {192, 168, 1, 10, 192, 168, 1, 254, 255, 255, 255, 0};
    b.network.allowConfig = true;
    b.g50.octets = {192, 168, 1, 20};
    b.bacnet.deviceId = 4194302;
    b.bacnet.deviceName = QByteArray("Hall \"A\"\\\x00\x01\x7F\x80\xE9\xFF", 15);
    b.bacnet.udpPort = 47809;
    b.bacnet.comparison = true;
    b.bacnet.foreignDevice = true;
    b.bacnet.bbmd = {10, 0, 0, 1};
    b.bacnet.timeToLive = 600;
    for (int n = 1; n <= ObjectNames::Count; ++n)
        b.name(n) = ObjectNames::defaultName(n).toLatin1();
    b.name(2) = QByteArray("\x00\x00\x00", 3);
    b.name(3) = QByteArray("\xC3\xA9\x0D\x0A\t,\"", 7); // UTF-8 of e-acute, CRLF: as bytes
    b.name(4) = QByteArray("ABCDEFGHIJKLMNOPQRS");      // 19, the longest
    b.name(5) = QByteArray();
    b.identity.productCode = 2516;
    b.identity.firmware = 139;
    b.identity.mac.bytes = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0xfe};
    return b;
}
