// What the status display shows for a status block, as a table of blocks.
#include "status/ActivityIndicator.h"
#include "status/CoverPanel.h"
#include "status/DiagnosticsPage.h"
#include "status/G50StatusGroup.h"
#include "status/StatusDecode.h"
#include "status/StatusDisplay.h"

#include <QAccessible>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <array>

using Block = std::array<std::uint16_t, 40>;

namespace
{
// Returns everything after the first colon of a label's style sheet, without semicolons. "color:
// #008000;" gives "#008000"; a sheet with several properties would give more.
QString colourOf(const QLabel* l)
{
    const QString css = l->styleSheet();
    return css.section(':', 1).remove(';').trimmed();
}
// Spells the lamps as 1 for lit and 0 for dark in array order, as in "01110", so a table row can
// state all five at once.
QString lamps(const std::array<ActivityIndicator*, 5>& list)
{
    QString s;
    for (const ActivityIndicator* i : list)
        s += i->isLit() ? '1' : '0';
    return s;
}
} // namespace

class TestStatusDisplay : public QObject
{
    Q_OBJECT
    std::unique_ptr<G50StatusGroup> g50;
    std::unique_ptr<DiagnosticsPage> diag;
    std::unique_ptr<StatusDisplay> display;

private slots:
    // Each slot gets new panels and a display bound to them, so nothing shown carries over from an
    // earlier slot. Show writes into these two pages.
    void init()
    {
        g50 = std::make_unique<G50StatusGroup>();
        diag = std::make_unique<DiagnosticsPage>();
        display = std::make_unique<StatusDisplay>(g50.get(), diag.get());
    }

    void linkLabels_data()
    {
        QTest::addColumn<int>("reg3");
        QTest::addColumn<int>("reg0");
        QTest::addColumn<QString>("g50");
        QTest::addColumn<QString>("g50Colour");
        QTest::addColumn<QString>("mnet");
        QTest::addColumn<QString>("mnetColour");
        // reg3 decides the G50 link label. reg0 decides the Mnet label only while the link is OK;
        // with a link error, Mnet reads as unknown whatever reg0 holds.
        QTest::newRow("both ok") << 1 << 7 << "G50 Comms Link OK"
                                 << "#008000"
                                 << "Mnet Comms OK"
                                 << "#008000";
        QTest::newRow("mnet starting") << 5 << 0 << "G50 Comms Link OK"
                                       << "#008000"
                                       << "Mnet Comms Initialising..."
                                       << "#000080";
        QTest::newRow("link error") << 0 << 1 << "G50 Comms Link Error"
                                    << "#800000"
                                    << "Mnet Comms State Unknown"
                                    << "#800000";
        QTest::newRow("link error, mnet 0") << 0 << 0 << "G50 Comms Link Error"
                                            << "#800000"
                                            << "Mnet Comms State Unknown"
                                            << "#800000";
    }
    void linkLabels()
    {
        QFETCH(int, reg3);
        QFETCH(int, reg0);
        // Block{} zeroes all 40 words, so only the words set here differ from a blank block.
        Block b{};
        b[3] = std::uint16_t(reg3);
        b[0] = std::uint16_t(reg0);
        display->Show(b.data());
        QTEST(g50->G50LinkLabel->text(), "g50");
        QTEST(colourOf(g50->G50LinkLabel), "g50Colour");
        QTEST(g50->MnetLabel->text(), "mnet");
        QTEST(colourOf(g50->MnetLabel), "mnetColour");
    }

