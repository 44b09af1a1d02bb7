/*
 * Turns a link result code, plus a Modbus exception code when there is one, into a sentence for
 * the user, and appends it as the second line of a page's message.
 */
#include "unit/ExchangeFailure.h"

#include "link/ResultCode.h"

namespace ExchangeFailure
{

// Codes 7 and 9, and anything below 1 or above 11, have no name here.
QString ExceptionName(int code)
{
    switch (code) {
    case 1:
        return QStringLiteral("illegal function");
    case 2:
        return QStringLiteral("illegal data address");
    case 3:
        return QStringLiteral("illegal data value");
    case 4:
        return QStringLiteral("server device failure");
    case 5:
        return QStringLiteral("acknowledge");
    case 6:
        return QStringLiteral("server device busy");
    case 8:
        return QStringLiteral("memory parity error");
    case 10:
        return QStringLiteral("gateway path unavailable");
    case 11:
        return QStringLiteral("gateway target device failed to respond");
    default:
        return QString();
    }
}

QString Reason(int result, int exceptionCode)
{
    switch (result) {
    case ResultCode::Reply:
        return QString();
    // For example, code 2 gives "The unit refused the request (exception 2: illegal data
    // address)."
    case ResultCode::Exception: {
        const QString name = ExceptionName(exceptionCode);
        return QStringLiteral("The unit refused the request (exception %1: %2).")
            .arg(exceptionCode)
            .arg(name.isEmpty() ? QStringLiteral("not a standard Modbus exception") : name);
    }
    case ResultCode::NoReply:
        return QStringLiteral("The unit did not reply.");
    default:
        // A send that failed ends here as well as a reply that was not valid.
        return QStringLiteral("No valid reply came from the unit.");
    }
}

QString WithReason(const QString& message, int result, int exceptionCode)
{
    const QString reason = Reason(result, exceptionCode);
    // A successful reply leaves the message unchanged, with no trailing line break.
    return reason.isEmpty() ? message : message + QLatin1Char('\r') + reason;
}

} // namespace ExchangeFailure
