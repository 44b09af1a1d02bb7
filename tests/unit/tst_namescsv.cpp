// Names from and to a spreadsheet's CSV: RFC 4180 quoting, the header in any
// order, and a file refused whole at the first bad row, named as the spreadsheet
// numbers it (the header is row 1).
#include "unit/NamesCsv.h"

#include <QTest>

namespace
{
// Each row is rendered as "address=name" so a failed comparison prints readable text. The name
// bytes are read as Latin-1, which maps each byte to one character.
QStringList listed(const QList<NameRow>& rows)
{
    QStringList l;
    for (const NameRow& r : rows)
        l << QString::number(r.address) + '=' + QString::fromLatin1(r.name);
    return l;
}

// A header, then rows 2.. naming addresses 1.. "Name1"...; row `badRow` gets `bad`.
QByteArray sheet(int rows, int badRow, const QByteArray& bad)
{
    // Worked case: sheet(20, 12, "11,Pump!") writes rows 2 to 20 naming addresses 1 to 19. Row 12
    // would have been "11,Name11" and becomes "11,Pump!", so the refusal must name row 12.
    QByteArray csv("address,name\r\n");
    for (int row = 2; row <= rows; ++row)
        csv += row == badRow
                   ? bad + "\r\n"
                   : QByteArray::number(row - 1) + ",Name" + QByteArray::number(row - 1) + "\r\n";
    return csv;
}
} // namespace

class TestNamesCsv : public QObject
{
    Q_OBJECT

private slots:
    void reads_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QStringList>("names"); // read, when accepted
        QTest::addColumn<int>("row");           // refused: the row named, else -1
        QTest::addColumn<QString>("message");   // refused: part of the message
        // Accepted rows carry row -1, which reads uses to choose the accept path.
        auto good = [](const char* name, QByteArray csv, QStringList names) {
            QTest::newRow(name) << csv << names << -1 << QString();
        };
        auto bad = [](const char* name, QByteArray csv, int row, QString message) {
            QTest::newRow(name) << csv << QStringList() << row << message;
        };
        good("LF", "address,name\n1,Pump\n2,Fan\n", {"1=Pump", "2=Fan"});
        good("BOM, CRLF, name first", "\xEF\xBB\xBFName,Address\r\nPump,7\r\n", {"7=Pump"});
        // Line ends of a lone CR are accepted, as is a last row with no line break.
        good("CR only, no final break", "address,name\r1,A\r2,B", {"1=A", "2=B"});
        good("quoted comma", "address,name\r\n3,\"Pump, left\"\r\n", {"3=Pump, left"});
        // Quoted header names and a quoted "004" are accepted; the leading zeros still read as
        // address 4.
        good("quoted header and address", "\"address\",\"name\"\n\"004\",\"x\"\n", {"4=x"});
        // A quoted field here holds doubled quotes and a line break, and the unknown "note" column
        // is ignored.
        good("other columns, doubled quotes, line break",
             "note,address,name\r\n\"say \"\"hi\"\"\r\nthen go\",1,Pump\r\n,2,Fan\r\n",
             {"1=Pump", "2=Fan"});
        // A row of only empty fields, such as ",", counts as blank and is skipped.
        good("blank rows", "address,name\n1,A\n\n,\n2,B\n\n", {"1=A", "2=B"});
        good("empty name, spaces kept", "address,name\n4,\n5, a b \n", {"4=", "5= a b "});
        good("header only", "address,name\r\n", {});
        // The last name is the quoted comma "," and must come back as a single comma.
        good("every editor character", "address,name\n1,#&()*+-./:<>[\\]\n2,_{}09azAZ\n3,\",\"\n",
             {"1=#&()*+-./:<>[\\]", "2=_{}09azAZ", "3=,"});

