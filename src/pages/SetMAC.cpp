/*
 * Dialog for programming the unit's MAC address. Each time it is shown, its six byte fields and
 * its serial field are filled from the stored MAC in the shared state. The fill button turns a
 * typed serial number into bytes 4 to 6. Send parses all six fields and either shows a field
 * error, or waits until register access is idle, writes the address and reports through
 * PageAction's endings before enabling Send again.
 */
#include "pages/SetMAC.h"

#include "app/AppContext.h"
#include "app/FormHelpers.h"
#include "app/MessageDialog.h"
#include "app/SharedState.h"
#include "pages/PageAction.h"
#include "pages/PageFields.h"
#include "session/NetworkExchange.h"
#include "session/RegisterAccess.h"
#include "unit/IntegerText.h"
#include "unit/MacAddress.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
const QString SentOk = QStringLiteral("MAC Address Transmitted OK.");
const QString ErrorTransmitting = QStringLiteral("Error Transmitting MAC Address.");
} // namespace

TMACFrm::TMACFrm(AppContext& app, QWidget* parent) : QDialog(parent), app_(app)
{
    setObjectName(QStringLiteral("MACFrm"));
    setWindowTitle(QStringLiteral("Set MAC Address..."));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    auto* group = new QGroupBox(QStringLiteral(" MAC Address "), this);
    group->setObjectName(QStringLiteral("MAC_Grp"));
    auto* bytesRow = new QHBoxLayout;
    bytesRow->setSpacing(2);
    // Each field after the first is preceded by a colon label, which puts the six hex fields in
    // one row.
    for (std::size_t i = 0; i < MacFields.size(); ++i) {
        if (i > 0) bytesRow->addWidget(new QLabel(QStringLiteral(":"), group));
        const QString n = QString::number(i + 1);
        QLineEdit* e = MakeField(group, QStringLiteral("MAC%1_Edit").arg(n),
                                 QStringLiteral("MAC address byte ") + n, 0);
        e->setAlignment(Qt::AlignCenter);
        // Wide enough for four zeros plus a margin, though only two hex digits can be typed.
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 10);
        PageFields::LimitTyping(e, QStringLiteral("[0-9A-Fa-f]{0,2}"));
        // Bytes 1 to 3 are read-only and take the button colour as their background, so they look
        // unlike the editable fields.
        if (i < 3) {
            e->setReadOnly(true);
            QPalette p = e->palette();
            p.setColor(QPalette::Base, p.color(QPalette::Button));
            e->setPalette(p);
        }
        MacFields[i] = e;
        bytesRow->addWidget(e);
    }
    bytesRow->addStretch(1);

    auto* serialLabel = new QLabel(QStringLiteral("Serial No."), group);
    SerialField = MakeField(group, QStringLiteral("Serial_Edit"), QStringLiteral("Serial No."), 0);
    SerialField->setToolTip(QStringLiteral("Last 8 Digits Only"));
    serialLabel->setBuddy(SerialField);
    FillButton = new QPushButton(group);
    FillButton->setObjectName(QStringLiteral("Fill_Btn"));
    FillButton->setAutoDefault(false);
    // A picture of our own: the style's arrow is looked up in the icon theme, which costs
    // start-up more than the rest of the dialog.
    FillButton->setIcon(QIcon(QStringLiteral(":/images/arrow-up.png")));
    FillButton->setToolTip(QStringLiteral("Click To Fill Mac Address Fields"));
    FillButton->setAccessibleName(QStringLiteral("Fill MAC address from serial number"));
    auto* serialRow = new QHBoxLayout;
    serialRow->addWidget(serialLabel);
    serialRow->addWidget(SerialField, 1);
    serialRow->addWidget(FillButton);

    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addLayout(bytesRow);
    groupLayout->addLayout(serialRow);

    SendButton = MakeButton(this, QStringLiteral("Send_Btn"), QStringLiteral("Send"));
    CancelButton = MakeButton(this, QStringLiteral("Cancel_Btn"), QStringLiteral("Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(SendButton);
    buttons->addWidget(CancelButton);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);

    // The typed bytes 4 to 6 come first in the tab order, then the read-only bytes, the serial row
    // and the buttons; each pair is linked in turn.
    const QWidget* order[] = {MacFields[3], MacFields[4], MacFields[5], MacFields[0], MacFields[1],
                              MacFields[2], SerialField,  FillButton,   SendButton,   CancelButton};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(const_cast<QWidget*>(order[i - 1]), const_cast<QWidget*>(order[i]));

    connect(FillButton, &QPushButton::clicked, this, &TMACFrm::FillClick);
    connect(SendButton, &QPushButton::clicked, this, &TMACFrm::SendClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // The size is fixed at the layout's hint, grown to at least that minimum.
    setFixedSize(sizeHint().expandedTo(QSize(297, 161)));
}

void TMACFrm::showEvent(QShowEvent* event)
{
    // Refilled on every show, so edits left from an earlier, cancelled opening are replaced by the
    // stored address.
    fillFromStoredMac();
    QDialog::showEvent(event);
}

void TMACFrm::fillFromStoredMac()
{
    PageFields::SetTexts(MacFields, MacAddress{app_.State().StoredMac}.fieldTexts());
    // The serial shown is worked back from bytes 4 to 6, the same bytes FillClick writes.
    SerialField->setText(QString::number(MacAddress::SerialNumber(
        MacFields[3]->text(), MacFields[4]->text(), MacFields[5]->text())));
}

void TMACFrm::FillClick()
{
    // A serial text that is not a number is read as 0, and the fields are filled from that.
    const auto fields = MacAddress::SerialFields(IntegerTextOr(SerialField->text(), 0));
    for (std::size_t i = 0; i < fields.size(); ++i)
        MacFields[3 + i]->setText(fields[i]);
}

void TMACFrm::SendClick()
{
    // Disabled until the outcome is known, so a second click cannot queue a second write.
    SendButton->setEnabled(false);
    const auto parsed = MacAddress::FromFields(PageFields::Texts(MacFields));
    // A field that does not parse shows its message and sends nothing; Send is usable again at
    // once.
    if (const auto* bad = std::get_if<FieldError>(&parsed)) {
        ShowMessageDialogSilent(bad->message, MsgKind::Error, MsgButtons::Ok);
        SendButton->setEnabled(true);
        return;
    }
    app_.ShowBusy(QStringLiteral("Transmitting MAC Address...."));
    // Clicked inside a status poll's wait, the write takes its turn once the poll has
    // ended: started here, it could not end before the poll beneath it.
    app_.Registers().WhenIdle(this, [this, mac = std::get<MacAddress>(parsed)] {
        send(mac);
        SendButton->setEnabled(true);
    });
}

void TMACFrm::send(const MacAddress& mac)
{
    // The address is programmed over the serial line only.
    const bool serial = app_.State().SerialConnection;
    // Without a serial connection WriteMac is never called.
    const bool ok = serial && NetworkExchange::WriteMac(app_.Registers(), mac).ok();
    if (ok)
        PageAction::Finish(app_, SentOk, MsgKind::Information);
    else if (serial)
        PageAction::Fail(app_, ErrorTransmitting);
    else // nothing was exchanged, so there is no reason to add
        PageAction::Finish(app_, ErrorTransmitting, MsgKind::Error);
}
