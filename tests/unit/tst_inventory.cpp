// The inventory file of krx-cfg --inventory, and which units may run side by side.
#include "unit/Inventory.h"

#include <QTest>

// Declaring the metatype lets QList<QList<int>> serve as a QTest data column through addColumn and
// QFETCH.
Q_DECLARE_METATYPE(QList<QList<int>>)

class TestInventory : public QObject
{
    Q_OBJECT

private slots:
    // As a spreadsheet saves it: byte-order mark, CRLF, the columns in another order
    // with one more, a quoted field with a comma, a blank row.
    void readsASpreadsheetsFile()
    {
        // The BOM and CRLF line ends are stripped, and columns are found by header name regardless
        // of case or order; the extra "site" column is ignored. The blank row is skipped but still
        // counted, so with the header as row 1, South is row 4.
        const QByteArray csv = "\xEF\xBB\xBFsite,Link,Name\r\n"
                               "\"North, roof\",--ip 10.1.2.3,north-1\r\n"
                               "\r\n"
                               "South,\"  --com   3 \",south.2\r\n"
                               "West,--device /dev/ttyUSB0,West_3\r\n";
        const auto parsed = InventoryFromCsv(csv);
        if (const auto* e = std::get_if<CsvError>(&parsed)) QFAIL(qPrintable(e->text()));
        const auto units = std::get<QList<InventoryUnit>>(parsed);
        QCOMPARE(units.size(), 3);
        QCOMPARE(units[0].name, "north-1");
        QCOMPARE(units[0].linkArguments(), QStringList({"--ip", "10.1.2.3"}));
        QVERIFY(!units[0].serial());
        QCOMPARE(units[1].row, 4);
        // Runs of spaces in the link are collapsed and the ends are trimmed, so "  --com   3 "
        // gives the two arguments "--com" and "3". A --com link counts as serial and an --ip link
        // does not.
        QCOMPARE(units[1].linkArguments(), QStringList({"--com", "3"}));
        QVERIFY(units[1].serial());
        QCOMPARE(units[2].linkText(), "--device /dev/ttyUSB0");
    }

    void badFilesNameTheRow_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("error");
        // Errors are matched by prefix only, so these expected texts may stop partway through the
        // message.
        QTest::newRow("no link column") << QByteArray("name,address\na,--ip 1.2.3.4\n")
                                        << "Row 1: the header has no column \"link\"";
        QTest::newRow("unknown option")
            << QByteArray("name,link\na,--ip 1.2.3.4\nb,--tcp 1.2.3.5\n")
            << "Row 3: the link \"--tcp 1.2.3.5\" is not one of";
        QTest::newRow("option without value")
            << QByteArray("name,link\na,--com\n") << "Row 2: the link \"--com\" is not one of";
        // Names are compared without regard to case, and the message gives both the later row and
        // the row of the first use.
        QTest::newRow("name repeated in another case")
            << QByteArray("name,link\nPump,--com 1\nx,--com 2\npump,--com 3\n")
            << "Row 4: the name \"pump\" appears again (first in row 2)";
        // A name starting "../" and a name with "/" inside are both refused, each with its own
        // wording.
        QTest::newRow("name with a slash")
            << QByteArray("name,link\n../etc,--com 1\n") << "Row 2: the name \"../etc\" starts";
        QTest::newRow("name with a slash inside")
            << QByteArray("name,link\na/b,--com 1\n") << "Row 2: the name \"a/b\" holds \"/\"";
        QTest::newRow("empty name")
            << QByteArray("name,link\n,--com 1\n") << "Row 2: the unit has no name";
        QTest::newRow("short row")
            << QByteArray("name,x,link\na,b\n") << "Row 2: the row has 2 columns; the header has 3";
        QTest::newRow("open quote")
            << QByteArray("name,link\n\"a,--com 1\n") << "Row 2: a quoted field is not closed";
        // A header followed only by a blank row is refused for the whole file, and the message
        // carries no row.
        QTest::newRow("no units") << QByteArray("name,link\r\n\r\n") << "the file lists no units";
    }
    void badFilesNameTheRow()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QString, error);
        const auto parsed = InventoryFromCsv(csv);
        QVERIFY(std::holds_alternative<CsvError>(parsed));
        const QString text = std::get<CsvError>(parsed).text();
        QVERIFY2(text.startsWith(error), qPrintable(text));
    }

    // Units of one serial line share a run in the file's order; others run alone.
    void serialLinesAreNeverShared_data()
    {
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QList<QList<int>>>("runs");
        // Network units each run alone, even two with the same address. Serial units on one port
        // are grouped in file order, and runs are ordered by their first member.
        QTest::newRow("network only")
            << QStringList{"--ip 1.1.1.1", "--ip 1.1.1.1:1502"} << QList<QList<int>>{{0}, {1}};
        // "--com 3" and "--com COM3" count as the same port, so units 0 and 2 share a run.
        QTest::newRow("one COM port, two spellings")
            << QStringList{"--com 3", "--ip 1.1.1.1", "--com COM3", "--com 4"}
            << QList<QList<int>>{{0, 2}, {1}, {3}};
        // The doubled slash in "/dev//ttyUSB0" still names the same device as "/dev/ttyUSB0".
        QTest::newRow("one device, two spellings")
            << QStringList{"--device /dev/ttyUSB0", "--device /dev/ttyUSB1",
                           "--device /dev//ttyUSB0", "--device /dev/ttyUSB0"}
            << QList<QList<int>>{{0, 2, 3}, {1}};
    }
    void serialLinesAreNeverShared()
    {
        QFETCH(QStringList, links);
        QFETCH(QList<QList<int>>, runs);
        // Units are named u0, u1, …, so the indices in the expected runs match positions in the
        // links list.
        QByteArray csv = "name,link\n";
        for (int i = 0; i < links.size(); ++i)
            csv += "u" + QByteArray::number(i) + ',' + links[i].toUtf8() + '\n';
        const auto parsed = InventoryFromCsv(csv);
        QVERIFY(std::holds_alternative<QList<InventoryUnit>>(parsed));
        QCOMPARE(InventoryRuns(std::get<QList<InventoryUnit>>(parsed)), runs);
    }
};

QTEST_GUILESS_MAIN(TestInventory)
#include "tst_inventory.moc"
