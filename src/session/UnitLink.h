#pragma once
#include "session/RegisterAccess.h"

#include <QString>
#include <functional>

class QObject;
class TcpClient;
class TVexlComms;

// Opening the link to a unit: a COM port, by its number or a device path, at the
// unit's line settings, or the unit's Modbus TCP port at an IP address. The caller
// decides what to show meanwhile and where to show the message.

constexpr int UnitTcpPort = 502;
// A unit that never answers the connection request is given up after the network
// link's own time-out, not the system's, which can take minutes.
constexpr int ConnectTimeoutMs = RegisterAccess::NetworkTimeout * 100;

// A serial component set to the unit's line (9600 8N1, a 200-byte receive buffer).
TVexlComms* NewUnitSerialPort(int comNumber, QObject* parent);
TVexlComms* NewUnitSerialPort(const QString& devicePath, QObject* parent);

struct SerialOpening {
    enum class Outcome { Opened, Unavailable, NotSerial };
    Outcome outcome = Outcome::Opened;
    QString message; // what to tell the user, with the device and why; empty when opened

    bool opened() const { return outcome == Outcome::Opened; }
};
// Opens the port; on failure the port stays closed and the caller releases it.
SerialOpening OpenUnitSerialPort(TVexlComms& port);

// Connects to the unit's port at a dotted IPv4 address; whileWaiting is called
// about every TcpClient::WaitSliceMs. A failed attempt leaves tcp closed.
bool OpenUnitNetworkLink(TcpClient& tcp, const QString& address,
                         const std::function<void()>& whileWaiting = {});
// The same at another port than the unit's own (a gateway forwarding to it).
bool OpenUnitNetworkLink(TcpClient& tcp, const QString& address, int port,
                         const std::function<void()>& whileWaiting = {});
QString NotRespondingMessage(const QString& address);
