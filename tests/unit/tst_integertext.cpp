/*
 * Qt data-driven tests pin down how ParseIntegerText reads an int from text and how IntegerTextOr
 * falls back when it cannot. The accepted forms are decimal with an optional sign and leading
 * spaces, or hexadecimal with a "$", "x", "X", "0x" or "0X" prefix. Trailing blanks, tabs, a sign
 * before hex, and values outside the 32-bit int range are refused. parse checks the value only
 * when a row expects success. fallback checks that the fallback appears only when the text is
 * refused.
 */
#include "unit/IntegerText.h"

#include <QTest>

class TestIntegerText : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void fallback_data();
    void fallback();
};

void TestIntegerText::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isInteger");
    QTest::addColumn<int>("value");

    // Refused rows put 0 in the value column, which parse never compares because isInteger is
    // false for them.
    auto yes = [](const char* text, int value) {
        QTest::addRow("\"%s\"", text) << QString(text) << true << value;
    };
    auto no = [](const char* text) {
        QTest::addRow("\"%s\"", text) << QString(text) << false << 0;
    };

    yes("0", 0);
    yes("42", 42);
    yes("007", 7);
    yes("+5", 5);
    yes("-5", -5);
    yes("-0", 0);
    yes("   12", 12);
    yes(" -3", -3);
    yes("2147483647", 2147483647);
    // The smallest int is written as -2147483647 - 1 because the literal 2147483648 does not fit
    // in int, so negating it would give a wider type.
    yes("-2147483648", -2147483647 - 1);
    yes("00000000000000000000123", 123);
    yes("$1F", 0x1F);
    yes("$ff", 0xFF);
    yes("xA", 10);
    yes("X10", 16);
    yes("0x10", 16);
    yes("0XaBc", 0xABC);
    // Leading spaces are also allowed before a hex prefix, and $7FFFFFFF is the largest hex text
    // accepted.
    yes("  $7FFFFFFF", 0x7FFFFFFF);
    yes("$000000000000001", 1);

    no("");
    no("   ");
    no("-");
    no("+");
    no("$");
    no("x");
    no("0x");
    no("12 ");
    no("1 2");
    no("- 5");
    no("+-5");
    no("--5");
    no("12a");
    no("1.5");
    no("1e3");
    // Only spaces count as leading blanks; a tab is refused.
    no("\t7");
    no("ff");
    no("$G");
    // A sign cannot come before a hex prefix. Hex values above 0x7FFFFFFF are refused rather than
    // wrapped to a negative int.
    no("-$10");
    no("+0x10");
    no("$-1");
    no("0x 1");
    no("00x1");
    no("2147483648");
    no("-2147483649");
    no("99999999999999999999");
    no("$80000000");
    no("$FFFFFFFF");
    no("0x100000000");
}

void TestIntegerText::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, isInteger);
    QFETCH(int, value);

    const std::optional<int> parsed = ParseIntegerText(text);
    QCOMPARE(parsed.has_value(), isInteger);
    // The value is compared only on success, since dereferencing an empty optional is undefined.
    if (isInteger) QCOMPARE(*parsed, value);
}

void TestIntegerText::fallback_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("fallback");
    QTest::addColumn<int>("expected");

    QTest::newRow("integer") << "17" << -1 << 17;
    // A parsed value equal to another row's fallback (-1 here) must still be returned, so success
    // is not judged by the value.
    QTest::newRow("integer equal to the fallback") << "-1" << 5 << -1;
    QTest::newRow("empty") << "" << -1 << -1;
    QTest::newRow("junk, other fallback") << "COM3" << 1 << 1;
    QTest::newRow("out of range hex") << "$FFFFFFFF" << 1 << 1;
}

void TestIntegerText::fallback()
{
    QFETCH(QString, text);
    QFETCH(int, fallback);
    QFETCH(int, expected);

    QCOMPARE(IntegerTextOr(text, fallback), expected);
}

QTEST_GUILESS_MAIN(TestIntegerText)
#include "tst_integertext.moc"
