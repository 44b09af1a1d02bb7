// krx-cfg --inventory as a separate program against several simulated units over
// Modbus TCP at port 502 on their own loopback addresses (root, in a network namespace
// of the test run's own), and two on one pseudo-terminal.
#include "support/CfgRun.h"
#include "support/SimHarness.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace
{
// The summary table's row for a unit: its first word is the unit's name.
QString summaryRow(const QString& out, const QString& name)
{
    for (const QString& line : out.split(u'\n'))
        if (line.section(u' ', 0, 0) == name) return line;
    return {};
}
} // namespace

class TestInventory : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    std::vector<std::unique_ptr<SimHarness>> units;
    QTcpServer silent; // accepts (in the kernel's queue) and never answers
    QString startError;

    // Three simulated units and the silent one, all at port 502.
    bool startSite()
    {
        units.clear();
        for (const char* address : {"127.0.0.51", "127.0.0.52", "127.0.0.53"}) {
            units.push_back(std::make_unique<SimHarness>());
            if (!units.back()->startTcp(address)) {
                startError = units.back()->error();
                return false;
            }
        }
        if (!silent.isListening() && !silent.listen(QHostAddress("127.0.0.54"), 502)) {
            startError = silent.errorString();
            return false;
        }
        return true;
    }

    QString writeInventory(const QByteArray& csv)
    {
        const QString path = dir.filePath(QStringLiteral("units.csv"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
        f.write(csv);
        return path;
    }

    static QByteArray siteCsv()
    {
        return "name,link\r\n"
               "alpha,--ip 127.0.0.51\r\n"
               "quiet,--ip 127.0.0.54\r\n"
               "beta,--ip 127.0.0.52\r\n"
               "gamma,--ip 127.0.0.53\r\n";
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void identifyReportsEachUnitAndNamesTheSilentOne()
    {
        QVERIFY2(startSite(), qPrintable(startError));
        const CfgRun r = RunCfg({"--inventory", writeInventory(siteCsv()), "identify"});
        QVERIFY2(r.exitCode == 1, Describe(r).constData());
        QVERIFY2(r.err.contains("1 of 4 units failed: quiet"), Describe(r).constData());
        for (const char* name : {"alpha", "beta", "gamma"}) {
            const QString row = summaryRow(r.out, name);
            QVERIFY2(row.contains(" ok ") && row.contains("Product code: 2516"),
                     Describe(r).constData());
            QVERIFY2(r.err.contains(QStringLiteral("%1 (--ip ").arg(name)),
                     Describe(r).constData());
        }
        const QString quiet = summaryRow(r.out, "quiet");
        QVERIFY2(quiet.contains("FAILED") && quiet.contains("The unit did not reply."),
                 Describe(r).constData());
        // A progress line a unit; nothing of the terminal's count on a pipe.
        QCOMPARE(r.err.count(QStringLiteral("/4] ")), 4);
        QVERIFY(!r.err.contains(" left)"));
        for (const auto& unit : units)
            QVERIFY(!unit->requests().isEmpty());
    }

    // Two units on one serial line, spelled two ways, with room for four at a time:
    // both identify, and the line carries exactly twice one unit's requests (two
    // programs sharing it at once would garble frames and retry or fail).
    void unitsOnOneSerialLineTakeTurns()
    {
        SimHarness sim;
        QVERIFY2(sim.startPty(1), qPrintable(sim.error()));
        const CfgRun one = RunCfg({"--com", "1", "identify"});
        QVERIFY2(one.exitCode == 0, Describe(one).constData());
        const qsizetype perUnit = sim.requests().size();
        const CfgRun r =
            RunCfg({"--inventory", writeInventory("name,link\nfirst,--com 1\nsecond,--com COM1\n"),
                    "--jobs", "4", "identify"});
        QVERIFY2(r.exitCode == 0, Describe(r).constData());
        QCOMPARE(sim.requests().size(), 3 * perUnit);
    }

    void badInventoryIsUsageNamingTheRow_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown link option")
            << QByteArray("name,link\nalpha,--ip 127.0.0.51\nbeta,--tcp 127.0.0.52\n")
            << QStringList{} << "Row 3: the link \"--tcp 127.0.0.52\" is not one of";
        QTest::newRow("bad address")
            << QByteArray("name,link\nalpha,--ip 127.0.0.51\nbeta,--ip 127.0.0.300\n")
            << QStringList{} << "Row 3: --ip \"127.0.0.300\": Invalid IP Address Selected.";
        QTest::newRow("bad COM port")
            << QByteArray("name,link\nalpha,--ip 127.0.0.51\nbeta,--com 0\n") << QStringList{}
            << "Row 3: --com \"0\": not a COM port number";
        QTest::newRow("repeated name")
            << QByteArray("name,link\nalpha,--ip 127.0.0.51\nAlpha,--ip 127.0.0.52\n")
            << QStringList{} << "Row 3: the name \"Alpha\" appears again (first in row 2)";
        QTest::newRow("no jobs") << QByteArray("name,link\nalpha,--ip 127.0.0.51\n")
                                 << QStringList{"--jobs", "0"} << "--jobs";
    }
    void badInventoryIsUsageNamingTheRow()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QStringList, extra);
        QFETCH(QString, message);
        QVERIFY2(startSite(), qPrintable(startError));
        const CfgRun r = RunCfg(QStringList{"--inventory", writeInventory(csv)} + extra +
                                QStringList{"identify"});
        QVERIFY2(r.exitCode == 2 && r.err.contains(message), Describe(r).constData());
        // Refused before any unit is asked anything.
        QVERIFY(units[0]->requests().isEmpty());
    }

    void backupWritesAFileAUnitAndNamesTheSilentOne()
    {
        QVERIFY2(startSite(), qPrintable(startError));
        const QString out = dir.filePath(QStringLiteral("site/backups"));
        const CfgRun r =
            RunCfg({"--inventory", writeInventory(siteCsv()), "--jobs", "2", "backup", out});
        QVERIFY2(r.exitCode == 1, Describe(r).constData());
        QVERIFY2(r.err.contains("1 of 4 units failed: quiet"), Describe(r).constData());
        for (const char* name : {"alpha", "beta", "gamma"}) {
            QFile f(QDir(out).filePath(QStringLiteral("%1.json").arg(name)));
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
            QVERIFY(QJsonDocument::fromJson(f.readAll()).isObject());
            QVERIFY(summaryRow(r.out, name).contains(" ok "));
        }
        QVERIFY(!QFile::exists(QDir(out).filePath(QStringLiteral("quiet.json"))));
    }
};

QTEST_GUILESS_MAIN(TestInventory)
#include "tst_inventory.moc"
