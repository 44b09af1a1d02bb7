// The "Network" page end to end: Get, Send, validation, failing blocks, the
// network lock box and "Restart Unit", through the real window against the
// simulated unit, over the network and over a pseudo-terminal.
#include "app/ChangeMarks.h"
#include "app/MsgDisp.h"
#include "pages/G50Page.h"
#include "pages/NetworkPage.h"
#include "support/WindowQueries.h"
#include "support/WindowSession.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace
{
using U16 = QList<quint16>;
// The loopback address the simulated unit is reached at over the network.
const QString Address = QStringLiteral("127.0.0.70");
// Failure messages are the page's own line followed by this refusal line; "\r" separates the lines
// of a message.
const QString Refused =
    QStringLiteral("\rThe unit refused the request (exception 4: server device failure).");
const QString Invalid = QStringLiteral("Unable To Send New Network Settings Due To Invalid Data.");
// A successful Send gives this single message; the new settings need a restart before the unit
// applies them.
const QString SentOk = QStringLiteral(
    "Network Settings Transmitted OK.\rPlease restart the unit for these changes to take effect.");
// Asked before a restart when any page is marked.
const QString Unsent =
    QStringLiteral("There are changes that haven't been sent to the Velmora KRX-50.\rRestarting "
                   "the unit will discard these changes.\rOK to continue?");
const QString LockQuestion = QStringLiteral(
    "\"Allow Config Via Network\" is not ticked: this Send locks network configuration of the "
    "Velmora KRX-50.\rIt can then only be re-enabled over a serial connection.\rLock network "
    "configuration?");
// The question asked about settings that pass the page's checks, with the reason the unit may
// become unreachable in the middle.
QString reachQuestion(const QString& finding)
{
    return "These settings may leave the unit out of reach:\r" + finding + "\rSend them anyway?";
}
const QString Closes = QStringLiteral(
    "Restarting The Unit Will Close This Connection.\rAre You Sure You Want To Continue?");

// The twelve fields in order: IP address in 0 to 3, gateway in 4 to 7, subnet mask in 8 to 11.
QStringList texts(const NetworkPage* page)
{
    QStringList t;
    for (const QLineEdit* e : page->Octets)
        t << e->text();
    return t;
}
// Sets fields from the first one on; a shorter list leaves the remaining fields as they were.
void type(NetworkPage* page, const QStringList& t)
{
    for (int i = 0; i < t.size(); ++i)
        page->Octets[std::size_t(i)]->setText(t.at(i));
}
U16 ipBlock(SimHarness& sim)
{
    // Twelve registers of unit 20 from 7 on, one octet each, in the order of the fields: field i
    // lives in register 7 + i.
    return sim.unit().registers(20, 7, 12);
}
} // namespace

// Each test builds its own window and simulated unit through connectTcp, or directly in
// serialGetAndSend.
class TestNetworkPage : public QObject
{
    Q_OBJECT
    std::unique_ptr<WindowSession> s;
    std::unique_ptr<SimHarness> sim;
    NetworkPage* page = nullptr;

    // A window connected over the network; false where port 502 is closed to us.
    bool connectTcp(const krxsim::UnitOptions& options = {}, bool serviceMode = false)
    {
        // A fresh window, optionally in service mode, and a fresh unit with the given options;
        // page is re-pointed to the new window.
        s = std::make_unique<WindowSession>(serviceMode);
        sim = std::make_unique<SimHarness>(options);
        page = s->w->NetPage;
        return s->connectTcp(*sim, Address);
    }
    bool get() { return s->press(page->GetButton(), Request::NetworkGet); }
    bool send() { return s->press(page->SendButton(), Request::NetworkSend); }
    int mark() const { return s->mark(ConfigPageId::Network, NetworkTab, page->SendButton()); }

private slots:
    // The window is reset before the simulated unit it was connected to.
    void cleanup()
    {
        s.reset();
        sim.reset();
    }

