/*
 * Builds the connection page as one group box with two rows. The COM row holds a large button, a
 * COM1..COM8 list and a Find button. The network row holds a large button, four octet fields and a
 * Ping button. The constructor only creates, names and places widgets and stores them in the
 * public members; it connects no signals, so whoever owns the page wires the buttons afterwards.
 */
#include "app/ConnectionPage.h"

#include "app/FormHelpers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
// Adds to MakeButton a tooltip, a 32x32 icon from the given resource path and a minimum size of
// 150x48, so the two connection choices stand out from the small buttons.
QPushButton* largeButton(QWidget* parent, const QString& name, const QString& caption,
                         const QString& hint, const QString& icon)
{
    auto* b = MakeButton(parent, name, caption);
    b->setToolTip(hint);
    b->setIcon(QIcon(icon));
    b->setIconSize(QSize(32, 32));
    b->setMinimumHeight(48);
    b->setMinimumWidth(150);
    return b;
}
} // namespace

ConnectionPage::ConnectionPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Conn_Tab"));
    auto* group = new QGroupBox(QStringLiteral(" Connection Types "), this);
    group->setObjectName(QStringLiteral("ConnTypes_Grp"));
    auto* grid = new QGridLayout(group);
    grid->setVerticalSpacing(12);

    ViaComButton = largeButton(group, QStringLiteral("ViaCom_Btn"), QStringLiteral("Via COM Port"),
                               QStringLiteral("Click To Connect Using Serial Comms"),
                               QStringLiteral(":/images/serial.png"));
    // The serial button starts disabled, and nothing on this page enables it.
    ViaComButton->setEnabled(false);
    ComPortList = new QComboBox(group);
    ComPortList->setObjectName(QStringLiteral("ComboBox1"));
    ComPortList->setAccessibleName(QStringLiteral("COM Port"));
    ComPortList->setEditable(false);
    // The list is fixed at COM1..COM8, so index 0 is COM1.
    for (int n = 1; n <= 8; ++n)
        ComPortList->addItem(QStringLiteral("COM%1").arg(n));
    // Index -1 leaves no entry selected until the user or the caller picks one.
    ComPortList->setCurrentIndex(-1);
    FindButton = MakeButton(group, QStringLiteral("Find_Btn"), QStringLiteral("Find"));
    // Each large button spans two rows of column 0, beside its two stacked controls in column 1
    // (rows 0-1 for COM, rows 2-3 for the network).
    grid->addWidget(ViaComButton, 0, 0, 2, 1);
    grid->addWidget(ComPortList, 0, 1);
    grid->addWidget(FindButton, 1, 1);

    ViaNetworkButton =
        largeButton(group, QStringLiteral("ViaNet_Btn"), QStringLiteral("Via Network"),
                    QStringLiteral("Click To Connect Using Network Comms"),
                    QStringLiteral(":/images/network.png"));
    const OctetRow address =
        MakeOctetRow(group, QStringLiteral("ConnIP_Edit"), QStringLiteral("IP Address"), true);
    // Only the four fields are kept; the row widget is owned by the group and is only placed in
    // the grid.
    Address = address.fields;
    PingButton = MakeButton(group, QStringLiteral("Ping_Btn"), QStringLiteral("Ping"));
    grid->addWidget(ViaNetworkButton, 2, 0, 2, 1);
    grid->addWidget(address.row, 2, 1);
    grid->addWidget(PingButton, 3, 1, Qt::AlignLeft);
    // Column 1 takes any spare width, leaving the buttons at their own size.
    grid->setColumnStretch(1, 1);

    auto* page = new QVBoxLayout(this);
    page->addWidget(group);
    // The stretch keeps the group at the top of the page instead of spreading it over the page's
    // height.
    page->addStretch(1);
}
