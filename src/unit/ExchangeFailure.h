#pragma once
#include <QString>

// Why an exchange with the unit failed, in words for the user: the second line of a
// page's failure message. Widget-free, so that the command-line tool words it alike.
namespace ExchangeFailure
{

// The standard Modbus name of an exception code, empty for a code Modbus does not define.
QString ExceptionName(int code);

// One sentence for a result code of link/ResultCode.h; empty for ResultCode::Reply.
// exceptionCode counts only with ResultCode::Exception.
QString Reason(int result, int exceptionCode);

// The page's message with the reason as its second line ("\r" breaks the line).
QString WithReason(const QString& message, int result, int exceptionCode);

} // namespace ExchangeFailure
