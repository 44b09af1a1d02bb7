/*
 * Builds serial components set to 9600 8N1 and opens them, turning a failure into a user message
 * that names the device and the reason. It also opens the TCP link with a bounded connect time and
 * closes it after a failed try.
 */
#include "session/UnitLink.h"

#include "link/VexlComms.h"
#include "platform/TcpClient.h"

namespace
{
// A COM number stands for a device the user cannot see: name it, and why it failed.
QString withReason(const QString& message, const QString& reason)
{
    // The reason goes on its own line after a carriage return; with no reason the message stands
    // alone.
    return reason.isEmpty() ? message : message + u'\r' + reason;
}

TVexlComms* newPort(QObject* parent)
{
    auto* port = new TVexlComms(parent);
    port->SetBaudRate(9600);
    port->SetParity(TVexlComms::None);
    port->SetDataBits(8);
    port->SetStopBits(TVexlComms::sb1);
    return port;
}
} // namespace

TVexlComms* NewUnitSerialPort(int comNumber, QObject* parent)
{
    TVexlComms* port = newPort(parent);
    port->SetPortNumber(comNumber);
    port->SetRxBufferSize(200);
    return port;
}

TVexlComms* NewUnitSerialPort(const QString& devicePath, QObject* parent)
{
    TVexlComms* port = newPort(parent);
    port->SetDevicePath(devicePath);
    port->SetRxBufferSize(200);
    return port;
}

SerialOpening OpenUnitSerialPort(TVexlComms& port)
{
    using Outcome = SerialOpening::Outcome;
    try {
        // A successful open returns the default SerialOpening, whose outcome is Opened and whose
        // message is empty.
        if (port.OpenPort()) return {};
    } catch (const ECommsError& e) {
        // Something that is not a serial device: say so in its own words.
        return {Outcome::NotSerial, withReason(e.Message(), port.OpenFailure())};
    }
    // A port given by number has no device path, so it is named COMn, for example COM3 for number
    // 3.
    const QString name = port.DevicePath().isEmpty()
                             ? QStringLiteral("COM%1").arg(port.PortNumber())
                             : port.DevicePath();
    return {Outcome::Unavailable,
            withReason(
                QStringLiteral("Unable To Open Comms Port [%1].\rPlease Select Another.").arg(name),
                port.OpenFailure())};
}

bool OpenUnitNetworkLink(TcpClient& tcp, const QString& address,
                         const std::function<void()>& whileWaiting)
{
    return OpenUnitNetworkLink(tcp, address, UnitTcpPort, whileWaiting);
}

bool OpenUnitNetworkLink(TcpClient& tcp, const QString& address, int port,
                         const std::function<void()>& whileWaiting)
{
    // The port number is passed as text, and the connect time is 70 * 100 = 7000 ms.
    if (tcp.open(address, QString::number(port), ConnectTimeoutMs, whileWaiting)) return true;
    tcp.close(); // nothing of a failed attempt is kept for the next one
    return false;
}

QString NotRespondingMessage(const QString& address)
{
    return address + QStringLiteral(" is not responding. Please Select Another IP Address.");
}
