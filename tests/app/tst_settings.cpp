// The settings file as the main window reads and writes it at start-up.
#include "app/ConnectionPage.h"
#include "app/Settings.h"
#include "support/WorkDir.h"
#include "window/AppWindows.h"
#include "window/Main1.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace
{
// Texts of the connection page's address fields, in field order; the expected lists show each part
// padded to three digits, so 1 reads "001" and 10 reads "010".
QStringList addressFields(const TMainForm& w)
{
    QStringList t;
    for (QLineEdit* e : w.ConnPage->Address)
        t << e->text();
    return t;
}
} // namespace

// Each case makes its WorkDir before CreateAppWindows, and the window reads or creates
// VM_KRX_Cfg.Ini in that directory, so cases never see one another's file.
class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void firstStartCreatesTheFile()
    {
        WorkDir dir;
        auto w = CreateAppWindows({"vm_krx_cfg"});
        const QString ini = QString::fromLatin1(dir.read("VM_KRX_Cfg.Ini"));
        // The first file is exactly one section with two keys and LF line ends; the fields below
        // show the stored "1" presented as "001".
        QCOMPARE(ini, QString("[Options]\nComms_Port=1\nIP_Address=192.168.1.1\n"));
        QCOMPARE(w->State().CommPortNumber, 1);
        QCOMPARE(w->ConnPage->ComPortList->currentText(), QString("COM1"));
        QVERIFY(w->ConnPage->ViaComButton->isEnabled());
        QCOMPARE(addressFields(*w), QStringList({"192", "168", "001", "001"}));
        // SettingsDir keeps a trailing slash, so a file name can be appended to it directly.
        QCOMPARE(w->State().SettingsDir, dir.path() + "/");
    }

    void storedValues_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("viaCom");
        QTest::addColumn<int>("items");
        QTest::newRow("port 3, address 10.1.2.3")
            << QByteArray("[Options]\nComms_Port=3\nIP_Address=10.1.2.3\n") << 3 << "10.1.2.3"
            << QStringList{"010", "001", "002", "003"} << "COM3" << true << 8;
        QTest::newRow("address of three parts")
            << QByteArray("[Options]\nComms_Port=2\nIP_Address=10.1.2\n") << 2 << "192.168.1.1"
            << QStringList{"192", "168", "001", "001"} << "COM2" << true << 8;
        // Lower-case section and key names are still found; port 12 lies past the usual eight list
        // entries, so it is appended as a ninth and selected.
        QTest::newRow("port 12 appended and selected")
            << QByteArray("[options]\ncomms_port=12\n") << 12 << "192.168.1.1"
            << QStringList{"192", "168", "001", "001"} << "COM12" << true << 9;
        // Port 0 selects no entry and disables the serial connect button.
        QTest::newRow("port 0: nothing chosen")
            << QByteArray("[Options]\nComms_Port=0\n") << 0 << "192.168.1.1"
            << QStringList{"192", "168", "001", "001"} << "" << false << 8;
        // A port that is not a number reads as 1, not 0, so serial stays enabled; the address on
        // the same row is still used.
        QTest::newRow("port not a number reads 1")
            << QByteArray("[Options]\nComms_Port=two\nIP_Address=1.2.3.4\n") << 1 << "1.2.3.4"
            << QStringList{"001", "002", "003", "004"} << "COM1" << true << 8;
        // A file without an [Options] section yields every default.
        QTest::newRow("keys missing")
            << QByteArray("[Other]\nA=1\n") << 1 << "192.168.1.1"
            << QStringList{"192", "168", "001", "001"} << "COM1" << true << 8;
    }
    void storedValues()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, port);
        QFETCH(QString, address);
        QFETCH(QStringList, fields);
        QFETCH(QString, selected);
        QFETCH(bool, viaCom);
        QFETCH(int, items);
        WorkDir dir;
        dir.write("VM_KRX_Cfg.Ini", file);
        auto w = CreateAppWindows({"vm_krx_cfg"});
        QCOMPARE(w->State().CommPortNumber, port);
        QCOMPARE(w->State().UnitAddressText, address);
        QCOMPARE(addressFields(*w), fields);
        QCOMPARE(w->ConnPage->ComPortList->currentText(), selected);
        QCOMPARE(w->ConnPage->ViaComButton->isEnabled(), viaCom);
        // Eight entries unless the stored port lies beyond them, as in the port 12 row.
        QCOMPARE(w->ConnPage->ComPortList->count(), items);
        // Reading never rewrites an existing file, not even a bad address.
        QCOMPARE(dir.read("VM_KRX_Cfg.Ini"), file);
    }

    void writeKeepsOtherSections()
    {
        WorkDir dir;
        dir.write("VM_KRX_Cfg.Ini",
                  "[Window]\nLeft=10\n\n[Options]\nComms_Port=4\nIP_Address=10.0.0.9\n"
                  "Extra=keep\n");
        auto w = CreateAppWindows({"vm_krx_cfg"});
        // WriteSettings takes only the state, so the values are set there directly rather than
        // through the page's fields.
        w->State().CommPortNumber = 7;
        w->State().UnitAddressText = "127.0.0.5";
        QVERIFY(Settings::WriteSettings(w->State()));
        // Only the two values change; the [Window] section, the blank line and the unknown Extra
        // key keep their text and their place.
        QCOMPARE(dir.read("VM_KRX_Cfg.Ini"),
                 QByteArray("[Window]\nLeft=10\n\n[Options]\nComms_Port=7\nIP_Address=127.0.0.5\n"
                            "Extra=keep\n"));
    }

    void eachWorkingDirectoryHasItsOwnFile()
    {
        WorkDir first;
        first.write("VM_KRX_Cfg.Ini", "[Options]\nComms_Port=5\n");
        auto a = CreateAppWindows({"vm_krx_cfg"});
        QCOMPARE(a->State().CommPortNumber, 5);
        WorkDir second;
        // A second window made after the second WorkDir reads that directory, finds no file, runs
        // on port 1 and creates one there, while the first file stays byte for byte as written.
        auto b = CreateAppWindows({"vm_krx_cfg"});
        QCOMPARE(b->State().CommPortNumber, 1);
        QVERIFY(QFile::exists(second.file("VM_KRX_Cfg.Ini")));
        QCOMPARE(first.read("VM_KRX_Cfg.Ini"), QByteArray("[Options]\nComms_Port=5\n"));
    }

    void unwritableDirectoryRunsOnDefaults()
    {
        WorkDir dir;
        // A directory in the file's place cannot be written, not even by root.
        QVERIFY(QDir().mkdir(dir.file("VM_KRX_Cfg.Ini")));
        // Creating the window still succeeds when the file cannot be read or written.
        auto w = CreateAppWindows({"vm_krx_cfg"});
        QCOMPARE(w->State().CommPortNumber, 1);
        QCOMPARE(w->State().UnitAddressText, QString("192.168.1.1"));
        QCOMPARE(addressFields(*w), QStringList({"192", "168", "001", "001"}));
        // The failure is reported by WriteSettings returning false.
        QVERIFY(!Settings::WriteSettings(w->State()));
    }
};

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
