// The backup file: a round trip keeps every byte, and reading refuses a bad file
// naming the field, with the page's message where a page checks the value.
#include "support/SampleBackup.h"
#include "unit/UnitBackup.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

namespace
{
// Flattens every stored value into strings in a fixed order, so one list comparison covers the
// whole backup and a failure shows the first field that differs; byte arrays go as hex so bytes
// such as \0 compare and print visibly.
QStringList fields(const UnitBackup& b)
{
    QStringList l;
    for (auto v : b.network.octets)
        l << QString::number(v);
    for (auto v : b.g50.octets)
        l << QString::number(v);
    const BacnetSettings& s = b.bacnet;
    for (auto v : s.bbmd)
        l << QString::number(v);
    l << QString::number(b.network.allowConfig) << QString::number(s.deviceId)
      << s.deviceName.toHex() << QString::number(s.udpPort) << QString::number(s.comparison)
      << QString::number(s.foreignDevice) << QString::number(s.timeToLive);
    for (const QByteArray& n : b.names)
        l << n.toHex();
    l << QString::number(b.identity.productCode) << QString::number(b.identity.firmware)
      << b.identity.mac.label();
    return l;
}

// Gives the error's text, or an empty string when the variant holds a backup, for use as a failure
// message.
QString errorText(const std::variant<UnitBackup, BackupError>& r)
{
    const auto* e = std::get_if<BackupError>(&r);
    return e ? e->text() : QString();
}

// setPath reads this value as "remove the key" instead of storing it as a string.
const QString Missing = QStringLiteral("(missing)");

// Sets or removes the value at a path such as "bacnet.deviceId" or "names[4].name".
void setPath(QJsonValueRef ref, QStringList keys, const QJsonValue& v)
{
    // Once all keys are consumed, the value is written at the reference itself.
    if (keys.isEmpty()) {
        ref = v;
        return;
    }
    const QString key = keys.takeFirst();
    // Splits a key such as "names[4]" into the name "names" and the index 4; being static, the
    // pattern is compiled once for all calls.
    static const QRegularExpression indexed("^(\\w+)\\[(\\d+)\\]$");
    const auto m = indexed.match(key);
    // toObject returns a copy, so edits to o, and to the array a below, take effect only through
    // the assignments back into o and ref.
    QJsonObject o = ref.toObject();
    if (m.hasMatch()) {
        QJsonArray a = o[m.captured(1)].toArray();
        setPath(a[m.captured(2).toInt()], keys, v);
        o[m.captured(1)] = a;
    } else if (keys.isEmpty() && v == QJsonValue(Missing)) {
        // Removal happens only on the last key, so {"bacnet", Missing} drops the whole bacnet
        // object and "bacnet.udpPort" drops just that member.
        o.remove(key);
    } else {
        setPath(o[key], keys, v);
    }
    // Writes the changed copy back into the parent.
    ref = o;
}

// Starts from the sample backup as a JSON object and applies each edit by its dotted path; the
// object sits in a one-element array because setPath needs a QJsonValueRef, which root[0]
// supplies. "names[4].name" splits into "names[4]" and "name".
QByteArray edited(const QJsonObject& edits)
{
    QJsonArray root{QJsonDocument::fromJson(BackupToJson(SampleBackup())).object()};
    for (auto it = edits.begin(); it != edits.end(); ++it)
        setPath(root[0], it.key().split('.'), it.value());
    return QJsonDocument(root[0].toObject()).toJson();
}
} // namespace

class TestUnitBackup : public QObject
{
    Q_OBJECT

private slots:
    void roundTripKeepsEveryByte()
    {
        UnitBackup unregistered = SampleBackup();
        // Unregistered, a BBMD and a time to live the page would not send stay as read.
        unregistered.bacnet.foreignDevice = false;
        unregistered.bacnet.timeToLive = 0;
        unregistered.bacnet.bbmd = {255, 1, 2, 3};
        // Both the sample and the unregistered variant must come back field for field; on failure
        // the error text is printed.
        for (const UnitBackup& b : {SampleBackup(), unregistered}) {
            const QByteArray json = BackupToJson(b);
            const auto back = BackupFromJson(json);
            QVERIFY2(std::holds_alternative<UnitBackup>(back), qPrintable(errorText(back)));
            QCOMPARE(fields(std::get<UnitBackup>(back)), fields(b));
        }
    }

