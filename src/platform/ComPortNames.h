#pragma once
#include <QString>

// COM port numbers as the user sees them, mapped to Linux devices: "COM"n is the
// device named by the environment variable KRX_COMn when it is set (for example
// KRX_COM1=/dev/ttyUSB0), and /dev/ttyS(n-1) otherwise.
constexpr int ComPortFirst = 1;
constexpr int ComPortLast = 32;

QString ComPortName(int n);             // "COM5"; empty outside 1..32
QString ComPortDevice(int n);           // device path; empty outside 1..32
int ComPortNumber(const QString& name); // "COM5" (any case) -> 5; 0 when not a COM port name
