#pragma once
#include <QString>

// The tool's exit statuses and its one way of telling the user something is wrong.
namespace Exit
{
constexpr int Success = 0;
// The unit did not answer, answered with an exception, or is not a KRX-50 (also: the
// link would not open, or --watch lost it).
constexpr int UnitFailure = 1;
// Bad usage or invalid data; the message names the field.
constexpr int Usage = 2;
} // namespace Exit

// Writes a message on standard error, the window's "\r" line breaks as new lines.
void PrintMessage(const QString& message);
// PrintMessage, then the status to exit with.
int Fail(int status, const QString& message);