    void receiveUsage_data()
    {
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("percent");
        QTest::newRow("equal") << 100 << 100 << 0;
        QTest::newRow("one ahead") << 101 << 100 << 0;
        // Words 19 and 20 are the ring indices, and the rows follow from the slots in use out of
        // 4352. a=2177, b=0 gives 2176, half; a=45 gives 44 slots, just over 1%, while a=44 gives
        // 43, just under.
        QTest::newRow("wrapped") << 0 << 1 << 99;
        QTest::newRow("half") << 2177 << 0 << 50;
        QTest::newRow("small") << 45 << 0 << 1;
        QTest::newRow("just under 1%") << 44 << 0 << 0;
    }
    void receiveUsage()
    {
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(int, percent);
        // The wrapped case a=0, b=1 leaves 4350 slots, 99.95%, and must show 99, so the value is
        // not rounded up.
        QCOMPARE(StatusDecode::ReceiveBufferUsage(0, 1), 99); // u = 4350 before scaling
        Block block{};
        block[19] = std::uint16_t(a);
        block[20] = std::uint16_t(b);
        display->Show(block.data());
        // The label and the bar must show the same whole percentage.
        QCOMPARE(diag->RxUsageLabel->text(), QString::number(percent) + "%");
        QCOMPARE(diag->RxUsageBar->value(), percent);
    }

    void counters()
    {
        Block b{};
        // Word 18 appears as received packets pending and word 21 as the NIC revision, both as
        // plain decimal.
        b[18] = 12;
        b[21] = 3;
        display->Show(b.data());
        QCOMPARE(diag->PacketsLabel->text(), QString("12"));
        QCOMPARE(diag->NicRevLabel->text(), QString("3"));
    }

    void pollState_data()
    {
        QTest::addColumn<int>("reg38");
        QTest::addColumn<int>("bar");
        QTest::addColumn<QString>("group");
        // The high byte of word 38 sets the bar and the low byte is the group, shown in decimal:
        // 0x0705 gives state 7 and group 5.
        QTest::newRow("in range") << 0x0705 << 7 << "5";
        QTest::newRow("lowest") << 0x0200 << 2 << "0";
        QTest::newRow("highest") << 0x0AFF << 10 << "255";
        // Outside the bar's range 2..10 the bar moves to the nearer end.
        QTest::newRow("0") << 0x0001 << 2 << "1";
        QTest::newRow("1") << 0x0163 << 2 << "99";
        QTest::newRow("11") << 0x0B02 << 10 << "2";
        QTest::newRow("255") << 0xFF32 << 10 << "50";
    }
    void pollState()
    {
        QFETCH(int, reg38);
        QFETCH(int, bar);
        QFETCH(QString, group);
        Block b{};
        // Showing 6 first proves each Show sets the bar again, including when the new state has to
        // be moved into range.
        b[38] = 0x0605; // an earlier poll's state, which must not stay on show
        display->Show(b.data());
        QCOMPARE(diag->PollStateBar->value(), 6);
        b[38] = std::uint16_t(reg38);
        display->Show(b.data());
        QCOMPARE(diag->PollStateBar->value(), bar);
        QCOMPARE(diag->GroupPollLabel->text(), group);
    }

    void txStripOfFourBuffers()
    {
        Block b{};
        // Four buffers with states 1, 0, 9 and 0: any nonzero state is busy and drawn green, and
        // zero is free and drawn maroon.
        b[22] = 4;
        b[23] = 1;
        b[24] = 0;
        b[25] = 9;
        b[26] = 0;
        display->Show(b.data());
        QCOMPARE(diag->TxBuffCountLabel->text(), QString("4"));
        QVERIFY(diag->TxNotAvailable->isHidden());
        // The strip is 300 pixels wide and its frame one pixel wider.
        QCOMPARE(diag->TxStripImage->width(), 300);
        QCOMPARE(diag->TxStripFrame->width(), 301);
        QCOMPARE(diag->TxStripImage->accessibleDescription(),
                 QString("4 buffers: 1 busy, 2 free, 3 busy, 4 free"));
        const QImage img = diag->TxStripImage->pixmap().toImage();
        QCOMPARE(img.size(), QSize(300, 40));
        const QColor green(0, 128, 0), maroon(128, 0, 0), white(255, 255, 255);
        // Each buffer gets 75 columns, 74 coloured and one white divider. Buffer 1 fills 0 to 73
        // with the divider at 74, buffer 2 starts at 75, and the last divider is column 299; the
        // top and bottom rows are both checked.
        const struct {
            int x;
            QColor c;
        } expected[] = {{0, green},    {73, green},   {74, white},  {75, maroon},
                        {148, maroon}, {149, white},  {150, green}, {224, white},
                        {225, maroon}, {298, maroon}, {299, white}};
        for (const auto& e : expected) {
            QCOMPARE(img.pixelColor(e.x, 0), e.c);
            QCOMPARE(img.pixelColor(e.x, 39), e.c);
        }
    }

