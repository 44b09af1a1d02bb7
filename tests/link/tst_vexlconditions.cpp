// Receive conditions and the receive buffer, without any device.
#include <QTest>
#include <limits>

#include "link/VexlComms.h"

namespace
{

using Bytes = QByteArray;

// Unsigned view of the array's bytes, as AddCondition takes them.
const std::uint8_t* U8(const Bytes& b)
{
    return reinterpret_cast<const std::uint8_t*>(b.data());
}

// Holds the arguments of one AddCondition call in a single value, so that a table row can carry
// it. Key lengths come from the array sizes.
struct Condition {
    Bytes key1;
    bool key1InOrder = false;
    Bytes key2;
    bool key2InOrder = false;
    // Minimum counts in the order AddCondition takes them. The rows show that the key bytes count
    // too: between includes Key1's byte, and after includes Key2's.
    std::uint16_t minBefore = 0, minBetween = 0, minAfter = 0;
};

void Add(TRxCondition& list, const Condition& c)
{
    list.AddCondition(static_cast<std::uint16_t>(c.key1.size()), U8(c.key1), c.key1InOrder,
                      static_cast<std::uint16_t>(c.key2.size()), U8(c.key2), c.key2InOrder,
                      c.minBefore, c.minBetween, c.minAfter);
}

// The request conditions of a read of 2 registers at unit 0x13, function 0x6B.
const Condition ReadReply{"\x13", false, "\x6B", false, 0, 1, 8};
// The same first key as ReadReply, a different second key and a shorter after count.
const Condition ExceptionReply{"\x13", false, "\xEB", false, 0, 1, 4};

} // namespace

// Lets Condition be a column type in the test tables.
Q_DECLARE_METATYPE(Condition)

class TestVexlConditions : public QObject
{
    Q_OBJECT

private slots:
    void itemMatching_data();
    void itemMatching();
    void addConditionLimits();
    void firstItemToFindBothKeysWins();
    void conditionNumberIsFirstSatisfiedInOrder();
    void resetStartsOver();
    void copyMessage_data();
    void copyMessage();
    void copyMessageWithoutList();
    void fullBufferOverwritesLastPosition();
};

