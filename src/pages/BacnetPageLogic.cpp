/*
 * Connects the BACnet page to the unit. The Get and Send buttons only start dispatcher requests;
 * the dispatcher then runs GetSettings or SendSettings, which read or write the settings through
 * the registers. Edits and option clicks mark the page changed. A Get fills the fields block by
 * block. A Send first validates the fields into BacnetSettings, then asks about reachability
 * findings, writes, and clears the change mark on success.
 */
#include "pages/BacnetPageLogic.h"

#include "app/AppContext.h"
#include "app/ChangeMarks.h"
#include "app/RequestDispatcher.h"
#include "pages/BacnetPage.h"
#include "pages/EntryFilter.h"
#include "pages/PageAction.h"
#include "pages/PageFields.h"
#include "pages/SendQuestion.h"
#include "session/BacnetExchange.h"
#include "unit/BacnetSettings.h"
#include "unit/OctetFields.h"
#include "unit/Reachability.h"
#include "unit/RegisterBytes.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolTip>

namespace
{
const QString Transmitting = QStringLiteral("Transmitting BACnet Settings....");

// A register may hold more digits than the field lets a user type; it is shown whole,
// so that what the unit holds is what the page sends or refuses.
void showValue(QLineEdit* e, const QString& text, int typedLimit)
{
    // Example: with a limit of 3, the text "1234" raises the max length to 4 so setText does not
    // cut it, while "12" keeps the limit at 3.
    e->setMaxLength(std::max<int>(typedLimit, int(text.size())));
    e->setText(text);
}
} // namespace

BacnetPageLogic::BacnetPageLogic(AppContext& app, BacnetPage* page, QObject* parent)
    : QObject(parent), app_(app), page_(page),
      nameFilter_(new EntryFilter(&BacnetSettings::nameAdmits, page->DeviceName))
{
    // Typed names are limited to what BacnetSettings::nameAdmits accepts.
    page_->DeviceName->setValidator(nameFilter_);
    connect(page_->GetButton(), &QPushButton::clicked, this, &BacnetPageLogic::GetClick);
    connect(page_->SendButton(), &QPushButton::clicked, this, &BacnetPageLogic::SendClick);
    for (QLineEdit* e : {page_->DeviceId, page_->DeviceName, page_->UdpPort, page_->TimeToLive})
        connect(e, &QLineEdit::textChanged, this, &BacnetPageLogic::BACnetChange);
    for (QLineEdit* e : page_->Bbmd)
        connect(e, &QLineEdit::textChanged, this, &BacnetPageLogic::BACnetChange);
    // Clicks only: the box follows a Get without marking the page. The page itself
    // enables the BBMD panel first, on the toggle.
    for (QCheckBox* box : {page_->Comparison, page_->ForeignDevice}) {
        connect(box, &QCheckBox::clicked, this, &BacnetPageLogic::BACnetChange);
        box->setMouseTracking(true);
        box->installEventFilter(this);
    }
    // Clicks only queue these requests; the reading and writing happen when the dispatcher runs
    // the actions.
    app_.Dispatcher().setAction(Request::BACnetGet, [this] { GetSettings(); });
    app_.Dispatcher().setAction(Request::BACnetSend, [this] { SendSettings(); });
}

void BacnetPageLogic::GetClick()
{
    PageAction::Begin(app_, Request::BACnetGet, QStringLiteral("Retrieving BACnet Settings...."));
}

void BacnetPageLogic::SendClick()
{
    PageAction::Begin(app_, Request::BACnetSend, Transmitting);
}

void BacnetPageLogic::BACnetChange()
{
    PageFields::NoteChange(app_, Request::BACnetGet, ConfigPageId::BACnet);
}

void BacnetPageLogic::GetSettings()
{
    PageAction::FinishGet(app_, ConfigPageId::BACnet, readBlocks(),
                          QStringLiteral("Error Retrieving BACnet Settings."));
}

