/*
 * Reads and writes the object-name CSV. CsvRecords splits the file, CsvColumns finds the two
 * columns in the header, and each later row must have a valid, unused address and an admissible
 * name before a NameRow is kept. Names are filtered as QString characters and only then turned
 * into bytes, so the bytes come only from admitted ASCII characters. Writing walks the rows in the
 * order given and quotes a name only when needed.
 */
#include "unit/NamesCsv.h"

#include "unit/ObjectNames.h"
#include "unit/RegisterBytes.h"

#include <QStringList>
#include <optional>

namespace
{
using Record = QStringList;

QString shown(QChar c)
{
    // Printable ASCII other than space is shown in quotes and anything else as a code point, so a
    // space reads "U+0020" rather than an invisible " ".
    if (c.unicode() > 0x20 && c.unicode() < 0x7F) return QStringLiteral("\"%1\"").arg(c);
    return QString::asprintf("U+%04X", unsigned(c.unicode()));
}

std::optional<QString> nameFault(const QString& name)
{
    // Backspace is refused here even though the editor admits it as a key. Characters are checked
    // before the length.
    for (const QChar c : name)
        if (c == u'\b' || !ObjectNames::editorAdmits(c))
            return QStringLiteral("the name holds %1, which a name may not hold").arg(shown(c));
    if (name.size() > ObjectNames::MaxLength)
        return QStringLiteral("the name has %1 characters; a name has at most %2")
            .arg(name.size())
            .arg(ObjectNames::MaxLength);
    return std::nullopt;
}

std::optional<int> addressValue(const QString& text)
{
    const QString t = text.trimmed();
    // At most three digits and no sign: "1000" and "+5" fail before toInt, " 007 " gives 7, and
    // "0" then fails the range.
    if (t.isEmpty() || t.size() > 3) return std::nullopt;
    for (const QChar c : t)
        if (c < u'0' || c > u'9') return std::nullopt;
    const int n = t.toInt();
    if (n < 1 || n > ObjectNames::Count) return std::nullopt;
    return n;
}

} // namespace

std::variant<QList<NameRow>, CsvError> NamesFromCsv(const QByteArray& csv)
{
    const auto split = CsvRecords(csv);
    if (const auto* e = std::get_if<CsvError>(&split)) return *e;
    const QList<Record>& records = std::get<QList<Record>>(split);
    if (records.isEmpty())
        return CsvError{0, QStringLiteral("the file is empty; it needs a header row with the "
                                          "columns address and name")};
    const auto columns =
        CsvColumns(records[0], {QStringLiteral("address"), QStringLiteral("name")});
    if (const auto* e = std::get_if<CsvError>(&columns)) return *e;
    const qsizetype addressColumn = std::get<0>(columns)[0];
    const qsizetype nameColumn = std::get<0>(columns)[1];

    QList<NameRow> rows;
    // Zero means no row has used the address yet; real rows start at 2, so a row number is never
    // 0.
    std::array<int, ObjectNames::Count> rowOf{}; // the row that named each address
    for (qsizetype r = 1; r < records.size(); ++r) {
        const Record& record = records[r];
        // Spreadsheet numbering: records[1] is row 2, and skipped blank rows still count, so the
        // numbers match what the user sees.
        const int row = int(r) + 1;
        if (record.join(QString()).trimmed().isEmpty()) continue; // a blank row
        // This row must reach both columns; a short row is refused rather than read as empty.
        if (record.size() <= std::max(addressColumn, nameColumn))
            return CsvError{row, QStringLiteral("the row has %1 columns; the header has %2")
                                     .arg(record.size())
                                     .arg(records[0].size())};
        const auto address = addressValue(record[addressColumn]);
        if (!address)
            return CsvError{row, QStringLiteral("the address \"%1\" is not a number from 1 to %2")
                                     .arg(record[addressColumn].left(20))
                                     .arg(ObjectNames::Count)};
        int& first = rowOf[std::size_t(*address - 1)];
        if (first > 0)
            return CsvError{row, QStringLiteral("address %1 appears again (first in row %2)")
                                     .arg(*address)
                                     .arg(first)};
        first = row;
        const QString& name = record[nameColumn];
        if (const auto fault = nameFault(name)) return CsvError{row, *fault};
        rows << NameRow{*address, BytesFromText(name)};
    }
    return rows;
}

QByteArray NamesToCsv(const QList<NameRow>& rows)
{
    QByteArray out("address,name\r\n");
    for (const NameRow& r : rows) {
        const QByteArray name = TextFromBytes(r.name).toUtf8();
        const bool quote = name.contains(',') || name.contains('"') || name.contains('\r') ||
                           name.contains('\n') || name.startsWith(' ') || name.endsWith(' ');
        out += QByteArray::number(r.address) + ',';
        if (quote)
            out += '"' + QByteArray(name).replace("\"", "\"\"") + '"';
        else
            out += name;
        out += "\r\n";
    }
    return out;
}
