// krx-cfg LINK set network|g50|bacnet: a page's Send with only the given values changed.
// The page's blocks are read, the whole page checked with its rules and messages, then
// written in its order, stopping at the first failure. What the window asks about
// before sending is refused (exit 2) unless --force.
#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/Exit.h"
#include "cli/UnitRead.h"
#include "cli/UnitSession.h"
#include "session/BacnetExchange.h"
#include "session/G50Exchange.h"
#include "session/NetworkExchange.h"
#include "unit/OctetFields.h"
#include "unit/Reachability.h"
#include "unit/RegisterBytes.h"

#include <CLI/CLI.hpp>
#include <QStringList>
#include <memory>
#include <optional>

namespace
{
// This hint follows the list of reasons whenever a send is refused.
const QString ForceHint = QStringLiteral("Not sent; --force sends anyway.");

using Opt = std::optional<std::string>;

// Puts "A.B.C.D" into four field texts; false when it has not four parts.
bool putAddress(const Opt& option, QString* fields)
{
    // An absent option leaves the fields as read and counts as success.
    if (!option) return true;
    const QStringList parts = QString::fromStdString(*option).split(QLatin1Char('.'));
    // Only the count of parts is checked here: "10.0.0" fails, while "10.0.0.x" passes on to
    // FromFields, which judges each octet's text. Trimming lets "10. 0.0.1" through.
    if (parts.size() != 4) return false;
    for (int i = 0; i < 4; ++i)
        fields[i] = parts[i].trimmed();
    return true;
}

int notAnAddress(const char* option, const Opt& value)
{
    // value is always set here, because putAddress fails only for an option that was given.
    return Fail(Exit::Usage, QStringLiteral("%1: \"%2\" is not an address A.B.C.D")
                                 .arg(QLatin1String(option), QString::fromStdString(*value)));
}

int refuse(const QStringList& reasons)
{
    // Reasons are joined with '\r' as the window's messages are, with the force hint last. The
    // exit is Exit::Usage.
    return Fail(Exit::Usage, reasons.join(QLatin1Char('\r')) + QLatin1Char('\r') + ForceHint);
}

int sent(CommandContext& c, const char* page, const QString& message)
{
    // JSON names only the page. Text turns each '\r' into '\n', so RestartHint ends up on a line
    // of its own.
    if (c.json)
        PrintJson({{QStringLiteral("sent"), QLatin1String(page)}});
    else
        PrintText(QString(message).replace(QLatin1Char('\r'), QLatin1Char('\n')) +
                  QLatin1Char('\n'));
    return Exit::Success;
}

// The leading '\r' starts the hint on a new line after the success message.
const QString RestartHint =
    QStringLiteral("\rPlease restart the unit for these changes to take effect.");

struct NetworkOptions {
    Opt ip, gateway, mask, allow;
    bool force = false;
};

int setNetwork(CommandContext& c, const NetworkOptions& o)
{
    // The firmware check comes before any read, so an option the unit lacks fails without touching
    // the link.
    const bool hasLock = c.unit.identification().hasNetworkLock();
    if (o.allow && !hasLock)
        return Fail(Exit::Usage, QStringLiteral("--allow-network-config: this unit's firmware has "
                                                "no \"Allow Config Via Network\" setting."));
    // Only the network block is read (the first flag).
    UnitBackup now;
    if (const int status = UnitRead::Read(c, {true, false, false, false}, now)) return status;
    // These are flat octet texts: 0 to 3 the IP address, 4 to 7 the gateway and 8 to 11 the mask,
    // matching the putAddress offsets below.
    std::array<QString, NetworkSettings::OctetCount> texts = now.network.octetTexts();
    if (!putAddress(o.ip, &texts[0])) return notAnAddress("--ip", o.ip);
    if (!putAddress(o.gateway, &texts[4])) return notAnAddress("--gateway", o.gateway);
    if (!putAddress(o.mask, &texts[8])) return notAnAddress("--mask", o.mask);
    // Without the lock the window's hidden box is never ticked: send what it sends.
    const bool allow = o.allow ? *o.allow == "yes" : hasLock && now.network.allowConfig;
    const auto parsed = NetworkSettings::FromFields(texts, allow);
    if (const auto* bad = std::get_if<FieldError>(&parsed)) {
        // bad->field is a flat octet index: field / 4 picks the address and field % 4 + 1 the
        // octet. Field 9 gives "Subnet Mask octet 2".
        static const char* const labels[] = {"IP Address", "Gateway Address", "Subnet Mask"};
        return Fail(Exit::Usage, QStringLiteral("%1 octet %2: %3")
                                     .arg(QLatin1String(labels[bad->field / 4]))
                                     .arg(bad->field % 4 + 1)
                                     .arg(bad->message));
    }
    const NetworkSettings& settings = std::get<NetworkSettings>(parsed);
    QStringList reasons;
    // Every finding is collected, so a refusal lists all of them at once.
    for (const Reachability::Finding& f : Reachability::Check(settings))
        reasons << f.text;
    // Over the network an unticked box always locks out, as the window judges it.
    if (!c.unit.serial() && !settings.allowConfig && hasLock)
        reasons << Reachability::LockWarning();
    // Without --force, any finding refuses with exit 2 and nothing written. With --force the
    // settings go out regardless.
    if (!reasons.isEmpty() && !o.force) return refuse(reasons);
    // The write happens only after every parse and check above has passed.
    const ExchangeOutcome out = NetworkExchange::WriteSettings(c.unit.registers(), settings);
    if (!out.ok())
        return UnitRead::Failed(QStringLiteral("Error Transmitting Network Settings."), out);
    return sent(c, "network", QStringLiteral("Network Settings Transmitted OK.") + RestartHint);
}

int setG50(CommandContext& c, const Opt& ip)
{
    UnitBackup now;
    if (const int status = UnitRead::Read(c, {false, true, false, false}, now)) return status;
    // --ip is required, so putAddress always replaces all four octet texts of the G50 address.
    std::array<QString, G50Settings::OctetCount> texts = now.g50.octetTexts();
    if (!putAddress(ip, texts.data())) return notAnAddress("--ip", ip);
    const auto parsed = G50Settings::FromFields(texts);
    if (const auto* bad = std::get_if<FieldError>(&parsed))
        return Fail(
            Exit::Usage,
            QStringLiteral("IP Address octet %1: %2").arg(bad->field + 1).arg(bad->message));
    const ExchangeOutcome out =
        G50Exchange::WriteSettings(c.unit.registers(), std::get<G50Settings>(parsed));
    if (!out.ok()) return UnitRead::Failed(QStringLiteral("Error Transmitting G50 Settings."), out);
    return sent(c, "g50", QStringLiteral("G50 Settings Transmitted OK.") + RestartHint);
}

struct BacnetOptions {
    Opt deviceId, deviceName, udpPort, compare, foreign, bbmd, ttl;
    bool force = false;
};

int setBacnet(CommandContext& c, const BacnetOptions& o)
{
    // q is only applied to options already tested as present.
    const auto q = [](const Opt& v) { return QString::fromStdString(*v); };
    // Like the network lock, the UDP port option is checked against the firmware before any read.
    if (o.udpPort && !c.unit.identification().hasUdpPort())
        return Fail(Exit::Usage,
                    QStringLiteral("--udp-port: this unit's firmware has no UDP port setting."));
    if (o.deviceName) {
        const QString name = q(o.deviceName);
        // The name is checked before the read: first its length in QChar units, then each
        // character. The first character nameAdmits rejects is the one named in the message.
        if (name.size() > BacnetSettings::MaxNameLength)
            return Fail(Exit::Usage, QStringLiteral("Device Name: longer than %1 characters.")
                                         .arg(BacnetSettings::MaxNameLength));
        for (const QChar ch : name)
            if (!BacnetSettings::nameAdmits(ch))
                return Fail(
                    Exit::Usage,
                    QStringLiteral("Device Name: the character \"%1\" is not allowed.").arg(ch));
    }
    UnitBackup now;
    if (const int status = UnitRead::Read(c, {false, false, true, false}, now)) return status;
    const BacnetSettings& s = now.bacnet;
    // The entry starts from the unit's current values in text form. assign therefore re-checks
    // untouched fields alongside changed ones.
    BacnetEntry e{QString::number(s.deviceId),
                  TextFromBytes(s.deviceName),
                  QString::number(s.udpPort),
                  s.comparison,
                  s.foreignDevice,
                  OctetFields::Texts(s.bbmd),
                  QString::number(s.timeToLive)};
    if (o.deviceId) e.deviceId = q(o.deviceId);
    if (o.deviceName) e.deviceName = q(o.deviceName);
    if (o.udpPort) e.udpPort = q(o.udpPort);
    // IsMember limits these options to on or off, so comparing with "on" gives the boolean.
    if (o.compare) e.comparison = *o.compare == "on";
    if (o.foreign) e.foreignDevice = *o.foreign == "on";
    if (!putAddress(o.bbmd, e.bbmd.data())) return notAnAddress("--bbmd", o.bbmd);
    if (o.ttl) e.timeToLive = q(o.ttl);
    BacnetSettings out;
    // assign's error field indexes labels: 0 is Device ID, 1 is UDP Port, 2 to 5 are BBMD octets 1
    // to 4, and 6 is Time To Live.
    if (const auto error = out.assign(e)) {
        static const char* const labels[] = {"Device ID",
                                             "UDP Port",
                                             "BBMD IP Address octet 1",
                                             "BBMD IP Address octet 2",
                                             "BBMD IP Address octet 3",
                                             "BBMD IP Address octet 4",
                                             "Time To Live"};
        return Fail(Exit::Usage,
                    QLatin1String(labels[error->field]) + QStringLiteral(": ") + error->message);
    }
    QStringList reasons;
    // The same refusal applies as for network, with no lock warning added.
    for (const Reachability::Finding& f : Reachability::Check(out))
        reasons << f.text;
    if (!reasons.isEmpty() && !o.force) return refuse(reasons);
    const ExchangeOutcome result = BacnetExchange::WriteSettings(c.unit.registers(), out);
    if (!result.ok())
        return UnitRead::Failed(QStringLiteral("Error Transmitting BACnet Settings."), result);
    return sent(c, "bacnet", QStringLiteral("BACnet Settings Transmitted OK.") + RestartHint);
}

void addForce(CLI::App* app, bool& force)
{
    // Each subcommand that can be refused gets its own --force flag, bound to its own options
    // struct.
    app->add_flag("--force", force, "send what the window would ask about first");
}
} // namespace

