#include "app/Connection.h"

#include "app/AddressFields.h"
#include "app/AppContext.h"
#include "app/ChangeMarks.h"
#include "app/ConnectionPage.h"
#include "app/MessageDialog.h"
#include "app/PageIndex.h"
#include "app/RegisterAccess.h"
#include "app/RequestDispatcher.h"
#include "app/Settings.h"
#include "app/SharedState.h"
#include "link/ModBusTCPPro.h"
#include "link/ResultCode.h"
#include "link/VexlComms.h"
#include "pages/BacnetPage.h"
#include "pages/NetworkPage.h"
#include "platform/TcpClient.h"
#include "status/StatusDisplay.h"
#include "tools/PingDisp.h"
#include "unit/IntegerText.h"
#include "unit/RegisterMap.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace
{
// A COM number stands for a device the user cannot see: name it, and why it failed.
QString withReason(const QString& message, const QString& reason)
{
    return reason.isEmpty() ? message : message + u'\r' + reason;
}

// A unit that never answers the connection request is given up after the network
// link's own time-out, not the system's, which can take minutes.
constexpr int ConnectTimeoutMs = RegisterAccess::NetworkTimeout * 100;

// Lets the windows repaint while the connection request waits. User input (clicks,
// keys, close requests) is held back until the attempt ends, and no socket notifier is
// served; the dispatcher's timers start only after identification, so no handler of
// the program runs in between and the attempt stays one step of the connect handler.
// Serving only paint events is not enough: the window system's exposures of a covered
// window come in through the same event processing.
void keepPainting()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::ExcludeSocketNotifiers);
}

const QString NoReply = QStringLiteral("No Reply From Unit. Terminating Connection...");
const QString WrongProduct =
    QStringLiteral("This unit is not a Velmora KRX-50. Terminating Connection...");
const QString InvalidAddress = QStringLiteral("Invalid IP Address Selected.");
} // namespace

Connection::Connection(AppContext& context, const ConnectionUi& ui, QObject* parent)
    : QObject(parent), context_(context), ui_(ui)
{
}

void Connection::ComboBox1Select(int index)
{
    SharedState& state = context_.State();
    state.CommPortNumber = IntegerTextOr(ui_.connection->ComPortList->itemText(index).mid(3), 1);
    Settings::WriteSettings(state);
    ui_.connection->ViaComButton->setEnabled(true);
}

void Connection::ViaComClick()
{
    SharedState& state = context_.State();
    state.PollFailCount = 0;
    releaseSerialPort();
    auto* port = new TVexlComms(ui_.window);
    port->SetBaudRate(9600);
    port->SetParity(TVexlComms::None);
    port->SetDataBits(8);
    port->SetStopBits(TVexlComms::sb1);
    port->SetPortNumber(state.CommPortNumber);
    port->SetRxBufferSize(200);
    *ui_.serialPort = port;

    bool opened = false;
    try {
        opened = port->OpenPort();
    } catch (const ECommsError& e) {
        // Something that is not a serial device: say so in its own words.
        const QString why = port->OpenFailure();
        releaseSerialPort();
        ShowMessageDialog(withReason(e.Message(), why), MsgKind::Error, MsgButtons::Ok);
        context_.UnlockControls();
        return;
    }
    if (!opened) {
        const QString why = port->OpenFailure();
        releaseSerialPort();
        ShowMessageDialog(withReason(QStringLiteral("Unable To Open Comms Port [COM%1].\rPlease "
                                                    "Select Another.")
                                         .arg(state.CommPortNumber),
                                     why),
                          MsgKind::Warning, MsgButtons::Ok);
        context_.UnlockControls();
        return;
    }

    ui_.statusPanel->setText(QStringLiteral(" Port: COM%1").arg(state.CommPortNumber));
    context_.LockControls();
    state.SerialConnection = true;
    IdentifyUnit(); // the first answer after opening the line is not trusted
    const std::uint16_t product = IdentifyUnit();
    if (product == AcceptedProductCode)
        enterConnected(true);
    else
        refuse(product);
    context_.UnlockControls();
}

bool Connection::readAddressFields(int (&octets)[4]) const
{
    return ReadAddressFields(ui_.connection->Address, octets);
}

