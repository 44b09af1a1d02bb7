// krx-cfg: the unit's exchanges from a terminal or a script, through the same session
// functions and codecs as the window. Exchanges are made back to back: no settle
// delay, no dispatcher.
#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/Exit.h"
#include "cli/Inventory.h"
#include "cli/LinkOptions.h"
#include "cli/Trace.h"
#include "cli/UnitSession.h"
#include "platform/VersionResource.h"

#include <CLI/CLI.hpp>
#include <QCoreApplication>

namespace
{
void AddAllCommands(CLI::App& app, CommandTable& table)
{
    AddIdentifyCommand(app, table);
    AddStatusCommand(app, table);
    AddRestartCommand(app, table);
    AddGetCommand(app, table);
    AddSetCommand(app, table);
    AddNamesCommand(app, table);
    AddBackupCommands(app, table);
}

int run(const CommandRun& command, const LinkOptions& linkOptions, bool json, bool trace)
{
    const LinkParse parsed = ParseLink(linkOptions);
    if (!parsed.link) return Fail(Exit::Usage, parsed.error);
    UnitSession unit;
    if (trace) unit.registers().SetObserver(PrintTrace);
    if (const QString failure = unit.open(*parsed.link); !failure.isEmpty())
        return Fail(Exit::UnitFailure, failure);
    if (const QString refusal = unit.identify(); !refusal.isEmpty())
        return Fail(Exit::UnitFailure, refusal);
    CommandContext context{unit, json};
    return command(context);
}
} // namespace

int main(int argc, char* argv[])
{
    // The serial component waits for its replies in an event loop.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("krx-cfg"));
    if (InventoryRequested(argc, argv)) return RunInventory(argc, argv);

    CLI::App app{"Configure and watch a KRX-50 unit from the command line.\n"
                 "Every command identifies the unit first. Exit status: 0 success; 1 the unit "
                 "did not answer, answered with an exception or is not a KRX-50; 2 bad usage "
                 "or invalid data.",
                 "krx-cfg"};
    app.footer("Many units: krx-cfg --inventory UNITS.csv [--jobs N] backup DIR | restore DIR "
               "[--include-network] | identify (see krx-cfg --inventory x --help).");
    app.set_version_flag("--version",
                         VersionText(QStringLiteral("krx-cfg")).trimmed().toStdString());
    LinkOptions linkOptions;
    AddLinkOptions(app, linkOptions);
    bool json = false;
    bool trace = false;
    app.add_flag("--json", json, "print the result as JSON");
    app.add_flag("--trace", trace,
                 "print every frame sent and received, in hexadecimal with a time stamp, on "
                 "standard error");
    // Global options may follow the subcommand as well (inherited by each subcommand).
    app.fallthrough();
    CommandTable table;
    AddAllCommands(app, table);
    app.require_subcommand(1);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and version end well; everything else is bad usage.
        return app.exit(e) == 0 ? Exit::Success : Exit::Usage;
    }
    return run(*table.chosen(), linkOptions, json, trace);
}
