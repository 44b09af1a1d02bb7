#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <variant>

// Rows count as a spreadsheet shows them: the header is row 1, and a quoted field
// that spans lines is still one row. Row 0: the file as a whole.
struct CsvError {
    int row = 0;
    QString message;
    QString text() const
    {
        return row > 0 ? QStringLiteral("Row %1: %2").arg(row).arg(message) : message;
    }
};

// The records of a CSV file (RFC 4180), as UTF-8 with or without a byte-order mark:
// CRLF, LF or CR line ends, quoted fields with commas, doubled quotes and line breaks
// in them. A quote inside an unquoted field is kept as a character.
std::variant<QList<QStringList>, CsvError> CsvRecords(const QByteArray& csv);

// The columns a header names (trimmed, any case), in the order asked; the row-1
// error names a column missing or repeated.
std::variant<QList<qsizetype>, CsvError> CsvColumns(const QStringList& header,
                                                    const QStringList& titles);
