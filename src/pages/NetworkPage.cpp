/*
 * Builds the Network page. Three labelled rows of four octet fields (IP address, gateway, mask)
 * fill Octets in that order. Below them come the network configuration check box, labels for the
 * MAC address and firmware version, and a hidden Set button beside the MAC. A Restart Unit button
 * joins the shared button row at the bottom.
 */
#include "pages/NetworkPage.h"

#include "app/FormHelpers.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

NetworkPage::NetworkPage(QWidget* parent)
    : ConfigPage(QStringLiteral("Net_Tab"), QStringLiteral("Net"), parent)
{
    auto* group = new QGroupBox(QStringLiteral(" Network Configuration "), this);
    group->setObjectName(QStringLiteral("NetConfig_Grp"));
    auto* grid = new QGridLayout(group);

    // Each entry gives a row its caption and the object-name prefix of its fields.
    const struct {
        const char* caption;
        const char* prefix;
    } rows[] = {{"IP Address", "NetIP_Edit"},
                {"Gateway Address", "NetGateway_Edit"},
                {"Subnet Mask", "NetMask_Edit"}};
    int r = 0;
    for (const auto& row : rows) {
        const QString caption = QString::fromLatin1(row.caption);
        auto* label = new QLabel(caption, group);
        const OctetRow octets = MakeOctetRow(group, QString::fromLatin1(row.prefix), caption);
        label->setBuddy(octets.fields[0]);
        grid->addWidget(label, r, 0);
        // The fields span columns 1 and 2, like the check box and firmware label; on the MAC row,
        // the label and the Set button split those two columns.
        grid->addWidget(octets.row, r, 1, 1, 2);
        // Row r's fields go to Octets[r*4] through Octets[r*4+3]; the gateway (r = 1) fills
        // indexes 4 to 7.
        for (int i = 0; i < 4; ++i)
            Octets[static_cast<std::size_t>(r * 4 + i)] =
                octets.fields[static_cast<std::size_t>(i)];
        ++r;
    }

    AllowConfig = new QCheckBox(QStringLiteral("Allow Config Via Network"), group);
    AllowConfig->setObjectName(QStringLiteral("AllowNetConfig_Chk"));
    grid->addWidget(AllowConfig, r++, 1, 1, 2);

    auto* macCaption = new QLabel(QStringLiteral("MAC Address"), group);
    MacLabel = new QLabel(QStringLiteral("00:00:00:00:00:00"), group);
    MacLabel->setObjectName(QStringLiteral("MACAddr_Lab"));
    MacLabel->setAccessibleDescription(QStringLiteral("MAC Address"));
    SetButton = MakeButton(group, QStringLiteral("SetMAC_Btn"), QStringLiteral("Set"));
    SetButton->setFocusPolicy(Qt::NoFocus);
    // The width is the caption's advance plus 16 pixels, which keeps the button narrow.
    SetButton->setFixedWidth(SetButton->fontMetrics().horizontalAdvance(QStringLiteral("Set")) +
                             16);
    SetButton->setVisible(false);
    grid->addWidget(macCaption, r, 0);
    grid->addWidget(MacLabel, r, 1);
    grid->addWidget(SetButton, r++, 2, Qt::AlignLeft);

    auto* fwCaption = new QLabel(QStringLiteral("Firmware Version"), group);
    FirmwareLabel = new QLabel(QStringLiteral("KT???? v?.??"), group);
    FirmwareLabel->setObjectName(QStringLiteral("Firmware_Lab"));
    FirmwareLabel->setAccessibleDescription(QStringLiteral("Firmware Version"));
    grid->addWidget(fwCaption, r, 0);
    grid->addWidget(FirmwareLabel, r++, 1, 1, 2);
    // Column 2 takes the spare width, so the Set button stays close to the MAC label.
    grid->setColumnStretch(2, 1);

    RestartButton = MakeButton(this, QStringLiteral("Restart_Btn"), QStringLiteral("Restart Unit"));

    auto* page = new QVBoxLayout(this);
    page->addWidget(group);
    page->addStretch(1);
    // The button row comes after the stretch, so it sits at the bottom of the page.
    addButtonRow(page, RestartButton);
}
