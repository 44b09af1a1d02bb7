#include "pages/BacnetPageLogic.h"

#include "app/AppContext.h"
#include "app/ChangeMarks.h"
#include "app/RequestDispatcher.h"
#include "pages/BacnetPage.h"
#include "pages/EntryFilter.h"
#include "pages/PageAction.h"
#include "pages/PageFields.h"
#include "pages/SendQuestion.h"
#include "unit/BacnetSettings.h"
#include "unit/OctetFields.h"
#include "unit/Reachability.h"
#include "unit/RegisterBytes.h"
#include "unit/RegisterMap.h"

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
    e->setMaxLength(std::max<int>(typedLimit, int(text.size())));
    e->setText(text);
}
} // namespace

BacnetPageLogic::BacnetPageLogic(AppContext& app, BacnetPage* page, QObject* parent)
    : QObject(parent), app_(app), page_(page),
      nameFilter_(new EntryFilter(&BacnetSettings::nameAdmits, page->DeviceName))
{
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

bool BacnetPageLogic::readBlocks()
{
    using namespace RegisterMap;
    BacnetSettings::IdRegisters id{};
    if (!PageAction::ReadBlock(app_, DeviceId, id.data())) return false;
    const std::uint32_t deviceId = BacnetSettings::decodeDeviceId(id);
    page_->DeviceId->setText(QString::number(deviceId));
    page_->InvalidIdLabel->setVisible(!BacnetSettings::isValidDeviceId(deviceId));

    BacnetSettings::NameRegisters name{};
    if (!PageAction::ReadBlock(app_, DeviceName, name.data())) return false;
    const QString text = TextFromBytes(BacnetSettings::decodeDeviceName(name));
    nameFilter_->setBaseline(text);
    page_->DeviceName->setText(text);

    BacnetSettings::OptionRegisters options{};
    if (!PageAction::ReadBlock(app_, BacnetOptions, options.data())) return false;
    BacnetSettings s;
    s.decodeOptions(options);
    page_->Comparison->setChecked(s.comparison);
    page_->ForeignDevice->setChecked(s.foreignDevice);
    for (std::size_t i = 0; i < s.bbmd.size(); ++i)
        showValue(page_->Bbmd[i], OctetFields::Text(s.bbmd[i]), 3);
    page_->TimeToLive->setText(QString::number(s.timeToLive));
    // The window is locked while this runs: ask whether the field itself is disabled.
    const bool portAvailable = !page_->UdpPort->testAttribute(Qt::WA_ForceDisabled);
    page_->UdpPort->setText(
        QString::number(portAvailable ? s.udpPort : BacnetSettings::StandardUdpPort));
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
    if (const auto error = s.assign(e)) {
        PageAction::RejectField(app_, field(error->field), error->message);
        return;
    }
    const Reachability::Findings findings = Reachability::Check(s);
    if (!findings.isEmpty() &&
        !SendQuestion::Confirm(app_, Reachability::Question(findings), Transmitting))
        return;
    using namespace RegisterMap;
    const bool ok =
        PageAction::WriteBlock(app_, DeviceId, BacnetSettings::encodeDeviceId(s.deviceId).data()) &&
        PageAction::WriteBlock(app_, DeviceName,
                               BacnetSettings::encodeDeviceName(s.deviceName).data()) &&
        PageAction::WriteBlock(app_, BacnetOptions, s.encodeOptions().data());
    if (!ok) {
        PageAction::Fail(app_, QStringLiteral("Error Transmitting BACnet Settings."));
        return;
    }
    app_.Marks().setMarked(ConfigPageId::BACnet, false);
    PageAction::Finish(app_,
                       QStringLiteral("BACnet Settings Transmitted OK.\rPlease restart the unit "
                                      "for these changes to take effect."),
                       MsgKind::Information);
}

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
    return QObject::eventFilter(watched, event);
}
