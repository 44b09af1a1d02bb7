// The "BACnet" page through the real window against the simulated unit: what the
// page shows after a Get and what the unit holds after a Send.
#include "app/ChangeMarks.h"
#include "app/MsgDisp.h"
#include "pages/BacnetPage.h"
#include "support/WindowSession.h"

#include <QCheckBox>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QToolTip>

using Regs = QVector<quint16>;

namespace
{
// The network address at which each test's simulated unit listens.
const QString Address = "127.0.0.80";
// Messages use \r as the line break, and the texts are compared exactly.
const QString SentOk = "BACnet Settings Transmitted OK.\rPlease restart the unit for these "
                       "changes to take effect.";
// Appended to the error text whenever the simulated unit refuses a request with exception 4.
const QString Refused = "\rThe unit refused the request (exception 4: server device failure).";
const QString SendError = "Error Transmitting BACnet Settings." + Refused;

// The unit's BACnet registers: Device ID and name (unit 22), options (unit 21).
struct Held {
    // A snapshot of the unit's BACnet registers: 3 at 22:0 for the ID, 11 at 22:3 for the name and
    // 8 at 21:4 for the options. Comparing a snapshot taken before with one taken after shows
    // whether anything was written.
    Regs id, name, options;
    static Held of(SimHarness& sim)
    {
        return {sim.unit().registers(22, 0, 3), sim.unit().registers(22, 3, 11),
                sim.unit().registers(21, 4, 8)};
    }
    // The defaulted comparison compares all three vectors member by member.
    bool operator==(const Held&) const = default;
};

// Builds the name block as the unit stores it: byte 7, then the length plus one, then a zero, then
// the characters, zero-padded to 22 bytes and packed big-endian into 11 registers. For "New" this
// gives 0x0704, 0x004E, 0x6577, then zeros. Text longer than 19 bytes is cut off by the resize.
Regs nameRegisters(const QByteArray& chars)
{
    QByteArray b = QByteArray("\x07", 1) + char(chars.size() + 1) + '\0' + chars;
    b.resize(22, '\0');
    Regs r;
    for (int i = 0; i < 22; i += 2)
        r << quint16(quint8(b[i]) << 8 | quint8(b[i + 1]));
    return r;
}
} // namespace

// init and cleanup run around every slot, so each test gets a fresh window session and a fresh
// unit.
class TestBacnetPage : public QObject
{
    Q_OBJECT
    std::unique_ptr<WindowSession> s;
    TMainForm* w = nullptr;
    BacnetPage* page = nullptr;

    // The BACnet page's change mark. The tests expect 0 when unmarked and 1 after a user edit.
    int mark() const { return s->mark(ConfigPageId::BACnet, BACnetTab, page->SendButton()); }
    bool connect(SimHarness& sim)
    {
        // After connecting, the BACnet tab is brought to the front so that its buttons can be
        // pressed.
        if (!s->connectTcp(sim, Address)) return false;
        w->PageControl->setCurrentIndex(BACnetTab);
        return true;
    }
    // Each helper presses a page button together with the request it should produce. A false
    // result fails the caller's QVERIFY.
    bool get() { return s->press(page->GetButton(), Request::BACnetGet); }
    bool send() { return s->press(page->SendButton(), Request::BACnetSend); }

private slots:
    void init()
    {
        s = std::make_unique<WindowSession>();
        w = s->w.get();
        page = w->BACnetPg;
    }
    void cleanup() { s.reset(); }

