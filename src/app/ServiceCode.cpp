#include "app/ServiceCode.h"

#include <array>

namespace
{
// Each character is kept scrambled by its position, so that the code is put
// together one character at a time and never lies in the program as text.
constexpr unsigned char mask(int position)
{
    return static_cast<unsigned char>(0xA5 + 29 * position);
}
constexpr unsigned char scramble(char c, int position)
{
    return static_cast<unsigned char>(static_cast<unsigned char>(c) ^ mask(position));
}
constexpr std::array<unsigned char, 12> Scrambled{
    scramble('k', 0), scramble('R', 1), scramble('x', 2),  scramble('5', 3),
    scramble('0', 4), scramble('V', 5), scramble('e', 6),  scramble('L', 7),
    scramble('m', 8), scramble('7', 9), scramble('S', 10), scramble('v', 11)};

QChar foldAscii(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ? QChar(c.unicode() - 32) : c;
}
} // namespace

QString ServiceAccessCode()
{
    QString code;
    for (std::size_t i = 0; i < Scrambled.size(); ++i)
        code.append(QLatin1Char(static_cast<char>(Scrambled[i] ^ mask(static_cast<int>(i)))));
    return code;
}

bool IsServiceCode(const QString& text)
{
    const QString code = ServiceAccessCode();
    if (text.size() != code.size()) return false;
    for (qsizetype i = 0; i < code.size(); ++i)
        if (foldAscii(text.at(i)) != foldAscii(code.at(i))) return false;
    return true;
}
