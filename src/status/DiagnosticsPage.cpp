/*
 * Builds the diagnostics tabs (network activity, process activity, bit switches and an empty
 * monitor tab) and keeps pointers to every label, bar and lamp so that their values can be set
 * later. Each value label carries its caption as its accessible description. Each data tab gets a
 * CoverPanel notice for firmware that lacks the data. Only construction happens here: no values
 * are set.
 */
#include "status/DiagnosticsPage.h"

#include "status/ActivityIndicator.h"
#include "status/CoverPanel.h"
#include "unit/StatusBlock.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace
{
// Every value label on the tabs is made here, so each one gets an object name and a caption for
// screen readers.
QLabel* valueLabel(QWidget* parent, const QString& name, const QString& text,
                   const QString& caption)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    // Qt names a label after its text, so a screen reader reads the value, then the caption.
    l->setAccessibleDescription(caption);
    return l;
}

// setValue ignores a value outside the range, so the range is set first.
QProgressBar* smoothBar(QWidget* parent, const QString& name, int min, int max, int pos)
{
    auto* b = new QProgressBar(parent);
    b->setObjectName(name);
    b->setRange(min, max);
    b->setValue(pos);
    b->setTextVisible(false);
    b->setMaximumHeight(16);
    return b;
}
} // namespace

DiagnosticsPage::DiagnosticsPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Diag_Tab"));
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Diag_Pages"));
    // Tabs take the order of the addTab calls: Network Activity is tab 0 and Monitor is tab 3.
    Pages->addTab(buildNetworkActivity(), QStringLiteral("Network Activity"));
    Pages->addTab(buildProcessActivity(), QStringLiteral("Process Activity"));
    Pages->addTab(buildBitSwitches(), QStringLiteral("BitSwitches"));
    // Created without a parent; addTab reparents it to the tab widget, as it does the built tabs.
    MonitorTab = new QWidget;
    MonitorTab->setObjectName(QStringLiteral("Monitor_Tab"));
    Pages->addTab(MonitorTab, QStringLiteral("Monitor"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    v->addWidget(Pages);
}

QWidget* DiagnosticsPage::buildNetworkActivity()
{
    NetworkActivityTab = new QWidget;
    NetworkActivityTab->setObjectName(QStringLiteral("NetActivity_Tab"));
    auto* page = new QVBoxLayout(NetworkActivityTab);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("NIC Revision ID"), NetworkActivityTab));
    NicRevLabel = valueLabel(NetworkActivityTab, QStringLiteral("NICRev_Lab"), QString(),
                             QStringLiteral("NIC Revision ID"));
    top->addWidget(NicRevLabel, 1);
    page->addLayout(top);

    auto* rx = new QGroupBox(QStringLiteral(" Receiver Information "), NetworkActivityTab);
    rx->setObjectName(QStringLiteral("RxInfo_Grp"));
    auto* rxGrid = new QGridLayout(rx);
    rxGrid->addWidget(new QLabel(QStringLiteral("Received Packets Pending"), rx), 0, 0);
    PacketsLabel = valueLabel(rx, QStringLiteral("NIC_Pkt_Lab"), QString(),
                              QStringLiteral("Received Packets Pending"));
    rxGrid->addWidget(PacketsLabel, 0, 1);
    rxGrid->addWidget(new QLabel(QStringLiteral("Current Receive Buffer Usage"), rx), 1, 0);
    // Starts at 0%, matching the bar below at 0 of 100.
    RxUsageLabel = valueLabel(rx, QStringLiteral("RxUsage_Lab"), QStringLiteral("0%"),
                              QStringLiteral("Current Receive Buffer Usage"));
    rxGrid->addWidget(RxUsageLabel, 1, 1);
    RxUsageBar = smoothBar(rx, QStringLiteral("RxUsage_ProgBar"), 0, 100, 0);
    RxUsageBar->setAccessibleName(QStringLiteral("Receive Buffer Usage"));
    // Spans both columns of row 2, under the caption and the value.
    rxGrid->addWidget(RxUsageBar, 2, 0, 1, 2);
    // Column 1 takes the spare width, so values sit right beside their captions.
    rxGrid->setColumnStretch(1, 1);
    page->addWidget(rx);

    auto* tx = new QGroupBox(QStringLiteral(" Transmitter Information "), NetworkActivityTab);
    tx->setObjectName(QStringLiteral("TxInfo_Grp"));
    auto* txGrid = new QGridLayout(tx);
    txGrid->addWidget(new QLabel(QStringLiteral("No. of Tx Buffers"), tx), 0, 0);
    TxBuffCountLabel = valueLabel(tx, QStringLiteral("TxBuffCnt_Lab"), QString(),
                                  QStringLiteral("No. of Tx Buffers"));
    txGrid->addWidget(TxBuffCountLabel, 0, 1);
    auto* stripArea = new QWidget(tx);
    // Two pixels larger than the image each way, and the image is offset by one, so the frame's
    // one-pixel border surrounds it.
    stripArea->setFixedSize(TxStripWidth + 2, TxStripHeight + 2);
    TxStripFrame = new QFrame(stripArea);
    TxStripFrame->setObjectName(QStringLiteral("TxBuff_Frame"));
    TxStripFrame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    TxStripFrame->setGeometry(0, 0, TxStripWidth + 2, TxStripHeight + 2);
    TxStripImage = new QLabel(stripArea);
    TxStripImage->setObjectName(QStringLiteral("TxBuff_Img"));
    TxStripImage->setAccessibleName(QStringLiteral("Tx Buffers"));
    TxStripImage->setGeometry(1, 1, TxStripWidth, TxStripHeight);
    txGrid->addWidget(stripArea, 1, 0, 1, 2, Qt::AlignLeft);
    txGrid->setColumnStretch(1, 1);
    // Covers the transmitter group only, not the receiver group, and starts hidden.
    TxNotAvailable = new CoverPanel(QStringLiteral("TxInfoNA_Panel"),
                                    QStringLiteral(" Information Not Available"), tx);
    TxNotAvailable->setVisible(false);
    page->addWidget(tx);
    page->addStretch(1);
    return NetworkActivityTab;
}