void TestVexlConditions::itemMatching_data()
{
    QTest::addColumn<Condition>("condition");
    QTest::addColumn<Bytes>("stream");
    QTest::addColumn<int>("foundAt"); // index of the byte after which Feed first reports true
    QTest::addColumn<bool>("satisfied");
    QTest::addColumn<QList<int>>("counts"); // before, between, after

    // Single-byte keys, with MinBetween 1 and MinAfter 7.
    const Condition write{"\x13", false, "\x6C", false, 0, 1, 7};
    // Counts 0, 1, 7: the Key1 byte is the one between, and Key2 plus six more make seven after.
    // Feed first returns true at index 1, when Key2 is found, whether or not the minimums are met,
    // as the next row shows.
    QTest::newRow("write reply whole")
        << write << Bytes::fromHex("136C001DFFFF02B0") << 1 << true << QList<int>{0, 1, 7};
    QTest::newRow("write reply one short")
        << write << Bytes::fromHex("136C001DFFFF02") << 1 << false << QList<int>{0, 1, 6};
    QTest::newRow("noise before counted before")
        << write << Bytes::fromHex("AA55136C001DFFFF02B0") << 3 << true << QList<int>{2, 1, 7};
    // 00 and 11 fall between 13 and 6C, so between is 3: the Key1 byte plus two.
    QTest::newRow("bytes between the keys")
        << write << Bytes::fromHex("1300116C001DFFFF02B0") << 3 << true << QList<int>{0, 3, 7};
    QTest::newRow("extra bytes still satisfy")
        << write << Bytes::fromHex("136C001DFFFF02B0AABB") << 1 << true << QList<int>{0, 1, 9};
    // A key that is not in order is a set, and any one of its bytes completes it. 09 is counted
    // before, and 03 completes the key.
    QTest::newRow("set of several bytes")
        << Condition{"\x01\x02\x03", false, {}, false, 0, 0, 0} << Bytes::fromHex("0903") << 1
        << true << QList<int>{1, 1, 0};
    QTest::newRow("zero byte never matches a set")
        << Condition{Bytes::fromHex("0013"), false, {}, false, 0, 0, 0} << Bytes::fromHex("0000")
        << -1 << false << QList<int>{2, 0, 0};
    QTest::newRow("zero byte matches in order")
        << Condition{Bytes::fromHex("0001"), true, {}, false, 0, 0, 0} << Bytes::fromHex("000177")
        << 1 << true << QList<int>{1, 1, 1};
    // While the in-order key is only partly matched, x, A and B count as before. C completes Key1
    // and counts as between, and y counts as after.
    QTest::newRow("in order, preceded by a stray byte")
        << Condition{"ABC", true, {}, false, 0, 0, 0} << Bytes("xABCy") << 3 << true
        << QList<int>{3, 1, 1};
    // The second A breaks the sequence and is not taken as a new start, so B cannot complete the
    // key.
    QTest::newRow("in order, broken sequence is not retried")
        << Condition{"AB", true, {}, false, 0, 0, 0} << Bytes("AAB") << -1 << false
        << QList<int>{3, 0, 0};
    QTest::newRow("in order, longer restart misses")
        << Condition{"AAB", true, {}, false, 0, 0, 0} << Bytes("AAAB") << -1 << false
        << QList<int>{4, 0, 0};
    QTest::newRow("in-order second key")
        << Condition{"\x15", false, "\x6B\x50", true, 0, 2, 1} << Bytes::fromHex("156B50") << 2
        << true << QList<int>{0, 2, 1};
    // The byte that completes Key1 counts as between and is not also tried against Key2.
    QTest::newRow("byte completing Key1 is not tried on Key2")
        << Condition{"\x13", false, "\x13", false, 0, 0, 0} << Bytes::fromHex("13") << -1 << false
        << QList<int>{0, 1, 0};
    QTest::newRow("same byte twice completes both keys")
        << Condition{"\x13", false, "\x13", false, 0, 0, 0} << Bytes::fromHex("1313") << 1 << true
        << QList<int>{0, 1, 1};
    // Without Key1 nothing is ever found, and every byte counts as before.
    QTest::newRow("empty Key1 is never satisfied")
        << Condition{{}, false, "\x6B", false, 0, 0, 0} << Bytes::fromHex("6B6B6B") << -1 << false
        << QList<int>{3, 0, 0};
    // Only one byte precedes the key, so it is found at index 1 but not satisfied.
    QTest::newRow("MinBefore not reached")
        << Condition{"\x13", false, {}, false, 2, 0, 0} << Bytes::fromHex("AA13") << 1 << false
        << QList<int>{1, 1, 0};
    QTest::newRow("MinBefore reached")
        << Condition{"\x13", false, {}, false, 2, 0, 0} << Bytes::fromHex("AABB13") << 2 << true
        << QList<int>{2, 1, 0};
    // 6B right after 13 leaves between at 1, short of 2, however many bytes follow.
    QTest::newRow("MinBetween not reached")
        << Condition{"\x13", false, "\x6B", false, 0, 2, 0} << Bytes::fromHex("136B0000") << 1
        << false << QList<int>{0, 1, 3};
}

void TestVexlConditions::itemMatching()
{
    QFETCH(Condition, condition);
    QFETCH(Bytes, stream);
    QFETCH(int, foundAt);
    QFETCH(bool, satisfied);
    QFETCH(QList<int>, counts);

    TRxCondition list;
    Add(list, condition);
    QCOMPARE(list.Count(), 1);
    TRxConditionItem& item = list.Item(0);
    int firstFound = -1;
    // Feeds one byte at a time and keeps the first index at which Feed returns true.
    for (int i = 0; i < stream.size(); ++i)
        if (item.Feed(static_cast<std::uint8_t>(stream[i])) && firstFound < 0) firstFound = i;
    QCOMPARE(firstFound, foundAt);
    QCOMPARE(item.Satisfied(), satisfied);
    QCOMPARE((QList<int>{item.CountBefore, item.CountBetween, item.CountAfter}), counts);
}

void TestVexlConditions::addConditionLimits()
{
    TRxCondition list;
    const Bytes longKey("ABCDEFG");
    // Eleven conditions with a seven-byte key, each with MinAfter set to its index so that they
    // can be told apart.
    for (int i = 0; i < 11; ++i)
        Add(list, Condition{longKey, true, {}, false, 0, 0, static_cast<std::uint16_t>(i)});
    // MaxItems is ten here: Item(9) is the last one and holds MinAfter 9.
    QCOMPARE(list.Count(), TRxCondition::MaxItems);
    QCOMPARE(list.Item(9).MinAfter, 9); // the eleventh was dropped, not the tenth replaced

    TRxConditionItem& item = list.Item(0);
    // Keys longer than five bytes are cut to five.
    QCOMPARE(item.Key1Length, 5);
    bool found = false;
    for (char c : Bytes("ABCDE"))
        found = item.Feed(static_cast<std::uint8_t>(c));
    QVERIFY2(found, "a key cut to five bytes is found by its first five");

    list.Clear();
    QCOMPARE(list.Count(), 0);
}