    void fullGetAndSend()
    {
        SimHarness sim;
        // The ID is the low byte of the second register times 65536 plus the third register: 514
        // is 0x0202, so 2 × 65536 + 1000 = 132072.
        sim.unit().setRegisters(22, 0, {3076, 514, 1000});
        // Any byte may come from the unit; it goes back unchanged.
        const QByteArray odd("Caf\xE9\x01\x00Z", 7);
        sim.unit().setRegisters(22, 3, nameRegisters(odd));
        // The options registers are, in order: Comparison, Foreign Device, the four BBMD octets,
        // time to live and UDP port.
        sim.unit().setRegisters(21, 4, {1, 1, 10, 0, 0, 1, 600, 47809});
        QVERIFY(connect(sim));

        QVERIFY(get());
        QCOMPARE(s->messages.texts(), QStringList());
        QCOMPARE(page->DeviceId->text(), QString("132072"));
        QVERIFY(page->InvalidIdLabel->isHidden());
        QCOMPARE(page->DeviceName->text(), QString::fromLatin1(odd));
        QVERIFY(page->Comparison->isChecked() && page->ForeignDevice->isChecked());
        QVERIFY(page->BbmdPanel->isEnabled() && page->TimeToLive->isEnabled());
        QStringList octets;
        for (QLineEdit* e : page->Bbmd)
            octets << e->text();
        QCOMPARE(octets, QStringList({"010", "000", "000", "001"}));
        QCOMPARE(page->TimeToLive->text(), QString("600"));
        QCOMPARE(page->UdpPort->text(), QString("47809"));
        // Values written by a Get leave the mark at 0.
        QCOMPARE(mark(), 0); // the Get's own changes do not mark the page

        // 4194302 = 63 × 65536 + 65534. The send writes 575, which is 0x023F: 0x3F carries the 63,
        // and the high byte is 0x02 as in the rows below.
        page->DeviceId->setText("4194302");
        QCOMPARE(mark(), 1);
        page->Bbmd[3]->setText("254");
        // The click unticks Comparison, so the first options register goes from 1 to 0.
        page->Comparison->click();
        QVERIFY(send());
        QCOMPARE(s->messages.texts(), QStringList({SentOk}));
        QCOMPARE(s->messages.messages().at(0).kind, MsgKind::Information);
        const Held held = Held::of(sim);
        QCOMPARE(held.id, Regs({3076, 575, 65534}));
        QCOMPARE(held.name, nameRegisters(odd));
        // The 254 typed into the fourth octet field lands in the sixth options register.
        QCOMPARE(held.options, Regs({0, 1, 10, 0, 0, 254, 600, 47809}));
        // A successful Send clears the mark.
        QCOMPARE(mark(), 0);
    }

    void deviceIdShown_data()
    {
        QTest::addColumn<Regs>("registers");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("invalid");
        // 63 × 65536 + 65535 = 4194303. It is shown, but flagged as invalid, and it blocks a Send.
        QTest::newRow("reserved") << Regs{3076, 575, 65535} << "4194303" << true;
        QTest::newRow("zero") << Regs{3076, 512, 0} << "0" << false;
        // Only the low byte 0x02 of 0xFF02 counts, so this gives the same 132072 as 514 does.
        QTest::newRow("high byte ignored") << Regs{0, 0xFF02, 1000} << "132072" << false;
    }
    void deviceIdShown()
    {
        QFETCH(Regs, registers);
        QFETCH(QString, shown);
        QFETCH(bool, invalid);
        SimHarness sim;
        sim.unit().setRegisters(22, 0, registers);
        QVERIFY(connect(sim));
        QVERIFY(get());
        QCOMPARE(page->DeviceId->text(), shown);
        QCOMPARE(!page->InvalidIdLabel->isHidden(), invalid);
        if (invalid) {
            page->DeviceName->setText("x"); // marks the page
            QVERIFY(send());
            QCOMPARE(s->messages.texts(),
                     QStringList({"Unable To Send New BACnet Configuration Due To Invalid "
                                  "Device ID."}));
        }
    }

    // Unregistered, the BBMD octets go as 0 and a bad time to live as 1800.
    void registrationOff()
    {
        SimHarness sim;
        sim.unit().setRegisters(21, 4, {0, 1, 1, 2, 3, 4, 90, 47808});
        QVERIFY(connect(sim));
        QVERIFY(get());
        QVERIFY(page->BbmdPanel->isEnabled());
        // Unticking disables the BBMD panel, so the bad octets and the empty time to live typed
        // below pass the checks.
        page->ForeignDevice->click();
        QVERIFY(!page->BbmdPanel->isEnabled() && !page->Bbmd[0]->isEnabled());
        QCOMPARE(mark(), 1);
        page->Bbmd[1]->setText("x");
        page->Bbmd[2]->setText("999");
        page->TimeToLive->setText("");
        QVERIFY(send());
        QCOMPARE(s->messages.texts(), QStringList({SentOk}));
        // Both boxes are sent as 0, the octets as 0 and the time to live as 1800, while the port
        // stays as read.
        QCOMPARE(Held::of(sim).options, Regs({0, 0, 0, 0, 0, 0, 1800, 47808}));
    }

