/*
 * Parses the text of numeric entry fields into an int, digit by digit, with a variant that returns
 * a fallback for text that is not a number.
 */
#include "unit/IntegerText.h"

#include <cstdint>
#include <limits>

namespace
{

// Also returns -1 for a digit too large for the base, so A fails in decimal.
int digitValue(char16_t c, int base)
{
    int value = -1;
    if (c >= u'0' && c <= u'9')
        value = c - u'0';
    else if (c >= u'a' && c <= u'f')
        value = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
        value = c - u'A' + 10;
    return value < base ? value : -1;
}

} // namespace

std::optional<int> ParseIntegerText(const QString& text)
{
    const qsizetype size = text.size();
    qsizetype i = 0;
    // Only spaces are skipped, not tabs, and trailing blanks fail like any other non-digit.
    while (i < size && text[i] == u' ')
        ++i;

    auto at = [&](qsizetype k) { return k < size ? text[k].unicode() : u'\0'; };
    bool negative = false;
    int base = 10;
    if (at(i) == u'$' || at(i) == u'x' || at(i) == u'X') {
        base = 16;
        i += 1;
    } else if (at(i) == u'0' && (at(i + 1) == u'x' || at(i + 1) == u'X')) {
        base = 16;
        i += 2;
    } else if (at(i) == u'-' || at(i) == u'+') {
        negative = at(i) == u'-';
        i += 1;
    }
    // Empty text, blanks only, or a bare prefix or sign such as $ or - is not a number.
    if (i == size) return std::nullopt;

    // A negative value may reach one past INT_MAX, which is INT_MIN.
    const std::int64_t limit = std::int64_t(std::numeric_limits<int>::max()) + (negative ? 1 : 0);
    std::int64_t value = 0;
    for (; i < size; ++i) {
        const int digit = digitValue(text[i].unicode(), base);
        if (digit < 0) return std::nullopt;
        value = value * base + digit;
        // The value is checked after every digit, so the 64-bit value never overflows.
        if (value > limit) return std::nullopt;
    }
    return static_cast<int>(negative ? -value : value);
}

int IntegerTextOr(const QString& text, int fallback)
{
    return ParseIntegerText(text).value_or(fallback);
}
