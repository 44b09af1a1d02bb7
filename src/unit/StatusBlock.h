#pragma once
#include <QString>
#include <QVector>
#include <array>
#include <cstdint>

// What the live status block (unit 21, registers 0-39) means, in texts and numbers:
// what the "G50" and "Diagnostics" pages show, without widgets or colours, so that the
// window and the command-line tool say the same.
namespace StatusBlock
{

constexpr int BlockSize = 40;
using Registers = std::array<std::uint16_t, BlockSize>;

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

// The poll judges the link lost at the fourth failed read in a row.
constexpr int FailuresBeforeLoss = 3;
QString LinkLostMessage(bool serialLink);

// The poll state and group exist from firmware v1.30 on.
constexpr int PollStateFirmware = 130;

// How the window marks a text: good (green), in progress (navy), at fault (maroon),
// switched off (red).
enum class Tone { Good, InProgress, Fault, Off };

struct Text {
    QString text;
    Tone tone = Tone::Good;
    bool operator==(const Text&) const = default;
};

struct LinkTexts {
    Text g50;
    Text mnet;
};
LinkTexts Link(std::uint16_t g50Register, std::uint16_t mnetRegister);

// Bits 2 and 3 only mean something while registration (bit 1) is on.
std::uint16_t MaskBacnetActivity(std::uint16_t word);
bool RegistrationEnabled(std::uint16_t bacnetWord);

// Percentage of the unit's receive ring in use, from its two ring positions.
int ReceiveBufferUsage(int first, int second);

// The buffer states the block holds for count buffers, busy or free, first first.
QVector<bool> TxBufferBusy(int count, const std::uint16_t* block);
// "4 buffers: 1 busy, 2 free, 3 busy, 4 free"
QString DescribeTxBuffers(int count, const QVector<bool>& busy);

struct SwitchState {
    Text state; // "ON" or "OFF"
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

// The captions of the five activity lamps, bit 0 first.
extern const std::array<QString, 5> G50ActivityCaptions;
extern const std::array<QString, 5> BacnetActivityCaptions;

// Everything the two pages show of one block, decoded once.
struct Report {
    LinkTexts link;
    std::uint16_t g50Activity = 0;
    std::uint16_t bacnetActivity = 0; // masked as the lamps show it
    bool registrationEnabled = false;
    int packetsPending = 0;
    int receiveUsage = 0; // percent
    int nicRevision = 0;
    int txBufferCount = 0; // 0: the page shows "Information Not Available"
    QVector<bool> txBusy;
    SwitchState switches[2];
    int pollState = 0;
    int pollGroup = 0;
};
Report Decode(const Registers& block);

} // namespace StatusBlock
