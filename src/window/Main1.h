/*
 * The main window of the configuration tool. It builds the pages, menu and status bar, and owns
 * the shared state and the helper objects that the pages reach through the AppContext interface.
 * It also serves as the DispatchHost of the request dispatcher, which starts and stops the two
 * timers and finishes a pending close through it. The other top-level windows are created
 * afterwards and handed in through setWindows, so windows() returns null pointers until that call.
 */
#pragma once
#include "app/AppContext.h"
#include "app/RequestDispatcher.h"
#include "app/SharedState.h"
#include "platform/TcpClient.h"
#include "window/PageIndex.h"

#include <QMainWindow>
#include <QTimer>
#include <array>
#include <memory>

class BacnetPage;
class BacnetPageLogic;
class ChangeMarks;
class Connection;
class RegisterAccess;
class StatusPoll;
class ConnectionPage;
class DiagnosticsPage;
class G50Page;
class G50StatusGroup;
class NamesPage;
class NamesPageLogic;
class NetworkPage;
class QAction;
class QLabel;
class QTabWidget;
class StatusDisplay;
class TAboutBox;
class TCommSelFrm;
class TMACFrm;
class TMsg_Frm;
class TPingForm;
class TUpg_Form;
class TVexlComms;

// The main window: composes the pages, the status display and the connection
// logic, owns the shared state, the timers and the links to the unit.
class TMainForm : public QMainWindow, public AppContext, private DispatchHost
{
    Q_OBJECT
public:
    // Non-owning pointers to the other top-level windows. Every entry stays null until setWindows
    // stores the set.
    struct Windows {
        TAboutBox* about = nullptr;
        TCommSelFrm* commSel = nullptr;
        TMACFrm* mac = nullptr;
        TMsg_Frm* busy = nullptr;
        TPingForm* ping = nullptr;
        TUpg_Form* upgrade = nullptr;
    };

    explicit TMainForm(const QStringList& arguments, QWidget* parent = nullptr);
    ~TMainForm() override;
    // The other windows are created after this one and handed over here.
    void setWindows(const Windows& windows);
    const Windows& windows() const { return windows_; }

    // AppContext
    SharedState& State() override { return state_; }
    // Marks, Dispatcher and Registers dereference their unique_ptr members, so they must not be
    // called before those objects exist.
    ChangeMarks& Marks() override { return *marks_; }
    RequestDispatcher& Dispatcher() override { return *dispatcher_; }
    QLineEdit* Field(int index) const override;
    RegisterAccess& Registers() override { return *registers_; }
    void ShowBusy(const QString& text, bool busyCursor = true) override;
    void HideBusy() override;
    void SetBusyText(const QString& text) override;
    void LockControls() override;
    void UnlockControls() override;
    void RequestClose() override;
    void ResetDisplay() override;

    void FinishClose();
    // Forwards to the dispatcher, so it needs dispatcher_ to be set.
    void DispatchRequests() { dispatcher_->DispatchRequests(); }

    // Public raw pointers to the pages and helpers, null until filled. Tests and start-up code
    // reach the pages through them, for example w->ConnPage.
    QTabWidget* PageControl = nullptr;
    ConnectionPage* ConnPage = nullptr;
    NetworkPage* NetPage = nullptr;
    G50Page* G50Pg = nullptr;
    BacnetPage* BACnetPg = nullptr;
    NamesPage* NamesPg = nullptr;
    BacnetPageLogic* BACnetLogic = nullptr;
    NamesPageLogic* NamesLogic = nullptr;
    DiagnosticsPage* DiagPage = nullptr;
    G50StatusGroup* G50Status = nullptr;
    StatusDisplay* Status = nullptr;
    Connection* Link = nullptr;
    StatusPoll* Poll = nullptr;

    QAction* CloseConnection1 = nullptr;
    QAction* SaveCurrentConfig1 = nullptr;
    QAction* UpgradeSeparator = nullptr;
    QAction* UpgradeFirmware1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* CommsPort1 = nullptr;
    QAction* About1 = nullptr;
    // Two status-bar labels; ResetDisplay writes the port caption into a status-panel label.
    std::array<QLabel*, 2> StatusPanels{};

    // Both timers are plain members. The dispatcher switches them through setTimer1Enabled and
    // setTimer2Enabled.
    QTimer Timer1;
    QTimer Timer2;
    TcpClient MBTcpClient;
    TVexlComms* SerialPort = nullptr; // created anew for every COM port connection

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate(const QStringList& arguments);
    void buildMenu();
    void buildStatusBar();
    void buildPages();
    void connectActions();
    void Timer1Timer();
    void Timer2Timer();
    void About1Click();
    void Exit1Click();

    // DispatchHost
    bool isTimer2Enabled() const override { return Timer2.isActive(); }
    void setTimer2Enabled(bool on) override;
    void setTimer1Enabled(bool on) override;
    // Reads the close request from the shared state, so the dispatcher can finish the close once
    // its work is done.
    bool closingRequested() const override { return state_.ClosingRequested; }
    void finishClose() override { FinishClose(); }
    void unlockControls() override { UnlockControls(); }
    void postDispatch() override;

    // Declared before the unique_ptr members, so it is constructed before them and destroyed after
    // them.
    SharedState state_;
    std::unique_ptr<ChangeMarks> marks_;
    std::unique_ptr<RequestDispatcher> dispatcher_;
    std::unique_ptr<StatusDisplay> status_;
    std::unique_ptr<RegisterAccess> registers_;
    std::unique_ptr<StatusPoll> poll_;
    // Thirty slots. ResetDisplay clears entries 1 to 29 and never touches slot 0.
    std::array<QLineEdit*, 30> FieldTable{};
    Windows windows_;
    bool busyCursor_ = false;
    bool dispatchPosted_ = false;
};
