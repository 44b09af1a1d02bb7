/*
 * Builds the BACnet settings page. A group holds the device ID with a hidden invalid-ID warning,
 * the device name, the UDP port and two option boxes. A framed panel holds the BBMD address as
 * four octet fields plus the time to live in seconds. Widgets get object names, and labels get
 * buddies. The fields are public members, so the logic can fill and read them. Toggling the
 * foreign-device box enables or disables the panel.
 */
#include "pages/BacnetPage.h"

#include "app/ControlState.h"
#include "app/FormHelpers.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

BacnetPage::BacnetPage(QWidget* parent)
    : ConfigPage(QStringLiteral("BAC_Tab"), QStringLiteral("BAC"), parent)
{
    auto* group = new QGroupBox(QStringLiteral(" BACnet Configuration "), this);
    group->setObjectName(QStringLiteral("BACnetConfig_Grp"));
    auto* grid = new QGridLayout(group);

    auto* idLabel = new QLabel(QStringLiteral("Device ID"), group);
    DeviceId = MakeField(group, QStringLiteral("DeviceID_Edit"), QStringLiteral("Device ID"), 7);
    idLabel->setBuddy(DeviceId);
    InvalidIdLabel = new QLabel(QStringLiteral("Invalid ID"), group);
    InvalidIdLabel->setObjectName(QStringLiteral("InvalidID_Lab"));
    InvalidIdLabel->setStyleSheet(QStringLiteral("color: rgb(128,0,0); font-weight: bold;"));
    // Hidden until a Get reads an ID that fails validation.
    InvalidIdLabel->setVisible(false);
    grid->addWidget(idLabel, 0, 0);
    grid->addWidget(DeviceId, 0, 1);
    grid->addWidget(InvalidIdLabel, 0, 2);

    auto* nameLabel = new QLabel(QStringLiteral("Device Name"), group);
    DeviceName =
        MakeField(group, QStringLiteral("DeviceName_Edit"), QStringLiteral("Device Name"), 19);
    nameLabel->setBuddy(DeviceName);
    grid->addWidget(nameLabel, 1, 0);
    // Spans columns 1 and 2, because the name's row has no warning label.
    grid->addWidget(DeviceName, 1, 1, 1, 2);

    UdpPortLabel = new QLabel(QStringLiteral("UDP Port"), group);
    UdpPortLabel->setObjectName(QStringLiteral("UDPPort_Lab"));
    UdpPort = MakeField(group, QStringLiteral("UDPPort_Edit"), QStringLiteral("UDP Port"), 5);
    UdpPortLabel->setBuddy(UdpPort);
    grid->addWidget(UdpPortLabel, 2, 0);
    grid->addWidget(UdpPort, 2, 1);

    Comparison = new QCheckBox(QStringLiteral("New Setting Comparison"), group);
    Comparison->setObjectName(QStringLiteral("Compare_Chk"));
    grid->addWidget(Comparison, 3, 0, 1, 3);
    ForeignDevice = new QCheckBox(QStringLiteral("Register as a Foreign Device"), group);
    ForeignDevice->setObjectName(QStringLiteral("ForeignDev_Chk"));
    grid->addWidget(ForeignDevice, 4, 0, 1, 3);

    BbmdPanel = new QFrame(group);
    BbmdPanel->setObjectName(QStringLiteral("BBMD_Panel"));
    BbmdPanel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto* bbmd = new QGridLayout(BbmdPanel);
    auto* bbmdLabel = new QLabel(QStringLiteral("BBMD IP Address"), BbmdPanel);
    const OctetRow octets =
        MakeOctetRow(BbmdPanel, QStringLiteral("BBMD_Edit"), QStringLiteral("BBMD IP Address"));
    // The first octet is the buddy, so the label's shortcut lands at the start of the address.
    bbmdLabel->setBuddy(octets.fields[0]);
    Bbmd = octets.fields;
    bbmd->addWidget(bbmdLabel, 0, 0);
    bbmd->addWidget(octets.row, 0, 1, 1, 2);
    auto* ttlLabel = new QLabel(QStringLiteral("Time To Live"), BbmdPanel);
    TimeToLive =
        MakeField(BbmdPanel, QStringLiteral("TTL_Edit"), QStringLiteral("Time To Live"), 5);
    ttlLabel->setBuddy(TimeToLive);
    bbmd->addWidget(ttlLabel, 1, 0);
    bbmd->addWidget(TimeToLive, 1, 1);
    bbmd->addWidget(new QLabel(QStringLiteral("seconds"), BbmdPanel), 1, 2);
    bbmd->setColumnStretch(2, 1);
    grid->addWidget(BbmdPanel, 5, 0, 1, 3);
    // Runs on every toggle, including setChecked calls when a Get fills the page. CascadeEnabled
    // is applied after the panel's own state changes.
    connect(ForeignDevice, &QCheckBox::toggled, this, [this](bool on) {
        BbmdPanel->setEnabled(on);
        CascadeEnabled(BbmdPanel);
    });
    // Column 2 takes the spare width, so the fields keep their size.
    grid->setColumnStretch(2, 1);

    auto* page = new QVBoxLayout(this);
    page->addWidget(group);
    page->addStretch(1);
    addButtonRow(page);
}