void Connection::ViaNetworkClick()
{
    SharedState& state = context_.State();
    state.PollFailCount = 0;
    int octets[4];
    if (!readAddressFields(octets)) {
        ShowMessageDialog(InvalidAddress, MsgKind::Error, MsgButtons::Ok);
        return;
    }
    context_.ShowBusy(QStringLiteral("Attempting To Connect To Velmora Unit...."));
    state.UnitAddressText = DottedQuad(octets);

    if (ui_.tcp->open(state.UnitAddressText, QStringLiteral("502"), ConnectTimeoutMs,
                      keepPainting)) {
        context_.HideBusy();
        ui_.statusPanel->setText(QStringLiteral(" IP Address: ") + state.UnitAddressText);
        Settings::WriteSettings(state);
        state.UnitOctets = {octets[0], octets[1], octets[2], octets[3]};
        context_.LockControls();
        state.SerialConnection = false;
        const std::uint16_t product = IdentifyUnit();
        if (product == AcceptedProductCode)
            enterConnected(false);
        else
            refuse(product);
    } else {
        ui_.tcp->close(); // nothing of a failed attempt is kept for the next one
        context_.HideBusy();
        ShowMessageDialog(state.UnitAddressText +
                              QStringLiteral(" is not responding. Please Select Another IP "
                                             "Address."),
                          MsgKind::Error, MsgButtons::Ok);
    }
    context_.UnlockControls();
}

void Connection::PingClick()
{
    int octets[4];
    if (!readAddressFields(octets)) {
        ShowMessageDialog(InvalidAddress, MsgKind::Error, MsgButtons::Ok);
        return;
    }
    if (*ui_.pingWindow) (*ui_.pingWindow)->exec();
}

std::uint16_t Connection::IdentifyUnit()
{
    using namespace RegisterMap;
    ui_.window->repaint();
    context_.ShowBusy(QStringLiteral("Interrogating Unit. Please Wait....."), false);
    std::uint16_t regs[2] = {};
    const int result = context_.Registers().ReadRegisters(Identity.unit, FnRead, Identity.start,
                                                          Identity.count, regs);
    std::uint16_t product = 0;
    if (result == ResultCode::Reply) {
        product = regs[0];
        const int version = regs[1];
        ui_.status->ApplyFirmware(version);
        ui_.bacnet->ForeignDevice->setEnabled(true);
        ui_.network->AllowConfig->setVisible(version > 133);
        ui_.bacnet->UdpPort->setEnabled(version > 138);
        ui_.bacnet->UdpPortLabel->setEnabled(version > 138);
        ui_.upgradeFirmware->setEnabled(version >= 999);
    }
    context_.HideBusy();
    return product;
}

void Connection::enterConnected(bool serial)
{
    SharedState& state = context_.State();
    ui_.pages->setTabVisible(ConnectionTab, false);
    for (int tab : WorkingTabs)
        ui_.pages->setTabVisible(tab, true);
    ui_.pages->setCurrentIndex(NetworkTab);
    ui_.closeConnection->setEnabled(true);
    ui_.network->SetButton->setVisible(serial && state.ServiceMode);
    if (!serial) TransactionId = 1;
    state.ClosingRequested = false;
    ui_.timer1->start();
    ui_.timer2->start();
    if (!serial) {
        ui_.upgradeSeparator->setVisible(true);
        ui_.upgradeFirmware->setVisible(true);
    }
}

void Connection::refuse(std::uint16_t productCode)
{
    ShowMessageDialog(productCode == 0 ? NoReply : WrongProduct, MsgKind::Error, MsgButtons::Ok);
    RequestClose();
    FinishClose();
}

void Connection::CloseConnection1Click()
{
    if (context_.Marks().anyMarked() &&
        ShowMessageDialog(QStringLiteral("There are changes that haven't been sent to the Velmora "
                                         "KRX-50.\rClosing the connection will discard these "
                                         "changes.\rOK to continue?"),
                          MsgKind::Warning, MsgButtons::YesNo) == MsgAnswer::No)
        return;
    RequestClose();
}

void Connection::RequestClose()
{
    context_.State().ClosingRequested = true;
    ui_.statusPanel->setText(QStringLiteral(" Port:"));
    ui_.timer1->stop();
    context_.LockControls();
    context_.ShowBusy(QStringLiteral("Closing Connection...."));
    context_.Dispatcher().ServeSoon();
}

void Connection::releaseSerialPort()
{
    TVexlComms* port = *ui_.serialPort;
    if (!port) return;
    *ui_.serialPort = nullptr;
    port->ClosePort();
    // Deleted once control is back in the event loop, never under a wait of its own.
    port->deleteLater();
}

void Connection::FinishClose()
{
    SharedState& state = context_.State();
    ui_.timer1->stop();
    ui_.timer2->stop();
    if (state.SerialConnection)
        releaseSerialPort();
    else if (ui_.tcp->isOpen())
        ui_.tcp->close();
    ui_.upgradeSeparator->setVisible(false);
    ui_.upgradeFirmware->setVisible(false);
    ui_.pages->setTabVisible(ConnectionTab, true);
    for (int tab : WorkingTabs)
        ui_.pages->setTabVisible(tab, false);
    ui_.closeConnection->setEnabled(false);
    ui_.pages->setCurrentIndex(ConnectionTab);
    context_.HideBusy();
    context_.UnlockControls();
    // A request of this connection must never be served on the next one.
    state.Flags.clearAll();
    context_.ResetDisplay();
}
