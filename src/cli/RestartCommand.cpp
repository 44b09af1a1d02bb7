// krx-cfg LINK restart: the Network page's "Restart Unit", without its questions.
#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/Exit.h"
#include "cli/UnitRead.h"
#include "cli/UnitSession.h"
#include "session/NetworkExchange.h"

#include <CLI/CLI.hpp>

namespace
{
int restart(CommandContext& c)
{
    // A single write goes out with no prior read and no confirmation. A failure exits through
    // UnitRead::Failed with the window's message.
    const ExchangeOutcome out = NetworkExchange::Restart(c.unit.registers());
    if (!out.ok())
        return UnitRead::Failed(QStringLiteral("Error Transmitting Restart Command."), out);
    if (c.json)
        PrintJson({{QStringLiteral("restarted"), true}});
    else
        PrintText(QStringLiteral("Restart command sent.\n"));
    return Exit::Success;
}
} // namespace

void AddRestartCommand(CLI::App& app, CommandTable& table)
{
    // The subcommand takes no options of its own, so the plain function is its handler.
    table.add(app.add_subcommand("restart", "Restart the unit (it stops answering for a while)"),
              restart);
}
