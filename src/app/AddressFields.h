#pragma once
#include <QString>
#include <array>

class QLineEdit;

// Reads four IP address fields in order by the integer text rule; false at the
// first one that is not a number from 0 to 255.
bool ReadAddressFields(const std::array<QLineEdit*, 4>& fields, int (&octets)[4]);
// "10.1.2.3": no leading zeros.
QString DottedQuad(const int (&octets)[4]);
