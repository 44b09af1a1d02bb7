/*
 * Interprets the 40-register status block. Decode reads each field by its register constant and
 * hands it to small helpers, which also serve callers that hold a single register. The results are
 * texts with a Tone and plain numbers, never widgets.
 */
#include "unit/StatusBlock.h"

#include <QStringList>

#include <algorithm>

namespace StatusBlock
{

const std::array<QString, 5> G50ActivityCaptions = {
    QStringLiteral("Start Process"), QStringLiteral("Found G50"),
    QStringLiteral("Poll Sequence Started"), QStringLiteral("Poll Sequence Completed"),
    QStringLiteral("Network Cable Connected")};
const std::array<QString, 5> BacnetActivityCaptions = {
    QStringLiteral("Sent I-Am Msg At Startup"), QStringLiteral("Foreign Device Reg. Enabled"),
    QStringLiteral("Sent Registration Msg"), QStringLiteral("Got Registration Reply"),
    QStringLiteral("Received Who-Is Request")};

QString LinkLostMessage(bool serialLink)
{
    return serialLink ? QStringLiteral("The Connection Has Been Lost.")
                      : QStringLiteral("Network Connection Has Been Lost.");
}

LinkTexts Link(std::uint16_t g50Register, std::uint16_t mnetRegister)
{
    // A zero G50 register overrides the Mnet register, whose value is then not looked at.
    if (g50Register == 0)
        return {{QStringLiteral("G50 Comms Link Error"), Tone::Fault},
                {QStringLiteral("Mnet Comms State Unknown"), Tone::Fault}};
    if (mnetRegister == 0)
        return {{QStringLiteral("G50 Comms Link OK"), Tone::Good},
                {QStringLiteral("Mnet Comms Initialising..."), Tone::InProgress}};
    return {{QStringLiteral("G50 Comms Link OK"), Tone::Good},
            {QStringLiteral("Mnet Comms OK"), Tone::Good}};
}

bool RegistrationEnabled(std::uint16_t bacnetWord)
{
    return bacnetWord & 0x0002;
}

std::uint16_t MaskBacnetActivity(std::uint16_t word)
{
    // 0xFFF3 clears bits 2 and 3: 0x000E has bit 1 set and stays 0x000E, while 0x000C lacks bit 1
    // and becomes 0.
    return RegistrationEnabled(word) ? word : static_cast<std::uint16_t>(word & 0xFFF3);
}

int ReceiveBufferUsage(int a, int b)
{
    // a and b are positions on a 4352-byte ring, and the distance wraps when a is behind b.
    // a=1000, b=0 gives 999, which is 22%; a=100, b=200 gives 4251, which is 97%; a == b gives -1,
    // which is held at 0.
    int u = a < b ? a + ReceiveRingSize - b - 1 : a - b - 1;
    if (u < 0) u = 0;
    if (u > 0) u = u * 100 / ReceiveRingSize;
    return u;
}

QVector<bool> TxBufferBusy(int count, const std::uint16_t* block)
{
    QVector<bool> busy;
    // Capped at 15 so the reads stay within registers 23-37; a count of 0 or less gives an empty
    // list.
    const int held = std::min(count, TxBufferStatesHeld);
    for (int i = 0; i < held; ++i)
        busy.append(block[RegTxBufferFirst + i] != 0);
    return busy;
}

QString DescribeTxBuffers(int count, const QVector<bool>& busy)
{
    QStringList cells;
    for (int i = 0; i < busy.size(); ++i)
        cells << QStringLiteral("%1 %2").arg(i + 1).arg(busy.at(i) ? QStringLiteral("busy")
                                                                   : QStringLiteral("free"));
    // The head uses count while the cells come only from busy's entries, so with TxBufferBusy's
    // list, 20 buffers show 15 cells.
    const QString head =
        count == 1 ? QStringLiteral("1 buffer") : QStringLiteral("%1 buffers").arg(count);
    return head + QStringLiteral(": ") + cells.join(QStringLiteral(", "));
}

SwitchState Switch1(std::uint16_t bits)
{
    // Bit 5 (0x20) set means switch 1 is OFF; Switch2 tests bit 4 (0x10) the same way.
    if (bits & 0x20)
        return {{QStringLiteral("OFF"), Tone::Off},
                QStringLiteral("Auto mode will report as Auto.")};
    return {{QStringLiteral("ON"), Tone::Good},
            QStringLiteral("Auto mode will report as AutoHeat or AutoCool.")};
}

SwitchState Switch2(std::uint16_t bits)
{
    if (bits & 0x10)
        return {{QStringLiteral("OFF"), Tone::Off},
                QStringLiteral("All Present-Value and Priority Arrays are initialised at "
                               "power-up.\rOutput object PV =\r Last Commanded PV (Highest "
                               "Priority).")};
    return {{QStringLiteral("ON"), Tone::Good},
            QStringLiteral("All Present-Value and Priority Arrays are preserved.\rOutput object "
                           "PV = Input object PV.")};
}

Report Decode(const Registers& block)
{
    Report r;
    r.link = Link(block[RegG50Link], block[RegMnet]);
    r.g50Activity = block[RegG50Activity];
    // This flag reads the raw word; only the lamps' copy has bits 2 and 3 dropped.
    r.registrationEnabled = RegistrationEnabled(block[RegBacnetActivity]);
    r.bacnetActivity = MaskBacnetActivity(block[RegBacnetActivity]);
    r.packetsPending = block[RegPacketsPending];
    r.receiveUsage = ReceiveBufferUsage(block[RegRingFirst], block[RegRingSecond]);
    r.nicRevision = block[RegNicRevision];
    // The raw count is kept even when it is above the 15 states TxBufferBusy reads.
    r.txBufferCount = block[RegTxBufferCount];
    r.txBusy = TxBufferBusy(r.txBufferCount, block.data());
    r.switches[0] = Switch1(block[RegBitSwitches]);
    r.switches[1] = Switch2(block[RegBitSwitches]);
    // The high byte is the state and the low byte the group, so 0x0203 gives state 2 and group 3.
    // Both are decoded whatever the firmware; PollStateFirmware is not consulted here.
    r.pollState = PollState(block[RegPollState]);
    r.pollGroup = PollGroup(block[RegPollState]);
    return r;
}

} // namespace StatusBlock
