#pragma once
#include <QString>

// True when the text is the service access code, letters a-z matching A-Z.
bool IsServiceCode(const QString& text);
// The code itself, built at run time; for tests.
QString ServiceAccessCode();
