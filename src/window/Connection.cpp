/*
 * Connection turns the Choose Connection page's buttons into an open link and a unit that has been
 * identified, and takes the window back to the page again. Both connect paths open the link, lock
 * the controls, read the identity, then either enterConnected, which shows the working tabs and
 * starts both timers, or refuse, which closes again at once. Closing has two steps: RequestClose
 * marks the close in the shared state, stops polling and wakes the dispatcher; FinishClose then
 * stops both timers, releases the link, restores the page and clears every pending request. The
 * shared state, busy window and control locking are reached through AppContext.
 */
#include "window/Connection.h"

#include "app/AddressFields.h"
#include "app/AppContext.h"
#include "app/ChangeMarks.h"
#include "app/ConnectionPage.h"
#include "app/MessageDialog.h"
#include "app/RequestDispatcher.h"
#include "app/Settings.h"
#include "app/SharedState.h"
#include "link/ModBusTCPPro.h"
#include "link/VexlComms.h"
#include "pages/BacnetPage.h"
#include "pages/NetworkPage.h"
#include "platform/TcpClient.h"
#include "session/Identification.h"
#include "session/RegisterAccess.h"
#include "session/UnitLink.h"
#include "status/StatusDisplay.h"
#include "tools/PingDisp.h"
#include "unit/IntegerText.h"
#include "window/PageIndex.h"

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

const QString InvalidAddress = QStringLiteral("Invalid IP Address Selected.");
} // namespace

Connection::Connection(AppContext& context, const ConnectionUi& ui, QObject* parent)
    : QObject(parent), context_(context), ui_(ui)
{
}

void Connection::ComboBox1Select(int index)
{
    SharedState& state = context_.State();
    // The item text "COM5" gives mid(3) = "5", so port 5; text that is not a number falls back to
    // port 1. It is written to the settings at once so the next start offers the same port.
    state.CommPortNumber = IntegerTextOr(ui_.connection->ComPortList->itemText(index).mid(3), 1);
    Settings::WriteSettings(state);
    ui_.connection->ViaComButton->setEnabled(true);
}

