// krx-cfg LINK names export FILE.csv | names import FILE.csv: the Unit Names page's Get
// and Send through a spreadsheet's CSV. An import checks every row before it writes
// anything, then writes only the names the file holds.
#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/Exit.h"
#include "cli/UnitRead.h"
#include "cli/UnitSession.h"
#include "session/NamesExchange.h"
#include "unit/NamesCsv.h"

#include <CLI/CLI.hpp>
#include <QFile>
#include <QSaveFile>
#include <memory>

namespace
{
// Only the names block is read (the fourth flag). Rows are written for every address from 1 to
// ObjectNames::Count.
int exportNames(CommandContext& c, const QString& path)
{
    UnitBackup unit;
    // A nonzero status from the read ends the command with that same status.
    if (const int status = UnitRead::Read(c, {false, false, false, true}, unit)) return status;
    QList<NameRow> rows;
    for (int n = 1; n <= ObjectNames::Count; ++n)
        rows << NameRow{n, unit.name(n)};
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed export
    // leaves any existing file unchanged.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(NamesToCsv(rows)) < 0 || !file.commit())
        return Fail(Exit::Usage, QStringLiteral("%1: %2").arg(path, file.errorString()));
    if (c.json)
        PrintJson({{QStringLiteral("exported"), ObjectNames::Count}});
    else
        PrintText(QStringLiteral("Object Names Retrieved OK.\n"));
    return Exit::Success;
}

int importNames(CommandContext& c, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(Exit::Usage, QStringLiteral("%1: %2").arg(path, file.errorString()));
    // The whole file is parsed before any register is written, so a CsvError stops the import with
    // nothing sent.
    const auto parsed = NamesFromCsv(file.readAll());
    if (const auto* bad = std::get_if<CsvError>(&parsed))
        return Fail(Exit::Usage, path + QStringLiteral(": ") + bad->text());
    NamesExchange::Names names;
    FilledNameRows filled;
    for (const NameRow& row : std::get<QList<NameRow>>(parsed)) {
        // Addresses are 1-based, so address 1 fills slot 0. A later row for the same address
        // overwrites the earlier name, and filled marks which addresses WriteNames is to send.
        names[std::size_t(row.address - 1)] = row.name;
        filled.fill(row.address);
    }
    const ExchangeOutcome out = NamesExchange::WriteNames(
        c.unit.registers(), names, filled,
        UnitRead::Progress(QStringLiteral("Transmitting Object Names....")));
    // The progress display is ended after the write, whether the write succeeded or failed.
    UnitRead::EndProgress();
    if (!out.ok()) return UnitRead::Failed(QStringLiteral("Error Transmitting Object Names."), out);
    // The JSON count is filled.count(), which is the addresses the file held rather than all
    // ObjectNames::Count.
    if (c.json)
        PrintJson({{QStringLiteral("imported"), filled.count()}});
    else
        PrintText(QStringLiteral("Object Names Transmitted OK.\n"));
    return Exit::Success;
}
} // namespace

void AddNamesCommand(CLI::App& app, CommandTable& table)
{
    CLI::App* names = app.add_subcommand("names", "The Unit Names page through a CSV file");
    names->require_subcommand(1);
    // One shared string serves both subcommands, and require_subcommand(1) means only one of them
    // runs. The shared_ptr keeps the string alive for handlers that run after this function
    // returns.
    auto path = std::make_shared<std::string>();
    CLI::App* out = names->add_subcommand("export", "Write the unit's 100 names to a CSV file");
    out->add_option("file", *path, "columns address,name")->required();
    table.add(out, [path](CommandContext& c) {
        return exportNames(c, QString::fromLocal8Bit(path->c_str()));
    });
    CLI::App* in = names->add_subcommand("import", "Write the names a CSV file holds");
    in->add_option("file", *path, "columns address,name; a header row")->required();
    table.add(in, [path](CommandContext& c) {
        return importNames(c, QString::fromLocal8Bit(path->c_str()));
    });
}
