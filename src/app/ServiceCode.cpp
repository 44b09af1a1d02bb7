#include "app/ServiceCode.h"

#include <array>

QString ServiceAccessCode()
{
    // Built one character at a time so the code never sits in the binary as one string.
    static constexpr std::array<char, 12> c{'k', 'R', 'x', '5', '0', 'V',
                                            'e', 'L', 'm', '7', 'S', 'v'};
    QString code;
    for (const char ch : c)
        code.append(QLatin1Char(ch));
    return code;
}

namespace
{
QChar foldAscii(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ? QChar(c.unicode() - 32) : c;
}
} // namespace

bool IsServiceCode(const QString& text)
{
    const QString code = ServiceAccessCode();
    if (text.size() != code.size()) return false;
    for (qsizetype i = 0; i < code.size(); ++i)
        if (foldAscii(text.at(i)) != foldAscii(code.at(i))) return false;
    return true;
}
