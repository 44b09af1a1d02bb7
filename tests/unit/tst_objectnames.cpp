/*
 * Tests for ObjectNames cover packing a name into ten 16-bit registers and back, the character
 * filter of the name editor, and default name texts. The first register holds the length in its
 * high byte and the first byte of the name in its low byte. The rest follow two bytes per
 * register, high byte first, up to 19 bytes. Decoding uses the length byte, capped at 19, so any
 * byte value, zero included, survives a round trip. Some cases build registers by hand through
 * fromList, which pads with zeros.
 */
#include "unit/ObjectNames.h"

#include <QTest>

using Regs = QList<int>;
Q_DECLARE_METATYPE(Regs)

namespace
{
Regs toList(const ObjectNames::Registers& r)
{
    return Regs(r.begin(), r.end());
}
ObjectNames::Registers fromList(const Regs& l)
{
    // The array is zero-initialised, so registers not given in the list stay 0.
    ObjectNames::Registers r{};
    for (int i = 0; i < l.size(); ++i)
        r[std::size_t(i)] = std::uint16_t(l[i]);
    return r;
}
} // namespace

class TestObjectNames : public QObject
{
    Q_OBJECT

private slots:
    void encoding_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<Regs>("registers");
        QTest::newRow("Room") << QByteArray("Room")
                              << Regs{1106, 28527, 27904, 0, 0, 0, 0, 0, 0, 0};
        QTest::newRow("empty") << QByteArray() << Regs(10, 0);
        QTest::newRow("19 characters")
            << QByteArray("ABCDEFGHIJKLMNOPQRS")
            << Regs{0x1341, 0x4243, 0x4445, 0x4647, 0x4849, 0x4A4B, 0x4C4D, 0x4E4F, 0x5051, 0x5253};
        // 0x03E9 holds length 3 and the byte 0xE9; the zero byte that follows is kept because the
        // length says so.
        QTest::newRow("any byte") << QByteArray("\xE9\x00\xFF", 3)
                                  << Regs{0x03E9, 0x00FF, 0, 0, 0, 0, 0, 0, 0, 0};
    }
    void encoding()
    {
        QFETCH(QByteArray, name);
        QFETCH(Regs, registers);
        QCOMPARE(toList(ObjectNames::encode(name)), registers);
        QCOMPARE(ObjectNames::decode(fromList(registers)), name);
    }

    void decodingIgnoresBadLength_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("L = 0") << 0 << QByteArray();
        QTest::newRow("L = 2") << 2 << QByteArray("AB");
        QTest::newRow("L = 25") << 25 << QByteArray("ABCDEFGHIJKLMNOPQRS");
        QTest::newRow("L = 255") << 255 << QByteArray("ABCDEFGHIJKLMNOPQRS");
    }
    void decodingIgnoresBadLength()
    {
        QFETCH(int, length);
        QFETCH(QByteArray, name);
        auto r = fromList(
            {0x1341, 0x4243, 0x4445, 0x4647, 0x4849, 0x4A4B, 0x4C4D, 0x4E4F, 0x5051, 0x5253});
        // Only the length byte is replaced and 'A' is kept. Length 0 decodes to empty, and any
        // length over 19 decodes all 19 bytes.
        r[0] = std::uint16_t(length << 8 | 0x41);
        QCOMPARE(ObjectNames::decode(r), name);
    }

    void longNameIsCut()
    {
        // Encoding keeps only the first 19 of the 25 bytes.
        const auto r = ObjectNames::encode(QByteArray(25, 'x'));
        QCOMPARE(ObjectNames::decode(r), QByteArray(19, 'x'));
    }

    void editorFilter()
    {
        const QString admitted = QStringLiteral(" #&()*+,-./:<>[\\]_{}09AZaz\b");
        for (QChar c : admitted)
            QVERIFY2(ObjectNames::editorAdmits(c), qPrintable(QString(c)));
        const QString refused = QStringLiteral("!\"$%';=?@^`|~\t\r\x7f\u00e9\u20ac");
        for (QChar c : refused)
            QVERIFY2(!ObjectNames::editorAdmits(c), qPrintable(QString(c)));
        int count = 0;
        for (int u = 0; u < 0x100; ++u)
            count += ObjectNames::editorAdmits(QChar(u));
        // Of the codes 0 to 255, exactly 83 may pass: backspace, space, the 19 signs in the
        // admitted string, the digits and both letter cases.
        QCOMPARE(count, 1 + 1 + 19 + 10 + 26 + 26); // Backspace, space, signs, digits, letters
    }

    void defaults()
    {
        QCOMPARE(ObjectNames::defaultName(1), QString("Unit001"));
        QCOMPARE(ObjectNames::defaultName(100), QString("Unit100"));
        // Addresses are padded to three digits.
        QCOMPARE(ObjectNames::addressText(7), QString("007"));
    }
};

QTEST_GUILESS_MAIN(TestObjectNames)
#include "tst_objectnames.moc"
