// krx-cfg LINK get network|g50|bacnet|names|all: the pages' Gets, shown as text or as
// the backup file's sections (--json), so a script reads one format everywhere.
#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/Exit.h"
#include "cli/UnitRead.h"
#include "cli/UnitSession.h"
#include "unit/BackupDiff.h"
#include "unit/UnitBackup.h"

#include <CLI/CLI.hpp>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <memory>

namespace
{
// Formats four consecutive values from the pointer. The network block holds the address, gateway
// and mask at offsets 0, 4 and 8, so each call reads its own four.
QString dotted(const std::uint16_t* octets)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(octets[0])
        .arg(octets[1])
        .arg(octets[2])
        .arg(octets[3]);
}

QString yesNo(bool on)
{
    return on ? QStringLiteral("yes") : QStringLiteral("no");
}

// The negative width left-aligns the label and colon in 30 characters. "Device ID:" (10
// characters) gets 20 spaces of padding, then a space, then the value.
QString line(const char* label, const QString& value)
{
    return QStringLiteral("%1 %2\n")
        .arg(QString::fromLatin1(label) + QLatin1Char(':'), -30)
        .arg(value);
}

// Each requested page adds a bracketed heading and its lines, always in the order network, G50,
// BACnet, names. The Network section also shows the firmware and MAC address read with it.
QString text(const UnitBackup& b, const UnitRead::Parts& parts)
{
    QString out;
    if (parts.network) {
        out += QStringLiteral("[Network]\n") + line("IP Address", dotted(&b.network.octets[0])) +
               line("Gateway Address", dotted(&b.network.octets[4])) +
               line("Subnet Mask", dotted(&b.network.octets[8])) +
               line("Allow Config Via Network", yesNo(b.network.allowConfig)) +
               line("Firmware", b.identity.firmwareLabel()) +
               line("MAC Address", b.identity.mac.label());
    }
    if (parts.g50)
        out += QStringLiteral("[G50]\n") + line("IP Address", dotted(b.g50.octets.data()));
    if (parts.bacnet) {
        const BacnetSettings& s = b.bacnet;
        out += QStringLiteral("[BACnet]\n") + line("Device ID", QString::number(s.deviceId)) +
               line("Device Name", QuotedBytes(s.deviceName)) +
               line("UDP Port", QString::number(s.udpPort)) +
               line("New Setting Comparison", yesNo(s.comparison)) +
               line("Register as a Foreign Device", yesNo(s.foreignDevice)) +
               line("BBMD IP Address", dotted(s.bbmd.data())) +
               line("Time To Live", QString::number(s.timeToLive));
    }
    if (parts.names) {
        out += QStringLiteral("[Unit Names]\n");
        // Names are numbered from 1 to ObjectNames::Count inclusive. Each line gives the object's
        // address text, then the quoted name bytes.
        for (int n = 1; n <= ObjectNames::Count; ++n)
            out += ObjectNames::addressText(n) + QLatin1Char(' ') + QuotedBytes(b.name(n)) +
                   QLatin1Char('\n');
    }
    return out;
}

QJsonObject json(const UnitBackup& b, const UnitRead::Parts& parts)
{
    // The whole backup is converted and only the wanted sections are copied, so --json output uses
    // the backup file's own layout for each section.
    const QJsonObject all = QJsonDocument::fromJson(BackupToJson(b)).object();
    QJsonObject out;
    // The network page brings two sections, "network" and "unit", and both follow parts.network.
    const std::pair<bool, const char*> sections[] = {{parts.network, "network"},
                                                     {parts.network, "unit"},
                                                     {parts.g50, "g50"},
                                                     {parts.bacnet, "bacnet"},
                                                     {parts.names, "names"}};
    for (const auto& [wanted, key] : sections)
        if (wanted) out.insert(QLatin1String(key), all.value(QLatin1String(key)));
    return out;
}
} // namespace

void AddGetCommand(CLI::App& app, CommandTable& table)
{
    // The page name is shared because CLI11 fills it during parsing, after this function has
    // returned.
    auto page = std::make_shared<std::string>();
    CLI::App* get = app.add_subcommand("get", "Read a page's settings (all: every page)");
    // IsMember makes CLI11 reject any other page name as bad usage before the command's work runs.
    get->add_option("page", *page, "network, g50, bacnet, names or all")
        ->required()
        ->check(CLI::IsMember({"network", "g50", "bacnet", "names", "all"}));
    table.add(get, [page](CommandContext& c) {
        const bool all = *page == "all";
        // "all" sets every part. For example, "g50" gives {false, true, false, false}.
        const UnitRead::Parts parts{all || *page == "network", all || *page == "g50",
                                    all || *page == "bacnet", all || *page == "names"};
        UnitBackup backup;
        // A failed read returns its status at once, and nothing is printed on standard output.
        if (const int status = UnitRead::Read(c, parts, backup); status != Exit::Success)
            return status;
        if (c.json)
            PrintJson(json(backup, parts));
        else
            PrintText(text(backup, parts));
        return Exit::Success;
    });
}
