/*
 * Drives the G50 page. Octet edits mark the page changed. The Get and Send buttons only start a
 * request through PageAction::Begin, and the dispatcher later runs GetG50Settings or
 * SendG50Settings for it. A Get reads the address from the unit's registers into the four fields.
 * A Send first parses the fields and rejects the first bad one, then writes, and clears the
 * changed mark only after the write succeeded.
 */
#include "pages/G50PageLogic.h"

#include "app/AppContext.h"
#include "app/MessageDialog.h"
#include "app/RequestDispatcher.h"
#include "pages/G50Page.h"
#include "pages/PageAction.h"
#include "pages/PageFields.h"
#include "session/G50Exchange.h"
#include "unit/G50Settings.h"

#include <QLineEdit>
#include <QPushButton>

namespace
{
const QString Retrieving = QStringLiteral("Retrieving G50 Settings....");
const QString Transmitting = QStringLiteral("Transmitting New G50 Settings....");
const QString ErrorRetrieving = QStringLiteral("Error Retrieving G50 Settings.");
const QString ErrorTransmitting = QStringLiteral("Error Transmitting G50 Settings.");
const QString SentOk = QStringLiteral(
    "G50 Settings Transmitted OK.\rPlease restart the unit for these changes to take effect.");
} // namespace

G50PageLogic::G50PageLogic(AppContext& app, G50Page* page, QObject* parent)
    : QObject(parent), app_(app), page_(page)
{
    for (QLineEdit* e : page_->Octets) {
        PageFields::LimitOctetTyping(e);
        connect(e, &QLineEdit::textChanged, this, &G50PageLogic::G50Change);
    }
    connect(page_->GetButton(), &QPushButton::clicked, this, &G50PageLogic::GetClick);
    connect(page_->SendButton(), &QPushButton::clicked, this, &G50PageLogic::SendClick);
    // The actions capture this, so they call into this object whenever the dispatcher runs them.
    app_.Dispatcher().setAction(Request::G50Get, [this] { GetG50Settings(); });
    app_.Dispatcher().setAction(Request::G50Send, [this] { SendG50Settings(); });
}

void G50PageLogic::GetClick()
{
    PageAction::Begin(app_, Request::G50Get, Retrieving);
}

void G50PageLogic::SendClick()
{
    PageAction::Begin(app_, Request::G50Send, Transmitting);
}

void G50PageLogic::G50Change()
{
    PageFields::NoteChange(app_, Request::G50Get, ConfigPageId::G50);
}

void G50PageLogic::GetG50Settings()
{
    const G50Exchange::Read r = G50Exchange::ReadSettings(app_.Registers());
    // The fields are filled only when the read succeeded, while FinishGet is called either way,
    // with the error text for a failed read.
    if (r.outcome.ok()) PageFields::SetTexts(page_->Octets, r.settings.octetTexts());
    PageAction::FinishGet(app_, ConfigPageId::G50, r.outcome.ok(), ErrorRetrieving);
}

void G50PageLogic::SendG50Settings()
{
    const auto parsed = G50Settings::FromFields(PageFields::Texts(page_->Octets));
    // A parse error names its field by index into Octets, so field 2 is the third octet; that
    // field and the message go to RejectField, and nothing is written.
    if (const auto* bad = std::get_if<FieldError>(&parsed)) {
        PageAction::RejectField(app_, page_->Octets[std::size_t(bad->field)], bad->message);
        return;
    }
    const G50Settings& settings = std::get<G50Settings>(parsed);
    if (!G50Exchange::WriteSettings(app_.Registers(), settings).ok()) {
        PageAction::Fail(app_, ErrorTransmitting);
        return;
    }
    // The mark is cleared only after a successful write, so a failed Send leaves the Send button
    // enabled for another try.
    app_.Marks().setMarked(ConfigPageId::G50, false);
    PageAction::Finish(app_, SentOk, MsgKind::Information);
}