    void txStripKeepsItsWidthAcrossCounts()
    {
        Block b{};
        // The counts 7, 4, 300 and 4 must end with the strip at 300 pixels, so an earlier larger
        // count does not leave it wider.
        for (int n : {7, 4, 300, 4}) {
            b[22] = std::uint16_t(n);
            display->Show(b.data());
        }
        QCOMPARE(diag->TxStripImage->width(), 300);
        b[22] = 40; // only the 15 states the block holds are drawn
        display->Show(b.data());
        QCOMPARE(diag->TxBuffCountLabel->text(), QString("40"));
        // Fifteen states at 20 pixels each also make 300. The description still says 40 buffers
        // but lists only 15.
        QCOMPARE(diag->TxStripImage->width(), 15 * 20);
        const QString described = diag->TxStripImage->accessibleDescription();
        QVERIFY2(described.startsWith("40 buffers: 1 free, 2 free,"), qPrintable(described));
        QVERIFY2(described.endsWith(", 15 free"), qPrintable(described));
    }

    void noTxBuffersCoversTheGroup()
    {
        Block b{};
        // Showing 2 first shows that a zero count raises the cover but leaves the last count, 2,
        // on its label.
        b[22] = 2;
        display->Show(b.data());
        b[22] = 0;
        display->Show(b.data());
        QVERIFY(!diag->TxNotAvailable->isHidden());
        QCOMPARE(diag->TxBuffCountLabel->text(), QString("2"));
    }