void TestVexlConditions::firstItemToFindBothKeysWins()
{
    TRxCondition list;
    Add(list, ReadReply);
    Add(list, ExceptionReply);
    TRxMatcher matcher;
    // A 200-byte buffer. The list is attached and reset before any byte is stored.
    matcher.Allocate(200);
    matcher.Attach(&list);
    matcher.ResetConditions();

    // Exception reply, then bytes that would complete the normal reply on their own.
    for (char c : Bytes::fromHex("13EB024F34"
                                 "6B0400010203D07B"))
        matcher.Store(static_cast<std::uint8_t>(c));
    // MatchedItem counts from zero and CheckConditions from one, so item 1 is condition 2.
    QCOMPARE(matcher.MatchedItem(), 1);
    QCOMPARE(matcher.CheckConditions(), 2);
    QVERIFY(list.Item(0).Key1Found);
    QVERIFY2(!list.Item(0).Key2Found, "items only count once another has matched");
    // 13 bytes are stored in all (5 + 8). Every one from item 0's Key1 onward counts as between,
    // because its Key2 was not taken after the match.
    QCOMPARE(list.Item(0).CountBetween, 13);
}

void TestVexlConditions::conditionNumberIsFirstSatisfiedInOrder()
{
    TRxCondition list;
    Add(list, Condition{"\x01", false, {}, false, 0, 0, 0});
    Add(list, Condition{"\x02", false, {}, false, 0, 0, 0});
    TRxMatcher matcher;
    matcher.Allocate(16);
    // -1 means no condition is satisfied, and it is also the answer when no list is attached.
    QCOMPARE(matcher.CheckConditions(), -1); // no list attached
    matcher.Attach(&list);
    matcher.ResetConditions();
    QCOMPARE(matcher.CheckConditions(), -1);
    matcher.Store(0x02);
    // 02 satisfies only the second condition, and its one-based number is returned.
    QCOMPARE(matcher.CheckConditions(), 2);
    matcher.Detach();
    QCOMPARE(matcher.CheckConditions(), -1);
}

void TestVexlConditions::resetStartsOver()
{
    TRxCondition list;
    Add(list, ReadReply);
    TRxMatcher matcher;
    matcher.Allocate(64);
    matcher.Attach(&list);
    // A full read reply: 13, then 6B and seven more bytes, which meets MinAfter 8.
    for (char c : Bytes::fromHex("136B0400010203D07B"))
        matcher.Store(static_cast<std::uint8_t>(c));
    QCOMPARE(matcher.CheckConditions(), 1);
    // Clears the matched item, both found flags and all counts of each item.
    matcher.ResetConditions();
    QCOMPARE(matcher.MatchedItem(), -1);
    QCOMPARE(matcher.CheckConditions(), -1);
    const TRxConditionItem& item = list.Item(0);
    QVERIFY(!item.Key1Found && !item.Key2Found);
    QCOMPARE(item.CountBefore + item.CountBetween + item.CountAfter, 0);
}

void TestVexlConditions::copyMessage_data()
{
    QTest::addColumn<Bytes>("received");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("pre");
    QTest::addColumn<int>("mid");
    QTest::addColumn<int>("post");
    QTest::addColumn<Bytes>("expected");

    // AA 55 noise, then unit 13, a stray 00 between the keys, function 6B, data.
    const Bytes rx = Bytes::fromHex("AA5513006B0400010203");
    // pre counts bytes taken before Key1, mid counts bytes from Key1 within the between section,
    // and post counts bytes from Key2 on. -1 for mid or post takes the whole section; for pre it
    // starts at position 0.
    QTest::newRow("from Key1 on") << rx << 200 << 0 << -1 << -1 << rx.mid(2);
    QTest::newRow("one byte before Key1") << rx << 200 << 1 << -1 << -1 << rx.mid(1);
    QTest::newRow("pre beyond the start") << rx << 200 << 9 << -1 << -1 << rx;
    QTest::newRow("negative pre from position 0") << rx << 200 << -1 << -1 << -1 << rx;
    QTest::newRow("mid only") << rx << 200 << 0 << -1 << 0 << rx.mid(2, 2);
    // mid 1 takes only the Key1 byte, then the after section starts at Key2: 13, 6B, 04.
    QTest::newRow("mid count, then the after section") << rx << 200 << 0 << 1 << 2
                                                       << Bytes::fromHex("13"
                                                                         "6B04");
    // With mid 0, nothing of the between section is taken, and the three post bytes count from
    // Key1: 13, 00, 6B.
    QTest::newRow("mid 0 leaves post at Key1") << rx << 200 << 0 << 0 << 3 << rx.mid(2, 3);
    QTest::newRow("post count") << rx << 200 << 0 << -1 << 2 << rx.mid(2, 4);
    QTest::newRow("post past the newest byte") << rx << 200 << 0 << -1 << 50 << rx.mid(2);
    // maximum caps the copy at 4 bytes, whatever the sections allow.
    QTest::newRow("maximum cuts") << rx << 4 << 0 << -1 << -1 << rx.mid(2, 4);
    QTest::newRow("maximum 0") << rx << 0 << 0 << -1 << -1 << Bytes();
    // All three at 0 copy nothing, since even the Key1 byte belongs to mid.
    QTest::newRow("nothing before, nothing else") << rx << 200 << 0 << 0 << 0 << Bytes();
    // Counts near INT_MAX mean "as far as there is", never a wrapped end.
    constexpr int huge = std::numeric_limits<int>::max();
    QTest::newRow("post INT_MAX") << rx << 200 << 0 << -1 << huge << rx.mid(2);
    QTest::newRow("mid INT_MAX") << rx << 200 << 0 << huge << 0 << rx.mid(2);
    // pre INT_MAX reaches back to position 0 and takes only AA 55, because mid and post are 0.
    QTest::newRow("pre INT_MAX") << rx << 200 << huge << 0 << 0 << rx.mid(0, 2);
}

