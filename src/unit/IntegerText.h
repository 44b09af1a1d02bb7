#pragma once
#include <QString>
#include <optional>

// The one conversion behind every numeric entry field: leading blanks, then either
// an optionally signed decimal number or a hexadecimal one after "$", "x", "X", "0x"
// or "0X", and nothing after it. The value must fit a signed 32-bit integer; hex is
// read as a plain number, so "$FFFFFFFF" is out of range, not -1.
std::optional<int> ParseIntegerText(const QString& text);

// The value, or fallback when the text is not an integer.
int IntegerTextOr(const QString& text, int fallback);