    // Registering with a BBMD at 0.0.0.0 passes the page's checks but is asked about
    // after them; No sends nothing.
    void bbmdUnsetAsks_data()
    {
        QTest::addColumn<int>("answer");
        // The answer column holds the MsgAnswer value as an int.
        QTest::newRow("yes") << MsgAnswer::Yes;
        QTest::newRow("no") << MsgAnswer::No;
    }
    void bbmdUnsetAsks()
    {
        QFETCH(int, answer);
        SimHarness sim;
        QVERIFY(connect(sim));
        QVERIFY(get());
        // A fresh simulated unit starts with Foreign Device unticked.
        QVERIFY(!page->ForeignDevice->isChecked());
        const Held before = Held::of(sim);
        page->ForeignDevice->click();
        for (QLineEdit* e : page->Bbmd)
            QCOMPARE(e->text(), QString("000"));
        page->TimeToLive->setText("");
        QVERIFY(send());
        QCOMPARE(s->messages.texts(), // the page's own check first, and alone
                 QStringList({"Unable To Send New BACnet Configuration Due To Invalid TTL "
                              "Entry."}));
        // The recorded messages are emptied so that the second Send's messages are compared on
        // their own.
        s->messages.clear();
        page->TimeToLive->setText("600");
        // The answer to the coming question is set before the press.
        s->messages.answerNext(answer);

        QVERIFY(send());
        const bool yes = answer == MsgAnswer::Yes;
        const QString question = "These settings may leave the unit out of reach:\r\"Register as "
                                 "a Foreign Device\" is ticked but the BBMD address is "
                                 "0.0.0.0.\rSend them anyway?";
        QCOMPARE(s->messages.texts(),
                 yes ? QStringList({question, SentOk}) : QStringList({question}));
        QCOMPARE(s->messages.messages().at(0).kind, MsgKind::Warning);
        QCOMPARE(s->messages.messages().at(0).buttons, MsgButtons::YesNo);
        // The busy window is not left showing after either answer.
        QVERIFY(!w->windows().busy->isVisible());
        // A full Send makes three function-109 requests, one each for ID, name and options.
        // Answering No makes none.
        QCOMPARE(FunctionsSeen(sim, false).count(109), yes ? 3 : 0);
        if (yes)
            QCOMPARE(Held::of(sim).options, Regs({0, 1, 0, 0, 0, 0, 600, 47808}));
        else
            QVERIFY(Held::of(sim) == before);
        // A declined Send leaves the page marked.
        QCOMPARE(mark(), yes ? 0 : 1);
    }

    // A disabled port field shows the standard port after a Get and sends it.
    void udpPortOnOlderFirmware()
    {
        krxsim::UnitOptions options;
        // With this firmware value the port field is disabled.
        options.firmware = 138;
        SimHarness sim(options);
        // The 5000 stored in the unit is neither shown nor kept. The page shows 47808, and the
        // Send writes 47808 back over the 5000.
        sim.unit().setRegister(21, 11, 5000);
        QVERIFY(connect(sim));
        QVERIFY(!page->UdpPort->isEnabled());
        QVERIFY(get());
        QCOMPARE(page->UdpPort->text(), QString("47808"));
        page->DeviceName->setText("Renamed");
        QVERIFY(send());
        QCOMPARE(s->messages.texts(), QStringList({SentOk}));
        QCOMPARE(sim.unit().registerValue(21, 11), quint16(47808));
    }

