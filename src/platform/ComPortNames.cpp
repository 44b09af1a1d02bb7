#include "platform/ComPortNames.h"

#include <QtGlobal>

namespace
{
bool InRange(int n)
{
    return n >= ComPortFirst && n <= ComPortLast;
}
} // namespace

QString ComPortName(int n)
{
    return InRange(n) ? QStringLiteral("COM%1").arg(n) : QString();
}

QString ComPortDevice(int n)
{
    if (!InRange(n)) return QString();
    const QString chosen = qEnvironmentVariable(qPrintable(QStringLiteral("KRX_COM%1").arg(n)));
    if (!chosen.isEmpty()) return chosen;
    return QStringLiteral("/dev/ttyS%1").arg(n - 1);
}

int ComPortNumber(const QString& name)
{
    if (!name.startsWith(QLatin1String("COM"), Qt::CaseInsensitive)) return 0;
    const QStringView digits = QStringView(name).mid(3);
    if (digits.isEmpty() || digits.size() > 2 || digits.front() == u'0') return 0;
    int n = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9') return 0;
        n = n * 10 + (c.unicode() - u'0');
    }
    return InRange(n) ? n : 0;
}