QWidget* DiagnosticsPage::buildProcessActivity()
{
    ActivityTab = new QWidget;
    ActivityTab->setObjectName(QStringLiteral("Activity_Tab"));
    auto* page = new QVBoxLayout(ActivityTab);

    // Each caption array needs at least five entries, since indices 0 to 4 are used below.
    const auto& g50Captions = StatusBlock::G50ActivityCaptions;
    const auto& bacnetCaptions = StatusBlock::BacnetActivityCaptions;
    // G50 bit 4 sits above the G50 group rather than in it; bits 0 to 3 fill the group's first
    // column.
    G50Lamps[4] = new ActivityIndicator(QStringLiteral("G50Bit4"), g50Captions[4], ActivityTab);
    page->addWidget(G50Lamps[4]);

    auto* g50 = new QGroupBox(QStringLiteral(" G50 "), ActivityTab);
    g50->setObjectName(QStringLiteral("G50Activity_Grp"));
    auto* g50Layout = new QGridLayout(g50);
    for (int i = 0; i < 4; ++i) {
        G50Lamps[static_cast<std::size_t>(i)] = new ActivityIndicator(
            QStringLiteral("G50Bit%1").arg(i), g50Captions[static_cast<std::size_t>(i)], g50);
        g50Layout->addWidget(G50Lamps[static_cast<std::size_t>(i)], i, 0);
    }
    // The poll state bar runs from 2 to 10 and starts at its minimum of 2.
    PollStateBar = smoothBar(g50, QStringLiteral("G50_Poll_State_ProgBar"), 2, 10, 2);
    PollStateBar->setAccessibleName(QStringLiteral("G50 Poll State"));
    GroupPollLabel = valueLabel(g50, QStringLiteral("G50_Group_Poll_Lab"), QStringLiteral("??"),
                                QStringLiteral("G50 Group Polled"));
    // Row 4 comes after the four lamps in rows 0 to 3.
    g50Layout->addWidget(PollStateBar, 4, 0);
    g50Layout->addWidget(GroupPollLabel, 4, 1);
    page->addWidget(g50);

    auto* bacnet = new QGroupBox(QStringLiteral(" BACnet "), ActivityTab);
    bacnet->setObjectName(QStringLiteral("BACnetActivity_Grp"));
    auto* bacnetLayout = new QGridLayout(bacnet);
    for (int i = 0; i < 5; ++i) {
        BacnetLamps[static_cast<std::size_t>(i)] =
            new ActivityIndicator(QStringLiteral("BACnetBit%1").arg(i),
                                  bacnetCaptions[static_cast<std::size_t>(i)], bacnet);
        // Filled column by column, three rows high: i = 0 to 2 go in column 0, and i = 3 and 4 go
        // in column 1 at rows 0 and 1.
        bacnetLayout->addWidget(BacnetLamps[static_cast<std::size_t>(i)], i % 3, i / 3);
    }
    page->addWidget(bacnet);
    page->addStretch(1);

    // Not hidden here, unlike the transmitter panel, so it covers the whole process tab once
    // shown.
    ActivityNotAvailable = new CoverPanel(QStringLiteral("ActivityNA_Panel"),
                                          QStringLiteral("Information Not Available"), ActivityTab);
    return ActivityTab;
}

