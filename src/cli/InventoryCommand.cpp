/*
 * Runs one krx-cfg command on every unit of a CSV inventory by starting this program as a child
 * process for each unit. RunInventory parses its own options and subcommand, then checks every
 * row's link with ParseLink before any unit is contacted, and makes the backup folder when needed.
 * It hands InventoryRunner one function that builds each child's arguments and another that
 * reports progress. Finally it prints an aligned summary table and exits 0, or 1 naming the failed
 * units.
 */
#include "cli/Exit.h"
#include "cli/Inventory.h"
#include "cli/InventoryRunner.h"
#include "cli/LinkOptions.h"

#include <CLI/CLI.hpp>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace
{
struct InventoryOptions {
    std::string file;
    int jobs = 4;
    std::string dir;
    bool includeNetwork = false;
};

// The units, each link checked as the child would check it, so that a bad row is bad
// usage before any unit is touched.
std::variant<QList<InventoryUnit>, QString> readUnits(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("--inventory \"%1\": %2").arg(path, file.errorString());
    const auto parsed = InventoryFromCsv(file.readAll());
    if (const auto* e = std::get_if<CsvError>(&parsed))
        return QStringLiteral("--inventory \"%1\": %2").arg(path, e->text());
    const QList<InventoryUnit>& units = std::get<QList<InventoryUnit>>(parsed);
    for (const InventoryUnit& unit : units) {
        LinkOptions options;
        const std::string value = unit.value.toStdString();
        (unit.option == u"--ip"    ? options.ip
         : unit.option == u"--com" ? options.com
                                   : options.device) = value;
        // The first row whose link fails to parse ends the check, and the message gives its row
        // number.
        if (const LinkParse link = ParseLink(options); !link.link)
            return QStringLiteral("--inventory \"%1\": Row %2: %3")
                .arg(path)
                .arg(unit.row)
                .arg(link.error);
    }
    return units;
}

void printSummary(const QList<InventoryUnit>& units, const QList<UnitOutcome>& outcomes)
{
    // The header row is part of rows, so the column widths also cover the headings.
    QList<QStringList> rows{{QStringLiteral("UNIT"), QStringLiteral("LINK"),
                             QStringLiteral("RESULT"), QStringLiteral("MESSAGE")}};
    for (qsizetype i = 0; i < units.size(); ++i)
        rows << QStringList{units[i].name, units[i].linkText(),
                            outcomes[i].ok ? QStringLiteral("ok") : QStringLiteral("FAILED"),
                            outcomes[i].message};
    // Only the first three columns are measured. The message column comes last and is not padded,
    // and trimmed() removes the trailing spaces left when a message is empty.
    std::array<qsizetype, 3> width{};
    for (const QStringList& row : rows)
        for (std::size_t c = 0; c < width.size(); ++c)
            width[c] = std::max(width[c], row[qsizetype(c)].size());
    QString text;
    for (const QStringList& row : rows)
        text += QStringLiteral("%1  %2  %3  %4")
                    .arg(row[0], -int(width[0]))
                    .arg(row[1], -int(width[1]))
                    .arg(row[2], -int(width[2]))
                    .arg(row[3])
                    .trimmed() +
                u'\n';
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}
} // namespace

bool InventoryRequested(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--inventory") == 0 ||
            std::strncmp(argv[i], "--inventory=", 12) == 0)
            return true;
    return false;
}

