#pragma once
#include "unit/CsvRecords.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <variant>

// Object names in a spreadsheet's CSV (RFC 4180): a header row naming the columns
// "address" and "name" in either order (other columns are ignored), then one row
// a name. Reading accepts a UTF-8 byte-order mark, CRLF, LF or CR line ends, quoted
// fields with commas, doubled quotes and line breaks in them, and blank rows.
struct NameRow {
    int address = 0; // 1..100
    QByteArray name; // the bytes the unit is to hold
};

// Every row checked before any is returned: the address 1..100 and not repeated,
// the name through the names editor's character filter and length. The first
// failure refuses the whole file.
std::variant<QList<NameRow>, CsvError> NamesFromCsv(const QByteArray& csv);

// UTF-8 without a byte-order mark, CRLF line ends, the header "address,name";
// a name is quoted when it holds a comma, a quote, a line break or a space at
// either end. Names the reader accepts read back identically.
QByteArray NamesToCsv(const QList<NameRow>& rows);