    void valueLabelsReadTheirValueAndCaption()
    {
        Block b{};
        b[3] = 1;
        b[18] = 12;
        b[21] = 3;
        b[22] = 2;
        // Every value label gets input, so none is blank when its accessible text is checked.
        b[38] = 0x0705;
        b[39] = 0x20;
        display->Show(b.data());
        const struct {
            QLabel* label;
            const char* caption;
        } rows[] = {{diag->NicRevLabel, "NIC Revision ID"},
                    {diag->PacketsLabel, "Received Packets Pending"},
                    {diag->RxUsageLabel, "Current Receive Buffer Usage"},
                    {diag->TxBuffCountLabel, "No. of Tx Buffers"},
                    {diag->GroupPollLabel, "G50 Group Polled"},
                    {diag->SwitchState[0], "Sw-1 state"},
                    {diag->SwitchDescription[1], "Sw-2 description"},
                    {g50->G50LinkLabel, "G50 Comms Link"},
                    {g50->MnetLabel, "Mnet Comms State"}};
        // Each label must expose its shown text as its accessible name and its fixed caption as
        // its description.
        for (const auto& row : rows) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(row.label);
            QVERIFY2(!row.label->text().isEmpty(), row.caption);
            QCOMPARE(a->text(QAccessible::Name), row.label->text());
            QCOMPARE(a->text(QAccessible::Description), QString(row.caption));
        }
    }

    void lampsReadAsCheckedOrNot()
    {
        Block b{};
        // 0x0011 sets bits 0 and 4, so lamps 0 and 4 must read as checked and the other three as
        // not.
        b[14] = 0x0011;
        display->Show(b.data());
        for (std::size_t i = 0; i < 5; ++i) {
            ActivityIndicator* lamp = diag->G50Lamps[i];
            // The lamp's picture is a child label named after the lamp with "_Img" added. Its
            // accessible role is a check box named by the lamp's caption.
            auto* picture = lamp->findChild<QLabel*>(lamp->objectName() + "_Img");
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(picture);
            QCOMPARE(a->role(), QAccessible::CheckBox);
            QCOMPARE(a->text(QAccessible::Name), lamp->captionLabel()->text());
            QCOMPARE(bool(a->state().checked), i == 0 || i == 4);
        }
        b[14] = 0x0002;
        display->Show(b.data());
        // Looking the picture up by its literal name checks that naming for lamp 1, which 0x0002
        // lights.
        auto* found = diag->G50Lamps[1]->findChild<QLabel*>("G50Bit1_Img");
        QVERIFY(QAccessible::queryAccessibleInterface(found)->state().checked);
    }

    void bitSwitches_data()
    {
        QTest::addColumn<int>("reg39");
        QTest::addColumn<QString>("sw1");
        QTest::addColumn<QString>("sw2");
        QTest::addColumn<QString>("colour1");
        // Bit 0x20 of word 39 turns switch 1 OFF and bit 0x10 turns switch 2 OFF. OFF is shown red
        // and ON green.
        QTest::newRow("both off") << 0x30 << "OFF"
                                  << "OFF"
                                  << "#ff0000";
        QTest::newRow("both on") << 0x00 << "ON"
                                 << "ON"
                                 << "#008000";
        QTest::newRow("switch 1 off") << 0x20 << "OFF"
                                      << "ON"
                                      << "#ff0000";
        QTest::newRow("switch 2 off") << 0x10 << "ON"
                                      << "OFF"
                                      << "#008000";
    }
    void bitSwitches()
    {
        QFETCH(int, reg39);
        Block b{};
        b[39] = std::uint16_t(reg39);
        display->Show(b.data());
        QTEST(diag->SwitchState[0]->text(), "sw1");
        QTEST(diag->SwitchState[1]->text(), "sw2");
        QTEST(colourOf(diag->SwitchState[0]), "colour1");
        const bool off1 = reg39 & 0x20;
        QCOMPARE(diag->SwitchDescription[0]->text(),
                 off1 ? QString("Auto mode will report as Auto.")
                      : QString("Auto mode will report as AutoHeat or AutoCool."));
        // Only the first line of switch 2's description is compared, through startsWith.
        QVERIFY(diag->SwitchDescription[1]->text().startsWith(
            reg39 & 0x10 ? "All Present-Value and Priority Arrays are initialised at power-up.\n"
                         : "All Present-Value and Priority Arrays are preserved.\n"));
    }

    void activityLamps_data()
    {
        QTest::addColumn<int>("g50Word");
        QTest::addColumn<int>("bacnetWord");
        QTest::addColumn<QString>("g50Lamps");
        QTest::addColumn<QString>("bacnetLamps");
        QTest::addColumn<bool>("registration");
        // Word 14's five low bits drive the G50 lamps in order, and 0x0010 lights only the fifth.
        // BACnet lamps 2 and 3 need bit 1 of word 15 as well as their own bit, so 0x000C lights
        // none; registration is that same bit.
        QTest::newRow("cable only") << 0x0010 << 0 << "00001"
                                    << "00000" << false;
        QTest::newRow("all G50") << 0x001F << 0 << "11111"
                                 << "00000" << false;
        QTest::newRow("registration bits without bit 1") << 0 << 0x000C << "00000"
                                                         << "00000" << false;
        QTest::newRow("registration on") << 0 << 0x000E << "00000"
                                         << "01110" << true;
        QTest::newRow("everything") << 0xFFFF << 0xFFFF << "11111"
                                    << "11111" << true;
    }
    void activityLamps()
    {
        QFETCH(int, g50Word);
        QFETCH(int, bacnetWord);
        QFETCH(bool, registration);
        Block b{};
        b[14] = std::uint16_t(g50Word);
        b[15] = std::uint16_t(bacnetWord);
        display->Show(b.data());
        QTEST(lamps(diag->G50Lamps), "g50Lamps");
        QTEST(lamps(diag->BacnetLamps), "bacnetLamps");
        // The captions of lamps 2 and 3 are enabled only with registration and disabled otherwise.
        QCOMPARE(diag->BacnetLamps[2]->isCaptionEnabled(), registration);
        QCOMPARE(diag->BacnetLamps[3]->isCaptionEnabled(), registration);
    }
};

// QTEST_MAIN creates the full application object that the widgets need.
QTEST_MAIN(TestStatusDisplay)
#include "tst_statusdisplay.moc"
