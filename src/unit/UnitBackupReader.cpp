/*
 * Reads a backup file into a UnitBackup and checks every value on the way. A Reader keeps only the
 * first failure: after one, every accessor still returns a default but records nothing new, so the
 * read functions run straight through without testing after each step. BackupFromJson refuses bad
 * JSON, a root that is not an object and a wrong format on its own, then runs readUnit,
 * readNetwork, readG50, readBacnet and readNames in that order, so the error reported is the first
 * one in that order. The network, G50 and BACnet values go to those settings' own FromFields or
 * assign as page field texts. On any error the partly filled backup is dropped and only the
 * BackupError is returned.
 */
#include "unit/UnitBackup.h"

#include "unit/OctetFields.h"
#include "unit/RegisterBytes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <optional>

namespace
{
// Walks the document, remembering only the first failure; every step after it is
// a no-op, so the read goes on in a straight line.
class Reader
{
public:
    // Set by the first fail only, so the reported path is the earliest bad value in reading order,
    // not the last.
    std::optional<BackupError> error;

    bool fail(const QString& path, const QString& message)
    {
        // Returns false so a check can end with it; a later failure never replaces the first.
        if (!error) error = BackupError{path, message};
        return false;
    }

    static QString join(const QString& path, const QString& key)
    {
        // An empty path leaves the key alone, so a top-level value reads "unit" and not ".unit";
        // join("names[4]", "name") gives "names[4].name".
        return path.isEmpty() ? key : path + QLatin1Char('.') + key;
    }

    QJsonValue member(const QJsonObject& o, const QString& path, const QString& key)
    {
        // An absent key fails as "missing" but its undefined value is still returned, and the
        // typed accessors turn it into their defaults: an empty object, an empty string or false.
        const QJsonValue v = o.value(key);
        if (v.isUndefined()) fail(join(path, key), QStringLiteral("missing"));
        return v;
    }
    QJsonObject object(const QJsonObject& o, const QString& path, const QString& key)
    {
        const QJsonValue v = member(o, path, key);
        // An undefined value has already failed in member, so only a present value of the wrong
        // type is checked here; either way toObject gives an empty object.
        if (!v.isUndefined() && !v.isObject()) fail(join(path, key), "expected an object");
        return v.toObject();
    }
    QString string(const QJsonObject& o, const QString& path, const QString& key)
    {
        const QJsonValue v = member(o, path, key);
        // A number or list given for a string fails here and reads as empty text.
        if (!v.isUndefined() && !v.isString()) fail(join(path, key), "expected a string");
        return v.toString();
    }
    bool boolean(const QJsonObject& o, const QString& path, const QString& key)
    {
        const QJsonValue v = member(o, path, key);
        if (!v.isUndefined() && !v.isBool()) fail(join(path, key), "expected true or false");
        return v.toBool();
    }
    // A whole number as the text a page field would hold, so that the page's own
    // rule judges it; a fraction or a huge number becomes text no rule accepts.
    QString numberText(const QJsonObject& o, const QString& path, const QString& key)
    {
        // A missing key has already failed in member; the empty text returned is never judged
        // because the error discards the whole read.
        const QJsonValue v = member(o, path, key);
        if (v.isUndefined()) return {};
        if (!v.isDouble()) {
            fail(join(path, key), "expected a number");
            return {};
        }
        const double d = v.toDouble();
        // A fraction, a non-finite value or one beyond the int range is not failed here: it
        // becomes empty text, and the page rule refuses empty text with its own message. So 1001.0
        // gives "1001", 1001.5 gives "" and -5 gives "-5" for the rule to judge.
        if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) > 2147483647.0) return {};
        return QString::number(qint64(d));
    }
    std::optional<int> integer(const QJsonObject& o, const QString& path, const QString& key,
                               int low, int high)
    {
        const QJsonValue v = member(o, path, key);
        // The -1 default only matters for a value that is not a number, and that case fails on
        // isDouble anyway.
        const double d = v.toDouble(-1);
        if (!v.isUndefined() && (!v.isDouble() || std::floor(d) != d || d < low || d > high))
            fail(join(path, key),
                 QStringLiteral("expected a whole number from %1 to %2").arg(low).arg(high));
        // Returns no value whenever any error is recorded, including one from an earlier field, so
        // callers must test the error or use value_or before relying on it. Address 0 with range 1
        // to 100 fails "expected a whole number from 1 to 100".
        return error ? std::nullopt : std::optional<int>(int(d));
    }
    // The unit's bytes as Latin-1 characters, at most maxLength of them.
    QByteArray bytes(const QJsonObject& o, const QString& path, const QString& key, int maxLength)
    {
        // A missing or non-string value has already failed in string and gives empty text here.
        const QString text = string(o, path, key);
        for (const QChar c : text) {
            // QString iterates UTF-16 code units, so a character above U+FFFF arrives as a
            // surrogate pair and is refused on its first half. The character check comes before
            // the length check, so an over-long text with such a character reports the character.
            if (c.unicode() > 0xFF) {
                fail(join(path, key),
                     QString::asprintf("the character U+%04X is not one byte (U+0000 to U+00FF)",
                                       unsigned(c.unicode())));
                return {};
            }
        }
        // Length is counted in characters; after the check above each one is a single byte.
        if (text.size() > maxLength)
            fail(join(path, key), QStringLiteral("longer than %1 characters").arg(maxLength));
        return BytesFromText(text);
    }
};

