#pragma once
#include <QStringList>
#include <QTextStream>
#include <optional>

// "--help" and "--version" as the first argument are answered on standard output
// before any window exists, and the program then ends with the returned code. Any
// other command line (the optional service code) is the main window's.
std::optional<int> AnswerInfoRequest(const QStringList& arguments, QTextStream& out);