int RunInventory(int argc, char* argv[])
{
    CLI::App app{"Run one command on every unit of an inventory: a CSV file with the columns "
                 "name and link (--ip ADDRESS[:PORT], --com N or --device PATH). Units on one "
                 "serial line take their turns. Exit status: 0 every unit succeeded; 1 one or "
                 "more failed (named at the end); 2 bad usage or a bad row.",
                 "krx-cfg --inventory"};
    InventoryOptions o;
    app.add_option("--inventory", o.file, "the units, one a row")
        ->required()
        ->type_name("UNITS.csv");
    // CLI11 rejects a value outside 1..64 as bad usage.
    app.add_option("--jobs", o.jobs, "units at a time (default 4)")
        ->check(CLI::Range(1, 64))
        ->type_name("N");
    // Fallthrough lets options given after the subcommand, such as --jobs, still be matched by
    // this top-level parser.
    app.fallthrough();
    auto* backup = app.add_subcommand("backup", "Back every unit up to DIR/<name>.json");
    backup->add_option("DIR", o.dir, "the folder for the files (made if missing)")->required();
    auto* restore = app.add_subcommand("restore", "Restore every unit from DIR/<name>.json");
    restore->add_option("DIR", o.dir, "the folder of the files")->required();
    restore->add_flag("--include-network", o.includeNetwork, "write the network settings as well");
    auto* identify = app.add_subcommand("identify", "Identify every unit");
    // Exactly one of backup, restore or identify must be given.
    app.require_subcommand(1);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // app.exit prints the help or the error. A help request returns 0 and becomes Success; a
        // real parse error becomes Usage.
        return app.exit(e) == 0 ? Exit::Success : Exit::Usage;
    }

    const auto read = readUnits(QString::fromStdString(o.file));
    if (const auto* error = std::get_if<QString>(&read)) return Fail(Exit::Usage, *error);
    const QList<InventoryUnit>& units = std::get<QList<InventoryUnit>>(read);
    const QDir dir(QString::fromStdString(o.dir));
    // Only backup makes the folder. Restore expects it to exist already, and identify takes no
    // DIR.
    if (backup->parsed() && !dir.mkpath(QStringLiteral(".")))
        return Fail(Exit::Usage,
                    QStringLiteral("backup \"%1\": the folder cannot be made.").arg(dir.path()));
    // For a unit named "a" and DIR "d", backup gives the link arguments, then "backup" and
    // "d/a.json". Identify gives the link arguments and "identify" only.
    InventoryRunner::Arguments arguments = [&](const InventoryUnit& unit) {
        QStringList args = unit.linkArguments();
        if (identify->parsed()) return args << QStringLiteral("identify");
        const QString file = dir.filePath(unit.name + QStringLiteral(".json"));
        args << (backup->parsed() ? QStringLiteral("backup") : QStringLiteral("restore")) << file;
        if (restore->parsed() && o.includeNetwork) args << QStringLiteral("--include-network");
        return args;
    };
    // The done and left counts are added only when standard error is a terminal.
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    const int total = int(units.size());
    // index is the unit's position in the list, and ended counts the units finished so far. The
    // counter in each line therefore runs in finishing order, for example "[2/5] a (…): ok".
    InventoryRunner::Progress progress = [&](int index, const UnitOutcome& outcome, int ended) {
        QString line = QStringLiteral("[%1/%2] %3 (%4): %5")
                           .arg(ended)
                           .arg(total)
                           .arg(units[index].name, units[index].linkText(),
                                outcome.ok ? QStringLiteral("ok") : QStringLiteral("FAILED"));
        if (!outcome.message.isEmpty()) line += QStringLiteral(" - ") + outcome.message;
        if (terminal) line += QStringLiteral("  (%1 done, %2 left)").arg(ended).arg(total - ended);
        PrintMessage(line);
    };
    InventoryRunner runner(QCoreApplication::applicationFilePath(), o.jobs);
    // The outcomes are read by index alongside units below, one for each unit.
    const QList<UnitOutcome> outcomes = runner.run(units, arguments, progress);
    printSummary(units, outcomes);

    QStringList failed;
    for (qsizetype i = 0; i < units.size(); ++i)
        if (!outcomes[i].ok) failed << units[i].name;
    if (failed.isEmpty()) return Exit::Success;
    // A failure of any unit makes the whole run exit with UnitFailure. The message lists the
    // failed names in inventory order.
    return Fail(Exit::UnitFailure, QStringLiteral("%1 of %2 units failed: %3")
                                       .arg(failed.size())
                                       .arg(total)
                                       .arg(failed.join(QStringLiteral(", "))));
}
