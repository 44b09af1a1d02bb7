// krx-cfg LINK backup FILE.json | restore FILE.json [--include-network] | diff FILE.json
// [--include-network]: the backup file of unit/UnitBackup.h. A restore leaves the
// network settings alone unless asked, so that a replacement unit does not take its
// predecessor's address by accident.
#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/Exit.h"
#include "cli/UnitRead.h"
#include "cli/UnitSession.h"
#include "session/BacnetExchange.h"
#include "session/G50Exchange.h"
#include "session/NamesExchange.h"
#include "session/NetworkExchange.h"
#include "unit/BackupDiff.h"
#include "unit/Reachability.h"

#include <CLI/CLI.hpp>
#include <QFile>
#include <QJsonArray>
#include <QSaveFile>
#include <QStringList>
#include <memory>

namespace
{
// These are one subcommand's parsed values. includeNetwork and force stay false where
// addFileCommand gives the subcommand no such flag.
struct Options {
    std::string file;
    bool includeNetwork = false;
    bool force = false;
};

QString pathOf(const Options& o)
{
    // The path arrives in the command line's local 8-bit encoding, so it is decoded the same way.
    return QString::fromLocal8Bit(o.file.c_str());
}

// Every part of the unit is read before the file is opened. A failed read therefore returns before
// anything is written.
int backup(CommandContext& c, const Options& o)
{
    UnitBackup unit;
    if (const int status = UnitRead::Read(c, UnitRead::All, unit)) return status;
    QSaveFile file(pathOf(o));
    // QSaveFile replaces the target only on commit, so a failed open, write or commit leaves any
    // earlier backup as it was. Each of those failures exits with Usage and the file's error text.
    if (!file.open(QIODevice::WriteOnly) || file.write(BackupToJson(unit)) < 0 || !file.commit())
        return Fail(Exit::Usage, QStringLiteral("%1: %2").arg(pathOf(o), file.errorString()));
    if (c.json)
        PrintJson({{QStringLiteral("backup"), pathOf(o)}});
    else
        PrintText(QStringLiteral("Backup written to %1.\n").arg(pathOf(o)));
    return Exit::Success;
}

// The whole file, every value checked; or the exit status after saying why not.
std::variant<UnitBackup, int> readFile(const Options& o)
{
    QFile file(pathOf(o));
    if (!file.open(QIODevice::ReadOnly))
        return Fail(Exit::Usage, QStringLiteral("%1: %2").arg(pathOf(o), file.errorString()));
    // BackupFromJson gives either a complete UnitBackup or a BackupError. The error's text is
    // reported after the path.
    auto parsed = BackupFromJson(file.readAll());
    if (const auto* bad = std::get_if<BackupError>(&parsed))
        return Fail(Exit::Usage, pathOf(o) + QStringLiteral(": ") + bad->text());
    return std::get<UnitBackup>(std::move(parsed));
}

// The file and the network checks are done before any register is written. Writes then go in this
// order: network (only with --include-network), G50, BACnet, names. The first failure stops the
// rest, leaving later pages unwritten.
int restore(CommandContext& c, const Options& o)
{
    auto read = readFile(o);
    if (const int* status = std::get_if<int>(&read)) return *status;
    UnitBackup& b = std::get<UnitBackup>(read);
    const Identification& id = c.unit.identification();
    if (o.includeNetwork) {
        // What set network refuses, a restore refuses too.
        QStringList reasons;
        for (const Reachability::Finding& f : Reachability::Check(b.network))
            reasons << f.text;
        // The lock reason applies only over a non-serial link, only when the file turns
        // allowConfig off, and only when the unit's identification reports the network lock.
        if (!c.unit.serial() && !b.network.allowConfig && id.hasNetworkLock())
            reasons << QStringLiteral("\"Allow Config Via Network\" is off in the file: the "
                                      "restore would lock network configuration of the unit.");
        // The reasons are joined with "\r", which PrintMessage turns into new lines. With --force
        // the reasons are neither printed nor enforced.
        if (!reasons.isEmpty() && !o.force)
            return Fail(Exit::Usage,
                        reasons.join(QLatin1Char('\r')) +
                            QStringLiteral("\rNot restored; --force restores anyway."));
    }
    // The window sends the port its disabled field shows: the standard one.
    if (!id.hasUdpPort() && b.bacnet.udpPort != BacnetSettings::StandardUdpPort) {
        // The user is told on standard error. Only the in-memory backup is changed, not the file.
        PrintMessage(QStringLiteral("UDP Port: this unit's firmware has none; %1 is written.")
                         .arg(BacnetSettings::StandardUdpPort));
        b.bacnet.udpPort = BacnetSettings::StandardUdpPort;
    }
    RegisterAccess& registers = c.unit.registers();
    if (o.includeNetwork) {
        const ExchangeOutcome out = NetworkExchange::WriteSettings(registers, b.network);
        if (!out.ok())
            return UnitRead::Failed(QStringLiteral("Error Transmitting Network Settings."), out);
    }
    if (const ExchangeOutcome out = G50Exchange::WriteSettings(registers, b.g50); !out.ok())
        return UnitRead::Failed(QStringLiteral("Error Transmitting G50 Settings."), out);
    if (const ExchangeOutcome out = BacnetExchange::WriteSettings(registers, b.bacnet); !out.ok())
        return UnitRead::Failed(QStringLiteral("Error Transmitting BACnet Settings."), out);
    // Every name row is marked filled, so WriteNames is handed the whole list of names rather than
    // a subset.
    FilledNameRows all;
    all.fillAll();
    const ExchangeOutcome out = NamesExchange::WriteNames(
        registers, b.names, all,
        UnitRead::Progress(QStringLiteral("Transmitting Object Names....")));
    // Progress is ended before the outcome is checked, so it is closed after a failure as well as
    // after success.
    UnitRead::EndProgress();
    if (!out.ok()) return UnitRead::Failed(QStringLiteral("Error Transmitting Object Names."), out);
    // The JSON result names the file and whether the network was included. The text result reminds
    // the user to restart the unit.
    if (c.json)
        PrintJson({{QStringLiteral("restored"), pathOf(o)},
                   {QStringLiteral("network"), o.includeNetwork}});
    else
        PrintText(QStringLiteral("Restored from %1%2.\nPlease restart the unit for these changes "
                                 "to take effect.\n")
                      .arg(pathOf(o), o.includeNetwork ? QStringLiteral(", network included")
                                                       : QStringLiteral(", all but the network")));
    return Exit::Success;
}

// Exit 0 when nothing differs, 1 when something does, so a site audit is a shell loop.
int diff(CommandContext& c, const Options& o)
{
    // The file is read and checked before the unit is read, so a bad file costs no link traffic.
    auto read = readFile(o);
    if (const int* status = std::get_if<int>(&read)) return *status;
    UnitBackup unit;
    // The parts are {network, g50, bacnet, names}: the network only with --include-network, the
    // other three always.
    if (const int status = UnitRead::Read(c, {o.includeNetwork, true, true, true}, unit))
        return status;
    // The unit's values go first and the file's second. The flag tells DiffBackups whether network
    // settings count.
    const QList<SettingDifference> differences =
        DiffBackups(unit, std::get<UnitBackup>(read), o.includeNetwork);
    if (c.json) {
        QJsonArray list;
        for (const SettingDifference& d : differences)
            list.append(QJsonObject{{QStringLiteral("page"), d.page},
                                    {QStringLiteral("setting"), d.setting},
                                    {QStringLiteral("file"), d.fileValue},
                                    {QStringLiteral("unit"), d.unitValue}});
        PrintJson({{QStringLiteral("differences"), list}});
    } else {
        QString text;
        for (const SettingDifference& d : differences)
            text += QStringLiteral("%1 / %2: file %3, unit %4\n")
                        .arg(d.page, d.setting, d.fileValue, d.unitValue);
        PrintText(text);
    }
    return differences.isEmpty() ? Exit::Success : 1;
}

// Registers one file subcommand. The run pointer decides which flags exist: diff and restore get
// --include-network, and only restore gets --force.
void addFileCommand(CLI::App& app, CommandTable& table, const char* name, const char* description,
                    int (*run)(CommandContext&, const Options&))
{
    // The options are shared because CLI11 fills them while parsing, after this function has
    // returned. The stored lambda reads them when the command runs.
    auto o = std::make_shared<Options>();
    CLI::App* sub = app.add_subcommand(name, description);
    sub->add_option("file", o->file, "the backup file (JSON)")->required();
    if (run != backup)
        sub->add_flag("--include-network", o->includeNetwork,
                      "the Network page's settings too (the unit's own address)");
    if (run == restore)
        sub->add_flag("--force", o->force, "restore network settings the window would ask about");
    table.add(sub, [o, run](CommandContext& c) { return run(c, *o); });
}
} // namespace

// All three subcommands take the same required file argument. The descriptions become CLI11's help
// text.
void AddBackupCommands(CLI::App& app, CommandTable& table)
{
    addFileCommand(app, table, "backup",
                   "Write every page's settings and the names to a file (and, as information, "
                   "the product code, firmware and MAC address)",
                   backup);
    addFileCommand(app, table, "restore",
                   "Write a backup file's settings to the unit, all but the network unless "
                   "--include-network; the whole file is checked first",
                   restore);
    addFileCommand(app, table, "diff",
                   "Show each setting a restore would change, the file's value beside the "
                   "unit's; exit 0 when none, 1 when some",
                   diff);
}
