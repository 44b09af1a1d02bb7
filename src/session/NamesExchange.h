#pragma once
#include "session/PageExchange.h"
#include "unit/FilledNameRows.h"
#include "unit/ObjectNames.h"

#include <QByteArray>
#include <array>
#include <functional>

class RegisterAccess;

// The "Unit Names" page's exchanges: the 100 names, one request each, name 1 first.
// A failed step's block says which name: RegisterMap::Name(n) starts at (n - 1) * 10.
namespace NamesExchange
{

using Names = std::array<QByteArray, ObjectNames::Count>; // [0] is name 1

// The busy window's percentage: the name about to be exchanged (1 to 100), and 100 once
// every one went through.
using NamesProgress = std::function<void(int percent)>;

struct Read {
    Names names; // those read; the rest empty
    ExchangeOutcome outcome;
};
// Called with each name as it comes, so that a page shows what a failed Get did read.
using NameRead = std::function<void(int n, const QByteArray& name)>;

// Reads all 100 names; progress before each and with 100 at the end.
Read ReadNames(RegisterAccess& registers, const NamesProgress& progress = {},
               const NameRead& nameRead = {});

// Writes only the names of filled rows (a row never filled stands for a name nobody
// has seen: the unit keeps it); progress before each write and with 100 at the end.
ExchangeOutcome WriteNames(RegisterAccess& registers, const Names& names,
                           const FilledNameRows& filled, const NamesProgress& progress = {});

} // namespace NamesExchange
