// The comparison of a unit with a backup file: every setting a restore would
// change, the file's value beside the unit's, network settings only when asked.
#include "support/SampleBackup.h"
#include "unit/BackupDiff.h"

#include <QTest>

namespace
{
// Turns each difference into "page|setting|file value|unit value|block|address", so whole lists
// compare as strings in order.
QStringList listed(const QList<SettingDifference>& diffs)
{
    QStringList l;
    for (const SettingDifference& d : diffs)
        l << QStringLiteral("%1|%2|%3|%4|%5|%6")
                 .arg(d.page, d.setting, d.fileValue, d.unitValue)
                 .arg(int(d.block))
                 .arg(d.address);
    return l;
}
} // namespace

class TestBackupDiff : public QObject
{
    Q_OBJECT

private slots:
    void sameSettingsDiffer_data()
    {
        QTest::addColumn<bool>("includeNetwork");
        QTest::addColumn<QStringList>("expected");
        // The expected order follows the blocks. Device names are shown quoted: quote and
        // backslash are escaped, and other bytes outside printable ASCII appear as \xNN. Names are
        // labelled with three digits and carry the unit number as their address; every other
        // setting has address 0.
        const QStringList others = {
            "G50|IP Address|192.168.1.20|192.168.1.21|2|0",
            "BACnet|Device Name|\"Hall \\\"A\\\"\\\\\\x00\\x01\\x7F\\x80\\xE9\\xFF\"|\"Hall\"|4|0",
            "BACnet|UDP Port|47809|47808|5|0",
            "BACnet|Time To Live|600|1800|5|0",
            "Unit Names|002|\"\\x00\\x00\\x00\"|\"Unit002\"|6|2",
            "Unit Names|100|\"Unit100\"|\"\"|6|100",
        };
        QTest::newRow("without network") << false << others;
        // With network settings included, the network block's differences come first.
        QTest::newRow("with network")
            << true
            << QStringList{"Network|Subnet Mask|255.255.255.0|255.255.0.0|0|0",
                           "Network|Allow Config Via Network|yes|no|1|0"} +
                   others;
    }
    void sameSettingsDiffer()
    {
        QFETCH(bool, includeNetwork);
        QFETCH(QStringList, expected);
        const UnitBackup file = SampleBackup();
        UnitBackup unit = file;
        unit.network.octets[10] = 0;
        unit.network.allowConfig = false;
        unit.g50.octets[3] = 21;
        unit.bacnet.deviceName = "Hall";
        unit.bacnet.udpPort = 47808;
        unit.bacnet.timeToLive = 1800;
        unit.name(2) = "Unit002";
        unit.name(100) = "";
        unit.identity.firmware = 200; // information only: never compared
        QCOMPARE(listed(DiffBackups(unit, file, includeNetwork)), expected);
    }

    // Each row changes exactly one setting in a different place, and exactly one difference named
    // after it must come back.
    void everyBlockIsCompared_data()
    {
        QTest::addColumn<QString>("setting");
        for (const char* s :
             {"IP Address", "Gateway Address", "Device ID", "New Setting Comparison",
              "Register as a Foreign Device", "BBMD IP Address", "050"})
            QTest::newRow(s) << QString(s);
    }
    void everyBlockIsCompared()
    {
        QFETCH(QString, setting);
        const UnitBackup file = SampleBackup();
        UnitBackup unit = file;
        if (setting == "IP Address") unit.network.octets[0] = 10;
        if (setting == "Gateway Address") unit.network.octets[7] = 1;
        if (setting == "Device ID") unit.bacnet.deviceId = 0;
        if (setting == "New Setting Comparison") unit.bacnet.comparison = false;
        if (setting == "Register as a Foreign Device") unit.bacnet.foreignDevice = false;
        if (setting == "BBMD IP Address") unit.bacnet.bbmd[2] = 9;
        // Letter O in place of digit zero: one character is enough to be reported.
        if (setting == "050") unit.name(50) = "Unit05O";
        const auto diffs = DiffBackups(unit, file, true);
        QCOMPARE(diffs.size(), 1);
        QCOMPARE(diffs[0].setting, setting);
        QVERIFY(diffs[0].fileValue != diffs[0].unitValue);
    }

    // A backup compared with itself gives no differences, even with network settings included.
    void nothingDiffers()
    {
        const UnitBackup b = SampleBackup();
        QVERIFY(DiffBackups(b, b, true).isEmpty());
    }
};

// No widgets are needed, so there is no GUI application.
QTEST_GUILESS_MAIN(TestBackupDiff)
#include "tst_backupdiff.moc"
