#pragma once
#include <QList>
#include <QString>
#include <array>
#include <cstdint>

struct BacnetSettings;
struct NetworkSettings;

// Settings that pass the pages' own checks yet would leave the unit out of reach.
// Each finding says in words what is wrong, so that a page can ask before sending
// and the command-line tool can print the same.
namespace Reachability
{

using Address = std::array<std::uint16_t, 4>; // octets 0..255, first octet first

struct Finding {
    enum Kind {
        MaskNotContiguous,
        MaskAllLocal,   // 0.0.0.0
        MaskSingleHost, // 255.255.255.255
        UnitIsNetworkAddress,
        UnitIsBroadcastAddress,
        GatewayOutsideSubnet,
        BbmdUnset,
    };
    Kind kind;
    QString text;
};
using Findings = QList<Finding>;

// A gateway of 0.0.0.0 is "no gateway", a usual choice for a unit that only its
// own subnet talks to: it is not a finding. /31 and /32 subnets have no network or
// broadcast address of their own. A mask that is not contiguous defines no subnet,
// so it is the only finding then.
Findings CheckAddresses(const Address& ip, const Address& gateway, const Address& mask);
Findings Check(const NetworkSettings& settings);

// Registration with a BBMD at 0.0.0.0 never reaches one.
Findings CheckForeignDevice(bool registering, const Address& bbmd);
Findings Check(const BacnetSettings& settings);

// The warning a page shows before sending: the findings one a line, then whether
// to send anyway.
QString Question(const Findings& findings);

// What sending "Allow Config Via Network" unticked over a network link does.
QString LockWarning();

} // namespace Reachability