        // In a refused name, a printable character is quoted in the message, while others are
        // given as a U+ code point.
        bad("! in row 12", sheet(20, 12, "11,Pump!"), 12, "\"!\"");
        // Rows are counted by record, not by physical line: the line break inside the quoted note
        // adds no row, so "Fan?" is row 3.
        bad("row after a line break in a quote",
            "address,name,note\r\n1,Pump,\"a\r\nb\"\r\n2,Fan?,x\r\n", 3, "\"?\"");
        bad("quote in a name", "address,name\n1,\"A \"\"B\"\"\"\n", 2, "\"\"\"");
        bad("line break in a name", "address,name\n1,\"a\nb\"\n", 2, "U+000A");
        bad("e acute", "address,name\n1,Caf\xC3\xA9\n", 2, "U+00E9");
        // A byte that is not valid UTF-8 shows up as the replacement character U+FFFD.
        bad("not UTF-8", "address,name\n1,Caf\xE9\n", 2, "U+FFFD");
        bad("tab", "address,name\n1,a\tb\n", 2, "U+0009");
        // Twenty characters are refused, so the longest name accepted has 19.
        bad("20 characters", "address,name\n1,ABCDEFGHIJKLMNOPQRST\n", 2, "20 characters");
        bad("address 0", "address,name\n0,A\n", 2, "\"0\" is not a number from 1 to 100");
        bad("address 101", "address,name\n1,A\n101,B\n", 3, "from 1 to 100");
        bad("address text", "address,name\nfive,A\n", 2, "\"five\"");
        bad("address empty", "address,name\n,A\n", 2, "\"\"");
        bad("address twice", "address,name\n1,A\n2,B\n1,C\n", 4,
            "address 1 appears again (first in row 2)");
        bad("short row", "address,name\n1\n", 2, "1 columns; the header has 2");
        // Header faults are reported as row 1, and a file with no header row at all is reported as
        // row 0.
        bad("no name column", "address,label\n1,A\n", 1, "no column \"name\"");
        bad("no address column", "\xEF\xBB\xBFname\n", 1, "no column \"address\"");
        // A semicolon is not a separator, so the whole header reads as one unknown column.
        bad("semicolons", "address;name\n1;A\n", 1, "no column \"address\"");
        bad("column twice", "name,address,Name\n", 1, "\"name\" twice");
        // Row 0 means no row; the "Row N: " prefix check further on is skipped for it.
        bad("empty file", "", 0, "header row");
        bad("quote not closed", "address,name\n1,A\n2,\"B\n3,C\n", 3, "not closed");
        bad("text after a quote", "address,name\n1,\"A\"B\n", 2, "follows a closing quote");
    }
    void reads()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QStringList, names);
        QFETCH(int, row);
        QFETCH(QString, message);
        const auto r = NamesFromCsv(csv);
        if (row < 0) {
            const auto* e = std::get_if<CsvError>(&r);
            // The failure message is built only when an error exists, because e is dereferenced
            // only then.
            QVERIFY2(!e, e ? qPrintable(e->text()) : "");
            QCOMPARE(listed(std::get<QList<NameRow>>(r)), names);
            return;
        }
        // A refusal carries no names at all: nothing of the file is accepted.
        QVERIFY(std::holds_alternative<CsvError>(r));
        const CsvError& e = std::get<CsvError>(r);
        QCOMPARE(e.row, row);
        QVERIFY2(e.message.contains(message), qPrintable(e.message));
        if (row > 0) QVERIFY(e.text().startsWith(QStringLiteral("Row %1: ").arg(row)));
    }

    void writesQuotingOnlyWhereNeeded()
    {
        // A name holding a comma or starting with a space is quoted; plain and empty names are
        // not. Each row ends with CRLF after a CRLF header.
        const QList<NameRow> rows = {{1, "Pump"}, {2, "a,b"}, {3, " x"}, {100, ""}};
        QCOMPARE(NamesToCsv(rows), QByteArray("address,name\r\n1,Pump\r\n2,\"a,b\"\r\n3,\" x\"\r\n"
                                              "100,\r\n"));
    }

    void writerReaderRoundTrip()
    {
        QList<NameRow> rows;
        // The samples include the 19-character maximum, an empty name, names of blanks only, and a
        // lone comma.
        const QByteArray samples[] = {
            "Pump 1", "a,b", " lead", "trail ", "", "ABCDEFGHIJKLMNOPQRS", "#&()*+,-./:<>[\\]_{}",
            ",",      "  "};
        // Counting down from 100 gives the nine samples distinct valid addresses, 100 to 92.
        int address = 100;
        for (const QByteArray& s : samples)
            rows << NameRow{address--, s};
        const auto back = NamesFromCsv(NamesToCsv(rows));
        QVERIFY(std::holds_alternative<QList<NameRow>>(back));
        QCOMPARE(listed(std::get<QList<NameRow>>(back)), listed(rows));
    }

    // Whatever the bytes, the reader answers; every cut of a file with quotes and
    // line breaks either reads or names a row inside the file.
    void anyInputAnswers()
    {
        // The quoted note spans two physical lines but is one record, so the data rows are 2 and
        // 3. Every cut from 0 bytes to the whole file must either read or give a row from 0 to 3
        // with a message.
        const QByteArray csv =
            "\xEF\xBB\xBFnote,address,name\r\n\"a\"\"\r\nb\",1,\"x,y\"\r\n,2,B\r\n";
        for (qsizetype n = 0; n <= csv.size(); ++n) {
            const auto r = NamesFromCsv(csv.left(n));
            if (const auto* e = std::get_if<CsvError>(&r))
                QVERIFY(e->row >= 0 && e->row <= 3 && !e->message.isEmpty());
        }
        // Dropping the final CRLF still reads, because a missing last line break is accepted.
        QVERIFY(std::holds_alternative<QList<NameRow>>(NamesFromCsv(csv.left(csv.size() - 2))));
    }
};

QTEST_GUILESS_MAIN(TestNamesCsv)
#include "tst_namescsv.moc"
