#pragma once
#include "session/Identification.h"

#include <QObject>
#include <cstdint>

class AppContext;
class ConnectionPage;
class QAction;
class QLabel;
class QTabWidget;
class QTimer;
class StatusDisplay;
class TcpClient;
class TPingForm;
class TVexlComms;
class BacnetPage;
class NetworkPage;

// The controls and links that connecting and closing change.
struct ConnectionUi {
    QWidget* window;
    QTabWidget* pages;
    ConnectionPage* connection;
    NetworkPage* network;
    BacnetPage* bacnet;
    StatusDisplay* status;
    QAction* closeConnection;
    QAction* upgradeSeparator;
    QAction* upgradeFirmware;
    QLabel* statusPanel;
    QTimer* timer1;
    QTimer* timer2;
    TcpClient* tcp;
    TVexlComms** serialPort; // the main window's serial port component, or none
    TPingForm** pingWindow;
};

// Opening a connection over a COM port or the network, identifying the unit, and
// closing the connection again in two steps.
class Connection : public QObject
{
    Q_OBJECT
public:
    static constexpr std::uint16_t AcceptedProductCode = Identification::AcceptedProductCode;

    Connection(AppContext& context, const ConnectionUi& ui, QObject* parent = nullptr);

    void ComboBox1Select(int index);
    void ViaComClick();
    void ViaNetworkClick();
    void PingClick();
    void CloseConnection1Click();

    // The product code, or 0 when the unit did not answer properly.
    std::uint16_t IdentifyUnit();
    void RequestClose();
    void FinishClose();

private:
    bool readAddressFields(int (&octets)[4]) const;
    void enterConnected(bool serial);
    void refuse(std::uint16_t productCode);
    void releaseSerialPort();

    AppContext& context_;
    ConnectionUi ui_;
};
