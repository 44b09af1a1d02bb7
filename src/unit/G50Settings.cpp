/*
 * Converts the G50 page's four octet fields to and from G50Settings through OctetFields.
 */
#include "unit/G50Settings.h"

#include "unit/OctetFields.h"

const QString G50Settings::InvalidData =
    QStringLiteral("Unable To Send New G50 Settings Due To Invalid Data.");

std::array<QString, G50Settings::OctetCount> G50Settings::octetTexts() const
{
    return OctetFields::Texts(octets);
}

std::variant<G50Settings, FieldError>
G50Settings::FromFields(const std::array<QString, OctetCount>& texts)
{
    const auto parsed = OctetFields::ParseAll(texts);
    // The bad octet's index serves directly as the field index, and all four octets share one
    // message.
    if (const int* bad = std::get_if<int>(&parsed)) return FieldError{*bad, InvalidData};
    return G50Settings{std::get<0>(parsed)};
}