    void invalidSendWritesNothing_data()
    {
        QTest::addColumn<bool>("getFirst");
        QTest::addColumn<QString>("fieldName"); // object name of the field to spoil
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("message");
        const QString id = "Unable To Send New BACnet Configuration Due To Invalid Device ID.";
        // Without a Get the ID field is empty, so editing only the name still fails on the ID.
        QTest::newRow("empty page") << false << "DeviceName_Edit"
                                    << "x"
                                    << "DeviceID_Edit" << id;
        QTest::newRow("id 4194303") << true << "DeviceID_Edit"
                                    << "4194303"
                                    << "DeviceID_Edit" << id;
        QTest::newRow("port 0")
            << true << "UDPPort_Edit"
            << "0"
            << "UDPPort_Edit"
            << "Unable To Send New BACnet Configuration Due To Invalid UDP Port Entry.";
        QTest::newRow("octet 2 empty")
            << true << "BBMD_Edit2"
            << ""
            << "BBMD_Edit2"
            << "Unable To Send New BACnet configuration Due To Invalid BBMD Address.";
        QTest::newRow("TTL empty")
            << true << "TTL_Edit"
            << ""
            << "TTL_Edit"
            << "Unable To Send New BACnet Configuration Due To Invalid TTL Entry.";
    }
    void invalidSendWritesNothing()
    {
        QFETCH(bool, getFirst);
        QFETCH(QString, fieldName);
        QFETCH(QString, text);
        QFETCH(QString, focus);
        QFETCH(QString, message);
        SimHarness sim;
        sim.unit().setRegisters(21, 4, {0, 1, 1, 2, 3, 4, 90, 47808});
        QVERIFY(connect(sim));
        if (getFirst) QVERIFY(get());
        const Held before = Held::of(sim);
        auto* field = page->findChild<QLineEdit*>(fieldName);
        QVERIFY(field);
        field->setText(text);
        field->setText(text + " "); // a change, whatever the text was
        field->setText(text);
        QCOMPARE(mark(), 1);
        QVERIFY(send());
        QCOMPARE(s->messages.texts(), QStringList({message}));
        QCOMPARE(s->messages.messages().at(0).kind, MsgKind::Error);
        // A refused Send makes no write requests, leaves the registers and the mark as they were,
        // and moves focus to the offending field.
        QCOMPARE(FunctionsSeen(sim, false).count(109), 0);
        QVERIFY(Held::of(sim) == before);
        QCOMPARE(mark(), 1);
        // QTRY_COMPARE retries until its timeout, since the focus change may arrive after send()
        // returns.
        QTRY_COMPARE(w->focusWidget(), page->findChild<QLineEdit*>(focus));
    }

