/*
 * Converts four IP-address line edits into an octet array and formats octets as a dotted quad.
 */
#include "app/AddressFields.h"

#include "unit/IntegerText.h"

#include <QLineEdit>

bool ReadAddressFields(const std::array<QLineEdit*, 4>& fields, int (&octets)[4])
{
    for (std::size_t i = 0; i < 4; ++i) {
        // A non-number becomes -1 and fails the range check; octets before the failing field are
        // already written.
        const int v = IntegerTextOr(fields[i]->text(), -1);
        if (v < 0 || v > 255) return false;
        octets[i] = v;
    }
    return true;
}

QString DottedQuad(const int (&octets)[4])
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(octets[0])
        .arg(octets[1])
        .arg(octets[2])
        .arg(octets[3]);
}