// "A.B.C.D" as four field texts; anything else as four empty fields, which no
// octet rule accepts.
std::array<QString, 4> quadTexts(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    // "1.2.3" or "1.2.3.4.5" gives four empty texts, and so does empty input, which splits into
    // one part. The parts themselves are not checked here, so "a.b.c.d" passes to the octet rule.
    if (parts.size() != 4) return {};
    return {parts[0], parts[1], parts[2], parts[3]};
}

// Leaves early when "unit" is missing or not an object, so none of its members are reported.
void readUnit(Reader& r, const QJsonObject& root, UnitIdentity& id)
{
    const QJsonObject o = r.object(root, {}, "unit");
    if (r.error) return;
    // The 0 stands in only when a failure is already recorded, and then the whole backup is
    // dropped.
    id.productCode = std::uint16_t(r.integer(o, "unit", "productCode", 0, 65535).value_or(0));
    // Exactly two decimals: "1.34" gives 1 * 100 + 34 = 134, "1.4" is refused, "655.35" gives the
    // largest value 65535 and "655.36" is refused.
    static const QRegularExpression version(QStringLiteral("^(\\d{1,3})\\.(\\d\\d)$"));
    const auto m = version.match(r.string(o, "unit", "firmware"));
    if (!r.error && (!m.hasMatch() || m.captured(1).toInt() * 100 + m.captured(2).toInt() > 65535))
        r.fail("unit.firmware", "expected a version such as 1.34");
    // Computed even after a failure; empty captures read as 0 and the result is dropped with the
    // backup.
    id.firmware = std::uint16_t(m.captured(1).toInt() * 100 + m.captured(2).toInt());
    static const QRegularExpression mac(QStringLiteral("^[0-9a-fA-F]{2}(:[0-9a-fA-F]{2}){5}$"));
    const QString macText = r.string(o, "unit", "mac");
    if (!r.error && !mac.match(macText).hasMatch())
        r.fail("unit.mac", "expected six bytes in hexadecimal such as 00:1a:2b:3c:4d:5e");
    const QStringList macParts = macText.split(QLatin1Char(':'));
    // The !r.error guard keeps a text that failed the pattern from being indexed, since its split
    // may have fewer parts than the loop reads.
    for (std::size_t i = 0; i < MacAddress::ByteCount && !r.error; ++i)
        id.mac.bytes[i] = std::uint16_t(macParts[qsizetype(i)].toUInt(nullptr, 16));
}

