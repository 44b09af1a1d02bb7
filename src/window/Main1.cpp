/*
 * TMainForm is the main window: it builds its menu, pages and status bar, then the helpers that
 * share its state (change marks, request dispatcher, register access, status poll, page logics and
 * the Connection), handing itself to them as their context. Two timers drive a connection: Timer1
 * every 2 seconds raises a poll request and stops itself, Timer2 every second serves pending
 * requests, and raising any request also asks for service soon. Locking disables the whole window
 * while an exchange runs, which closeEvent reads as a reason to refuse closing. The dialogs arrive
 * later through setWindows, so every use of windows_ checks for null.
 */
#include "window/Main1.h"

#include "app/ChangeMarks.h"
#include "app/ConnectionPage.h"
#include "app/MessageDialog.h"
#include "app/MsgDisp.h"
#include "app/ServiceCode.h"
#include "app/Settings.h"
#include "link/VexlComms.h"
#include "pages/BacnetPage.h"
#include "pages/BacnetPageLogic.h"
#include "pages/G50Page.h"
#include "pages/G50PageLogic.h"
#include "pages/NamesPage.h"
#include "pages/NamesPageLogic.h"
#include "pages/NetworkPage.h"
#include "pages/NetworkPageLogic.h"
#include "platform/OsVersion.h"
#include "session/RegisterAccess.h"
#include "status/DiagnosticsPage.h"
#include "status/G50StatusGroup.h"
#include "status/StatusDisplay.h"
#include "status/StatusPoll.h"
#include "tools/ComPortFinder.h"
#include "tools/Upgrade.h"
#include "tools/about.h"
#include "window/Connection.h"
#include "window/ResetDisplay.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

TMainForm::TMainForm(const QStringList& arguments, QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowIcon(QIcon(QStringLiteral(":/images/app.png")));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // Timer1 asks for a status poll, Timer2 serves whatever requests are pending.
    Timer1.setInterval(2000);
    Timer2.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);
    connect(&Timer2, &QTimer::timeout, this, &TMainForm::Timer2Timer);

    buildMenu();
    buildPages();
    buildStatusBar();
    // Each configuration page's tab and Send button are tied to its change mark, so a change shows
    // on the tab and enables Send.
    marks_ = std::make_unique<ChangeMarks>(PageControl);
    marks_->attach(ConfigPageId::Network, NetworkTab, NetPage->SendButton());
    marks_->attach(ConfigPageId::G50, G50Tab, G50Pg->SendButton());
    marks_->attach(ConfigPageId::BACnet, BACnetTab, BACnetPg->SendButton());
    marks_->attach(ConfigPageId::Names, NamesTab, NamesPg->SendButton());
    dispatcher_ =
        std::make_unique<RequestDispatcher>(static_cast<DispatchHost&>(*this), state_.Flags);
    registers_ = std::make_unique<RegisterAccess>(state_.SerialConnection, SerialPort, MBTcpClient);
    poll_ = std::make_unique<StatusPoll>(*this, *status_);
    Poll = poll_.get();
    dispatcher_->setAction(Request::Poll, [this] { poll_->PollStatus(); });
    // Raising any request flag wakes the dispatcher, so a request need not wait for Timer2's next
    // tick.
    state_.Flags.setRaiseHook([this] { dispatcher_->ServeSoon(); });
    // The MAC dialog is fetched when needed, since windows_ is filled only after this constructor
    // ends. The page logics are parented here and deleted in the destructor.
    new NetworkPageLogic(
        *this, NetPage, [this] { return windows_.mac; }, this);
    new G50PageLogic(*this, G50Pg, this);
    // Built after the pages, menu and status bar, since ConnectionUi takes their pointers, and
    // before connectActions, which connects to its slots.
    Link = new Connection(*this,
                          ConnectionUi{this, PageControl, ConnPage, NetPage, BACnetPg, Status,
                                       CloseConnection1, UpgradeSeparator, UpgradeFirmware1,
                                       StatusPanels[0], &Timer1, &Timer2, &MBTcpClient, &SerialPort,
                                       &windows_.ping},
                          this);
    connectActions();
    // These two are kept because ResetDisplay and the destructor use them.
    BACnetLogic = new BacnetPageLogic(*this, BACnetPg, this);
    NamesLogic = new NamesPageLogic(*this, NamesPg, this);

    // Runs last, after every helper exists, since its ResetDisplay uses the change marks and
    // NamesLogic.
    FormCreate(arguments);
    new ComPortFinder(ConnPage, state_, statusBar(), this);
    adjustSize();
    // The window keeps the size its layout asks for and cannot be resized.
    setFixedSize(sizeHint());
}

