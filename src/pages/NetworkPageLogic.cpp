/*
 * Drives the Network page. Octet edits and the lock check box mark the page changed. Get, Send,
 * Restart and Set only start or raise a request, and the dispatcher later runs the matching
 * action. A Get shows whichever blocks of the read passed and keeps the MAC in the shared state. A
 * Send parses all twelve octets, asks about reachability findings and about a lock-out, then
 * writes. A modified double-click on the MAC label opens the MAC dialog at once, without the
 * dispatcher.
 */
#include "pages/NetworkPageLogic.h"

#include "app/AppContext.h"
#include "app/MessageDialog.h"
#include "app/RequestDispatcher.h"
#include "app/SharedState.h"
#include "pages/NetworkPage.h"
#include "pages/PageAction.h"
#include "pages/PageFields.h"
#include "pages/SendQuestion.h"
#include "pages/SetMAC.h"
#include "session/NetworkExchange.h"
#include "unit/NetworkSettings.h"
#include "unit/Reachability.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

namespace
{
const QString Retrieving = QStringLiteral("Retrieving Network Settings....");
const QString Transmitting = QStringLiteral("Transmitting New Network Settings....");
const QString ErrorRetrieving = QStringLiteral("Error Retrieving Network Settings.");
const QString ErrorTransmitting = QStringLiteral("Error Transmitting Network Settings.");
const QString SentOk = QStringLiteral(
    "Network Settings Transmitted OK.\rPlease restart the unit for these changes to take effect.");
const QString UnsentChanges =
    QStringLiteral("There are changes that haven't been sent to the Velmora KRX-50.\rRestarting "
                   "the unit will discard these changes.\rOK to continue?");
const QString RestartCloses = QStringLiteral(
    "Restarting The Unit Will Close This Connection.\rAre You Sure You Want To Continue?");
const QString LockQuestion =
    Reachability::LockWarning() + QStringLiteral("\rLock network configuration?");
const QString TransmittingRestart = QStringLiteral("Transmitting Restart Command....");
const QString ErrorRestart = QStringLiteral("Error Transmitting Restart Command.");

// All three modifiers must be held for the MAC gesture.
constexpr Qt::KeyboardModifiers GestureKeys =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
} // namespace

NetworkPageLogic::NetworkPageLogic(AppContext& app, NetworkPage* page,
                                   std::function<TMACFrm*()> macDialog, QObject* parent)
    : QObject(parent), app_(app), page_(page), macDialog_(std::move(macDialog))
{
    for (QLineEdit* e : page_->Octets) {
        PageFields::LimitOctetTyping(e);
        connect(e, &QLineEdit::textChanged, this, &NetworkPageLogic::NetworkChange);
    }
    connect(page_->AllowConfig, &QCheckBox::toggled, this, &NetworkPageLogic::NetworkChange);
    connect(page_->GetButton(), &QPushButton::clicked, this, &NetworkPageLogic::GetClick);
    connect(page_->SendButton(), &QPushButton::clicked, this, &NetworkPageLogic::SendClick);
    connect(page_->RestartButton, &QPushButton::clicked, this, &NetworkPageLogic::RestartClick);
    connect(page_->SetButton, &QPushButton::clicked, this, &NetworkPageLogic::SetClick);
    // The MAC label's events pass through eventFilter, where the service gesture is caught.
    page_->MacLabel->installEventFilter(this);

    RequestDispatcher& d = app_.Dispatcher();
    d.setAction(Request::NetworkGet, [this] { GetNetworkSettings(); });
    d.setAction(Request::NetworkSend, [this] { SendNetworkSettings(); });
    d.setAction(Request::Restart, [this] { RestartUnit(); });
    d.setAction(Request::MacDialog, [this] { OpenMacDialog(); });
}

void NetworkPageLogic::GetClick()
{
    PageAction::Begin(app_, Request::NetworkGet, Retrieving);
}

void NetworkPageLogic::SendClick()
{
    PageAction::Begin(app_, Request::NetworkSend, Transmitting);
}

void NetworkPageLogic::NetworkChange()
{
    PageFields::NoteChange(app_, Request::NetworkGet, ConfigPageId::Network);
}

bool NetworkPageLogic::readNetworkSettings()
{
    using namespace NetworkExchange;
    const Read r = ReadSettings(app_.Registers());
    // A Get that failed part-way still shows the blocks it read.
    if (r.outcome.passed(Addresses)) PageFields::SetTexts(page_->Octets, r.settings.octetTexts());
    if (r.outcome.passed(IdentityAndMac)) {
        page_->FirmwareLabel->setText(r.identity.firmwareLabel());
        page_->MacLabel->setText(r.identity.mac.label());
        // The MAC bytes are kept in the shared state as well as shown.
        app_.State().StoredMac = r.identity.mac.bytes;
    }
    if (r.outcome.passed(Lock)) page_->AllowConfig->setChecked(r.settings.allowConfig);
    // True only if every block passed, so a partial read still ends as a failed Get after showing
    // what it got.
    return r.outcome.ok();
}

