/*
 * Converts between the six MAC bytes and the texts of the MAC address dialog. Each byte shows as
 * two lower-case hex digits, and FromFields reads the texts back, reporting the first field
 * outside 0..255. SerialNumber and SerialFields treat fields 4-6 as one 24-bit number.
 */
#include "unit/MacAddress.h"

#include "unit/IntegerText.h"

#include <QStringList>

namespace
{
QString hexByte(int value)
{
    // As C's "%.2x" prints an int: a negative one shows its two's complement.
    return QString::asprintf("%.2x", static_cast<unsigned>(value));
}
} // namespace

const QString MacAddress::InvalidData =
    QStringLiteral("Unable To Send MAC Address Due To Invalid Data.");

QString MacAddress::label() const
{
    QStringList parts;
    for (std::uint16_t b : bytes)
        parts << hexByte(b);
    return parts.join(QLatin1Char(':'));
}

std::array<QString, MacAddress::ByteCount> MacAddress::fieldTexts() const
{
    std::array<QString, ByteCount> t;
    for (std::size_t i = 0; i < ByteCount; ++i)
        t[i] = hexByte(bytes[i]);
    return t;
}

int MacAddress::SerialNumber(const QString& field4, const QString& field5, const QString& field6)
{
    // The '$' prefix makes the joined fields read as hexadecimal: "12", "34", "56" give $123456 =
    // 1193046.
    return IntegerTextOr(QLatin1Char('$') + field4 + field5 + field6, 0);
}

std::array<QString, 3> MacAddress::SerialFields(int n)
{
    // For 1193046 (0x123456), the bytes 18, 52 and 86 give "12", "34" and "56".
    return {hexByte(n / 65536), hexByte(n % 65536 / 256), hexByte(n % 256)};
}

std::variant<MacAddress, FieldError>
MacAddress::FromFields(const std::array<QString, ByteCount>& texts)
{
    MacAddress mac;
    for (std::size_t i = 0; i < ByteCount; ++i) {
        const int v = IntegerTextOr(QLatin1Char('$') + texts[i], -1);
        if (v < 0 || v > 255) return FieldError{static_cast<int>(i), InvalidData};
        mac.bytes[i] = static_cast<std::uint16_t>(v);
    }
    return mac;
}