void readNetwork(Reader& r, const QJsonObject& root, NetworkSettings& s)
{
    // The order of keys fixes the texts: ip fills entries 0 to 3, gateway 4 to 7 and mask 8 to 11.
    static const char* const keys[] = {"ip", "gateway", "mask"};
    const QJsonObject o = r.object(root, {}, "network");
    std::array<QString, NetworkSettings::OctetCount> texts;
    for (std::size_t k = 0; k < 3; ++k) {
        const auto quad = quadTexts(r.string(o, "network", keys[k]));
        std::copy(quad.begin(), quad.end(), texts.begin() + 4 * k);
    }
    const bool allow = r.boolean(o, "network", "allowConfigViaNetwork");
    // Type and presence errors stop here, before FromFields, so a page message never stands in for
    // a missing value.
    if (r.error) return;
    const auto parsed = NetworkSettings::FromFields(texts, allow);
    // The failing field's index divided by 4 names its key: field 6 gives 6 / 4 = 1,
    // "network.gateway".
    if (const auto* e = std::get_if<FieldError>(&parsed))
        r.fail(QStringLiteral("network.") + keys[e->field / 4], e->message);
    else
        s = std::get<NetworkSettings>(parsed);
}

void readG50(Reader& r, const QJsonObject& root, G50Settings& s)
{
    const QJsonObject o = r.object(root, {}, "g50");
    const auto texts = quadTexts(r.string(o, "g50", "ip"));
    // A missing or mistyped "g50" or "ip" stops before the page rule runs.
    if (r.error) return;
    const auto parsed = G50Settings::FromFields(texts);
    if (const auto* e = std::get_if<FieldError>(&parsed))
        r.fail("g50.ip", e->message);
    else
        s = std::get<G50Settings>(parsed);
}

void readBacnet(Reader& r, const QJsonObject& root, BacnetSettings& s)
{
    const QJsonObject o = r.object(root, {}, "bacnet");
    // Without a "bacnet" object nothing below would have a value to read, so no member errors are
    // stacked up.
    if (r.error) return;
    BacnetEntry e;
    e.deviceId = r.numberText(o, "bacnet", "deviceId");
    // The Device Name is checked only for its characters and length, then stored after assign
    // succeeds.
    const QByteArray name = r.bytes(o, "bacnet", "deviceName", BacnetSettings::MaxNameLength);
    e.udpPort = r.numberText(o, "bacnet", "udpPort");
    e.comparison = r.boolean(o, "bacnet", "newSettingComparison");
    e.foreignDevice = r.boolean(o, "bacnet", "foreignDevice");
    e.bbmd = quadTexts(r.string(o, "bacnet", "bbmd"));
    e.timeToLive = r.numberText(o, "bacnet", "timeToLive");
    // Any type or presence error ends the read here, so assign only judges texts built from values
    // of the right type.
    if (r.error) return;

    // Indexed by the field number that assign reports: 0 the Device ID, 1 the UDP port, 2 to 5 the
    // four BBMD octets, all under one JSON path, and 6 the time to live.
    static const char* const paths[] = {"bacnet.deviceId",  "bacnet.udpPort", "bacnet.bbmd",
                                        "bacnet.bbmd",      "bacnet.bbmd",    "bacnet.bbmd",
                                        "bacnet.timeToLive"};
    if (const auto error = s.assign(e)) {
        r.fail(paths[error->field], error->message);
        return;
    }
    s.deviceName = name;
    // With registration on, assign has already judged and stored the BBMD and time to live by the
    // page's rules.
    if (e.foreignDevice) return;
    // Unregistered, the page does not check these; the file keeps the unit's own as
    // long as they fit their registers, so a restore writes back what a backup read.
    const auto bbmd = OctetFields::ParseAll(e.bbmd);
    // An int result marks a failure, and it is reported with the first BBMD field's message.
    if (std::holds_alternative<int>(bbmd))
        return void(r.fail("bacnet.bbmd", BacnetSettings::message(BacnetSettings::Bbmd1)));
    bool ok = false;
    // A fraction or huge number reached here as empty text, so toInt fails and the page's
    // time-to-live message is given; otherwise anything from 0 to 65535 is kept, for example 1800.
    const int ttl = e.timeToLive.toInt(&ok);
    if (!ok || ttl < 0 || ttl > 65535)
        return void(
            r.fail("bacnet.timeToLive", BacnetSettings::message(BacnetSettings::TimeToLive)));
    // These file values overwrite whatever assign left in the two fields, so they hold exactly
    // what the backup read.
    s.bbmd = std::get<0>(bbmd);
    s.timeToLive = std::uint16_t(ttl);
}

