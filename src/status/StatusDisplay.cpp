/*
 * Copies one status block into the G50 and Diagnostics widgets. Show reads each register, passes
 * it through the StatusDecode helpers and writes the results into the labels, lamps and bars,
 * while showTxBuffers repaints the Tx strip as a pixmap. G50Activity and BACnetActivity are kept
 * as members so ShowActivity can redraw the lamps from them. ApplyFirmware sets which controls
 * appear for the unit's version.
 */
#include "status/StatusDisplay.h"

#include "status/ActivityIndicator.h"
#include "status/CoverPanel.h"
#include "status/DiagnosticsPage.h"
#include "status/G50StatusGroup.h"
#include "status/StatusDecode.h"

#include "app/MessageDialog.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>

#include <algorithm>

namespace
{
void showLabel(QLabel* label, const StatusDecode::Label& l)
{
    label->setText(DisplayText(l.text));
    // QColor::name() gives the #rrggbb form that the style sheet colour takes.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(l.colour.name()));
}
} // namespace

StatusDisplay::StatusDisplay(G50StatusGroup* g50Status, DiagnosticsPage* diagnostics)
    : g50Status_(g50Status), diagnostics_(diagnostics)
{
}

void StatusDisplay::ShowActivity()
{
    // Only bits 0 to 4 are looked at; for example a word of 0x12 lights lamps 1 and 4 and leaves
    // the rest dark.
    for (std::size_t i = 0; i < 5; ++i) {
        const unsigned mask = 1u << i;
        diagnostics_->G50Lamps[i]->setLit(G50Activity & mask);
        diagnostics_->BacnetLamps[i]->setLit(BACnetActivity & mask);
    }
}

void StatusDisplay::setRegistrationCaptionsEnabled(bool enabled)
{
    diagnostics_->BacnetLamps[2]->setCaptionEnabled(enabled);
    diagnostics_->BacnetLamps[3]->setCaptionEnabled(enabled);
}

void StatusDisplay::Show(const std::uint16_t* block)
{
    using namespace StatusDecode;
    G50Activity = block[RegG50Activity];
    BACnetActivity = block[RegBacnetActivity];
    // The registration flag is read from the raw word before masking, and the member then keeps
    // only the masked bits the lamps show.
    setRegistrationCaptionsEnabled(RegistrationEnabled(BACnetActivity));
    BACnetActivity = MaskBacnetActivity(BACnetActivity);
    ShowActivity();

    const LinkState link = Link(block[RegG50Link], block[RegMnet]);
    showLabel(g50Status_->G50LinkLabel, link.g50);
    showLabel(g50Status_->MnetLabel, link.mnet);

    DiagnosticsPage* d = diagnostics_;
    d->PacketsLabel->setText(QString::number(block[RegPacketsPending]));
    const int usage = ReceiveBufferUsage(block[RegRingFirst], block[RegRingSecond]);
    d->RxUsageLabel->setText(QString::number(usage) + QLatin1Char('%'));
    d->RxUsageBar->setValue(usage);
    d->NicRevLabel->setText(QString::number(block[RegNicRevision]));
    showTxBuffers(block);

    // Both switch texts come from the same bit-switch register.
    const SwitchState switches[] = {Switch1(block[RegBitSwitches]), Switch2(block[RegBitSwitches])};
    for (std::size_t i = 0; i < 2; ++i) {
        showLabel(d->SwitchState[i], switches[i].state);
        d->SwitchDescription[i]->setText(DisplayText(switches[i].description));
    }
    // A value outside the range would be ignored and leave the last poll's state showing.
    QProgressBar* bar = d->PollStateBar;
    bar->setValue(std::clamp(PollState(block[RegPollState]), bar->minimum(), bar->maximum()));
    d->GroupPollLabel->setText(QString::number(PollGroup(block[RegPollState])));
}

void StatusDisplay::showTxBuffers(const std::uint16_t* block)
{
    using namespace StatusDecode;
    DiagnosticsPage* d = diagnostics_;
    const int count = block[RegTxBufferCount];
    // With no buffers the cover is shown and raised over the strip, and the previous strip image
    // stays beneath it.
    if (count == 0) {
        d->TxNotAvailable->show();
        d->TxNotAvailable->raise();
        return;
    }
    d->TxNotAvailable->hide();
    d->TxBuffCountLabel->setText(QString::number(count));

    // The cells are laid out across the strip's designed width every time, so a
    // changing buffer count never narrows the strip for good.
    const TxStrip strip = LayoutTxStrip(DiagnosticsPage::TxStripWidth, count, block);
    QPixmap image(strip.imageWidth, DiagnosticsPage::TxStripHeight);
    image.fill(White);
    QPainter p(&image);
    // Each cell is painted one pixel narrower than its slot, leaving a white column between
    // neighbours; busy cells are green, the rest maroon.
    for (int i = 0; i < strip.busy.size(); ++i)
        p.fillRect(i * strip.cellWidth, 0, strip.cellWidth - 1, image.height(),
                   strip.busy.at(i) ? Green : Maroon);
    p.end();
    d->TxStripImage->setFixedWidth(strip.imageWidth);
    d->TxStripImage->setPixmap(image);
    d->TxStripImage->setAccessibleDescription(DescribeTxStrip(count, strip));
    d->TxStripFrame->setFixedWidth(strip.frameWidth);
}

void StatusDisplay::ApplyFirmware(int version)
{
    // The activity and bit-switch covers are hidden for any version; only the poll state bar and
    // group label depend on it, appearing from 130 up, and the Tx cover is left to showTxBuffers.
    diagnostics_->ActivityNotAvailable->hide();
    diagnostics_->BitSwitchNotAvailable->hide();
    diagnostics_->PollStateBar->setVisible(version >= 130);
    diagnostics_->GroupPollLabel->setVisible(version >= 130);
}