// The result depends only on the Options block; the ID and name are filled for whichever of them
// passed, even when it returns false.
bool BacnetPageLogic::readBlocks()
{
    using namespace BacnetExchange;
    // The window is locked while this runs: ask whether the field itself is disabled.
    const bool portAvailable = !page_->UdpPort->testAttribute(Qt::WA_ForceDisabled);
    const Read r = ReadSettings(app_.Registers(), portAvailable);
    const BacnetSettings& s = r.settings;
    // A Get that failed part-way still shows the blocks it read.
    if (r.outcome.passed(DeviceId)) {
        page_->DeviceId->setText(QString::number(s.deviceId));
        page_->InvalidIdLabel->setVisible(!BacnetSettings::isValidDeviceId(s.deviceId));
    }
    if (r.outcome.passed(DeviceName)) {
        const QString text = TextFromBytes(s.deviceName);
        // The filter learns the unit's name before the field shows it.
        nameFilter_->setBaseline(text);
        page_->DeviceName->setText(text);
    }
    // Options, BBMD, time to live and UDP port are all gated on the Options block.
    if (!r.outcome.passed(Options)) return false;
    // setChecked emits toggled, so the BBMD panel follows, but not clicked, so the page is not
    // marked changed.
    page_->Comparison->setChecked(s.comparison);
    page_->ForeignDevice->setChecked(s.foreignDevice);
    for (std::size_t i = 0; i < s.bbmd.size(); ++i)
        showValue(page_->Bbmd[i], OctetFields::Text(s.bbmd[i]), 3);
    page_->TimeToLive->setText(QString::number(s.timeToLive));
    page_->UdpPort->setText(QString::number(s.udpPort));
    return true;
}

void BacnetPageLogic::SendSettings()
{
    BacnetEntry e;
    e.deviceId = page_->DeviceId->text();
    e.deviceName = page_->DeviceName->text();
    e.udpPort = page_->UdpPort->text();
    e.comparison = page_->Comparison->isChecked();
    e.foreignDevice = page_->ForeignDevice->isChecked();
    for (std::size_t i = 0; i < e.bbmd.size(); ++i)
        e.bbmd[i] = page_->Bbmd[i]->text();
    e.timeToLive = page_->TimeToLive->text();

    BacnetSettings s;
    // The first invalid field stops the send, and its index is turned into the widget that is
    // pointed out.
    if (const auto error = s.assign(e)) {
        PageAction::RejectField(app_, field(error->field), error->message);
        return;
    }
    const Reachability::Findings findings = Reachability::Check(s);
    // Findings only prompt the user; confirming still sends the settings.
    if (!findings.isEmpty() &&
        !SendQuestion::Confirm(app_, Reachability::Question(findings), Transmitting))
        return;
    if (!BacnetExchange::WriteSettings(app_.Registers(), s).ok()) {
        PageAction::Fail(app_, QStringLiteral("Error Transmitting BACnet Settings."));
        return;
    }
    // Only a write that reports ok clears the page's change mark.
    app_.Marks().setMarked(ConfigPageId::BACnet, false);
    PageAction::Finish(app_,
                       QStringLiteral("BACnet Settings Transmitted OK.\rPlease restart the unit "
                                      "for these changes to take effect."),
                       MsgKind::Information);
}

// Indices other than DeviceId, UdpPort and TimeToLive are taken as BBMD octets counted from Bbmd1;
// for example, Bbmd1 + 2 gives the third octet field.
QWidget* BacnetPageLogic::field(int index) const
{
    switch (index) {
    case BacnetSettings::DeviceId:
        return page_->DeviceId;
    case BacnetSettings::UdpPort:
        return page_->UdpPort;
    case BacnetSettings::TimeToLive:
        return page_->TimeToLive;
    default:
        return page_->Bbmd[std::size_t(index - BacnetSettings::Bbmd1)];
    }
}

bool BacnetPageLogic::eventFilter(QObject* watched, QEvent* event)
{
    // The check boxes' hints show at once, at the mouse, not after the usual delay.
    if (event->type() == QEvent::MouseMove) {
        auto* box = static_cast<QWidget*>(watched);
        QToolTip::showText(static_cast<QMouseEvent*>(event)->globalPosition().toPoint(),
                           box->toolTip(), box);
    }
    // The event is still passed on, so the box otherwise behaves as usual.
    return QObject::eventFilter(watched, event);
}
