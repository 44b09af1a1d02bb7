/*
 * Splits CSV text into records of fields in one pass that builds up the current field and record,
 * and maps header titles to column indexes. Parsing stops at the first malformed quoted field.
 */
#include "unit/CsvRecords.h"

std::variant<QList<QStringList>, CsvError> CsvRecords(const QByteArray& csv)
{
    const QByteArray bom("\xEF\xBB\xBF");
    const QString text = QString::fromUtf8(csv.startsWith(bom) ? csv.mid(3) : csv);
    QList<QStringList> records;
    QStringList record;
    QString field;
    const qsizetype size = text.size();
    qsizetype i = 0;
    auto endRecord = [&] {
        record << field;
        records << record;
        record.clear();
        field.clear();
    };
    while (i < size) {
        // A quote opens a quoted field only at the start of a field. The row reported is the one
        // where the field began, even if the field spans lines.
        if (field.isEmpty() && text[i] == u'"') {
            const int row = int(records.size()) + 1;
            for (++i;; ++i) {
                if (i >= size) return CsvError{row, QStringLiteral("a quoted field is not closed")};
                if (text[i] != u'"') {
                    field += text[i];
                } else if (i + 1 < size && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    break;
                }
            }
            ++i; // past the closing quote
            if (i < size && text[i] != u',' && text[i] != u'\r' && text[i] != u'\n')
                return CsvError{row, QStringLiteral("text follows a closing quote")};
            // The comma or line end after the closing quote is consumed by the code below.
            if (i == size) break;
        }
        const QChar c = text[i++];
        if (c == u',') {
            record << field;
            field.clear();
        } else if (c == u'\r' || c == u'\n') {
            // CRLF ends one record, not two. A blank line still yields a record holding one empty
            // field.
            if (c == u'\r' && i < size && text[i] == u'\n') ++i;
            endRecord();
        } else {
            field += c;
        }
    }
    // Flushes an unterminated last line: a,b gives [a, b] and a, gives [a, empty]. The
    // closing-quote test keeps a file holding only "" from producing no record.
    if (!field.isEmpty() || !record.isEmpty() || (size > 0 && text[size - 1] == u'"')) endRecord();
    return records;
}

std::variant<QList<qsizetype>, CsvError> CsvColumns(const QStringList& header,
                                                    const QStringList& titles)
{
    // Titles must be in lower case, because only the header cell is lowered before matching.
    // Header columns that were not asked for are ignored.
    QList<qsizetype> columns(titles.size(), -1);
    for (qsizetype c = 0; c < header.size(); ++c) {
        const qsizetype t = titles.indexOf(header[c].trimmed().toLower());
        if (t < 0) continue;
        if (columns[t] >= 0)
            return CsvError{
                1, QStringLiteral("the header has the column \"%1\" twice").arg(titles[t])};
        columns[t] = c;
    }
    for (qsizetype t = 0; t < titles.size(); ++t)
        if (columns[t] < 0)
            return CsvError{1, QStringLiteral("the header has no column \"%1\"").arg(titles[t])};
    return columns;
}
