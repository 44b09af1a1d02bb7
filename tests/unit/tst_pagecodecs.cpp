// The encodings and the Send validation of the Network and G50 pages and the MAC
// address dialog.
#include "unit/G50Settings.h"
#include "unit/MacAddress.h"
#include "unit/NetworkSettings.h"
#include "unit/OctetFields.h"
#include "unit/UnitIdentity.h"

#include <QTest>

namespace
{
using U16 = QList<quint16>;

// The list must have at least N entries, since at() is used for each index.
template <std::size_t N> std::array<QString, N> toArray(const QStringList& l)
{
    std::array<QString, N> a;
    for (std::size_t i = 0; i < N; ++i)
        a[i] = l.at(qsizetype(i));
    return a;
}
template <std::size_t N> U16 toList(const std::array<std::uint16_t, N>& a)
{
    return U16(a.begin(), a.end());
}
template <std::size_t N> QStringList toList(const std::array<QString, N>& a)
{
    return QStringList(a.begin(), a.end());
}
} // namespace

class TestPageCodecs : public QObject
{
    Q_OBJECT

private slots:
    void octetText_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        // Text pads to three digits but does not clip, so 300 and 65535 appear as they are.
        for (auto [v, t] : {std::pair{0, "000"},
                            {1, "001"},
                            {10, "010"},
                            {255, "255"},
                            {300, "300"},
                            {65535, "65535"}})
            QTest::addRow("%d", v) << v << QString(t);
    }
    void octetText()
    {
        QFETCH(int, value);
        QFETCH(QString, text);
        QCOMPARE(OctetFields::Text(quint16(value)), text);
    }

    void octetParse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value"); // -1: refused
        // Parse follows the integer text rules (a leading blank, "$" and "0x" hex, no trailing
        // blank) and then refuses anything outside 0 to 255.
        QTest::newRow("padded") << "001" << 1;
        QTest::newRow("top") << "255" << 255;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("leading blank") << " 7" << 7;
        QTest::newRow("hex") << "$ff" << 255;
        QTest::newRow("0x") << "0x10" << 16;
        QTest::newRow("256") << "256" << -1;
        QTest::newRow("300") << "300" << -1;
        QTest::newRow("-1") << "-1" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("letters") << "abc" << -1;
        QTest::newRow("trailing blank") << "1 " << -1;
    }
    void octetParse()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        const auto v = OctetFields::Parse(text);
        // -1 stands for a refused text in the expected column.
        QCOMPARE(v ? int(*v) : -1, value);
    }

    void networkFields_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("badField"); // -1: accepted
        // The twelve fields are taken in order as address, gateway and mask, four octets each.
        const QStringList good = {"192", "168", "001", "010", "192", "168",
                                  "1",   "254", "255", "255", "255", "000"};
        QTest::newRow("all good") << good << -1;
        // Twelve empty texts are refused at field 0.
        QTest::newRow("after connecting") << QStringList(12, QString()) << 0;
        auto with = [&](std::initializer_list<std::pair<int, const char*>> changes) {
            QStringList t = good;
            for (auto [i, text] : changes)
                t[i] = text;
            return t;
        };
        QTest::newRow("gateway 2 is 256") << with({{5, "256"}}) << 5;
        QTest::newRow("last mask octet empty") << with({{11, ""}}) << 11;
        // Fields 2 and 3 are both bad; the lower index is reported, whatever order the changes
        // list uses.
        QTest::newRow("first of two bad") << with({{3, "-1"}, {2, "x"}}) << 2;
        QTest::newRow("read as 300") << with({{8, "300"}}) << 8;
    }
    void networkFields()
    {
        QFETCH(QStringList, texts);
        QFETCH(int, badField);
        // Each case runs with the flag both false and true. Validation does not depend on it; only
        // lockValue does, giving 45851 when not allowed and 0 when allowed.
        for (bool allow : {false, true}) {
            const auto r = NetworkSettings::FromFields(toArray<12>(texts), allow);
            if (badField >= 0) {
                const auto* e = std::get_if<FieldError>(&r);
                QVERIFY(e);
                QCOMPARE(e->field, badField);
                QCOMPARE(e->message,
                         QString("Unable To Send New Network Settings Due To Invalid Data."));
                continue;
            }
            const auto& s = std::get<NetworkSettings>(r);
            QCOMPARE(toList(s.octets), U16({192, 168, 1, 10, 192, 168, 1, 254, 255, 255, 255, 0}));
            QCOMPARE(s.lockValue(), allow ? quint16(0) : quint16(45851));
        }
    }

    void networkRoundTrip()
    {
        NetworkSettings s;
        s.octets = {10, 0, 0, 7, 10, 0, 0, 1, 255, 255, 0, 0};
        // Texts padded to three digits parse back to the same octets.
        QCOMPARE(toList(s.octetTexts()), QStringList({"010", "000", "000", "007", "010", "000",
                                                      "000", "001", "255", "255", "000", "000"}));
        const auto back = NetworkSettings::FromFields(s.octetTexts(), true);
        QCOMPARE(toList(std::get<NetworkSettings>(back).octets), toList(s.octets));
    }

    void lockRegister_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("allowed");
        for (int v : {0, 1, 45850, 45852, 65535})
            QTest::addRow("%d", v) << v << true;
        // AllowedByLock is false only for 45851, the value lockValue gives when not allowed.
        QTest::newRow("45851") << 45851 << false;
    }
    void lockRegister()
    {
        QFETCH(int, value);
        QFETCH(bool, allowed);
        QCOMPARE(NetworkSettings::AllowedByLock(quint16(value)), allowed);
    }

    void g50Fields_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("badField");
        QTest::newRow("shown") << QStringList{"192", "168", "001", "010"} << -1;
        QTest::newRow("empty") << QStringList{"192", "", "1", "10"} << 1;
        QTest::newRow("256") << QStringList{"192", "168", "1", "256"} << 3;
        QTest::newRow("-1") << QStringList{"-1", "168", "1", "10"} << 0;
    }
    void g50Fields()
    {
        QFETCH(QStringList, texts);
        QFETCH(int, badField);
        const auto r = G50Settings::FromFields(toArray<4>(texts));
        if (badField < 0) {
            QCOMPARE(toList(std::get<G50Settings>(r).octets), U16({192, 168, 1, 10}));
            return;
        }
        QCOMPARE(std::get<FieldError>(r).field, badField);
        QCOMPARE(std::get<FieldError>(r).message,
                 QString("Unable To Send New G50 Settings Due To Invalid Data."));
    }

    void g50Texts()
    {
        QCOMPARE(toList(G50Settings{{192, 168, 1, 10}}.octetTexts()),
                 QStringList({"192", "168", "001", "010"}));
    }

    void identity_data()
    {
        QTest::addColumn<U16>("registers");
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<QString>("mac");
        // Register 0 is shown as "KT" plus at least four digits, and register 1 as hundredths: 134
        // gives v1.34 and 5 gives v0.05. Registers 2 to 7 are the MAC bytes in lower-case hex.
        QTest::newRow("1.34") << U16{2516, 134, 0, 14, 97, 1, 2, 3} << "KT2516 v1.34"
                              << "00:0e:61:01:02:03";
        QTest::newRow("0.05") << U16{2516, 5, 255, 255, 255, 255, 255, 255} << "KT2516 v0.05"
                              << "ff:ff:ff:ff:ff:ff";
        QTest::newRow("short code") << U16{12, 100, 0xAB, 0, 0, 0, 0, 0x10} << "KT0012 v1.00"
                                    << "ab:00:00:00:00:10";
        // Nothing is masked to a byte: 256 shows as "100" and 4095 as "fff". 65535 shows as
        // KT65535 v655.35, so four digits is only a minimum width.
        QTest::newRow("past a byte")
            << U16{65535, 65535, 256, 0, 0, 0, 0, 4095} << "KT65535 v655.35"
            << "100:00:00:00:00:fff";
    }
    void identity()
    {
        QFETCH(U16, registers);
        QFETCH(QString, firmware);
        QFETCH(QString, mac);
        std::array<std::uint16_t, 8> r{};
        std::copy(registers.begin(), registers.end(), r.begin());
        const UnitIdentity id = UnitIdentity::Decode(r);
        QCOMPARE(id.productCode, registers[0]);
        QCOMPARE(id.firmware, registers[1]);
        QCOMPARE(id.firmwareLabel(), firmware);
        QCOMPARE(id.mac.label(), mac);
        // The MAC bytes are registers 2 to 7 copied unchanged.
        QCOMPARE(toList(id.mac.bytes), registers.mid(2));
    }

    void macFieldsAndSerial()
    {
        const MacAddress mac{{0, 14, 97, 1, 2, 3}};
        const auto t = mac.fieldTexts();
        QCOMPARE(toList(t), QStringList({"00", "0e", "61", "01", "02", "03"}));
        // The last three fields are joined as hex text: "01" "02" "03" gives 0x010203 = 66051.
        QCOMPARE(MacAddress::SerialNumber(t[3], t[4], t[5]), 66051);
        QCOMPARE(toList(MacAddress{}.fieldTexts()), QStringList(6, "00"));
        QCOMPARE(MacAddress::SerialNumber("00", "00", "00"), 0);
    }

    void serialNumber_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<int>("serial");
        QTest::newRow("ff ff ff") << QStringList{"ff", "ff", "ff"} << 16777215;
        // The texts are joined as typed, not as bytes. "0A" "Bc" "d" gives 0x0ABCD, and "e" "1"
        // "2" gives 0xE12 rather than 0x0E0102. An empty field adds nothing, and a joined value
        // too big to read gives 0.
        QTest::newRow("upper case") << QStringList{"0A", "Bc", "d"} << 0x0ABCD;
        QTest::newRow("joined as typed") << QStringList{"e", "1", "2"} << 0xE12;
        QTest::newRow("all empty") << QStringList{"", "", ""} << 0;
        QTest::newRow("one empty") << QStringList{"01", "", "03"} << 0x103;
        QTest::newRow("too big") << QStringList{"ffff", "ffff", "ff"} << 0;
    }
    void serialNumber()
    {
        QFETCH(QStringList, fields);
        QFETCH(int, serial);
        QCOMPARE(MacAddress::SerialNumber(fields[0], fields[1], fields[2]), serial);
    }

    void fillFromSerial_data()
    {
        QTest::addColumn<int>("serial");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<bool>("sendable");
        QTest::newRow("66051") << 66051 << QStringList{"01", "02", "03"} << true;
        QTest::newRow("0") << 0 << QStringList{"00", "00", "00"} << true;
        QTest::newRow("16777215") << 16777215 << QStringList{"ff", "ff", "ff"} << true;
        // 16777216 = 0x1000000 keeps its extra digit in the first field as "100". -1 lands whole
        // in the third field as "ffffffff". FromFields then refuses the first field longer than
        // two digits.
        QTest::newRow("16777216") << 16777216 << QStringList{"100", "00", "00"} << false;
        QTest::newRow("-1") << -1 << QStringList{"00", "00", "ffffffff"} << false;
    }
    void fillFromSerial()
    {
        QFETCH(int, serial);
        QFETCH(QStringList, fields);
        QFETCH(bool, sendable);
        const auto f = MacAddress::SerialFields(serial);
        QCOMPARE(toList(f), fields);
        // The first three MAC bytes are fixed at 00 0e 61, so only the fields built from the
        // serial can fail.
        const auto r = MacAddress::FromFields({"00", "0e", "61", f[0], f[1], f[2]});
        QCOMPARE(std::holds_alternative<MacAddress>(r), sendable);
        if (sendable)
            QCOMPARE(MacAddress::SerialNumber(f[0], f[1], f[2]), serial);
        else
            QCOMPARE(std::get<FieldError>(r).field, f[0].size() > 2 ? 3 : 5);
    }

    void macSend_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<U16>("bytes");
        QTest::addColumn<int>("badField");
        // A single hex digit is accepted ("e" is 14), and either letter case is accepted.
        QTest::newRow("single e") << QStringList{"00", "0e", "61", "e", "2", "3"}
                                  << U16{0, 14, 97, 14, 2, 3} << -1;
        QTest::newRow("upper case")
            << QStringList{"FF", "Ab", "61", "01", "02", "03"} << U16{255, 171, 97, 1, 2, 3} << -1;
        QTest::newRow("empty field 5")
            << QStringList{"00", "0e", "61", "01", "", "03"} << U16{} << 4;
        QTest::newRow("not hex") << QStringList{"00", "0e", "61", "0g", "02", "03"} << U16{} << 3;
        QTest::newRow("above 255")
            << QStringList{"00", "0e", "61", "01", "02", "100"} << U16{} << 5;
        // With fields 1 and 3 both empty, the first one, field 1, is reported.
        QTest::newRow("first of two") << QStringList{"00", "", "61", "", "02", "03"} << U16{} << 1;
    }
    void macSend()
    {
        QFETCH(QStringList, fields);
        QFETCH(U16, bytes);
        QFETCH(int, badField);
        const auto r = MacAddress::FromFields(toArray<6>(fields));
        if (badField < 0) {
            QCOMPARE(toList(std::get<MacAddress>(r).bytes), bytes);
            return;
        }
        QCOMPARE(std::get<FieldError>(r).field, badField);
        QCOMPARE(std::get<FieldError>(r).message,
                 QString("Unable To Send MAC Address Due To Invalid Data."));
    }
};

QTEST_MAIN(TestPageCodecs)
#include "tst_pagecodecs.moc"
