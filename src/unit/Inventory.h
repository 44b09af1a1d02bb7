#pragma once
#include "unit/CsvRecords.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <variant>

// A site's units in a spreadsheet's CSV: a header naming the columns "name" and
// "link" (other columns are ignored), then one unit a row. The link is the LINK of
// the command line as typed: "--ip 10.1.2.3", "--ip 10.1.2.3:1502", "--com 3" or
// "--device /dev/ttyUSB0". A name becomes a file name: letters, digits, '-', '_'
// and '.', not starting with '.'.
struct InventoryUnit {
    int row = 0; // as a spreadsheet counts them; the header is row 1
    QString name;
    QString option; // --ip, --com or --device
    QString value;

    QStringList linkArguments() const { return {option, value}; }
    QString linkText() const { return option + u' ' + value; }
    bool serial() const { return option != u"--ip"; }
};

// Every row checked before any is returned; names are unique (in any case, as a file
// system may not tell them apart). The first failure refuses the whole file.
std::variant<QList<InventoryUnit>, CsvError> InventoryFromCsv(const QByteArray& csv);

// The units in runs that may go side by side: a network unit is a run of its own;
// the units on one serial line (the same --com number, or the same --device path)
// share a run, in the file's order, so that the line is never used twice at a time.
// Runs keep the order of their first unit; each holds indexes into units.
QList<QList<int>> InventoryRuns(const QList<InventoryUnit>& units);
