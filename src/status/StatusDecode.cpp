/*
 * Turns the tone-tagged texts from StatusBlock into display labels by giving each tone its window
 * colour, and converts the Tx buffer states into a pixel layout for the strip.
 */
#include "status/StatusDecode.h"

namespace StatusDecode
{

namespace
{
Label coloured(const StatusBlock::Text& t)
{
    return {t.text, ToneColour(t.tone)};
}

SwitchState coloured(const StatusBlock::SwitchState& s)
{
    return {coloured(s.state), s.description};
}
} // namespace

QColor ToneColour(Tone tone)
{
    switch (tone) {
    case Tone::Good:
        return Green;
    case Tone::InProgress:
        return Navy;
    case Tone::Fault:
        return Maroon;
    case Tone::Off:
        return Red;
    }
    // Reached only for a value outside the four named tones.
    return Green;
}

LinkState Link(std::uint16_t g50Register, std::uint16_t mnetRegister)
{
    const LinkTexts texts = StatusBlock::Link(g50Register, mnetRegister);
    return {coloured(texts.g50), coloured(texts.mnet)};
}

TxStrip LayoutTxStrip(int designedWidth, int count, const std::uint16_t* block)
{
    TxStrip s;
    s.busy = TxBufferBusy(count, block);
    const int drawn = static_cast<int>(s.busy.size());
    // Integer division keeps every cell the same width; for example 10 drawn cells across 303
    // pixels give 30-pixel cells, a 300-pixel image and a 301-pixel frame.
    s.cellWidth = designedWidth / drawn;
    s.imageWidth = drawn * s.cellWidth;
    s.frameWidth = s.imageWidth + 1;
    return s;
}

QString DescribeTxStrip(int count, const TxStrip& strip)
{
    return DescribeTxBuffers(count, strip.busy);
}

SwitchState Switch1(std::uint16_t bits)
{
    return coloured(StatusBlock::Switch1(bits));
}

SwitchState Switch2(std::uint16_t bits)
{
    return coloured(StatusBlock::Switch2(bits));
}

} // namespace StatusDecode
