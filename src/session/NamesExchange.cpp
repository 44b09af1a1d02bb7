/*
 * Reads or writes the unit's object names, one block request per name, through ExchangeSteps. The
 * first failed request ends the loop and is reported in the outcome. Progress and per-name
 * callbacks let a page follow along.
 */
#include "session/NamesExchange.h"

namespace NamesExchange
{

Read ReadNames(RegisterAccess& registers, const NamesProgress& progress, const NameRead& nameRead)
{
    Read r;
    ExchangeSteps steps(registers);
    for (int n = 1; n <= ObjectNames::Count; ++n) {
        if (progress) progress(n);
        ObjectNames::Registers regs{};
        // On failure the names already read stay in r.names and the rest stay empty.
        if (!steps.read(RegisterMap::Name(n), regs.data())) break;
        r.names[std::size_t(n - 1)] = ObjectNames::decode(regs);
        if (nameRead) nameRead(n, r.names[std::size_t(n - 1)]);
    }
    r.outcome = steps.outcome();
    if (r.outcome.ok() && progress) progress(100);
    return r;
}

ExchangeOutcome WriteNames(RegisterAccess& registers, const Names& names,
                           const FilledNameRows& filled, const NamesProgress& progress)
{
    ExchangeSteps steps(registers);
    for (int n = 1; n <= ObjectNames::Count; ++n) {
        // Unfilled rows are skipped without a request, so they neither count as steps nor reach
        // the progress callback.
        if (!filled.isFilled(n)) continue;
        const ObjectNames::Registers regs = ObjectNames::encode(names[std::size_t(n - 1)]);
        if (progress) progress(n);
        if (!steps.write(RegisterMap::Name(n), regs.data())) break;
    }
    if (steps.outcome().ok() && progress) progress(100);
    return steps.outcome();
}

} // namespace NamesExchange