    void getAndSend()
    {
        if (!connectTcp({}, true)) QSKIP("port 502 cannot be bound here (needs root)");
        // The Set button stays hidden over the network, service mode or not.
        QVERIFY(page->SetButton->isHidden()); // even in service mode
        sim->unit().setRegisters(20, 7, {10, 0, 0, 7, 10, 0, 0, 1, 255, 255, 255, 0});
        // With this value in unit 19's register 32 the Get leaves the box unticked;
        // lockRegisterTicksTheBox shows that every other value ticks it.
        sim->unit().setRegister(19, 32, 45851);
        QCOMPARE(texts(page), QStringList(12, QString())); // nothing read on connecting
        QCOMPARE(page->MacLabel->text(), QString("00:00:00:00:00:00"));
        QCOMPARE(page->FirmwareLabel->text(), QString("KT???? v?.??"));

        QVERIFY(get());
        QCOMPARE(s->messages.texts(), QStringList());
        // Octets are shown as three digits with leading zeros: 7 reads as "007".
        QCOMPARE(texts(page), QStringList({"010", "000", "000", "007", "010", "000", "000", "001",
                                           "255", "255", "255", "000"}));
        QCOMPARE(page->FirmwareLabel->text(), QString("KT2516 v1.40"));
        QCOMPARE(page->MacLabel->text(), QString("00:0e:61:01:02:03"));
        QVERIFY(!page->AllowConfig->isChecked());
        // StoredMac holds the same six bytes as the label, as numbers: 0x0e is 14 and 0x61 is 97.
        QCOMPARE(s->w->State().StoredMac, (std::array<std::uint16_t, 6>{0, 14, 97, 1, 2, 3}));
        QCOMPARE(mark(), 0); // a Get's own changes do not mark the page
        QVERIFY(!s->w->windows().busy->isVisible());

        page->Octets[3]->setText("8");
        QCOMPARE(mark(), 1);
        page->AllowConfig->setChecked(true);
        QVERIFY(send());
        QCOMPARE(s->messages.texts(), QStringList({SentOk}));
        QCOMPARE(s->messages.messages().at(0).kind, MsgKind::Information);
        QCOMPARE(ipBlock(*sim), U16({10, 0, 0, 8, 10, 0, 0, 1, 255, 255, 255, 0}));
        // A ticked box writes 0 to the lock register.
        QCOMPARE(sim->unit().registerValue(19, 32), quint16(0));
        QCOMPARE(mark(), 0);

        // A Get that read every block shows the unit's values again: the mark goes.
        page->AllowConfig->setChecked(false);
        // Unticking the box marks the page again.
        QCOMPARE(mark(), 1);
        QVERIFY(get());
        // The unit now holds 0 in the lock register, so the box comes back ticked, and the page
        // matches the unit, so the mark clears.
        QVERIFY(page->AllowConfig->isChecked());
        QCOMPARE(mark(), 0);
    }

    void lockRegisterTicksTheBox()
    {
        if (!connectTcp()) QSKIP("port 502 cannot be bound here (needs root)");
        // Each value follows one with the opposite meaning, so every Get shows a change.
        for (quint16 value : {45851, 0, 45851, 1, 45851, 65535, 45851}) {
            sim->unit().setRegister(19, 32, value);
            QVERIFY(get());
            // Only 45851 leaves the box unticked; 0, 1 and 65535 all tick it.
            QCOMPARE(page->AllowConfig->isChecked(), value != 45851);
        }
        QCOMPARE(s->messages.texts(), QStringList());
        // The box changes a Get makes never mark the page.
        QCOMPARE(mark(), 0);
    }

