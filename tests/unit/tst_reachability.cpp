// The rules that flag settings a page's own checks let through but that would leave
// the unit out of reach.
#include "unit/BacnetSettings.h"
#include "unit/NetworkSettings.h"
#include "unit/Reachability.h"

#include <QTest>

using Reachability::Finding;
using Kinds = QList<int>;

namespace
{
Reachability::Address address(const QString& dotted)
{
    const QStringList parts = dotted.split(QLatin1Char('.'));
    Reachability::Address a{};
    for (std::size_t i = 0; i < a.size(); ++i)
        a[i] = quint16(parts.at(qsizetype(i)).toUInt());
    return a;
}

// Keeps only the kind of each finding, in order, so rows compare which rules fired and in what
// sequence without depending on the wording.
Kinds kinds(const Reachability::Findings& findings)
{
    Kinds k;
    for (const Finding& f : findings)
        k << f.kind;
    return k;
}
} // namespace

class TestReachability : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the unit address, gateway and mask as dotted text plus the expected kinds in
    // order; QList comparison is element by element, so a row with two findings also fixes their
    // order.
    void addresses_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<Kinds>("found");
        const QString c24 = "255.255.255.0";
        auto row = [](const char* name, const char* ip, const char* gw, const QString& mask,
                      Kinds found) {
            QTest::newRow(name) << QString(ip) << QString(gw) << mask << found;
        };
        row("ordinary /24", "192.168.1.100", "192.168.1.1", c24, {});
        row("no gateway", "192.168.1.100", "0.0.0.0", c24, {});
        row("gateway on the next /24", "192.168.1.100", "192.168.2.1", c24,
            {Finding::GatewayOutsideSubnet});
        row("gateway inside a /16", "172.16.5.5", "172.16.200.1", "255.255.0.0", {});
        row("gateway outside a /16", "172.16.5.5", "172.17.0.1", "255.255.0.0",
            {Finding::GatewayOutsideSubnet});
        // A /25 splits the last octet at 128: the unit at .100 sits in .0 to .127, while .129
        // falls in .128 to .255.
        row("gateway just past a /25", "192.168.1.100", "192.168.1.129", "255.255.255.128",
            {Finding::GatewayOutsideSubnet});
        // All host bits zero makes the unit the network address itself.
        row("network address", "192.168.1.0", "192.168.1.1", c24, {Finding::UnitIsNetworkAddress});
        row("broadcast address", "192.168.1.255", "192.168.1.1", c24,
            {Finding::UnitIsBroadcastAddress});
        row("unit 0.0.0.0", "0.0.0.0", "0.0.0.0", c24, {Finding::UnitIsNetworkAddress});
        row("network of a /25", "192.168.1.128", "192.168.1.129", "255.255.255.128",
            {Finding::UnitIsNetworkAddress});
        row("broadcast of a /25", "192.168.1.127", "192.168.1.1", "255.255.255.128",
            {Finding::UnitIsBroadcastAddress});
        row("network of a /30", "10.0.0.4", "10.0.0.5", "255.255.255.252",
            {Finding::UnitIsNetworkAddress});
        row("broadcast of a /30", "10.0.0.7", "10.0.0.5", "255.255.255.252",
            {Finding::UnitIsBroadcastAddress});
        row("host of a /30", "10.0.0.5", "10.0.0.6", "255.255.255.252", {});
        // A /31 is a point-to-point link: both addresses are hosts.
        row("/31 lower address", "10.0.0.0", "10.0.0.1", "255.255.255.254", {});
        row("/31 upper address", "10.0.0.1", "10.0.0.0", "255.255.255.254", {});
        row("/31 gateway outside", "10.0.0.1", "10.0.0.2", "255.255.255.254",
            {Finding::GatewayOutsideSubnet});
        // With all 32 bits set the unit is alone in its subnet, which is flagged even with no
        // gateway.
        row("/32 without gateway", "10.0.0.5", "0.0.0.0", "255.255.255.255",
            {Finding::MaskSingleHost});
        row("/32 with gateway", "10.0.0.5", "10.0.0.1", "255.255.255.255",
            {Finding::MaskSingleHost, Finding::GatewayOutsideSubnet});
        // Only MaskAllLocal is expected: with a zero mask every address counts as inside the
        // subnet, so the gateway is not flagged.
        row("mask 0.0.0.0", "10.0.0.5", "10.0.0.1", "0.0.0.0", {Finding::MaskAllLocal});
        // The broadcast rule and the gateway rule fire together, and the broadcast finding comes
        // first.
        row("two at once", "192.168.1.255", "10.0.0.1", c24,
            {Finding::UnitIsBroadcastAddress, Finding::GatewayOutsideSubnet});
        // Without a subnet the other rules cannot be judged.
        row("mask with a hole", "192.168.0.0", "10.0.0.1", "255.255.0.255",
            {Finding::MaskNotContiguous});
        // Ones after zeros, reversed from a real mask, are refused.
        row("mask ones last", "192.168.1.100", "192.168.1.1", "0.255.255.255",
            {Finding::MaskNotContiguous});
        // A single low 1 bit after a run of zeros is enough to make the mask non-contiguous.
        row("mask one stray bit", "192.168.1.100", "192.168.1.1", "255.255.255.1",
            {Finding::MaskNotContiguous});
    }
    // Parses the row's three addresses, runs CheckAddresses and compares only the kinds it
    // reports.
    void addresses()
    {
        QFETCH(QString, ip);
        QFETCH(QString, gateway);
        QFETCH(QString, mask);
        QFETCH(Kinds, found);
        QCOMPARE(kinds(Reachability::CheckAddresses(address(ip), address(gateway), address(mask))),
                 found);
    }

    // The page's own settings value, in its field order, and the words the user reads.
    void networkWording()
    {
        const auto parsed = NetworkSettings::FromFields(
            {"192", "168", "1", "255", "10", "0", "0", "1", "255", "255", "255", "0"}, true);
        QCOMPARE(Reachability::Question(Reachability::Check(std::get<NetworkSettings>(parsed))),
                 QString("These settings may leave the unit out of reach:\r"
                         "The IP address 192.168.1.255 is the broadcast address of its subnet "
                         "192.168.1.0/24.\r"
                         "The gateway 10.0.0.1 is outside the unit's subnet 192.168.1.0/24.\r"
                         "Send them anyway?"));
        // A non-contiguous mask yields that finding alone, so its text is at index 0; value(0)
        // gives a default Finding on an empty list, and the comparison then fails.
        const auto holed = Reachability::CheckAddresses(address("10.0.0.5"), address("0.0.0.0"),
                                                        address("255.255.0.255"));
        QCOMPARE(holed.value(0).text, QString("The subnet mask 255.255.0.255 is not contiguous: "
                                              "its 1 bits must all come before its 0 bits."));
    }

    // BbmdUnset is expected only when registering with all four octets zero; one nonzero octet at
    // either end is enough to clear it.
    void foreignDevice_data()
    {
        QTest::addColumn<bool>("registering");
        QTest::addColumn<QString>("bbmd");
        QTest::addColumn<Kinds>("found");
        QTest::newRow("registering to 0.0.0.0") << true << "0.0.0.0" << Kinds{Finding::BbmdUnset};
        QTest::newRow("registering to a BBMD") << true << "10.0.0.1" << Kinds{};
        QTest::newRow("last octet only") << true << "0.0.0.1" << Kinds{};
        QTest::newRow("first octet only") << true << "1.0.0.0" << Kinds{};
        QTest::newRow("not registering") << false << "0.0.0.0" << Kinds{};
    }
    void foreignDevice()
    {
        QFETCH(bool, registering);
        QFETCH(QString, bbmd);
        QFETCH(Kinds, found);
        QCOMPARE(kinds(Reachability::CheckForeignDevice(registering, address(bbmd))), found);
    }

    void bacnetWording()
    {
        // The BBMD octets include "000", which still reads as zero, so with registration ticked
        // the check sees 0.0.0.0.
        BacnetEntry e{"1", "Unit", "47808", false, true, {"0", "000", "0", "0"}, "600"};
        BacnetSettings s;
        // assign must report no problem here: the entry passes the page's own checks, and only
        // Check flags it.
        QVERIFY(!s.assign(e));
        QCOMPARE(Reachability::Question(Reachability::Check(s)),
                 QString("These settings may leave the unit out of reach:\r\"Register as a "
                         "Foreign Device\" is ticked but the BBMD address is 0.0.0.0.\rSend them "
                         "anyway?"));
        e.foreignDevice = false; // the octets then go as 0.0.0.0 without a word
        QVERIFY(!s.assign(e));
        // With registration off, the zero BBMD raises no finding at all.
        QVERIFY(Reachability::Check(s).isEmpty());
    }
};

// Builds a main without a GUI application that runs every private slot; the moc include supplies
// the Q_OBJECT code for a class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestReachability)
#include "tst_reachability.moc"