void NetworkPageLogic::GetNetworkSettings()
{
    PageAction::FinishGet(app_, ConfigPageId::Network, readNetworkSettings(), ErrorRetrieving);
}

void NetworkPageLogic::SendNetworkSettings()
{
    // Parsing covers all twelve octets and the lock box together; a bad field comes back as an
    // index into Octets, where 5 is the gateway's second octet.
    const auto parsed = NetworkSettings::FromFields(PageFields::Texts(page_->Octets),
                                                    page_->AllowConfig->isChecked());
    if (const auto* bad = std::get_if<FieldError>(&parsed)) {
        PageAction::RejectField(app_, page_->Octets[std::size_t(bad->field)], bad->message);
        return;
    }
    const NetworkSettings& settings = std::get<NetworkSettings>(parsed);
    // If the user declines, the Send ends with nothing written and the page still marked.
    if (!confirmSend(settings)) return;
    if (!NetworkExchange::WriteSettings(app_.Registers(), settings).ok()) {
        PageAction::Fail(app_, ErrorTransmitting);
        return;
    }
    app_.Marks().setMarked(ConfigPageId::Network, false);
    PageAction::Finish(app_, SentOk, MsgKind::Information);
}

bool NetworkPageLogic::confirmSend(const NetworkSettings& settings)
{
    // Over the network a Send only goes through while the unit still allows it, so an
    // unticked box is always a lock-out. A hidden box means firmware without the lock.
    const bool locksOut = !app_.State().SerialConnection && !settings.allowConfig &&
                          page_->AllowConfig->isVisibleTo(page_);
    const Reachability::Findings findings = Reachability::Check(settings);
    // && short-circuits: empty findings skip the first question, and a No to it means the lock
    // question is never asked. On a serial connection locksOut is false, so no lock question is
    // asked there.
    return (findings.isEmpty() ||
            SendQuestion::Confirm(app_, Reachability::Question(findings), Transmitting)) &&
           (!locksOut || SendQuestion::Confirm(app_, LockQuestion, Transmitting));
}

void NetworkPageLogic::RestartClick()
{
    // Unsent changes on any page need a first Yes before the restart question.
    if (app_.Marks().anyMarked() &&
        ShowMessageDialog(UnsentChanges, MsgKind::Warning, MsgButtons::YesNo) != MsgAnswer::Yes)
        return;
    if (ShowMessageDialog(RestartCloses, MsgKind::Warning, MsgButtons::YesNo) != MsgAnswer::Yes)
        return;
    // Nothing is locked: the close that follows a good restart locks the window itself.
    app_.ShowBusy(TransmittingRestart);
    // The Restart request's dispatcher action is RestartUnit, which sends the command.
    app_.State().Flags.raise(Request::Restart);
}

void NetworkPageLogic::RestartUnit()
{
    if (!NetworkExchange::Restart(app_.Registers()).ok()) {
        PageAction::Fail(app_, ErrorRestart);
        return;
    }
    // The connection closes only after the restart command went through.
    PageAction::Finish(app_);
    app_.RequestClose();
}

void NetworkPageLogic::SetClick()
{
    // The Set button goes through the dispatcher, whereas the gesture opens the dialog directly.
    app_.State().Flags.raise(Request::MacDialog);
}

void NetworkPageLogic::OpenMacDialog()
{
    // When macDialog_ returns no dialog, nothing opens; exec blocks until the dialog closes.
    if (TMACFrm* dialog = macDialog_()) dialog->exec();
}

bool NetworkPageLogic::isMacGesture(const QEvent* event) const
{
    // A hidden service gesture: the second press of a left double-click with Shift,
    // Ctrl and Alt held and the right button down too, on a serial connection in
    // service mode.
    if (event->type() != QEvent::MouseButtonDblClick) return false;
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    const SharedState& state = app_.State();
    // A left double-click with Shift, Ctrl and Alt held but without the right button down does
    // nothing.
    return state.SerialConnection && state.ServiceMode && mouse->button() == Qt::LeftButton &&
           (mouse->buttons() & Qt::RightButton) &&
           (mouse->modifiers() & GestureKeys) == GestureKeys;
}

bool NetworkPageLogic::eventFilter(QObject* watched, QEvent* event)
{
    // The gesture's test looks at the event before the page.
    if (isMacGesture(event) && watched == page_->MacLabel) {
        OpenMacDialog();
        // Returning true consumes the double-click, so the label never sees it.
        return true;
    }
    return QObject::eventFilter(watched, event);
}
