#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

// Text blocks travel two bytes to a register, high byte first.
QByteArray UnpackBytes(const std::uint16_t* registers, int count);
// Fills count registers from bytes, zero past their end.
void PackBytes(const QByteArray& bytes, std::uint16_t* registers, int count);

// The unit's texts are one byte per character. Latin-1 maps every byte to one
// character and back, so a text read from the unit is shown whatever it holds and
// goes back byte for byte; typed characters are plain ASCII.
inline QString TextFromBytes(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes);
}
inline QByteArray BytesFromText(const QString& text)
{
    return text.toLatin1();
}
