/*
 * Declares three link options that exclude one another on a CLI11 app, then turns what was typed
 * into a LinkChoice or into a message naming the option at fault. AddLinkOptions only binds the
 * raw strings into LinkOptions. ParseLink runs after parsing and checks ip, then com, then device,
 * returning at the first one that is not empty.
 */
#include "cli/LinkOptions.h"

#include "link/ModBusTCPPro.h"
#include "platform/ComPortNames.h"
#include "session/UnitLink.h"

#include <CLI/CLI.hpp>

namespace
{
// The window's message for an address it cannot use.
const QString InvalidAddress = QStringLiteral("Invalid IP Address Selected.");

// The highest number a KRX_COMn variable can stand for; the system's own stop at 32.
constexpr int ComNumberMax = 255;

LinkParse error(const QString& option, const std::string& value, const QString& why)
{
    return {std::nullopt,
            QStringLiteral("%1 \"%2\": %3").arg(option, QString::fromStdString(value), why)};
}
} // namespace

void AddLinkOptions(CLI::App& app, LinkOptions& options)
{
    // The group name is the heading the three options share in the help text.
    const char* group = "Link (one of)";
    auto* ip = app.add_option("--ip", options.ip,
                              "the unit's IP address, optionally with a port (default 502)")
                   ->type_name("ADDRESS[:PORT]")
                   ->group(group);
    auto* com = app.add_option("--com", options.com,
                               "COM port number (or name, COM5) as the window lists it; "
                               "KRX_COMn=/dev/... points it at a device")
                    ->type_name("N")
                    ->group(group);
    auto* device = app.add_option("--device", options.device, "serial device path")
                       ->type_name("PATH")
                       ->group(group);
    // Each option excludes the other two, so CLI11 rejects any pair while parsing and ParseLink
    // sees at most one non-empty string.
    ip->excludes(com)->excludes(device);
    com->excludes(ip)->excludes(device);
    device->excludes(ip)->excludes(com);
}

LinkParse ParseLink(const LinkOptions& options)
{
    LinkChoice link;
    if (!options.ip.empty()) {
        QString address = QString::fromStdString(options.ip);
        // The default port applies when no colon is given.
        link.port = UnitTcpPort;
        const qsizetype colon = address.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            bool ok = false;
            link.port = address.mid(colon + 1).toInt(&ok);
            if (!ok || link.port < 1 || link.port > 65535)
                return error(QStringLiteral("--ip"), options.ip,
                             QStringLiteral("the port must be a number from 1 to 65535."));
            address.truncate(colon);
        }
        std::array<int, 4> octets{};
        if (!ParseDottedQuad(address, octets))
            return error(QStringLiteral("--ip"), options.ip, InvalidAddress);
        link.kind = LinkChoice::Kind::Network;
        // The stored address is rebuilt from the parsed octet numbers, not copied from the text
        // that was typed.
        link.address = QStringLiteral("%1.%2.%3.%4")
                           .arg(octets[0])
                           .arg(octets[1])
                           .arg(octets[2])
                           .arg(octets[3]);
        return {link, {}};
    }
    if (!options.com.empty()) {
        const QString text = QString::fromStdString(options.com);
        bool ok = false;
        // A plain number is tried first, then a name such as "COM5" through ComPortNumber. The
        // same 1 to ComNumberMax range check applies to both.
        int n = text.toInt(&ok);
        if (!ok) n = ComPortNumber(text);
        if (n < 1 || n > ComNumberMax)
            return error(QStringLiteral("--com"), options.com,
                         QStringLiteral("not a COM port number from 1 to %1.").arg(ComNumberMax));
        link.kind = LinkChoice::Kind::ComPort;
        link.comNumber = n;
        return {link, {}};
    }
    if (!options.device.empty()) {
        // The device path is taken as typed, with no check here.
        link.kind = LinkChoice::Kind::Device;
        link.device = QString::fromStdString(options.device);
        return {link, {}};
    }
    return {std::nullopt,
            QStringLiteral("No link given: use --ip ADDRESS[:PORT], --com N or --device PATH.")};
}
