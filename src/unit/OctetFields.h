#pragma once
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <variant>

// Address fields that hold one octet each, one register per octet.
namespace OctetFields
{

// At least three digits, zero-padded: 1 gives "001", 300 gives "300".
QString Text(std::uint16_t value);

// The integer text rule, then the range 0..255.
std::optional<std::uint16_t> Parse(const QString& text);

template <std::size_t N> std::array<QString, N> Texts(const std::array<std::uint16_t, N>& values)
{
    std::array<QString, N> t;
    for (std::size_t i = 0; i < N; ++i)
        t[i] = Text(values[i]);
    return t;
}

// The values in field order, or the index of the first field that is not an octet.
template <std::size_t N>
std::variant<std::array<std::uint16_t, N>, int> ParseAll(const std::array<QString, N>& texts)
{
    std::array<std::uint16_t, N> values{};
    for (std::size_t i = 0; i < N; ++i) {
        const auto v = Parse(texts[i]);
        if (!v) return static_cast<int>(i);
        values[i] = *v;
    }
    return values;
}

} // namespace OctetFields
