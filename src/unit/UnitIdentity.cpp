/*
 * Decodes the identity registers in order, product code then firmware then one MAC byte per
 * register, and formats the firmware label.
 */
#include "unit/UnitIdentity.h"

UnitIdentity UnitIdentity::Decode(const std::array<std::uint16_t, RegisterCount>& registers)
{
    UnitIdentity id;
    id.productCode = registers[0];
    id.firmware = registers[1];
    for (std::size_t i = 0; i < MacAddress::ByteCount; ++i)
        id.mac.bytes[i] = registers[2 + i];
    return id;
}

QString UnitIdentity::firmwareLabel() const
{
    return QString::asprintf("KT%.4d v%.1d.%.2d", int(productCode), firmware / 100, firmware % 100);
}
