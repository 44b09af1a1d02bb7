#include "unit/OctetFields.h"

#include "unit/IntegerText.h"

namespace OctetFields
{

QString Text(std::uint16_t value)
{
    return QString::asprintf("%.3d", int(value));
}

std::optional<std::uint16_t> Parse(const QString& text)
{
    // Not an integer counts as -1, which fails the range test like any other stray value.
    const int v = IntegerTextOr(text, -1);
    if (v < 0 || v > 255) return std::nullopt;
    return static_cast<std::uint16_t>(v);
}

} // namespace OctetFields
