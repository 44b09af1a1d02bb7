/*
 * Checks ParseDottedQuad against a table of strings. Spaces before the text and after a dot are
 * allowed, and leading zeros are dropped. Spaces before a dot or at the end, tabs, empty, missing
 * or extra parts, signs, commas, letters and values above 255 are refused.
 */
#include "link/ModBusTCPPro.h"

#include <QTest>

using Quad = QList<int>;

class TestDottedQuad : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
};

void TestDottedQuad::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<Quad>("parts");

    auto ok = [](const char* text, Quad parts) {
        QTest::addRow("valid \"%s\"", text) << QString(text) << true << parts;
    };
    auto bad = [](const char* text) {
        QTest::addRow("invalid \"%s\"", text) << QString(text) << false << Quad{};
    };
    ok("192.168.1.1", {192, 168, 1, 1});
    ok(" 10.0.0.1", {10, 0, 0, 1});
    ok("   10.0.0.1", {10, 0, 0, 1});
    ok("10. 0.0.1", {10, 0, 0, 1});
    ok("10.  0. 0.  1", {10, 0, 0, 1});
    ok("01.002.3.4", {1, 2, 3, 4});
    ok("0.0.0.0", {0, 0, 0, 0});
    ok("255.255.255.255", {255, 255, 255, 255});
    ok("000000000001.2.3.4", {1, 2, 3, 4});
    ok("1.2.3.4", {1, 2, 3, 4});

    bad("10 .0.0.1");
    bad("10.0.0.1 ");
    bad("10.0 .0.1");
    bad("1..22.3");
    bad(".1.2.3");
    bad("1.2.3.");
    bad("1.2. .3");
    bad("1.2.3.256");
    bad("256.1.2.3");
    bad("1.2.3.4.5");
    bad("1.2.3");
    bad("a.b.c.d");
    bad("1.2.3.4a");
    bad("1,2.3.4");
    bad("-1.2.3.4");
    bad("99999999999.2.3.4");
    bad("");
    bad(" 1.2.3");
    bad("1.2.3.\t4");
}

void TestDottedQuad::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(Quad, parts);

    // Each slot starts at -7, which no valid part can hold, so any slot a valid row leaves
    // unwritten fails the comparison; for refused rows out is not checked.
    std::array<int, 4> out{-7, -7, -7, -7};
    QCOMPARE(ParseDottedQuad(text, out), valid);
    if (valid) QCOMPARE(Quad(out.begin(), out.end()), parts);
}

QTEST_GUILESS_MAIN(TestDottedQuad)
#include "tst_dottedquad.moc"
