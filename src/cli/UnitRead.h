#pragma once
#include "session/NamesExchange.h"
#include "session/PageExchange.h"
#include "unit/UnitBackup.h"

#include <QString>

struct CommandContext;

// The pages' Gets that several commands share, each failure reported as its page's.
namespace UnitRead
{
struct Parts {
    bool network = false;
    bool g50 = false;
    bool bacnet = false;
    bool names = false;
};
constexpr Parts All{true, true, true, true};

// Reads the chosen pages into backup (identity too, with the network page), in the
// window's page order. Exit::Success, or Exit::UnitFailure with the page's message
// printed. Without the lock (firmware 133 or lower) allowConfig reads true, whatever
// the register holds: nothing can lock such a unit, and a restore of its backup into a
// newer unit then leaves network configuration open, as the old one had it.
int Read(CommandContext& c, const Parts& parts, UnitBackup& backup);

// The busy window's percentage on standard error, only when it is a terminal.
NamesExchange::NamesProgress Progress(const QString& busy);
void EndProgress();

// Prints the page's message with the failed step's reason; Exit::UnitFailure.
int Failed(const QString& message, const ExchangeOutcome& outcome);

// The Names page's Get failure message.
const QString& NamesRetrieveError();
} // namespace UnitRead
