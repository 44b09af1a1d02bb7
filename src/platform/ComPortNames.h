#pragma once
#include <QList>
#include <QMap>
#include <QString>
#include <functional>

// COM port numbers as the user sees them, mapped to Linux devices. COM n goes, in
// this order of precedence:
//  1. to the device named by the environment variable KRX_COMn (it pins the number);
//  2. to /dev/ttyS(n-1) when the kernel knows a UART behind it;
//  3. the numbers left over go, in increasing order, to the USB and CDC serial
//     adapters present, sorted by their names under /dev/serial/by-id/ (adapters
//     without such a name follow, ttyUSB* and ttyACM* by name).
// Adapters can therefore change numbers when they are plugged in another order.
constexpr int ComPortFirst = 1;
constexpr int ComPortLast = 32;

// Where the device folder and the variables are read from; tests pass a fake tree.
struct ComPortSources {
    QString root;                                    // the folder standing for /dev
    std::function<QString(int n)> variable;          // the value of KRX_COMn, or empty
    std::function<bool(const QString& path)> isUart; // a ttyS device with a UART behind it
};

// The running system: /dev (or the folder named by KRX_TEST_DEV_ROOT, which exists
// only so that tests can stand a fake tree in for /dev), the process environment
// and the TIOCGSERIAL probe.
ComPortSources SystemComPortSources();

struct ComPortAssignment {
    QString device;      // the path to open
    QString description; // what the user is shown, e.g. "FTDI FT232R USB UART (A1234567)"
};
using ComPortMap = QMap<int, ComPortAssignment>; // numbers 1..32 that have a device

ComPortMap MapComPorts(const ComPortSources& sources);

// What a probe finds at a device path. A device this user may not open is still
// there: it is listed, and "Via COM Port" then names the reason.
enum class PortPresence {
    Absent,
    Present,      // opens as a terminal, or another program holds it
    NoPermission, // a character device this user may not open
};
PortPresence ProbeSerialDevice(const QString& path);

struct FoundComPort {
    int number;
    bool noPermission;
    bool operator==(const FoundComPort&) const = default;
};
// The numbers of the map whose device is present, in increasing order.
QList<FoundComPort> FindComPorts(const ComPortMap& map);
QList<int> InstalledComPorts(const ComPortMap& map); // the numbers of FindComPorts
// True when the device opens and is a terminal; also when another program holds it.
bool OpensAsSerialDevice(const QString& path);

// The kernel's TIOCGSERIAL answer: a UART type other than unknown.
bool KernelKnowsUart(const QString& path);

QString ComPortName(int n); // "COM5"; empty outside 1..32
// The system's device for COM n now; empty when none. Above 32 only KRX_COMn counts.
QString ComPortDevice(int n);
int ComPortNumber(const QString& name); // "COM5" (any case) -> 5; 0 when not a COM port name
