/*
 * Renders a decoded status report either as aligned text lines or as a JSON object, covering the
 * same fields. Both forms use the same lamp captions and show poll state only from
 * PollStateFirmware on. Text marks lamps with [x] and greys the registration pair. JSON gives a
 * boolean per caption plus registrationEnabled. Switch descriptions hold '\r' breaks, indented in
 * text and turned into '\n' in JSON.
 */
#include "cli/StatusFormat.h"

#include <QJsonArray>

namespace
{
QString line(const QString& caption, const QString& value)
{
    // A field width of -30 left-aligns the caption and its colon in 30 columns, so every value
    // starts in the same column.
    return QStringLiteral("%1 %2\n").arg(caption + QLatin1Char(':'), -30).arg(value);
}

// A lamp is lit or not; "Sent Registration Msg" and "Got Registration Reply" are
// greyed out while registration is off.
QString lamps(const std::array<QString, 5>& captions, std::uint16_t bits, std::uint16_t greyed = 0)
{
    QString text;
    for (std::size_t i = 0; i < captions.size(); ++i) {
        // Bit i lights caption i, so only the low five bits count: bits 0x5 light captions 0 and
        // 2.
        const unsigned mask = 1u << i;
        text += QStringLiteral("  [%1] %2%3\n")
                    .arg(bits & mask ? QLatin1Char('x') : QLatin1Char(' '))
                    .arg(captions[i])
                    .arg(greyed & mask ? QStringLiteral(" (registration off)") : QString());
    }
    return text;
}

QJsonObject lampsJson(const std::array<QString, 5>& captions, std::uint16_t bits)
{
    QJsonObject o;
    for (std::size_t i = 0; i < captions.size(); ++i)
        o.insert(captions[i], bool(bits & (1u << i)));
    return o;
}

// Registration's own two lamps: bits 2 and 3.
constexpr std::uint16_t RegistrationLamps = 0x000C;

QString indented(QString text)
{
    // Each '\r' starts a new line indented seven spaces under the switch's line.
    text.replace(QLatin1Char('\r'), QStringLiteral("\n       "));
    return text;
}
} // namespace

QString StatusText(const StatusBlock::Report& r, int firmware)
{
    using namespace StatusBlock;
    QString t;
    t += line(QStringLiteral("G50 Comms Link"), r.link.g50.text);
    t += line(QStringLiteral("Mnet Comms State"), r.link.mnet.text);
    t += line(QStringLiteral("NIC Revision ID"), QString::number(r.nicRevision));
    t += line(QStringLiteral("Received Packets Pending"), QString::number(r.packetsPending));
    t += line(QStringLiteral("Current Receive Buffer Usage"),
              QString::number(r.receiveUsage) + QLatin1Char('%'));
    // A count of 0 means the unit gave no buffer information: this text says so, and the JSON
    // gives null.
    t += line(QStringLiteral("No. of Tx Buffers"),
              r.txBufferCount == 0 ? QStringLiteral("Information Not Available")
                                   : DescribeTxBuffers(r.txBufferCount, r.txBusy));
    t += QStringLiteral("G50 activity:\n") + lamps(G50ActivityCaptions, r.g50Activity);
    // Poll state and group appear only from PollStateFirmware on, in both text and JSON.
    if (firmware >= PollStateFirmware) {
        t += line(QStringLiteral("G50 Poll State"), QString::number(r.pollState));
        t += line(QStringLiteral("G50 Group Polled"), QString::number(r.pollGroup));
    }
    t +=
        QStringLiteral("BACnet activity:\n") + lamps(BacnetActivityCaptions, r.bacnetActivity,
                                                     r.registrationEnabled ? 0 : RegistrationLamps);
    for (int i = 0; i < 2; ++i)
        t += QStringLiteral("Sw-%1: %2 %3\n")
                 .arg(i + 1)
                 .arg(r.switches[i].state.text, -3)
                 .arg(indented(r.switches[i].description));
    return t;
}

QJsonObject StatusJson(const StatusBlock::Report& r, int firmware)
{
    using namespace StatusBlock;
    // JSON does not grey any lamp; registrationEnabled is given so a reader can judge the
    // registration pair.
    QJsonObject o{
        {QStringLiteral("g50Link"), r.link.g50.text},
        {QStringLiteral("mnet"), r.link.mnet.text},
        {QStringLiteral("nicRevision"), r.nicRevision},
        {QStringLiteral("packetsPending"), r.packetsPending},
        {QStringLiteral("receiveBufferUsage"), r.receiveUsage},
        {QStringLiteral("g50Activity"), lampsJson(G50ActivityCaptions, r.g50Activity)},
        {QStringLiteral("bacnetActivity"), lampsJson(BacnetActivityCaptions, r.bacnetActivity)},
        {QStringLiteral("registrationEnabled"), r.registrationEnabled}};
    if (r.txBufferCount == 0) {
        // txBuffers is null rather than left out when the count is 0.
        o.insert(QStringLiteral("txBuffers"), QJsonValue());
    } else {
        QJsonArray busy;
        // The busy array has one entry per txBusy element.
        for (bool b : r.txBusy)
            busy.append(b);
        o.insert(QStringLiteral("txBuffers"),
                 QJsonObject{{QStringLiteral("count"), r.txBufferCount},
                             {QStringLiteral("busy"), busy}});
    }
    if (firmware >= PollStateFirmware) {
        o.insert(QStringLiteral("pollState"), r.pollState);
        o.insert(QStringLiteral("pollGroup"), r.pollGroup);
    }
    QJsonArray switches;
    for (int i = 0; i < 2; ++i) {
        QString description = r.switches[i].description;
        // The text form's '\r' breaks become '\n' here.
        description.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        switches.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("Sw-%1").arg(i + 1)},
                                    {QStringLiteral("state"), r.switches[i].state.text},
                                    {QStringLiteral("description"), description}});
    }
    o.insert(QStringLiteral("bitSwitches"), switches);
    return o;
}