    void hiddenLockBoxSendsLocked()
    {
        krxsim::UnitOptions options;
        // With this firmware option the page hides the box.
        options.firmware = 133;
        if (!connectTcp(options)) QSKIP("port 502 cannot be bound here (needs root)");
        QVERIFY(page->AllowConfig->isHidden());
        type(page, {"192", "168", "1", "100", "192", "168", "1", "1", "255", "255", "255", "0"});
        QVERIFY(send());
        QCOMPARE(s->messages.texts(), QStringList({SentOk}));
        // A hidden box sends the locked value without asking the lock question, since the messages
        // hold only SentOk.
        QCOMPARE(sim->unit().registerValue(19, 32), quint16(45851));
    }

    // Unticking the box and sending over the network is the last network write the unit
    // takes: asked first. Over the pty no question comes (serialGetAndSend).
    void lockingOverTheNetworkAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << MsgAnswer::Yes;
        QTest::newRow("no") << MsgAnswer::No;
    }
    void lockingOverTheNetworkAsks()
    {
        QFETCH(int, answer);
        krxsim::UnitOptions options;
        // The unit then enforces the lock, so a locking Send would be the last network write it
        // accepts.
        options.enforceNetworkLock = true;
        if (!connectTcp(options)) QSKIP("port 502 cannot be bound here (needs root)");
        QVERIFY(get());
        QVERIFY(page->AllowConfig->isChecked());
        // Captured so that a No answer can be shown to leave the address block unchanged.
        const U16 before = ipBlock(*sim);
        page->Octets[3]->setText("8");
        page->AllowConfig->setChecked(false);
        s->messages.answerNext(answer);

        QVERIFY(send());
        const bool yes = answer == MsgAnswer::Yes;
        QCOMPARE(s->messages.texts(),
                 yes ? QStringList({LockQuestion, SentOk}) : QStringList({LockQuestion}));
        QCOMPARE(s->messages.messages().at(0).kind, MsgKind::Warning);
        QCOMPARE(s->messages.messages().at(0).buttons, MsgButtons::YesNo);
        QVERIFY(!s->w->windows().busy->isVisible());
        // A Yes writes twice, the address block and the lock register; a No writes nothing.
        QCOMPARE(ConfigWritesSeen(*sim, false), yes ? 2 : 0);
        QCOMPARE(ipBlock(*sim).at(3), quint16(yes ? 8 : before.at(3)));
        // After a No the lock register keeps the value the Get read, and the Get showed the box
        // ticked.
        QCOMPARE(sim->unit().registerValue(19, 32), quint16(yes ? 45851 : 0));
        QCOMPARE(mark(), yes ? 0 : 1);
        if (yes) return;
        // Still allowed: a second Send with the box ticked goes through unasked.
        page->AllowConfig->setChecked(true);
        QVERIFY(send());
        QCOMPARE(s->messages.texts().last(), SentOk);
        QCOMPARE(ipBlock(*sim).at(3), quint16(8));
    }

    // Addresses that pass the page's checks but leave the unit out of reach are asked
    // about after those checks and before the lock question.
    void unreachableSettingsAsk_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("finding");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("lock"); // the box unticked as well
        // The third mask octet is 0 while the fourth is 255, so the mask's 1 bits are not
        // contiguous.
        const QStringList hole{"192", "168", "1",   "100", "192", "168",
                               "1",   "1",   "255", "255", "0",   "255"};
        const QString holeText = "The subnet mask 255.255.0.255 is not contiguous: its 1 bits "
                                 "must all come before its 0 bits.";
        // The host octet 255 makes the IP the broadcast address of its /24 subnet.
        const QStringList broadcast{"192", "168", "1",   "255", "192", "168",
                                    "1",   "1",   "255", "255", "255", "0"};
        const QString broadcastText =
            "The IP address 192.168.1.255 is the broadcast address of its subnet 192.168.1.0/24.";
        const int yes = MsgAnswer::Yes, no = MsgAnswer::No;
        QTest::newRow("mask with a hole, yes") << hole << holeText << yes << false;
        QTest::newRow("mask with a hole, no") << hole << holeText << no << false;
        QTest::newRow("gateway outside, no")
            << QStringList{"192", "168", "1",   "100", "192", "168",
                           "2",   "1",   "255", "255", "255", "0"}
            << "The gateway 192.168.2.1 is outside the unit's subnet 192.168.1.0/24." << no
            << false;
        QTest::newRow("network address, yes")
            << QStringList{"192", "168", "1", "0", "192", "168", "1", "1", "255", "255", "255", "0"}
            << "The IP address 192.168.1.0 is the network address of its subnet 192.168.1.0/24."
            << yes << false;
        QTest::newRow("broadcast address, no") << broadcast << broadcastText << no << false;
        // With the box unticked as well, a Yes to the reach question is followed by the lock
        // question.
        QTest::newRow("broadcast and lock, yes") << broadcast << broadcastText << yes << true;
        QTest::newRow("broadcast and lock, no") << broadcast << broadcastText << no << true;
    }
    void unreachableSettingsAsk()
    {
        QFETCH(QStringList, typed);
        QFETCH(QString, finding);
        QFETCH(int, answer);
        QFETCH(bool, lock);
        if (!connectTcp()) QSKIP("port 502 cannot be bound here (needs root)");
        QVERIFY(get());
        const U16 before = ipBlock(*sim);
        type(page, typed);
        page->AllowConfig->setChecked(!lock);
        // The page's own check comes first and alone.
        page->Octets[0]->setText("");
        // An empty field fails the page's own check: only the invalid-data message appears, and
        // the reach question is never asked.
        QVERIFY(send());
        QCOMPARE(s->messages.texts(), QStringList({Invalid}));
        s->messages.clear();
        page->Octets[0]->setText(typed.first());
        s->messages.answerNext(answer); // then Yes to the lock question, if it comes

        QVERIFY(send());
        const bool yes = answer == MsgAnswer::Yes;
        // The reach question always comes first. Only after a Yes do the lock question, when the
        // box is unticked, and the success message follow.
        QStringList expected{reachQuestion(finding)};
        if (yes) expected << (lock ? QStringList{LockQuestion, SentOk} : QStringList{SentOk});
        QCOMPARE(s->messages.texts(), expected);
        QCOMPARE(s->messages.messages().at(0).kind, MsgKind::Warning);
        QCOMPARE(s->messages.messages().at(0).buttons, MsgButtons::YesNo);
        QVERIFY(!s->w->windows().busy->isVisible());
        U16 sent;
        // Converts the typed strings into the registers a Send would write; "1" becomes 1.
        for (const QString& t : typed)
            sent << t.toUShort();
        QCOMPARE(ipBlock(*sim), yes ? sent : before);
        // The lock value is written only when the Send goes ahead with the box unticked; otherwise
        // the register keeps 0.
        QCOMPARE(sim->unit().registerValue(19, 32), quint16(yes && lock ? 45851 : 0));
        // A No to the reach question writes neither the block nor the lock register.
        QCOMPARE(ConfigWritesSeen(*sim, false), yes ? 2 : 0);
        QCOMPARE(mark(), yes ? 0 : 1);
    }

    void invalidFieldWritesNothing_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("unitValue"); // held by the field's register; -1: no Get first
        // Right after connecting every field is empty, so the Send fails without any Get.
        QTest::newRow("empty after connecting") << 0 << QString() << -1;
        QTest::newRow("256 in gateway 2") << 5 << "256" << 0;
        QTest::newRow("-1 in mask 4") << 11 << "-1" << 0;
        QTest::newRow("letters in IP 3") << 2 << "a" << 0;
        // The unit holds a value above 255, which the Get shows as it stands and the Send then
        // refuses.
        QTest::newRow("300 read from the unit") << 8 << QString() << 300;
        QTest::newRow("1000 read from the unit") << 9 << QString() << 1000;
    }
    void invalidFieldWritesNothing()
    {
        QFETCH(int, field);
        QFETCH(QString, typed);
        QFETCH(int, unitValue);
        if (!connectTcp()) QSKIP("port 502 cannot be bound here (needs root)");
        // Zero rows change no register, but they still do a Get first.
        if (unitValue > 0) sim->unit().setRegister(20, 7 + field, quint16(unitValue));
        // A unitValue of -1 skips the Get; 0 and positive values read first.
        const bool readFirst = unitValue >= 0;
        // Captured before the Get, so the comparison proves the Send wrote nothing at all.
        const U16 before = ipBlock(*sim);
        if (readFirst) QVERIFY(get());
        if (!typed.isEmpty()) page->Octets[std::size_t(field)]->setText(typed);
        if (unitValue > 0) // whole, not cut to three digits
            QCOMPARE(page->Octets[std::size_t(field)]->text(), QString::number(unitValue));
        page->AllowConfig->toggle(); // marks the page, so that Send can be pressed
        const int marked = mark();
        // Focus moves away so that the later check proves the failed Send returns focus to the bad
        // field.
        page->GetButton()->setFocus();

        QVERIFY(send());
        QCOMPARE(s->messages.texts(), QStringList({Invalid}));
        QCOMPARE(s->messages.messages().at(0).kind, MsgKind::Error);
        // The error comes with a beep.
        QVERIFY(s->messages.messages().at(0).beeped);
        QCOMPARE(ConfigWritesSeen(*sim, false), 0);
        QCOMPARE(ipBlock(*sim), before);
        QVERIFY(!s->w->windows().busy->isVisible());
        // Retried, since the focus may only arrive once events have been processed.
        QTRY_COMPARE(s->w->focusWidget(), page->Octets[std::size_t(field)]);
        // A refused Send leaves the mark as it was.
        QCOMPARE(mark(), marked);
    }

    void failingWrite_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("function");
        QTest::addColumn<bool>("blockWritten");
        // Refusing the block write stops the Send before it reaches the lock register.
        QTest::newRow("address block") << 20 << 109 << false;
        // Refusing the lock write comes after the block has already been written.
        QTest::newRow("lock register") << 19 << 103 << true;
    }
    void failingWrite()
    {
        QFETCH(int, unit);
        QFETCH(int, function);
        QFETCH(bool, blockWritten);
        if (!connectTcp()) QSKIP("port 502 cannot be bound here (needs root)");
        sim->unit().setRegister(19, 32, 45851);
        QVERIFY(get());
        sim->unit().setFault(RefuseEvery(unit, function));
        page->Octets[3]->setText("42");
        page->AllowConfig->setChecked(true);
        QVERIFY(send());
        QCOMPARE(s->messages.texts(),
                 QStringList({"Error Transmitting Network Settings." + Refused}));
        QCOMPARE(s->messages.messages().at(0).kind, MsgKind::Error);
        // Register 10 is field 3. It shows 42 only when the block write went through, and keeps
        // the unit's 100 otherwise.
        QCOMPARE(sim->unit().registerValue(20, 10), quint16(blockWritten ? 42 : 100));
        // The ticked box would write 0, but that write is either refused or never sent, so 45851
        // stays.
        QCOMPARE(sim->unit().registerValue(19, 32), quint16(45851));
        // The lock write follows only a good block write.
        QCOMPARE(FunctionsSeen(*sim, false).count(103), blockWritten ? 1 : 0);
        // A failed Send keeps the mark.
        QCOMPARE(mark(), 1);
    }

    void failingRead_data()
    {
        QTest::addColumn<int>("unit");
        // The data rows show the Get reads the address block from unit 20 first, then unit 19's
        // identity, then unit 19's lock register.
        QTest::addColumn<int>("every"); // the Nth read of that unit fails
        QTest::addColumn<int>("blocksRead");
        QTest::newRow("addresses") << 20 << 1 << 0;
        // The first unit 19 read fails after the address block was read: one block read.
        QTest::newRow("identity") << 19 << 1 << 1;
        // The second unit 19 read, the lock register, fails after both earlier blocks: two blocks
        // read.
        QTest::newRow("lock") << 19 << 2 << 2;
    }
    void failingRead()
    {
        QFETCH(int, unit);
        QFETCH(int, every);
        QFETCH(int, blocksRead);
        if (!connectTcp()) QSKIP("port 502 cannot be bound here (needs root)");
        QVERIFY(get());
        const QStringList oldTexts = texts(page);
        QVERIFY(page->AllowConfig->isChecked());
        // Changes IP octets 0 to 3, so the first field shows whether the address block was read.
        sim->unit().setRegisters(20, 7, {10, 1, 2, 3});
        // New identity values, which appear in the firmware and MAC labels only when that block is
        // read.
        sim->unit().setRegisters(19, 21, {150, 0xaa, 0xbb});
        // Would untick the box, but the lock read never succeeds in any row, so the box stays
        // ticked.
        sim->unit().setRegister(19, 32, 45851);
        sim->unit().setFault(RefuseEvery(unit, 107, every));

        QVERIFY(get());
        QCOMPARE(s->messages.texts(),
                 QStringList({"Error Retrieving Network Settings." + Refused}));
        QCOMPARE(s->messages.messages().at(0).kind, MsgKind::Error);
        // "010" if the new address block arrived, otherwise the "192" from the first Get.
        QCOMPARE(texts(page).first(), QString(blocksRead >= 1 ? "010" : "192"));
        // Fields 4 to 11 hold the same values in both reads, so they match the earlier texts
        // either way.
        QCOMPARE(texts(page).mid(4), oldTexts.mid(4));
        QCOMPARE(page->FirmwareLabel->text(),
                 QString(blocksRead >= 2 ? "KT2516 v1.50" : "KT2516 v1.40"));
        QCOMPARE(page->MacLabel->text(),
                 QString(blocksRead >= 2 ? "aa:bb:61:01:02:03" : "00:0e:61:01:02:03"));
        QCOMPARE(s->w->State().StoredMac[0], quint16(blocksRead >= 2 ? 0xaa : 0));
        QVERIFY(page->AllowConfig->isChecked());
        // A failed Get leaves the page unmarked.
        QCOMPARE(mark(), 0);
    }

    void restart_data()
    {
        QTest::addColumn<bool>("marked");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("questions");
        QTest::addColumn<bool>("restarts");
        const int yes = MsgAnswer::Yes, no = MsgAnswer::No;
        // With no page marked only the connection question comes.
        QTest::newRow("unmarked, yes") << false << QList<int>{yes} << QStringList{Closes} << true;
        QTest::newRow("unmarked, no") << false << QList<int>{no} << QStringList{Closes} << false;
        QTest::newRow("marked, yes, yes")
            << true << QList<int>{yes, yes} << QStringList{Unsent, Closes} << true;
        // A No to the unsent-changes question ends it before the connection question.
        QTest::newRow("marked, no") << true << QList<int>{no} << QStringList{Unsent} << false;
        QTest::newRow("marked, yes, no")
            << true << QList<int>{yes, no} << QStringList{Unsent, Closes} << false;
    }
    void restart()
    {
        QFETCH(bool, marked);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, questions);
        QFETCH(bool, restarts);
        if (!connectTcp()) QSKIP("port 502 cannot be bound here (needs root)");
        // An edit on another page is enough to make the restart ask about unsent changes.
        if (marked) s->w->G50Pg->Octets[0]->setText("1"); // any page's mark counts
        // Answers are queued in the order the questions will come.
        for (int a : answers)
            s->messages.answerNext(a);
        page->RestartButton->click();
        QCOMPARE(s->messages.texts(), questions);
        for (const MessageRecord& m : s->messages.messages()) {
            QCOMPARE(m.kind, MsgKind::Warning);
            QCOMPARE(m.buttons, MsgButtons::YesNo);
        }
        // The restart request is raised only when every question got a Yes.
        QCOMPARE(s->w->State().Flags.isRaised(Request::Restart), restarts);
        if (!restarts) {
            QVERIFY(!s->w->windows().busy->isVisible());
            return;
        }
        QCOMPARE(s->w->windows().busy->text(), QString("Transmitting Restart Command...."));
        QVERIFY(s->w->isEnabled()); // a restart click locks nothing
        // Waits up to 15 seconds for the window to drop the connection after the restart command.
        QTRY_VERIFY_WITH_TIMEOUT(s->disconnected(), 15000);
        QVERIFY(sim->unit().isRestarting());
        // Compares the last request the unit received, from its seventh byte on, with the expected
        // command bytes.
        QCOMPARE(sim->requests().last().mid(6), QByteArray::fromHex("1367001d202a"));
        QCOMPARE(s->messages.texts(), questions); // no message follows a good restart
        // Once disconnected, the window shows only the connection tab.
        QCOMPARE(VisibleTabs(s->w->PageControl), QStringList({"Choose Connection"}));
    }

    void failingRestartKeepsTheConnection()
    {
        if (!connectTcp()) QSKIP("port 502 cannot be bound here (needs root)");
        // The unit refuses function 103 on unit 19, which makes the restart command fail.
        sim->unit().setFault(RefuseEvery(19, 103));
        page->RestartButton->click();
        // Two messages: the connection question, left to its default answer, then the error.
        QTRY_VERIFY_WITH_TIMEOUT(s->messages.texts().size() == 2, 15000);
        QCOMPARE(s->messages.texts().at(1),
                 QString("Error Transmitting Restart Command." + Refused));
        QCOMPARE(s->messages.messages().at(1).kind, MsgKind::Error);
        // The refused command did not restart the unit, and the connection stays open.
        QVERIFY(!sim->unit().isRestarting());
        QVERIFY(!s->w->windows().busy->isVisible());
        QTest::qWait(2500); // a close would begin at the next dispatcher tick
        QVERIFY(s->w->CloseConnection1->isEnabled());
        QVERIFY(!s->w->State().ClosingRequested);
    }

    void serialGetAndSend()
    {
        // Service mode, like getAndSend, but over the serial line, where the Set button shows.
        s = std::make_unique<WindowSession>(true);
        sim = std::make_unique<SimHarness>();
        page = s->w->NetPage;
        QVERIFY(s->connectSerial(*sim));
        QVERIFY(!page->SetButton->isHidden()); // service mode on a serial line
        QVERIFY(get());
        QCOMPARE(s->messages.texts(), QStringList());
        // The simulated unit's default settings, with leading zeros added for display.
        QCOMPARE(texts(page), QStringList({"192", "168", "001", "100", "192", "168", "001", "001",
                                           "255", "255", "255", "000"}));
        QCOMPARE(page->MacLabel->text(), QString("00:0e:61:01:02:03"));
        QVERIFY(page->AllowConfig->isChecked());

        type(page, {"10", "20", "30", "40", "10", "20", "30", "1", "255", "0", "0", "0"});
        // Unticking the box over the serial line locks without asking: only SentOk follows.
        page->AllowConfig->setChecked(false);
        QCOMPARE(mark(), 1);
        QVERIFY(send());
        QCOMPARE(s->messages.texts(), QStringList({SentOk}));
        QCOMPARE(ipBlock(*sim), U16({10, 20, 30, 40, 10, 20, 30, 1, 255, 0, 0, 0}));
        // The unticked box writes 45851, the value that makes a later Get show it unticked.
        QCOMPARE(sim->unit().registerValue(19, 32), quint16(45851));
        QCOMPARE(mark(), 0);

        // The page is unmarked after the Send, so the connection question is the only one asked.
        s->messages.answerNext(MsgAnswer::Yes);
        page->RestartButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(s->disconnected(), 15000);
        QVERIFY(sim->unit().isRestarting());
        // Closes is the last message; a good restart adds none after it.
        QCOMPARE(s->messages.texts().last(), Closes);
    }
};

QTEST_MAIN(TestNetworkPage)
#include "tst_networkpage.moc"