void AddSetCommand(CLI::App& app, CommandTable& table)
{
    // require_subcommand(1) means exactly one of network, g50 or bacnet is given.
    CLI::App* set = app.add_subcommand("set", "Change a page's settings; the rest stay as read");
    set->require_subcommand(1);

    // Options live in shared_ptrs, so the handler lambdas run after parsing still see the values
    // CLI11 filled in.
    auto n = std::make_shared<NetworkOptions>();
    CLI::App* network = set->add_subcommand("network", "The Network page's settings");
    network->add_option("--ip", n->ip, "the unit's address")->type_name("A.B.C.D");
    network->add_option("--gateway", n->gateway, "the gateway's address")->type_name("A.B.C.D");
    network->add_option("--mask", n->mask, "the subnet mask")->type_name("A.B.C.D");
    // IsMember limits the value to yes or no before setNetwork compares it with "yes".
    network->add_option("--allow-network-config", n->allow, "Allow Config Via Network")
        ->check(CLI::IsMember({"yes", "no"}));
    addForce(network, n->force);
    table.add(network, [n](CommandContext& c) { return setNetwork(c, *n); });

    auto g = std::make_shared<Opt>();
    CLI::App* g50 = set->add_subcommand("g50", "The G50 page's address");
    // required() guarantees setG50 always has an address to put.
    g50->add_option("--ip", *g, "the G50's address")->type_name("A.B.C.D")->required();
    table.add(g50, [g](CommandContext& c) { return setG50(c, *g); });

    auto b = std::make_shared<BacnetOptions>();
    CLI::App* bacnet = set->add_subcommand("bacnet", "The BACnet page's settings");
    bacnet->add_option("--device-id", b->deviceId, "0 to 4194302")->type_name("N");
    bacnet->add_option("--device-name", b->deviceName, "printable ASCII, at most 19")
        ->type_name("TEXT");
    bacnet->add_option("--udp-port", b->udpPort, "where the firmware has it")->type_name("N");
    bacnet->add_option("--compare", b->compare, "New Setting Comparison")
        ->check(CLI::IsMember({"on", "off"}));
    bacnet->add_option("--foreign", b->foreign, "Register as a Foreign Device")
        ->check(CLI::IsMember({"on", "off"}));
    bacnet->add_option("--bbmd", b->bbmd, "the BBMD's address")->type_name("A.B.C.D");
    bacnet->add_option("--ttl", b->ttl, "Time To Live")->type_name("N");
    addForce(bacnet, b->force);
    table.add(bacnet, [b](CommandContext& c) { return setBacnet(c, *b); });
}
