/*
 * Writes messages to standard error with "\r\n" and "\r" breaks as single newlines. "\r\n" is
 * replaced first so that it never becomes two newlines.
 */
#include "cli/Exit.h"

#include <cstdio>

void PrintMessage(const QString& message)
{
    QString text = message;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

int Fail(int status, const QString& message)
{
    PrintMessage(message);
    return status;
}
