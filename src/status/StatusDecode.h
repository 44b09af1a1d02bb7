#pragma once
#include <QColor>
#include <QString>
#include <QVector>
#include <cstdint>

// What the status block means, worked out without widgets so that the display,
// the tests and the command-line tool agree on it.
namespace StatusDecode
{

constexpr int BlockSize = 40;
constexpr int RegMnet = 0;
constexpr int RegG50Link = 3;
constexpr int RegG50Activity = 14;
constexpr int RegBacnetActivity = 15;
constexpr int RegPacketsPending = 18;
constexpr int RegRingFirst = 19;
constexpr int RegRingSecond = 20;
constexpr int RegNicRevision = 21;
constexpr int RegTxBufferCount = 22;
constexpr int RegTxBufferFirst = 23;
constexpr int RegPollState = 38;
constexpr int RegBitSwitches = 39;
// Registers 23 to 37 hold buffer states; 38 and 39 carry other values.
constexpr int TxBufferStatesHeld = RegPollState - RegTxBufferFirst;
constexpr int ReceiveRingSize = 4352; // 0x1100 bytes

const QColor Green(0, 128, 0);
const QColor Navy(0, 0, 128);
const QColor Maroon(128, 0, 0);
const QColor Red(255, 0, 0);
const QColor White(255, 255, 255);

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

// Bits 2 and 3 only mean something while registration (bit 1) is on.
std::uint16_t MaskBacnetActivity(std::uint16_t word);
bool RegistrationEnabled(std::uint16_t bacnetWord);

// Percentage of the unit's receive ring in use, from its two ring positions.
int ReceiveBufferUsage(int first, int second);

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

inline int PollState(std::uint16_t reg)
{
    return reg >> 8;
}
inline int PollGroup(std::uint16_t reg)
{
    return reg & 0xFF;
}

} // namespace StatusDecode
