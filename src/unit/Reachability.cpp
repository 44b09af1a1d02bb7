/*
 * Judges addresses as 32-bit numbers, each quad packed with its first octet highest. The mask is
 * tested for contiguity first, and only a contiguous mask goes on to the subnet checks, which can
 * add several findings at once. The settings overloads cut the flat octet arrays into quads, and
 * Question and LockWarning turn the results into dialog text with '\r' as the line break.
 */
#include "unit/Reachability.h"

#include "unit/BacnetSettings.h"
#include "unit/NetworkSettings.h"

#include <bit>

namespace Reachability
{
namespace
{
std::uint32_t toBits(const Address& a)
{
    return std::uint32_t(a[0]) << 24 | std::uint32_t(a[1]) << 16 | std::uint32_t(a[2]) << 8 |
           std::uint32_t(a[3]);
}

QString dotted(std::uint32_t bits)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(bits >> 24)
        .arg(bits >> 16 & 255)
        .arg(bits >> 8 & 255)
        .arg(bits & 255);
}

Address slice(const std::array<std::uint16_t, NetworkSettings::OctetCount>& octets, std::size_t at)
{
    return {octets[at], octets[at + 1], octets[at + 2], octets[at + 3]};
}
} // namespace

Findings CheckAddresses(const Address& ipOctets, const Address& gatewayOctets,
                        const Address& maskOctets)
{
    const std::uint32_t ip = toBits(ipOctets), gateway = toBits(gatewayOctets),
                        mask = toBits(maskOctets);
    const std::uint32_t hostBits = ~mask;
    // Contiguous: the host bits are all ones below the highest of them.
    if ((hostBits & (hostBits + 1)) != 0)
        return {{Finding::MaskNotContiguous,
                 QStringLiteral("The subnet mask %1 is not contiguous: its 1 bits must all come "
                                "before its 0 bits.")
                     .arg(dotted(mask))}};

    Findings found;
    const int prefix = std::popcount(mask);
    const QString subnet = QStringLiteral("%1/%2").arg(dotted(ip & mask)).arg(prefix);
    if (prefix == 0)
        found.append({Finding::MaskAllLocal,
                      QStringLiteral("The subnet mask 0.0.0.0 makes every address local, so the "
                                     "unit would never use its gateway.")});
    if (prefix == 32)
        found.append({Finding::MaskSingleHost,
                      QStringLiteral("The subnet mask 255.255.255.255 leaves no other address on "
                                     "the unit's own subnet.")});
    if (prefix <= 30 && (ip & hostBits) == 0)
        found.append({Finding::UnitIsNetworkAddress,
                      QStringLiteral("The IP address %1 is the network address of its subnet %2.")
                          .arg(dotted(ip), subnet)});
    if (prefix <= 30 && (ip & hostBits) == hostBits)
        found.append({Finding::UnitIsBroadcastAddress,
                      QStringLiteral("The IP address %1 is the broadcast address of its subnet %2.")
                          .arg(dotted(ip), subnet)});
    if (gateway != 0 && (gateway & mask) != (ip & mask))
        found.append({Finding::GatewayOutsideSubnet,
                      QStringLiteral("The gateway %1 is outside the unit's subnet %2.")
                          .arg(dotted(gateway), subnet)});
    return found;
}

Findings Check(const NetworkSettings& s)
{
    // Offsets 0, 4 and 8 follow the IP, gateway, mask field order.
    return CheckAddresses(slice(s.octets, 0), slice(s.octets, 4), slice(s.octets, 8));
}

Findings CheckForeignDevice(bool registering, const Address& bbmd)
{
    // Gives no finding when not registering, whatever the BBMD holds.
    if (!registering || toBits(bbmd) != 0) return {};
    return {{Finding::BbmdUnset,
             QStringLiteral("\"Register as a Foreign Device\" is ticked but the BBMD address is "
                            "0.0.0.0.")}};
}

Findings Check(const BacnetSettings& s)
{
    return CheckForeignDevice(s.foreignDevice, s.bbmd);
}

QString Question(const Findings& findings)
{
    QString text = QStringLiteral("These settings may leave the unit out of reach:");
    for (const Finding& f : findings)
        text += QLatin1Char('\r') + f.text;
    return text + QStringLiteral("\rSend them anyway?");
}

QString LockWarning()
{
    return QStringLiteral(
        "\"Allow Config Via Network\" is not ticked: this Send locks network configuration of "
        "the Velmora KRX-50.\rIt can then only be re-enabled over a serial connection.");
}

} // namespace Reachability