void Connection::ViaComClick()
{
    SharedState& state = context_.State();
    // Cleared so poll failures from an earlier connection do not count against this one.
    state.PollFailCount = 0;
    // Any port left from an earlier attempt is released before a new one is made in the main
    // window's serial port slot.
    releaseSerialPort();
    *ui_.serialPort = NewUnitSerialPort(state.CommPortNumber, ui_.window);
    const SerialOpening opening = OpenUnitSerialPort(**ui_.serialPort);
    // On failure the new port is released at once, and the controls are unlocked, so the page
    // stays usable for another try.
    if (!opening.opened()) {
        releaseSerialPort();
        ShowMessageDialog(opening.message,
                          opening.outcome == SerialOpening::Outcome::NotSerial ? MsgKind::Error
                                                                               : MsgKind::Warning,
                          MsgButtons::Ok);
        context_.UnlockControls();
        return;
    }

    ui_.statusPanel->setText(QStringLiteral(" Port: COM%1").arg(state.CommPortNumber));
    context_.LockControls();
    // Set before identification, because the register reads choose their link by this flag.
    state.SerialConnection = true;
    IdentifyUnit(); // the first answer after opening the line is not trusted
    // Any other code, including 0 for no proper answer, goes to refuse.
    const std::uint16_t product = IdentifyUnit();
    if (product == AcceptedProductCode)
        enterConnected(true);
    else
        refuse(product);
    // Reached on both outcomes; after a refusal FinishClose has already unlocked, so this repeats
    // it harmlessly.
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
    // An unreadable address stops before the busy window or the link is touched.
    if (!readAddressFields(octets)) {
        ShowMessageDialog(InvalidAddress, MsgKind::Error, MsgButtons::Ok);
        return;
    }
    context_.ShowBusy(QStringLiteral("Attempting To Connect To Velmora Unit...."));
    // Set before the attempt so the not-responding message can name the address; it is written to
    // the settings only once the link opens.
    state.UnitAddressText = DottedQuad(octets);

    // keepPainting is what runs while the attempt waits, so the windows repaint but no click or
    // close is handled.
    if (OpenUnitNetworkLink(*ui_.tcp, state.UnitAddressText, keepPainting)) {
        context_.HideBusy();
        ui_.statusPanel->setText(QStringLiteral(" IP Address: ") + state.UnitAddressText);
        Settings::WriteSettings(state);
        // Stored only for a link that opened, never for a failed attempt.
        state.UnitOctets = {octets[0], octets[1], octets[2], octets[3]};
        context_.LockControls();
        state.SerialConnection = false;
        const std::uint16_t product = IdentifyUnit();
        if (product == AcceptedProductCode)
            enterConnected(false);
        else
            refuse(product);
    } else {
        context_.HideBusy();
        ShowMessageDialog(NotRespondingMessage(state.UnitAddressText), MsgKind::Error,
                          MsgButtons::Ok);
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
    // The ping window pointer stays null until the main window receives its windows.
    if (*ui_.pingWindow) (*ui_.pingWindow)->exec();
}

std::uint16_t Connection::IdentifyUnit()
{
    // Painted first so the main window is drawn before the blocking register reads start.
    ui_.window->repaint();
    // The false leaves the wait cursor off during identification.
    context_.ShowBusy(QStringLiteral("Interrogating Unit. Please Wait....."), false);
    const Identification id = ReadIdentification(context_.Registers());
    // Feature controls change only for a unit that answered; otherwise they are left as they were
    // and the product code sends the caller to refuse.
    if (id.answered()) {
        ui_.status->ApplyFirmware(id.firmware);
        ui_.bacnet->ForeignDevice->setEnabled(true);
        ui_.network->AllowConfig->setVisible(id.hasNetworkLock());
        ui_.bacnet->UdpPort->setEnabled(id.hasUdpPort());
        ui_.bacnet->UdpPortLabel->setEnabled(id.hasUdpPort());
        ui_.upgradeFirmware->setEnabled(id.canUpgrade());
    }
    context_.HideBusy();
    return id.productCode;
}

void Connection::enterConnected(bool serial)
{
    SharedState& state = context_.State();
    // The Choose Connection tab is hidden and the working tabs shown, with the Network tab in
    // front.
    ui_.pages->setTabVisible(ConnectionTab, false);
    for (int tab : WorkingTabs)
        ui_.pages->setTabVisible(tab, true);
    ui_.pages->setCurrentIndex(NetworkTab);
    ui_.closeConnection->setEnabled(true);
    // The Set button appears only on a serial connection in service mode.
    ui_.network->SetButton->setVisible(serial && state.ServiceMode);
    if (!serial) TransactionId = 1;
    // Clears a close request left from before, so the dispatcher does not close this new
    // connection.
    state.ClosingRequested = false;
    // Timer1 starts the status polling and Timer2 the serving of requests; neither runs before
    // identification has passed.
    ui_.timer1->start();
    ui_.timer2->start();
    // Firmware upgrade is offered only over the network.
    if (!serial) {
        ui_.upgradeSeparator->setVisible(true);
        ui_.upgradeFirmware->setVisible(true);
    }
}

void Connection::refuse(std::uint16_t productCode)
{
    ShowMessageDialog(RefusalMessage(productCode), MsgKind::Error, MsgButtons::Ok);
    // Both close steps run at once here, since the timers that serve requests have not been
    // started.
    RequestClose();
    FinishClose();
}

void Connection::CloseConnection1Click()
{
    // Asks only when some page has unsent changes; No leaves the connection open.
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
    // Only marks the close; the teardown happens in FinishClose when the dispatcher serves it, and
    // Timer2 keeps running so that it can.
    context_.State().ClosingRequested = true;
    ui_.statusPanel->setText(QStringLiteral(" Port:"));
    // Stopping Timer1 means no new poll is raised while the close is pending.
    ui_.timer1->stop();
    // Controls stay locked and the busy window shown until FinishClose undoes both.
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
    // Only the link of this connection is closed: the serial port or the TCP client, whichever was
    // in use.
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