namespace
{
template <class Logic> void DeleteOwned(QObject* owner)
{
    // Only direct children of the given logic type are deleted.
    qDeleteAll(owner->findChildren<Logic*>(Qt::FindDirectChildrenOnly));
}
} // namespace

TMainForm::~TMainForm()
{
    // The page logics filter their pages' widgets and reach this window through
    // AppContext. They go first: the pages, deleted last, still pass events (focus
    // out, destroy) to their filters while the rest of the window is already gone.
    DeleteOwned<NetworkPageLogic>(this);
    DeleteOwned<G50PageLogic>(this);
    DeleteOwned<BacnetPageLogic>(this);
    DeleteOwned<NamesPageLogic>(this);
    // Cleared so no later use reaches the deleted logics.
    BACnetLogic = nullptr;
    NamesLogic = nullptr;
}

void TMainForm::setWindows(const Windows& windows)
{
    windows_ = windows;
}

void TMainForm::buildMenu()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    CloseConnection1 = file->addAction(QStringLiteral("&Close Connection"));
    CloseConnection1->setObjectName(QStringLiteral("CloseConnection1"));
    CloseConnection1->setEnabled(false);
    SaveCurrentConfig1 = file->addAction(QStringLiteral("&Save Current Config"));
    SaveCurrentConfig1->setObjectName(QStringLiteral("SaveCurrentConfig1"));
    SaveCurrentConfig1->setEnabled(false);
    UpgradeSeparator = file->addSeparator();
    UpgradeSeparator->setObjectName(QStringLiteral("UpgradeSeparator"));
    UpgradeSeparator->setVisible(false);
    UpgradeFirmware1 = file->addAction(QStringLiteral("&Upgrade Firmware Via Network"));
    UpgradeFirmware1->setObjectName(QStringLiteral("UpgradeFirmware1"));
    UpgradeFirmware1->setVisible(false);
    file->addSeparator();
    Exit1 = file->addAction(QStringLiteral("E&xit"));
    Exit1->setObjectName(QStringLiteral("Exit1"));
    connect(Exit1, &QAction::triggered, this, &TMainForm::Exit1Click);

    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    CommsPort1 = options->addAction(QStringLiteral("&Comms Port"));
    CommsPort1->setObjectName(QStringLiteral("CommsPort1"));
    CommsPort1->setEnabled(false);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    About1 = help->addAction(QStringLiteral("&About...."));
    About1->setObjectName(QStringLiteral("About1"));
    connect(About1, &QAction::triggered, this, &TMainForm::About1Click);
}

void TMainForm::buildPages()
{
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl1"));
    NetPage = new NetworkPage;
    G50Pg = new G50Page;
    BACnetPg = new BacnetPage;
    ConnPage = new ConnectionPage;
    NamesPg = new NamesPage;
    DiagPage = new DiagnosticsPage;
    G50Status = new G50StatusGroup(G50Pg);
    G50Pg->addStatusGroup(G50Status);
    PageControl->addTab(NetPage, QStringLiteral("Network"));
    PageControl->addTab(G50Pg, QStringLiteral("G50"));
    PageControl->addTab(BACnetPg, QStringLiteral("BACnet"));
    PageControl->addTab(ConnPage, QStringLiteral("Choose Connection"));
    PageControl->addTab(NamesPg, QStringLiteral("Unit Names"));
    PageControl->addTab(DiagPage, QStringLiteral("Diagnostics"));
    status_ = std::make_unique<StatusDisplay>(G50Status, DiagPage);
    Status = status_.get();

    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(4, 4, 4, 0);
    v->addWidget(PageControl);
    setCentralWidget(central);
}

void TMainForm::buildStatusBar()
{
    statusBar()->setSizeGripEnabled(false);
    // Panel 0, 150 wide, shows the port or address text that Connection writes.
    const int widths[] = {150, 50};
    for (std::size_t i = 0; i < StatusPanels.size(); ++i) {
        auto* panel = new QLabel(statusBar());
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setFixedWidth(widths[i]);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        statusBar()->addWidget(panel);
        StatusPanels[i] = panel;
    }
}

