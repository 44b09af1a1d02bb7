#include "status/StatusDecode.h"

#include <QStringList>

#include <algorithm>

namespace StatusDecode
{

LinkState Link(std::uint16_t g50Register, std::uint16_t mnetRegister)
{
    if (g50Register == 0)
        return {{QStringLiteral("G50 Comms Link Error"), Maroon},
                {QStringLiteral("Mnet Comms State Unknown"), Maroon}};
    if (mnetRegister == 0)
        return {{QStringLiteral("G50 Comms Link OK"), Green},
                {QStringLiteral("Mnet Comms Initialising..."), Navy}};
    return {{QStringLiteral("G50 Comms Link OK"), Green}, {QStringLiteral("Mnet Comms OK"), Green}};
}

bool RegistrationEnabled(std::uint16_t bacnetWord)
{
    return bacnetWord & 0x0002;
}

std::uint16_t MaskBacnetActivity(std::uint16_t word)
{
    return RegistrationEnabled(word) ? word : static_cast<std::uint16_t>(word & 0xFFF3);
}

int ReceiveBufferUsage(int a, int b)
{
    int u = a < b ? a + ReceiveRingSize - b - 1 : a - b - 1;
    if (u < 0) u = 0;
    if (u > 0) u = u * 100 / ReceiveRingSize;
    return u;
}

TxStrip LayoutTxStrip(int designedWidth, int count, const std::uint16_t* block)
{
    TxStrip s;
    const int drawn = std::min(count, TxBufferStatesHeld);
    s.cellWidth = designedWidth / drawn;
    s.imageWidth = drawn * s.cellWidth;
    s.frameWidth = s.imageWidth + 1;
    for (int i = 0; i < drawn; ++i)
        s.busy.append(block[RegTxBufferFirst + i] != 0);
    return s;
}

QString DescribeTxStrip(int count, const TxStrip& strip)
{
    QStringList cells;
    for (int i = 0; i < strip.busy.size(); ++i)
        cells << QStringLiteral("%1 %2").arg(i + 1).arg(strip.busy.at(i) ? QStringLiteral("busy")
                                                                         : QStringLiteral("free"));
    const QString head =
        count == 1 ? QStringLiteral("1 buffer") : QStringLiteral("%1 buffers").arg(count);
    return head + QStringLiteral(": ") + cells.join(QStringLiteral(", "));
}

SwitchState Switch1(std::uint16_t bits)
{
    if (bits & 0x20)
        return {{QStringLiteral("OFF"), Red}, QStringLiteral("Auto mode will report as Auto.")};
    return {{QStringLiteral("ON"), Green},
            QStringLiteral("Auto mode will report as AutoHeat or AutoCool.")};
}

SwitchState Switch2(std::uint16_t bits)
{
    if (bits & 0x10)
        return {{QStringLiteral("OFF"), Red},
                QStringLiteral("All Present-Value and Priority Arrays are initialised at "
                               "power-up.\rOutput object PV =\r Last Commanded PV (Highest "
                               "Priority).")};
    return {{QStringLiteral("ON"), Green},
            QStringLiteral("All Present-Value and Priority Arrays are preserved.\rOutput object "
                           "PV = Input object PV.")};
}

} // namespace StatusDecode