void TestVexlConditions::copyMessage()
{
    QFETCH(Bytes, received);
    QFETCH(int, maximum);
    QFETCH(int, pre);
    QFETCH(int, mid);
    QFETCH(int, post);
    QFETCH(Bytes, expected);

    TRxCondition list;
    Add(list, Condition{"\x13", false, "\x6B", false, 0, 0, 0});
    TRxMatcher matcher;
    matcher.Allocate(200);
    matcher.Attach(&list);
    matcher.ResetConditions();
    for (char c : received)
        matcher.Store(static_cast<std::uint8_t>(c));

    std::uint8_t dest[256];
    // Filled with EE so that the checks can see exactly one terminating zero after the copy and
    // nothing written beyond it.
    std::fill(std::begin(dest), std::end(dest), 0xEE);
    const std::uint16_t copied =
        matcher.CopyMessage(1, dest, static_cast<std::uint16_t>(maximum), pre, mid, post);
    QCOMPARE(Bytes(reinterpret_cast<const char*>(dest), copied), expected);
    QCOMPARE(dest[copied], 0); // terminated
    QCOMPARE(dest[copied + 1], 0xEE);
}

void TestVexlConditions::copyMessageWithoutList()
{
    TRxMatcher matcher;
    matcher.Allocate(16);
    matcher.Store(0x13);
    std::uint8_t dest[8] = {0x11, 0x22};
    // Without a list nothing is copied, yet the terminating zero is still written at dest[0], and
    // dest[1] is left alone.
    QCOMPARE(matcher.CopyMessage(1, dest, 7, 0, -1, -1), 0);
    QCOMPARE(dest[0], 0);
    QCOMPARE(dest[1], 0x22);

    TRxCondition list;
    Add(list, ReadReply);
    matcher.Attach(&list);
    dest[0] = 0x11;
    QCOMPARE(matcher.CopyMessage(2, dest, 7, 0, -1, -1), 0); // no such condition
    QCOMPARE(dest[0], 0);
}

void TestVexlConditions::fullBufferOverwritesLastPosition()
{
    TRxCondition list;
    Add(list, Condition{"\x13", false, {}, false, 0, 0, 0});
    TRxMatcher matcher;
    // A six-byte buffer fed eight bytes.
    matcher.Allocate(6);
    matcher.Attach(&list);
    for (char c : Bytes::fromHex("1301020304050607"))
        matcher.Store(static_cast<std::uint8_t>(c));
    // RxPos stops at 5, the buffer's last index, because the later bytes land on that same
    // position.
    QCOMPARE(matcher.RxPos(), 5);
    QCOMPARE(list.Item(0).CountAfter, 7); // counting goes on past the buffer

    std::uint8_t dest[64] = {};
    const std::uint16_t copied = matcher.CopyMessage(1, dest, 60, 0, -1, -1);
    // The copy ends before position 5, giving the first five bytes: 13, 01, 02, 03, 04.
    QCOMPARE(Bytes(reinterpret_cast<const char*>(dest), copied), Bytes::fromHex("1301020304"));
}

// Runs the tests with a core application and no GUI.
QTEST_GUILESS_MAIN(TestVexlConditions)
#include "tst_vexlconditions.moc"