void TMainForm::connectActions()
{
    connect(ConnPage->ComPortList, &QComboBox::activated, Link, &Connection::ComboBox1Select);
    connect(ConnPage->ViaComButton, &QPushButton::clicked, Link, &Connection::ViaComClick);
    connect(ConnPage->ViaNetworkButton, &QPushButton::clicked, Link, &Connection::ViaNetworkClick);
    connect(ConnPage->PingButton, &QPushButton::clicked, Link, &Connection::PingClick);
    connect(CloseConnection1, &QAction::triggered, Link, &Connection::CloseConnection1Click);
    connect(UpgradeFirmware1, &QAction::triggered, this, &UpgradeFirmware1Click);
}

void TMainForm::FormCreate(const QStringList& arguments)
{
    // Service mode comes only from the first argument being a service code.
    state_.ServiceMode = arguments.size() > 1 && IsServiceCode(arguments.at(1));
    setWindowTitle(QStringLiteral("Velmora KRX-50 Configuration....."));
    ConnPage->FindButton->setText(QStringLiteral("Find Installed\nCOM Ports"));
    ConnPage->FindButton->setVisible(false);
    const int version = GetWindowsVersionCode();
    // The Find button shows only for these version codes from GetWindowsVersionCode.
    if (version == 4 || version == 6 || version == 7 || version == 8)
        ConnPage->FindButton->setVisible(true);
    state_.SettingsDir = Settings::DirFor(QDir::currentPath());
    NetPage->SetButton->setVisible(state_.ServiceMode);
    state_.Flags.clear(Request::Restart);
    state_.ClosingRequested = false;
    state_.Resetting = false;
    state_.PollFailCount = 0;
    // A new session starts as serial until a network connection clears this.
    state_.SerialConnection = true;

    // Until a connection is made only the Choose Connection tab is shown.
    for (int tab : WorkingTabs)
        PageControl->setTabVisible(tab, false);
    PageControl->setTabVisible(ConnectionTab, true);
    PageControl->setCurrentIndex(ConnectionTab);
    DiagPage->Pages->setCurrentWidget(DiagPage->ActivityTab);
    // The monitor tab of the diagnostics page stays hidden.
    DiagPage->Pages->setTabVisible(DiagPage->Pages->indexOf(DiagPage->MonitorTab), false);

    // FieldTable is filled from index 1, leaving index 0 unused, so Field(1) is the first network
    // octet and the order here fixes each field's number.
    std::size_t i = 1;
    for (QLineEdit* e : NetPage->Octets)
        FieldTable[i++] = e;
    for (QLineEdit* e : G50Pg->Octets)
        FieldTable[i++] = e;
    for (QLineEdit* e : BACnetPg->Bbmd)
        FieldTable[i++] = e;
    FieldTable[i++] = BACnetPg->DeviceId;
    FieldTable[i++] = BACnetPg->DeviceName;
    for (QLineEdit* e : ConnPage->Address)
        FieldTable[i++] = e;
    FieldTable[i++] = NamesPg->Editor;
    FieldTable[i++] = BACnetPg->TimeToLive;
    FieldTable[i++] = BACnetPg->UdpPort;

    status_->G50Activity = 0;
    status_->BACnetActivity = 0;
    status_->ShowActivity();

    BACnetPg->Comparison->setToolTip(DisplayText(QStringLiteral(
        "Tick If You Want To Enable The Comparison Between\rThe Current Setting And The New "
        "Setting.\rEnabling Prevents The G50 From Being Continuously\rUpdated With The Same "
        "Value.")));
    // Ticking and unticking runs the box's own handling, which leaves the BBMD panel
    // and every field in it disabled.
    BACnetPg->ForeignDevice->setChecked(true);
    BACnetPg->ForeignDevice->setChecked(false);

    Settings::ReadSettings(state_);
    // A saved port above 8 is appended to the list as its own entry so it can be shown.
    if (state_.CommPortNumber > 8)
        ConnPage->ComPortList->addItem(QStringLiteral("COM%1").arg(state_.CommPortNumber));
    // COM connection is possible only once a port number above 0 is known.
    ConnPage->ViaComButton->setEnabled(state_.CommPortNumber > 0);
    ResetDisplay();
}

QLineEdit* TMainForm::Field(int index) const
{
    // Any index outside 1 to 29 gives null instead of reading the table.
    return (index >= 1 && index <= 29) ? FieldTable[static_cast<std::size_t>(index)] : nullptr;
}

