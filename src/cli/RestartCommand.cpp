// krx-cfg LINK restart: the Network page's "Restart Unit", without its questions.
#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/Exit.h"
#include "cli/UnitSession.h"
#include "link/ResultCode.h"
#include "unit/ExchangeFailure.h"
#include "unit/RegisterMap.h"

#include <CLI/CLI.hpp>

namespace
{
int restart(CommandContext& c)
{
    using namespace RegisterMap;
    RegisterAccess& registers = c.unit.registers();
    const int result = registers.WriteRegister(UnitSystem, FnWriteOne, RegCommand, RestartCommand);
    if (result != ResultCode::Reply)
        return Fail(Exit::UnitFailure, ExchangeFailure::WithReason(
                                           QStringLiteral("Error Transmitting Restart Command."),
                                           result, registers.LastExceptionCode()));
    if (c.json)
        PrintJson({{QStringLiteral("restarted"), true}});
    else
        PrintText(QStringLiteral("Restart command sent.\n"));
    return Exit::Success;
}
} // namespace

void AddRestartCommand(CLI::App& app, CommandTable& table)
{
    table.add(app.add_subcommand("restart", "Restart the unit (it stops answering for a while)"),
              restart);
}
