/*
 * Turns the twelve octet fields into settings, and maps the lock register to the tick box and
 * back. Only NetworkLockedValue reads as locked, while writing uses either it or
 * NetworkAllowedValue.
 */
#include "unit/NetworkSettings.h"

#include "unit/OctetFields.h"
#include "unit/RegisterMap.h"

const QString NetworkSettings::InvalidData =
    QStringLiteral("Unable To Send New Network Settings Due To Invalid Data.");

bool NetworkSettings::AllowedByLock(std::uint16_t lock)
{
    return lock != RegisterMap::NetworkLockedValue;
}

std::uint16_t NetworkSettings::lockValue() const
{
    return allowConfig ? RegisterMap::NetworkAllowedValue : RegisterMap::NetworkLockedValue;
}

std::array<QString, NetworkSettings::OctetCount> NetworkSettings::octetTexts() const
{
    return OctetFields::Texts(octets);
}

std::variant<NetworkSettings, FieldError>
NetworkSettings::FromFields(const std::array<QString, OctetCount>& texts, bool allowConfig)
{
    const auto parsed = OctetFields::ParseAll(texts);
    // ParseAll yields the index of the first bad field, and that index becomes the field the page
    // marks.
    if (const int* bad = std::get_if<int>(&parsed)) return FieldError{*bad, InvalidData};
    return NetworkSettings{std::get<0>(parsed), allowConfig};
}
