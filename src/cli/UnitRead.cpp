/*
 * Reads the chosen pages into a UnitBackup in the order network, G50, BACnet, names, and stops at
 * the first page that fails. Each failure prints that page's message with the step's reason and
 * returns Exit::UnitFailure. The names read can draw a percentage on standard error. progressShown
 * records that such a line was drawn, so EndProgress ends it with a newline before anything else
 * prints.
 */
#include "cli/UnitRead.h"

#include "cli/Command.h"
#include "cli/Exit.h"
#include "cli/UnitSession.h"
#include "session/BacnetExchange.h"
#include "session/G50Exchange.h"
#include "session/NetworkExchange.h"
#include "unit/ExchangeFailure.h"

#include <cstdio>
#include <unistd.h>

namespace UnitRead
{
namespace
{
// Set by the progress callback and cleared by EndProgress, so a read that drew nothing writes no
// stray newline.
bool progressShown = false;
}

const QString& NamesRetrieveError()
{
    static const QString text = QStringLiteral("Error Retrieving Object Names.");
    return text;
}

int Failed(const QString& message, const ExchangeOutcome& outcome)
{
    // The progress line is closed first, so the failure message starts on a line of its own and
    // not after a percentage.
    EndProgress();
    return Fail(Exit::UnitFailure,
                ExchangeFailure::WithReason(message, outcome.result, outcome.exceptionCode));
}

NamesExchange::NamesProgress Progress(const QString& busy)
{
    // An empty callback is returned when standard error is not a terminal, so logs get no
    // carriage-return redraws.
    if (!isatty(STDERR_FILENO)) return {};
    return [busy](int percent) {
        progressShown = true;
        // The "\r" returns to the start of the line, so each call overwrites the last, e.g.
        // "Retrieving Object Names....42%".
        std::fprintf(stderr, "\r%s%d%%", busy.toLocal8Bit().constData(), percent);
        std::fflush(stderr);
    };
}

void EndProgress()
{
    if (!progressShown) return;
    progressShown = false;
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

int Read(CommandContext& c, const Parts& parts, UnitBackup& backup)
{
    RegisterAccess& registers = c.unit.registers();
    const Identification& id = c.unit.identification();
    if (parts.network) {
        const NetworkExchange::Read r = NetworkExchange::ReadSettings(registers);
        if (!r.outcome.ok())
            return Failed(QStringLiteral("Error Retrieving Network Settings."), r.outcome);
        backup.network = r.settings;
        if (!id.hasNetworkLock()) backup.network.allowConfig = true;
        backup.identity = r.identity;
    }
    if (parts.g50) {
        const G50Exchange::Read r = G50Exchange::ReadSettings(registers);
        if (!r.outcome.ok())
            return Failed(QStringLiteral("Error Retrieving G50 Settings."), r.outcome);
        backup.g50 = r.settings;
    }
    if (parts.bacnet) {
        // The BACnet read is told whether this unit's identification reports a UDP port.
        const BacnetExchange::Read r = BacnetExchange::ReadSettings(registers, id.hasUdpPort());
        if (!r.outcome.ok())
            return Failed(QStringLiteral("Error Retrieving BACnet Settings."), r.outcome);
        backup.bacnet = r.settings;
    }
    if (parts.names) {
        const NamesExchange::Read r = NamesExchange::ReadNames(
            registers, Progress(QStringLiteral("Retrieving Object Names....")));
        // This runs before the outcome is checked, so success and failure both leave the progress
        // line closed.
        EndProgress();
        if (!r.outcome.ok()) return Failed(NamesRetrieveError(), r.outcome);
        backup.names = r.names;
    }
    return Exit::Success;
}
} // namespace UnitRead