    // The blocks go in order; the first that fails stops the Send.
    void failingBlockWrite_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("every"); // the failing write among that unit's writes
        QTest::addColumn<int>("written");
        // Unit 22's first write is the ID and its second is the name; unit 21's first write is the
        // options. So written counts the blocks that went through before the refusal: 0, 1 or 2.
        QTest::newRow("Device ID") << 22 << 1 << 0;
        QTest::newRow("Device Name") << 22 << 2 << 1;
        QTest::newRow("options") << 21 << 1 << 2;
    }
    void failingBlockWrite()
    {
        QFETCH(int, unit);
        QFETCH(int, every);
        QFETCH(int, written);
        SimHarness sim;
        QVERIFY(connect(sim));
        QVERIFY(get());
        const Held before = Held::of(sim);
        page->DeviceId->setText("77");
        page->DeviceName->setText("New");
        page->Comparison->click();
        // The unit is made to refuse the every-th function-109 write to the given unit.
        sim.unit().setFault(RefuseEvery(unit, 109, every));
        QVERIFY(send());
        QCOMPARE(s->messages.texts(), QStringList({SendError}));
        QCOMPARE(s->messages.messages().at(0).kind, MsgKind::Error);
        QCOMPARE(mark(), 1);
        const Held after = Held::of(sim);
        QCOMPARE(after.id, written >= 1 ? Regs({3076, 512, 77}) : before.id);
        QCOMPARE(after.name, written >= 2 ? nameRegisters("New") : before.name);
        QCOMPARE(after.options, before.options);
        // The writes seen are the blocks written plus the one that was refused.
        QCOMPARE(FunctionsSeen(sim, false).count(109), written + 1);
    }

    void getFailingOnSecondBlock()
    {
        SimHarness sim;
        sim.unit().setRegisters(22, 0, {3076, 514, 1000});
        QVERIFY(connect(sim));
        // The fields are set directly and the mark is cleared, so the failed Get's effect on both
        // can be checked.
        page->DeviceName->setText("Before");
        page->Comparison->setChecked(true);
        w->Marks().setMarked(ConfigPageId::BACnet, false);
        // Refusing the second read of unit 22 fails the name block. The ID block has already been
        // read and shown, and the options are never read.
        sim.unit().setFault(RefuseEvery(22, 107, 2));
        QVERIFY(get());
        QCOMPARE(s->messages.texts(), QStringList({"Error Retrieving BACnet Settings." + Refused}));
        QCOMPARE(s->messages.messages().at(0).kind, MsgKind::Error);
        QCOMPARE(page->DeviceId->text(), QString("132072"));
        QCOMPARE(page->DeviceName->text(), QString("Before"));
        QVERIFY(page->Comparison->isChecked()); // the options were not read
        // A failed Get does not mark the page.
        QCOMPARE(mark(), 0);
    }

    // Only printable ANSI X3.4 may be typed; what the unit gave may stay or go.
    void deviceNameFilter()
    {
        SimHarness sim;
        // The unit supplies a name containing the non-ASCII byte 0xE9.
        sim.unit().setRegisters(22, 3, nameRegisters("A\xE9"));
        QVERIFY(connect(sim));
        QVERIFY(get());
        QLineEdit* name = page->DeviceName;
        name->setFocus();
        name->end(false);
        // The é and the € are refused as they are typed, while ! and ~ are accepted.
        TypeText(name, QString::fromUtf8("!é€~"));
        QCOMPARE(name->text(), QString::fromLatin1("A\xE9!~"));
        name->home(false);
        // Delete at the start removes the 'A'. The é typed next is refused, so the one é left is
        // the unit's.
        QTest::keyClick(name, Qt::Key_Delete);
        TypeText(name, QString::fromUtf8("é"));
        QCOMPARE(name->text(), QString::fromLatin1("\xE9!~")); // one é, as the unit gave
        QVERIFY(send());
        // The unit's byte goes back unchanged in the name block.
        QCOMPARE(sim.unit().registers(22, 3, 11), nameRegisters("\xE9!~"));
    }

    void checkBoxesMarkOnlyWhenClicked()
    {
        SimHarness sim;
        QVERIFY(connect(sim));
        QCOMPARE(mark(), 0);
        // setChecked, as a Get uses it, enables the BBMD fields without marking the page; only the
        // click below marks it.
        page->ForeignDevice->setChecked(true); // as a Get does
        QVERIFY(page->BbmdPanel->isEnabled() && page->Bbmd[2]->isEnabled());
        QCOMPARE(mark(), 0);
        page->ForeignDevice->click();
        QVERIFY(!page->Bbmd[2]->isEnabled());
        QCOMPARE(mark(), 1);
    }

    // The boxes' hints come at once, without the usual delay.
    void hintsAtOnce()
    {
        // The BACnet tab is made visible by hand because no connection is made in this test.
        w->PageControl->setTabVisible(BACnetTab, true);
        w->PageControl->setCurrentIndex(BACnetTab);
        // Two moves inside the box, after which the hint is expected to be up at once, with no
        // wait.
        QTest::mouseMove(page->ForeignDevice, QPoint(4, 4));
        QTest::mouseMove(page->ForeignDevice, QPoint(6, 6));
        QCOMPARE(QToolTip::text(),
                 QString("Tick If Velmora Unit Needs to Register Itself With A BBMD"));
        QTest::mouseMove(page->Comparison, QPoint(6, 6));
        QVERIFY(QToolTip::text().startsWith("Tick If You Want To Enable The Comparison Between\n"));
    }
};

// QTEST_MAIN creates the application and runs every private slot, with init before and cleanup
// after each one.
QTEST_MAIN(TestBacnetPage)
#include "tst_bacnetpage.moc"
