// krx-cfg LINK status [--watch SECONDS]: what the "G50" and "Diagnostics" pages show,
// read and acknowledged as the window's poll does; watched, the link is judged lost
// at the fourth failed read in a row, as there.
#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/Exit.h"
#include "cli/Interruption.h"
#include "cli/StatusFormat.h"
#include "cli/UnitSession.h"
#include "link/ResultCode.h"
#include "session/StatusExchange.h"
#include "unit/ExchangeFailure.h"

#include <CLI/CLI.hpp>
#include <QDateTime>
#include <QDeadlineTimer>
#include <memory>

namespace
{
// This is the message for a failed read, used both for a single poll and for each failed poll
// while watching.
const QString ReadFailed = QStringLiteral("Error Retrieving The Unit's Status.");

// One poll: the block, shown, then acknowledged (a failed acknowledgement still leaves
// the poll a good one). The result code of the read.
int poll(CommandContext& c, bool watching)
{
    RegisterAccess& registers = c.unit.registers();
    StatusBlock::Registers block{};
    // On a failed read the result code is returned at once, so nothing is printed or acknowledged.
    const int result = ReadStatusBlock(registers, block);
    if (result != ResultCode::Reply) return result;
    const StatusBlock::Report report = StatusBlock::Decode(block);
    const int firmware = c.unit.identification().firmware;
    // The timestamp is local time in ISO form, shown only while watching.
    const QString now = QDateTime::currentDateTime().toString(Qt::ISODate);
    if (c.json) {
        QJsonObject o = StatusJson(report, firmware);
        if (watching) o.insert(QStringLiteral("time"), now);
        PrintJson(o, watching);
    } else {
        PrintText((watching ? QStringLiteral("--- %1\n").arg(now) : QString()) +
                  StatusText(report, firmware));
    }
    AcknowledgeStatus(registers);
    return result;
}

int watch(CommandContext& c, double seconds)
{
    Interruption interruption;
    // The period is in milliseconds: 2.5 seconds gives 2500. The option's lower bound of 0.001
    // keeps it at 1 ms or more.
    const int periodMs = int(seconds * 1000.0);
    int failures = 0;
    for (;;) {
        // The deadline starts before the poll, so the period runs from poll start. With a 1000 ms
        // period and a 300 ms poll, the sleep is 700 ms.
        const QDeadlineTimer next(periodMs);
        const int result = poll(c, true);
        // An interruption during the poll ends the watch with success, whatever the poll's result
        // was.
        if (interruption.interrupted()) return Exit::Success;
        if (result == ResultCode::Reply) {
            failures = 0;
        } else {
            // The exception code is taken right after the failed read, before any other exchange
            // can replace it.
            const int exception = c.unit.registers().LastExceptionCode();
            // Only the failure that takes the count past FailuresBeforeLoss ends the watch with
            // UnitFailure; earlier ones just print. Any good reply resets the count.
            if (++failures > StatusBlock::FailuresBeforeLoss)
                return Fail(Exit::UnitFailure,
                            ExchangeFailure::WithReason(
                                StatusBlock::LinkLostMessage(c.unit.serial()), result, exception));
            PrintMessage(ExchangeFailure::WithReason(ReadFailed, result, exception));
        }
        // A false return from sleep ends the watch with success.
        if (!interruption.sleep(int(next.remainingTime()))) return Exit::Success;
    }
}
} // namespace

void AddStatusCommand(CLI::App& app, CommandTable& table)
{
    // The default of 0 means --watch was not given, so a single poll runs.
    auto seconds = std::make_shared<double>(0.0);
    CLI::App* status =
        app.add_subcommand("status", "Show the unit's status as the G50 and Diagnostics pages do");
    status
        ->add_option("--watch", *seconds,
                     "poll again every SECONDS until interrupted; four failed polls in a row "
                     "end it as a lost link (exit 1)")
        ->type_name("SECONDS")
        ->check(CLI::Range(0.001, 86400.0));
    table.add(status, [seconds](CommandContext& c) {
        if (*seconds > 0) return watch(c, *seconds);
        const int result = poll(c, false);
        if (result == ResultCode::Reply) return Exit::Success;
        // A single failed poll exits with UnitFailure, and its message carries the result and
        // exception codes.
        return Fail(Exit::UnitFailure,
                    ExchangeFailure::WithReason(ReadFailed, result,
                                                c.unit.registers().LastExceptionCode()));
    });
}
