/*
 * Checks how BACnet settings are turned into registers and back: the three-register device ID, the
 * eleven-register device name and the eight-register options block, plus how
 * BacnetSettings::assign checks the typed page entries. Register values travel through Qt's
 * data-driven rows as lists of int (Regs), converted to and from fixed std::array blocks by toList
 * and fromList. nameRegs builds name registers from raw bytes through PackBytes, so name rows can
 * be written as bytes. The assign rows fix which field is reported first when several are bad, the
 * message for each, and what is sent when the entries are accepted.
 */
#include "unit/BacnetSettings.h"
#include "unit/RegisterBytes.h"

#include <QTest>

using Regs = QList<int>;
// Lets QList<int> be a column type in data-driven rows.
Q_DECLARE_METATYPE(Regs)

namespace
{
template <std::size_t N> Regs toList(const std::array<std::uint16_t, N>& a)
{
    return Regs(a.begin(), a.end());
}
// Copies up to N values. Missing entries stay zero and extra ones are ignored, so short rows such
// as nameRegs output fill whole blocks.
template <std::size_t N> std::array<std::uint16_t, N> fromList(const Regs& l)
{
    std::array<std::uint16_t, N> a{};
    for (std::size_t i = 0; i < N && i < std::size_t(l.size()); ++i)
        a[i] = std::uint16_t(l[qsizetype(i)]);
    return a;
}
// The bytes go in order: a first byte, the length byte, a third byte, then the name. The expected
// row {1795, 65, 16896} for "AB" shows that PackBytes puts the first byte of each pair in the high
// half.
Regs nameRegs(std::initializer_list<int> bytes)
{
    QByteArray b;
    for (int v : bytes)
        b.append(char(v));
    BacnetSettings::NameRegisters r{};
    PackBytes(b, r.data(), int(r.size()));
    return toList(r);
}
} // namespace

