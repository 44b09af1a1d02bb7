#pragma once
#include "unit/StatusBlock.h"

#include <QColor>
#include <QString>
#include <QVector>
#include <cstdint>

// The status block as the display draws it: the texts and numbers of
// unit/StatusBlock.h with the window's colours and the Tx strip's pixel layout.
namespace StatusDecode
{

using StatusBlock::BlockSize;
using StatusBlock::DescribeTxBuffers;
using StatusBlock::LinkTexts;
using StatusBlock::MaskBacnetActivity;
using StatusBlock::PollGroup;
using StatusBlock::PollState;
using StatusBlock::ReceiveBufferUsage;
using StatusBlock::ReceiveRingSize;
using StatusBlock::RegBacnetActivity;
using StatusBlock::RegBitSwitches;
using StatusBlock::RegG50Activity;
using StatusBlock::RegG50Link;
using StatusBlock::RegistrationEnabled;
using StatusBlock::RegMnet;
using StatusBlock::RegNicRevision;
using StatusBlock::RegPacketsPending;
using StatusBlock::RegPollState;
using StatusBlock::RegRingFirst;
using StatusBlock::RegRingSecond;
using StatusBlock::RegTxBufferCount;
using StatusBlock::RegTxBufferFirst;
using StatusBlock::Tone;
using StatusBlock::TxBufferBusy;
using StatusBlock::TxBufferStatesHeld;

const QColor Green(0, 128, 0);
const QColor Navy(0, 0, 128);
const QColor Maroon(128, 0, 0);
const QColor Red(255, 0, 0);
const QColor White(255, 255, 255);

QColor ToneColour(Tone tone);

struct Label {
    QString text;
    QColor colour;
    bool operator==(const Label&) const = default;
};

struct LinkState {
    Label g50;
    Label mnet;
};
LinkState Link(std::uint16_t g50Register, std::uint16_t mnetRegister);

struct TxStrip {
    int cellWidth = 0;
    int imageWidth = 0;
    int frameWidth = 0;
    QVector<bool> busy; // one entry a drawn cell
};
// Cells for count buffers across designedWidth pixels; only the states the block
// holds are drawn. count must be above 0.
TxStrip LayoutTxStrip(int designedWidth, int count, const std::uint16_t* block);
// The strip in words for screen readers: "4 buffers: 1 busy, 2 free, 3 busy, 4 free".
QString DescribeTxStrip(int count, const TxStrip& strip);

struct SwitchState {
    Label state;
    QString description;
};
SwitchState Switch1(std::uint16_t bitSwitches);
SwitchState Switch2(std::uint16_t bitSwitches);

} // namespace StatusDecode