    void fileIsAsciiWithOddBytesEscaped()
    {
        const QByteArray json = BackupToJson(SampleBackup());
        // Every byte must be a newline or printable ASCII; a failure prints the value of the
        // offending byte.
        for (const char c : json)
            QVERIFY2(c == '\n' || (c >= 0x20 && c < 0x7F), qPrintable(QString::number(int(c))));
        const char* expected[] = {
            "\"deviceName\": \"Hall \\\"A\\\"\\\\\\u0000\\u0001\\u007f\\u0080\\u00e9\\u00ff\"",
            "\"name\": \"\\u0000\\u0000\\u0000\"",
            "\"name\": \"Unit001\"",
            "\"format\": 1",
            "\"mask\": \"255.255.255.0\"",
            "\"firmware\": \"1.39\"",
            "\"mac\": \"00:1a:2b:3c:4d:fe\""};
        for (const char* e : expected)
            QVERIFY2(json.contains(e), e);
    }

    void unescapedLatin1IsTheSameByte()
    {
        const auto r = BackupFromJson(edited({{"bacnet.deviceName", QString::fromUtf8("Café")}}));
        QCOMPARE(std::get<UnitBackup>(r).bacnet.deviceName, QByteArray("Caf\xE9"));
    }

    // Each row edits the sample, then expects the dotted path of the field refused and either the
    // exact message or, after "~", a part of it.
    void refusesBadValues_data()
    {
        QTest::addColumn<QJsonObject>("edits");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message"); // the whole message, or a part after "~"
        const QString id = "Unable To Send New BACnet Configuration Due To Invalid Device ID.";
        const QString net = "Unable To Send New Network Settings Due To Invalid Data.";
        const QString bbmd = "Unable To Send New BACnet configuration Due To Invalid BBMD Address.";
        const QString ttl = "Unable To Send New BACnet Configuration Due To Invalid TTL Entry.";
        auto row = [](const char* name, QJsonObject e, const char* f, QString m) {
            QTest::newRow(name) << e << QString(f) << m;
        };
        row("format 2", {{"format", 2}}, "format", "~format 2; this tool reads format 1");
        row("format as text", {{"format", "1"}}, "format", "~reads format 1");
        row("format missing", {{"format", Missing}}, "format", "missing");
        row("udp port missing", {{"bacnet.udpPort", Missing}}, "bacnet.udpPort", "missing");
        row("bacnet missing", {{"bacnet", Missing}}, "bacnet", "missing");
        // 4194303 is refused, and so are negative, fractional and very large numbers, all with the
        // same page message.
        row("device id reserved", {{"bacnet.deviceId", 4194303}}, "bacnet.deviceId", id);
        row("device id negative", {{"bacnet.deviceId", -1}}, "bacnet.deviceId", id);
        row("device id fraction", {{"bacnet.deviceId", 1.5}}, "bacnet.deviceId", id);
        row("device id huge", {{"bacnet.deviceId", 1e300}}, "bacnet.deviceId", id);
        // A number written as text is refused with a type message, not with the page's message.
        row("device id as text", {{"bacnet.deviceId", "12"}}, "bacnet.deviceId",
            "expected a number");
        row("udp port 0", {{"bacnet.udpPort", 0}}, "bacnet.udpPort",
            "Unable To Send New BACnet Configuration Due To Invalid UDP Port Entry.");
        row("ttl 0 registering", {{"bacnet.timeToLive", 0}}, "bacnet.timeToLive", ttl);
        // 65536 is refused even when not registering, while the round trip keeps a time to live of
        // 0 in that case.
        row("ttl 65536 unregistered",
            {{"bacnet.foreignDevice", false}, {"bacnet.timeToLive", 65536}}, "bacnet.timeToLive",
            ttl);
        row("bbmd three octets", {{"bacnet.bbmd", "10.0.1"}}, "bacnet.bbmd", bbmd);
        // An octet of 256 is refused even unregistered, while {255, 1, 2, 3} survives the round
        // trip.
        row("bbmd 256 unregistered",
            {{"bacnet.foreignDevice", false}, {"bacnet.bbmd", "256.0.0.0"}}, "bacnet.bbmd", bbmd);
        row("device name 20", {{"bacnet.deviceName", QString(20, 'x')}}, "bacnet.deviceName",
            "longer than 19 characters");
        row("device name U+0100", {{"bacnet.deviceName", QString(QChar(0x100))}},
            "bacnet.deviceName", "~U+0100");
        row("comparison as text", {{"bacnet.newSettingComparison", "yes"}},
            "bacnet.newSettingComparison", "expected true or false");
        row("mask short", {{"network.mask", "255.255.255"}}, "network.mask", net);
        row("gateway 256", {{"network.gateway", "10.0.0.256"}}, "network.gateway", net);
        row("allow missing", {{"network.allowConfigViaNetwork", Missing}},
            "network.allowConfigViaNetwork", "missing");
        row("g50 letters", {{"g50.ip", "a.b.c.d"}}, "g50.ip",
            "Unable To Send New G50 Settings Due To Invalid Data.");
        row("name 20", {{"names[4].name", QString(20, 'x')}}, "names[4].name",
            "longer than 19 characters");
        // Giving names[5] address 5 makes that address appear twice, since the sample already uses
        // it.
        row("address twice", {{"names[5].address", 5}}, "names[5].address",
            "~address 5 appears twice");
        row("address 101", {{"names[7].address", 101}}, "names[7].address", "~from 1 to 100");
        row("name not text", {{"names[0].name", 7}}, "names[0].name", "expected a string");
        row("names not a list", {{"names", QJsonObject()}}, "names", "expected a list");
        // An empty list is refused by naming address 1 as the first address without a name.
        row("names empty", {{"names", QJsonArray()}}, "names", "no name for address 1");
        row("firmware", {{"unit.firmware", "1.3"}}, "unit.firmware", "~version");
        row("mac", {{"unit.mac", "00:11"}}, "unit.mac", "~six bytes");
        row("product code", {{"unit.productCode", 70000}}, "unit.productCode", "~0 to 65535");
    }
    // The error must name the exact path that was edited, not just report a failure.
    void refusesBadValues()
    {
        QFETCH(QJsonObject, edits);
        QFETCH(QString, field);
        QFETCH(QString, message);
        const auto r = BackupFromJson(edited(edits));
        QVERIFY(std::holds_alternative<BackupError>(r));
        const BackupError& e = std::get<BackupError>(r);
        QCOMPARE(e.field, field);
        if (message.startsWith('~'))
            QVERIFY2(e.message.contains(message.mid(1)), qPrintable(e.message));
        else
            QCOMPARE(e.message, message);
    }

    // Inputs that are no backup object at all only need to give a non-empty message; no field is
    // checked.
    void refusesWhatIsNoBackup_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not json") << QByteArray("format=1");
        QTest::newRow("list") << QByteArray("[1]");
        QTest::newRow("nul") << QByteArray("\0\0", 2);
        // The cuts start at 1 byte and grow by 97, stopping before the last two bytes, "}" and the
        // newline toJson ends with; a 1000-byte file gives cuts at 1, 98, 195 and so on up to 971.
        const QByteArray good = BackupToJson(SampleBackup());
        // Every cut before the closing brace leaves no JSON document.
        for (qsizetype n = 1; n < good.size() - 2; n += 97)
            QTest::addRow("cut at %lld", qlonglong(n)) << good.left(n);
    }
    void refusesWhatIsNoBackup()
    {
        QFETCH(QByteArray, text);
        // Each such input must give an error rather than a backup.
        const auto r = BackupFromJson(text);
        QVERIFY(std::holds_alternative<BackupError>(r));
        QVERIFY(!std::get<BackupError>(r).message.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestUnitBackup)
#include "tst_unitbackup.moc"