QWidget* DiagnosticsPage::buildBitSwitches()
{
    BitSwitchTab = new QWidget;
    BitSwitchTab->setObjectName(QStringLiteral("BitSwitch_Tab"));
    auto* page = new QVBoxLayout(BitSwitchTab);
    auto* bank = new QGroupBox(QStringLiteral(" Bank A "), BitSwitchTab);
    bank->setObjectName(QStringLiteral("BankA_Grp"));
    auto* grid = new QGridLayout(bank);
    // Two switches; i + 1 turns the zero-based index into the switch number, Sw-1 and Sw-2.
    for (int i = 0; i < 2; ++i) {
        const QString sw = QStringLiteral("Sw-%1").arg(i + 1);
        grid->addWidget(new QLabel(sw, bank), i, 0, Qt::AlignTop);
        auto* state = valueLabel(bank, QStringLiteral("Sw%1State_Lab").arg(i + 1),
                                 QStringLiteral("??"), sw + QStringLiteral(" state"));
        // Bold sets the state apart from the description beside it.
        QFont f = state->font();
        f.setBold(true);
        state->setFont(f);
        auto* desc = valueLabel(bank, QStringLiteral("Sw%1Desc_Lab").arg(i + 1), QString(),
                                sw + QStringLiteral(" description"));
        desc->setWordWrap(true);
        // Reserves three lines of text, so a description that wraps does not change the row's
        // height.
        desc->setMinimumHeight(desc->fontMetrics().height() * 3);
        desc->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(state, i, 1, Qt::AlignTop);
        grid->addWidget(desc, i, 2);
        // Index 0 holds Sw-1 and index 1 holds Sw-2.
        SwitchState[static_cast<std::size_t>(i)] = state;
        SwitchDescription[static_cast<std::size_t>(i)] = desc;
    }
    grid->setColumnStretch(2, 1);
    page->addWidget(bank);
    page->addStretch(1);
    // Also not hidden here, so it covers the bit-switch tab until something hides it.
    BitSwitchNotAvailable = new CoverPanel(
        QStringLiteral("BitSwNA_Panel"),
        QStringLiteral("This information is only available on Dresda QN-200 units with firmware "
                       "v1.30 and above."),
        BitSwitchTab);
    return BitSwitchTab;
}
