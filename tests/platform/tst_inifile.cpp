/*
 * Checks the INI reader and writer against small files in a temporary folder. Reading matches
 * section and key names without regard to case, trims spaces and strips surrounding quotes.
 * Writing one key changes only that key's line: it adds the key at the end of its section, or a
 * new section at the end of the file, and keeps the file's line ends. A write whose folder does
 * not exist reports failure and leaves no file.
 */
#include "platform/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace
{
// Reads the whole file as Latin-1. The open result is not checked.
QString slurp(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromLatin1(f.readAll());
}
void spit(const QString& path, const QByteArray& text)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
}
} // namespace

class TestIniFile : public QObject
{
    Q_OBJECT
private slots:
    void readMatchesNamesWithoutCase()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.ini");
        // The same key also sits in [other] with value 9, so a result of 7 shows that the section
        // is matched too.
        spit(path,
             "[other]\nComms_Port=9\n[OPTIONS]\n  comms_port =  7 \nIP_ADDRESS=\"10.0.0.1\"\n");
        IniFile ini(path);
        QVERIFY(ini.exists());
        QCOMPARE(ini.readString("Options", "Comms_Port", "x"), QString("7"));
        QCOMPARE(ini.readString("options", "ip_address", "x"), QString("10.0.0.1"));
        QCOMPARE(ini.readString("Options", "Missing", "dflt"), QString("dflt"));
        QCOMPARE(ini.readString("Nowhere", "Comms_Port", "dflt"), QString("dflt"));
    }

    void writeKeepsEveryOtherLine_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        // The replaced line keeps its position but is written with the caller's spelling of the
        // key.
        QTest::newRow("replace in place, other section and comment kept")
            << QByteArray(
                   "; note\n[Colours]\nBack=1\n\n[options]\nCOMMS_PORT=3\nIP_Address=1.2.3.4\n")
            << QByteArray(
                   "; note\n[Colours]\nBack=1\n\n[options]\nComms_Port=5\nIP_Address=1.2.3.4\n");
        // Inserted after the section's last key and before its blank line.
        QTest::newRow("key added at the end of its section")
            << QByteArray("[Options]\nIP_Address=1.2.3.4\n\n[Later]\nX=1\n")
            << QByteArray("[Options]\nIP_Address=1.2.3.4\nComms_Port=5\n\n[Later]\nX=1\n");
        QTest::newRow("section appended")
            << QByteArray("[Later]\nX=1\n")
            << QByteArray("[Later]\nX=1\n\n[Options]\nComms_Port=5\n");
        // An empty "before" makes no file, so the write has to create it.
        QTest::newRow("new file") << QByteArray() << QByteArray("[Options]\nComms_Port=5\n");
        QTest::newRow("windows line ends kept")
            << QByteArray("[Options]\r\nComms_Port=1\r\nOther=2\r\n")
            << QByteArray("[Options]\r\nComms_Port=5\r\nOther=2\r\n");
    }
    void writeKeepsEveryOtherLine()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QTemporaryDir dir;
        const QString path = dir.filePath("a.ini");
        if (!before.isEmpty()) spit(path, before);
        IniFile ini(path);
        QVERIFY(ini.writeString("Options", "Comms_Port", "5"));
        QCOMPARE(slurp(path), QString::fromLatin1(after));
        QCOMPARE(ini.readString("OPTIONS", "comms_port", "x"), QString("5"));
    }

    void unwritableLocationReportsFailure()
    {
        QTemporaryDir dir;
        // The parent folder "missing" is not created by writeString.
        IniFile ini(dir.filePath("missing/a.ini")); // even root cannot create it there
        QVERIFY(!ini.writeString("Options", "Comms_Port", "1"));
        QVERIFY(!ini.exists());
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