class TestBacnetSettings : public QObject
{
    Q_OBJECT

private slots:
    void deviceIdEncoding_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<Regs>("registers");
        // Register 0 is always 3076. Register 2 holds the low 16 bits of the ID, and the low bits
        // of register 1 hold the rest. Example: 132072 = 2×65536 + 1000, giving 514 (0x0202) and
        // 1000.
        QTest::newRow("0") << 0 << Regs{3076, 512, 0};
        QTest::newRow("132072") << 132072 << Regs{3076, 514, 1000};
        QTest::newRow("65536") << 65536 << Regs{3076, 513, 0};
        // The largest ID accepted: 63×65536 + 65534 = 4194302, giving 575 (0x023F).
        QTest::newRow("4194302") << 4194302 << Regs{3076, 575, 65534};
    }
    void deviceIdEncoding()
    {
        QFETCH(int, id);
        QFETCH(Regs, registers);
        QCOMPARE(toList(BacnetSettings::encodeDeviceId(std::uint32_t(id))), registers);
        QCOMPARE(BacnetSettings::decodeDeviceId(fromList<3>(registers)), std::uint32_t(id));
    }

    void deviceIdDecoding_data()
    {
        QTest::addColumn<Regs>("registers");
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("valid");
        QTest::newRow("514, 1000") << Regs{3076, 514, 1000} << 132072 << true;
        // Decoding still gives 4194303, but isValidDeviceId rejects it.
        QTest::newRow("575, 65535 reserved") << Regs{3076, 575, 65535} << 4194303 << false;
        // Only the low six bits of register 1 count. The high byte (0x03, 0xFF) and the top bits
        // of the low byte (0xC2) are ignored, so each row still decodes to 132072.
        QTest::newRow("high byte 3") << Regs{3076, 0x0302, 1000} << 132072 << true;
        QTest::newRow("high byte 255") << Regs{3076, 0xFF02, 1000} << 132072 << true;
        QTest::newRow("low byte top bits set") << Regs{3076, 0x02C2, 1000} << 132072 << true;
        // Register 0 is not checked when decoding, so a zero there still yields 7.
        QTest::newRow("register 0 not examined") << Regs{0, 512, 7} << 7 << true;
    }
    void deviceIdDecoding()
    {
        QFETCH(Regs, registers);
        QFETCH(int, id);
        QFETCH(bool, valid);
        const std::uint32_t decoded = BacnetSettings::decodeDeviceId(fromList<3>(registers));
        QCOMPARE(decoded, std::uint32_t(id));
        QCOMPARE(BacnetSettings::isValidDeviceId(decoded), valid);
    }

    void deviceNameEncoding()
    {
        QCOMPARE(toList(BacnetSettings::encodeDeviceName("AB")),
                 (Regs{1795, 65, 16896, 0, 0, 0, 0, 0, 0, 0, 0}));
        QCOMPARE(toList(BacnetSettings::encodeDeviceName("")), nameRegs({7, 1, 0}));
        const QByteArray longest(19, 'z');
        // Names longer than 19 bytes are cut to 19. The three header bytes plus 19 name bytes fill
        // the eleven registers.
        const auto r = BacnetSettings::encodeDeviceName(longest + "overflow");
        QCOMPARE(BacnetSettings::decodeDeviceName(r), longest);
        QCOMPARE(r[0] & 0xFF, 20); // length: characters + 1
    }

    void deviceNameDecoding_data()
    {
        QTest::addColumn<Regs>("registers");
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("length 3") << nameRegs({7, 3, 0, 'A', 'B'}) << QByteArray("AB");
        // Lengths 1 and 0 both give an empty name, even when name bytes follow.
        QTest::newRow("length 1") << nameRegs({7, 1, 0, 'A', 'B'}) << QByteArray();
        QTest::newRow("length 0") << nameRegs({7, 0, 0, 'A', 'B'}) << QByteArray();
        // Length byte 0x28 (40) claims more than fits, and decoding stops at the 19 bytes present.
        QTest::newRow("length 40")
            << toList(BacnetSettings::NameRegisters{0x0728, 0x0041, 0x4243, 0x4445, 0x4647, 0x4849,
                                                    0x4A4B, 0x4C4D, 0x4E4F, 0x5051, 0x5253})
            << QByteArray("ABCDEFGHIJKLMNOPQRS");
        // Only the length byte is read; the first and third bytes may hold anything.
        QTest::newRow("tag and set not examined")
            << nameRegs({0, 3, 9, 'x', 'y'}) << QByteArray("xy");
        QTest::newRow("any byte") << nameRegs({7, 5, 0, 0xE9, 0x00, 0x85, 0x7F})
                                  << QByteArray("\xE9\x00\x85\x7F", 4);
    }
    void deviceNameDecoding()
    {
        QFETCH(Regs, registers);
        QFETCH(QByteArray, name);
        QCOMPARE(BacnetSettings::decodeDeviceName(fromList<11>(registers)), name);
    }

    // A name read from the unit is shown and sent back byte for byte.
    void deviceNameRoundTrip()
    {
        // Bytes outside printable ASCII, including zero, must come back unchanged after being
        // shown as text and assigned. The length byte 6 is five bytes plus one.
        const Regs read = nameRegs({7, 6, 0, 'C', 0xE9, 0x00, 0x85, 0xFF});
        const QString shown = TextFromBytes(BacnetSettings::decodeDeviceName(fromList<11>(read)));
        QCOMPARE(shown.size(), 5);
        BacnetSettings s;
        BacnetEntry e;
        e.deviceId = "1";
        e.deviceName = shown;
        e.udpPort = "47808";
        QVERIFY(!s.assign(e));
        QCOMPARE(toList(BacnetSettings::encodeDeviceName(s.deviceName)), read);
    }

    // Only printable ASCII from space to tilde is accepted; tab, 0x7F and anything above 0x7F are
    // refused.
    void nameAdmits()
    {
        QVERIFY(BacnetSettings::nameAdmits(' '));
        QVERIFY(BacnetSettings::nameAdmits('~'));
        QVERIFY(BacnetSettings::nameAdmits('!'));
        QVERIFY(!BacnetSettings::nameAdmits(QChar(0x7F)));
        QVERIFY(!BacnetSettings::nameAdmits(QChar(0xE9)));
        QVERIFY(!BacnetSettings::nameAdmits(QChar(0x20AC)));
        QVERIFY(!BacnetSettings::nameAdmits('\t'));
    }

    // Register layout of the options block: 0 comparison, 1 foreign device, 2-5 the BBMD octets, 6
    // TTL, 7 UDP port.
    void options_data()
    {
        QTest::addColumn<Regs>("registers");
        QTest::addColumn<bool>("comparison");
        QTest::addColumn<bool>("foreign");
        QTest::newRow("both on") << Regs{1, 1, 10, 0, 0, 1, 600, 47809} << true << true;
        QTest::newRow("both off") << Regs{0, 0, 0, 0, 0, 0, 1800, 47808} << false << false;
        // Only the value 1 means on. When written back, these become 0, because encoding writes
        // the flags as 0 or 1.
        QTest::newRow("2 and 65535 are off") << Regs{2, 65535, 0, 0, 0, 0, 1, 1} << false << false;
    }
    void options()
    {
        QFETCH(Regs, registers);
        QFETCH(bool, comparison);
        QFETCH(bool, foreign);
        BacnetSettings s;
        s.decodeOptions(fromList<8>(registers));
        QCOMPARE(s.comparison, comparison);
        QCOMPARE(s.foreignDevice, foreign);
        QCOMPARE(s.bbmd[0], std::uint16_t(registers[2]));
        QCOMPARE(s.bbmd[3], std::uint16_t(registers[5]));
        QCOMPARE(s.timeToLive, std::uint16_t(registers[6]));
        QCOMPARE(s.udpPort, std::uint16_t(registers[7]));
        Regs written = registers;
        written[0] = comparison;
        written[1] = foreign;
        QCOMPARE(toList(s.encodeOptions()), written);
    }

    void validation_data()
    {
        // When several fields are bad, the first in this order is the one reported.
        QTest::addColumn<QStringList>("fields"); // id, udp port, 4 BBMD octets, TTL
        QTest::addColumn<bool>("foreign");
        QTest::addColumn<int>("failing"); // -1: accepted
        QTest::addColumn<Regs>("sent");   // id registers 1-2, options block when accepted

        const QStringList good = {"132072", "47808", "10", "0", "0", "1", "600"};
        auto with = [&](int i, const QString& text) {
            QStringList f = good;
            f[i] = text;
            return f;
        };
        using B = BacnetSettings;
        QTest::newRow("registered")
            << good << true << -1 << Regs{514, 1000, 0, 1, 10, 0, 0, 1, 600, 47808};
        QTest::newRow("empty page")
            << QStringList(7, QString()) << true << int(B::DeviceId) << Regs{};
        QTest::newRow("id 4194302")
            << with(0, "4194302") << false << -1 << Regs{575, 65534, 0, 0, 0, 0, 0, 0, 600, 47808};
        // A leading $ reads the ID as hexadecimal.
        QTest::newRow("id 0 in hex")
            << with(0, "$0") << false << -1 << Regs{512, 0, 0, 0, 0, 0, 0, 0, 600, 47808};
        QTest::newRow("id 4194303") << with(0, "4194303") << false << int(B::DeviceId) << Regs{};
        QTest::newRow("id -1") << with(0, "-1") << false << int(B::DeviceId) << Regs{};
        QTest::newRow("id before port")
            << QStringList{"x", "0", "", "", "", "", ""} << true << int(B::DeviceId) << Regs{};
        QTest::newRow("port 0") << with(1, "0") << false << int(B::UdpPort) << Regs{};
        QTest::newRow("port 65536") << with(1, "65536") << false << int(B::UdpPort) << Regs{};
        QTest::newRow("port before BBMD")
            << QStringList{"1", "", "x", "", "", "", ""} << true << int(B::UdpPort) << Regs{};
        QTest::newRow("port 65535")
            << with(1, "65535") << false << -1 << Regs{514, 1000, 0, 0, 0, 0, 0, 0, 600, 65535};
        QTest::newRow("octet 3 empty") << with(4, "") << true << int(B::Bbmd3) << Regs{};
        QTest::newRow("octet 1 256") << with(2, "256") << true << int(B::Bbmd1) << Regs{};
        QTest::newRow("octet before TTL")
            << QStringList{"1", "1", "1", "1", "1", "-1", ""} << true << int(B::Bbmd4) << Regs{};
        QTest::newRow("TTL empty, registered")
            << with(6, "") << true << int(B::TimeToLive) << Regs{};
        QTest::newRow("TTL 0, registered") << with(6, "0") << true << int(B::TimeToLive) << Regs{};
        QTest::newRow("TTL 65536, registered")
            << with(6, "65536") << true << int(B::TimeToLive) << Regs{};
        // When not registered, BBMD entries are neither checked nor sent (zeros go out), and a bad
        // or empty TTL is sent as 1800. A valid TTL such as 65535 is kept.
        QTest::newRow("not registered: BBMD ignored, bad TTL sent as 1800")
            << QStringList{"1", "1", "x", "999", "", "-4", "0"} << false << -1
            << Regs{512, 1, 0, 0, 0, 0, 0, 0, 1800, 1};
        QTest::newRow("not registered, empty TTL")
            << with(6, "") << false << -1 << Regs{514, 1000, 0, 0, 0, 0, 0, 0, 1800, 47808};
        QTest::newRow("not registered, TTL 65535 kept")
            << with(6, "65535") << false << -1 << Regs{514, 1000, 0, 0, 0, 0, 0, 0, 65535, 47808};
    }
    void validation()
    {
        QFETCH(QStringList, fields);
        QFETCH(bool, foreign);
        QFETCH(int, failing);
        QFETCH(Regs, sent);

        BacnetEntry e;
        e.deviceId = fields[0];
        e.deviceName = "AB";
        e.udpPort = fields[1];
        e.comparison = false;
        e.foreignDevice = foreign;
        for (int i = 0; i < 4; ++i)
            e.bbmd[std::size_t(i)] = fields[2 + i];
        e.timeToLive = fields[6];

        BacnetSettings s;
        const auto error = s.assign(e);
        // A rejected entry must name the field and give that field's message. Nothing is sent in
        // that case, so the row's registers are not checked.
        if (failing >= 0) {
            QVERIFY(error);
            QCOMPARE(error->field, failing);
            QCOMPARE(error->message, expectedMessage(failing));
            return;
        }
        QVERIFY2(!error, qPrintable(error ? error->message : QString()));
        const auto id = BacnetSettings::encodeDeviceId(s.deviceId);
        QCOMPARE(id[0], std::uint16_t(3076));
        // Only registers 1 and 2 of the ID are listed; register 0 is checked on its own as 3076.
        QCOMPARE((Regs{id[1], id[2]} + toList(s.encodeOptions())), sent);
        QCOMPARE(s.deviceName, QByteArray("AB"));
    }

private:
    static QString expectedMessage(int field)
    {
        switch (field) {
        case BacnetSettings::DeviceId:
            return "Unable To Send New BACnet Configuration Due To Invalid Device ID.";
        case BacnetSettings::UdpPort:
            return "Unable To Send New BACnet Configuration Due To Invalid UDP Port Entry.";
        case BacnetSettings::TimeToLive:
            return "Unable To Send New BACnet Configuration Due To Invalid TTL Entry.";
        // Reached for all four BBMD octet fields, which share one message.
        default:
            return "Unable To Send New BACnet configuration Due To Invalid BBMD Address.";
        }
    }
};

QTEST_GUILESS_MAIN(TestBacnetSettings)
#include "tst_bacnetsettings.moc"