void TMainForm::ResetDisplay()
{
    DisplayParts parts{state_,  FieldTable,    ConnPage,        NetPage, BACnetPg,
                       NamesPg, status_.get(), StatusPanels[0], *marks_};
    ::ResetDisplay(parts);
    // NamesLogic may be null, as after the destructor has cleared it.
    if (NamesLogic) NamesLogic->ForgetFilledRows();
}

void TMainForm::ShowBusy(const QString& text, bool busyCursor)
{
    // The cursor first: showing the window lets timers run, and a close finished
    // meanwhile hides the window and restores the cursor.
    if (busyCursor && !busyCursor_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        busyCursor_ = true;
    }
    // The busy window exists only after setWindows; before that only the cursor changes.
    if (windows_.busy) {
        windows_.busy->setText(text);
        windows_.busy->showCentredOver(this);
    }
}

void TMainForm::HideBusy()
{
    if (windows_.busy) windows_.busy->hide();
    if (busyCursor_) {
        QApplication::restoreOverrideCursor();
        busyCursor_ = false;
    }
}

void TMainForm::SetBusyText(const QString& text)
{
    if (windows_.busy) windows_.busy->setText(text);
}

void TMainForm::LockControls()
{
    for (ConfigPage* page : std::initializer_list<ConfigPage*>{NetPage, G50Pg, BACnetPg, NamesPg}) {
        page->GetButton()->setEnabled(false);
        page->SendButton()->setEnabled(false);
    }
    NamesPg->DefaultsButton->setEnabled(false);
    PageControl->setEnabled(false);
    // A disabled window is what closeEvent reads as an exchange under way.
    setEnabled(false);
}

void TMainForm::UnlockControls()
{
    const std::pair<ConfigPage*, ConfigPageId> order[] = {{NetPage, ConfigPageId::Network},
                                                          {BACnetPg, ConfigPageId::BACnet},
                                                          {G50Pg, ConfigPageId::G50},
                                                          {NamesPg, ConfigPageId::Names}};
    for (const auto& [page, id] : order) {
        page->GetButton()->setEnabled(true);
        // Send stays off for a page without unsent changes, so an unchanged page cannot be sent.
        page->SendButton()->setEnabled(marks_->isMarked(id));
    }
    NamesPg->DefaultsButton->setEnabled(true);
    PageControl->setEnabled(true);
    setEnabled(true);
}

void TMainForm::setTimer1Enabled(bool on)
{
    on ? Timer1.start() : Timer1.stop();
}
void TMainForm::setTimer2Enabled(bool on)
{
    on ? Timer2.start() : Timer2.stop();
}

void TMainForm::Timer1Timer()
{
    // A timeout delivered after a stop is ignored. Timer1 stops on each tick, so only one poll is
    // pending at a time until something restarts it.
    if (!Timer1.isActive()) return;
    Timer1.stop();
    state_.Flags.raise(Request::Poll);
}

void TMainForm::Timer2Timer()
{
    // An inactive Timer2 means no connection or a finished close, so nothing is dispatched.
    if (Timer2.isActive()) DispatchRequests();
}

void TMainForm::postDispatch()
{
    // At most one queued dispatch is pending; further calls until it runs add nothing.
    if (dispatchPosted_) return;
    dispatchPosted_ = true;
    // Checks Timer2 again when it runs: a dispatch or a close may have begun meanwhile.
    QMetaObject::invokeMethod(
        this,
        [this] {
            dispatchPosted_ = false;
            Timer2Timer();
        },
        Qt::QueuedConnection);
}

void TMainForm::RequestClose()
{
    Link->RequestClose();
}

void TMainForm::FinishClose()
{
    Link->FinishClose();
}

void TMainForm::About1Click()
{
    if (windows_.about) windows_.about->exec();
}

void TMainForm::Exit1Click()
{
    close();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // Locked means an exchange is under way (identification, a page action); the
    // window manager's close still arrives then, and accepting it would leave the
    // connection to complete with no window. The busy window already says why.
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    // An open connection must be closed from the menu first, so its close steps run.
    if (CloseConnection1->isEnabled()) {
        ShowMessageDialog(QStringLiteral("Please close the connection before exiting the "
                                         "application."),
                          MsgKind::Information, MsgButtons::Ok);
        event->ignore();
        return;
    }
    // The network link is closed before the window goes.
    if (MBTcpClient.isOpen()) MBTcpClient.close();
    event->accept();
}
