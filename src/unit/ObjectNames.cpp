/*
 * Packs a name as a length byte followed by its characters, two bytes to a register, and holds the
 * editor's character rule.
 */
#include "unit/ObjectNames.h"

#include "unit/RegisterBytes.h"

#include <algorithm>

QByteArray ObjectNames::decode(const Registers& r)
{
    const QByteArray bytes = UnpackBytes(r.data(), int(r.size()));
    // Ten registers give 20 bytes; capping the length at 19 keeps mid inside them whatever byte 0
    // holds.
    return bytes.mid(1, std::min<int>(std::uint8_t(bytes[0]), MaxLength));
}

ObjectNames::Registers ObjectNames::encode(const QByteArray& name)
{
    const QByteArray chars = name.left(MaxLength);
    Registers r{};
    PackBytes(char(chars.size()) + chars, r.data(), int(r.size()));
    return r;
}

bool ObjectNames::editorAdmits(QChar c)
{
    const char16_t u = c.unicode();
    if (u == u'\b' || u == u' ') return true;
    if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z'))
        return true;
    // The u < 0x80 test stops char(u) from truncating a wider character onto one of the listed
    // bytes.
    return u < 0x80 && QByteArrayView("#&()*+,-./:<>[\\]_{}").contains(char(u));
}

QString ObjectNames::addressText(int n)
{
    return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
}

QString ObjectNames::defaultName(int n)
{
    return QStringLiteral("Unit") + addressText(n);
}
