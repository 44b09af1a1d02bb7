/*
 * Reads an inventory CSV of unit names and links into InventoryUnit records and stops at the first
 * faulty row. Each name is checked for file-name characters and for uniqueness ignoring case, and
 * each link is split into an option and a value. InventoryRuns then gives every non-serial unit a
 * run of its own and groups serial units that share a line into one run, in order of first
 * appearance.
 */
#include "unit/Inventory.h"

#include <QDir>
#include <QHash>
#include <optional>

namespace
{
std::optional<QString> nameFault(const QString& name)
{
    if (name.isEmpty()) return QStringLiteral("the unit has no name");
    if (name.startsWith(u'.'))
        return QStringLiteral("the name \"%1\" starts with \".\"; it becomes a file name")
            .arg(name);
    // Letters and digits must be ASCII, since isLetterOrNumber alone would also accept accented
    // letters.
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'-' && c != u'_' && c != u'.')
            return QStringLiteral("the name \"%1\" holds \"%2\"; a name holds letters, digits, "
                                  "'-', '_' and '.', as it becomes a file name")
                .arg(name, c);
    return std::nullopt;
}

std::optional<QString> linkFault(const QString& link, InventoryUnit& unit)
{
    // Any run of blanks separates the option from its value. The value itself is not checked here,
    // and unit is written only when the link passes.
    const QStringList parts = link.simplified().split(u' ', Qt::SkipEmptyParts);
    const QStringList options{QStringLiteral("--ip"), QStringLiteral("--com"),
                              QStringLiteral("--device")};
    if (parts.size() != 2 || !options.contains(parts[0]))
        return QStringLiteral("the link \"%1\" is not one of --ip ADDRESS[:PORT], --com N or "
                              "--device PATH")
            .arg(link.trimmed());
    unit.option = parts[0];
    unit.value = parts[1];
    return std::nullopt;
}

// What makes two serial units share a line.
QString lineKey(const InventoryUnit& unit)
{
    // Upper-casing first means com3 matches as well. Device paths are normalized by
    // QDir::cleanPath, so /dev//ttyS0/ and /dev/ttyS0 share a line.
    if (unit.option == u"--com") {
        QString port = unit.value.toUpper();
        if (port.startsWith(u"COM")) port.remove(0, 3); // "--com 3" and "--com COM3" alike
        return QStringLiteral("com:") + port;
    }
    return QStringLiteral("device:") + QDir::cleanPath(unit.value);
}
} // namespace

std::variant<QList<InventoryUnit>, CsvError> InventoryFromCsv(const QByteArray& csv)
{
    const auto split = CsvRecords(csv);
    if (const auto* e = std::get_if<CsvError>(&split)) return *e;
    const QList<QStringList>& records = std::get<QList<QStringList>>(split);
    if (records.isEmpty())
        return CsvError{0, QStringLiteral("the file is empty; it needs a header row with the "
                                          "columns name and link")};
    const auto columns = CsvColumns(records[0], {QStringLiteral("name"), QStringLiteral("link")});
    if (const auto* e = std::get_if<CsvError>(&columns)) return *e;
    const qsizetype nameColumn = std::get<0>(columns)[0];
    const qsizetype linkColumn = std::get<0>(columns)[1];

    QList<InventoryUnit> units;
    QHash<QString, int> rowOf; // the row that named each unit, by its name in lower case
    for (qsizetype r = 1; r < records.size(); ++r) {
        const QStringList& record = records[r];
        // Row numbers count the header as row 1, so records[1] is row 2.
        const int row = int(r) + 1;
        // A row whose fields are all blank is skipped, including the single-empty-field records
        // that blank lines produce.
        if (record.join(QString()).trimmed().isEmpty()) continue;
        if (record.size() <= std::max(nameColumn, linkColumn))
            return CsvError{row, QStringLiteral("the row has %1 columns; the header has %2")
                                     .arg(record.size())
                                     .arg(records[0].size())};
        InventoryUnit unit;
        unit.row = row;
        unit.name = record[nameColumn].trimmed();
        if (const auto fault = nameFault(unit.name)) return CsvError{row, *fault};
        // rowOf.value returns 0 for an unseen name, and data rows start at 2, so 0 means the name
        // is new. The lower-case key makes Pump and pump duplicates.
        if (const int first = rowOf.value(unit.name.toLower()); first > 0)
            return CsvError{row, QStringLiteral("the name \"%1\" appears again (first in row %2)")
                                     .arg(unit.name)
                                     .arg(first)};
        rowOf.insert(unit.name.toLower(), row);
        if (const auto fault = linkFault(record[linkColumn], unit)) return CsvError{row, *fault};
        units << unit;
    }
    // A header followed only by blank rows is refused as a whole-file error.
    if (units.isEmpty()) return CsvError{0, QStringLiteral("the file lists no units")};
    return units;
}

// Returns indexes into units, and runOfLine maps each line key to its run. For example, units com3
// A, ip B and COM3 C give the runs [0, 2] and [1].
QList<QList<int>> InventoryRuns(const QList<InventoryUnit>& units)
{
    QList<QList<int>> runs;
    QHash<QString, qsizetype> runOfLine;
    for (int i = 0; i < units.size(); ++i) {
        if (!units[i].serial()) {
            runs << QList<int>{i};
            continue;
        }
        const QString key = lineKey(units[i]);
        if (const auto it = runOfLine.constFind(key); it != runOfLine.cend()) {
            runs[*it] << i;
        } else {
            runOfLine.insert(key, runs.size());
            runs << QList<int>{i};
        }
    }
    return runs;
}
