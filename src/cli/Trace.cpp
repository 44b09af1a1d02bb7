/*
 * Turns one observed exchange into trace text and writes it to standard error. TraceLines stamps
 * the reply with the current time and backdates the request by the round trip. It names the link
 * rtu or tcp, dumps both frames in hexadecimal and adds the failure reason from ExchangeFailure.
 * PrintTrace flushes at once, so each exchange shows before the next one starts.
 */
#include "cli/Trace.h"

#include "link/ResultCode.h"
#include "unit/ExchangeFailure.h"

#include <QDateTime>
#include <cstdio>

namespace
{
QString hex(std::span<const std::uint8_t> bytes)
{
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()))
            .toHex(' '));
}
} // namespace

QString TraceLines(const ExchangeRecord& r)
{
    const QDateTime end = QDateTime::currentDateTime();
    // duration_cast truncates, so a round trip of 3.9 ms backdates the TX stamp by 3 ms.
    const QDateTime start =
        end.addMSecs(-std::chrono::duration_cast<std::chrono::milliseconds>(r.roundTrip).count());
    const QString link = r.serial ? QStringLiteral("rtu") : QStringLiteral("tcp");
    const QString ms =
        QStringLiteral("(%1 ms)").arg(double(r.roundTrip.count()) / 1000.0, 0, 'f', 1);
    QString text;
    // With no request bytes, no TX line is written and only the RX line appears.
    if (!r.request.empty())
        text += QStringLiteral("%1 TX %2 %3\n")
                    .arg(start.toString(Qt::ISODateWithMs), link, hex(r.request));
    const QString reason = ExchangeFailure::Reason(r.result, r.exceptionCode);
    if (!r.reply.empty()) {
        text += QStringLiteral("%1 RX %2 %3 %4")
                    .arg(end.toString(Qt::ISODateWithMs), link, hex(r.reply), ms);
        if (!reason.isEmpty()) text += QLatin1Char(' ') + reason;
    } else {
        // The reason, or "-" when it is empty, always fills the last field of a line with no
        // reply.
        text += QStringLiteral("%1 RX none %2 %3")
                    .arg(end.toString(Qt::ISODateWithMs), ms,
                         reason.isEmpty() ? QStringLiteral("-") : reason);
    }
    return text + QLatin1Char('\n');
}

void PrintTrace(const ExchangeRecord& record)
{
    std::fputs(TraceLines(record).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}