void readNames(Reader& r, const QJsonObject& root, UnitBackup& b)
{
    const QJsonValue v = r.member(root, {}, "names");
    if (r.error) return;
    // A present value that is not a list; a missing one has already failed in member.
    if (!v.isArray()) return void(r.fail("names", "expected a list"));
    const QJsonArray list = v.toArray();
    // Marks which addresses have appeared, so a duplicate is caught inside the loop and a gap
    // after it.
    std::array<bool, ObjectNames::Count> seen{};
    for (qsizetype i = 0; i < list.size() && !r.error; ++i) {
        const QString path = QStringLiteral("names[%1]").arg(i);
        // Each entry must be an object; the first that is not ends the read with the path naming
        // its index.
        if (!list[i].isObject()) return void(r.fail(path, "expected an object"));
        const QJsonObject o = list[i].toObject();
        const auto address = r.integer(o, path, "address", 1, ObjectNames::Count);
        const QByteArray name = r.bytes(o, path, "name", ObjectNames::MaxLength);
        // Checked before *address is read, since integer returns no value once any error exists.
        if (r.error) return;
        // Entries may come in any order, but two with address 5 fail on the second as
        // "names[k].address: address 5 appears twice"; an entry beyond the Count-th must repeat an
        // address.
        if (seen[std::size_t(*address - 1)])
            return void(r.fail(path + ".address",
                               QStringLiteral("address %1 appears twice").arg(*address)));
        seen[std::size_t(*address - 1)] = true;
        b.name(*address) = name;
    }
    // Only the lowest missing address is reported: without address 7, the error is "names: no name
    // for address 7".
    for (int n = 1; n <= ObjectNames::Count && !r.error; ++n)
        if (!seen[std::size_t(n - 1)])
            r.fail("names", QStringLiteral("no name for address %1").arg(n));
}
} // namespace

std::variant<UnitBackup, BackupError> BackupFromJson(const QByteArray& json)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    // A parse failure carries no field path, only Qt's message and the byte offset where parsing
    // stopped.
    if (parseError.error != QJsonParseError::NoError)
        return BackupError{{},
                           QStringLiteral("not a JSON file: %1 at byte %2")
                               .arg(parseError.errorString())
                               .arg(parseError.offset)};
    if (!doc.isObject())
        return BackupError{{}, QStringLiteral("not a backup file: expected an object")};
    const QJsonObject root = doc.object();

    Reader r;
    const QJsonValue format = r.member(root, {}, "format");
    if (r.error) return *r.error;
    if (format.toDouble(-1) != UnitBackup::Format)
        return BackupError{"format",
                           QStringLiteral("this file is format %1; this tool reads format %2")
                               .arg(format.isDouble() ? QString::number(format.toDouble())
                                                      : QStringLiteral("unknown"))
                               .arg(UnitBackup::Format)};
    UnitBackup b;
    readUnit(r, root, b.identity);
    readNetwork(r, root, b.network);
    readG50(r, root, b.g50);
    readBacnet(r, root, b.bacnet);
    readNames(r, root, b);
    // Any recorded error discards b, even though earlier sections were filled.
    if (r.error) return *r.error;
    return b;
}
