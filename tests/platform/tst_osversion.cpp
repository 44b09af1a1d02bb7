/*
 * Checks VersionCodeFor, which maps a platform id, major and minor version and a service-pack
 * string to a small code, with 0 for any combination it does not know. It also checks that
 * GetWindowsVersionCode reports 8 when run on Linux.
 */
#include "platform/OsVersion.h"

#include <QTest>

class TestOsVersion : public QObject
{
    Q_OBJECT
private slots:
    void code_data()
    {
        QTest::addColumn<int>("platform");
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<QString>("sp");
        QTest::addColumn<int>("code");
        QTest::newRow("95") << 1 << 4 << 0 << "" << 1;
        // Only the letter A counts as SE, spaces around it included. " B" falls back to the plain
        // code 2.
        QTest::newRow("98 SE") << 1 << 4 << 10 << " A " << 3;
        QTest::newRow("98") << 1 << 4 << 10 << "" << 2;
        QTest::newRow("98 other letter") << 1 << 4 << 10 << " B" << 2;
        QTest::newRow("Me") << 1 << 4 << 90 << "" << 5;
        QTest::newRow("95 family unknown") << 1 << 5 << 0 << "" << 0;
        QTest::newRow("NT 3.51") << 2 << 3 << 51 << "" << 4;
        QTest::newRow("NT 4") << 2 << 4 << 0 << "" << 4;
        QTest::newRow("2000") << 2 << 5 << 0 << "" << 6;
        QTest::newRow("XP") << 2 << 5 << 1 << "" << 7;
        QTest::newRow("2003") << 2 << 5 << 2 << "" << 0;
        QTest::newRow("Vista/7") << 2 << 6 << 1 << "" << 8;
        QTest::newRow("10") << 2 << 10 << 0 << "" << 0;
        QTest::newRow("other platform") << 3 << 6 << 0 << "" << 0;
    }
    void code()
    {
        QFETCH(int, platform);
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(QString, sp);
        QFETCH(int, code);
        QCOMPARE(VersionCodeFor(OsVersionInfo{platform, major, minor, sp}), code);
    }
    // The same code as the "Vista/7" row.
    void linuxOffersPortSearch() { QCOMPARE(GetWindowsVersionCode(), 8); }
};

QTEST_GUILESS_MAIN(TestOsVersion)
#include "tst_osversion.moc"
