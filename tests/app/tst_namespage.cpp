// The "Unit Names" page through the real window: the 100 names against the
// simulated unit over both links, and the name editor on the real grid.
#include "app/ChangeMarks.h"
#include "app/MsgDisp.h"
#include "pages/NamesPage.h"
#include "support/WindowSession.h"

#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

using Regs = QVector<quint16>;

namespace
{
// One name's ten registers: a length byte, then the characters.
Regs nameRegisters(const QByteArray& chars)
{
    // The length byte comes first: for "N005" b becomes the byte 4 followed by "N005", five bytes
    // before padding.
    QByteArray b = char(chars.size()) + chars;
    // Pads with zeros to twenty bytes, which makes ten registers. A name longer than 19 bytes
    // would lose its tail here; unitName(100) has exactly 19, so it fills the block.
    b.resize(20, '\0');
    Regs r;
    for (int i = 0; i < 20; i += 2)
        r << quint16(quint8(b[i]) << 8 | quint8(b[i + 1]));
    return r;
}

// Lays names 1 to 100 out back to back, ten registers each, so name n starts at register (n - 1) *
// 10 and the whole table spans 1000 registers.
Regs allNames(const std::function<QByteArray(int)>& name)
{
    Regs r;
    for (int n = 1; n <= 100; ++n)
        r += nameRegisters(name(n));
    return r;
}

// The second line of a failure message after the simulated unit's default exception.
const QString Refused =
    QStringLiteral("\rThe unit refused the request (exception 4: server device failure).");

QByteArray numbered(const char* prefix, int n)
{
    // Zero-pads the number to three digits: numbered("N", 5) gives "N005" and numbered("Unit",
    // 100) gives "Unit100".
    return prefix + QByteArray::number(n).rightJustified(3, '0');
}

// Names with an empty one, a full one and bytes a user could never type.
QByteArray unitName(int n)
{
    // The explicit size keeps the embedded zero byte and the trailing "z", which a plain C-string
    // constructor would cut off.
    if (n == 5) return QByteArray("a!\xE9\x00z", 5);
    // An empty name yields a length byte of 0 and ten all-zero registers.
    if (n == 7) return QByteArray();
    // Nineteen characters, the most that fit after the length byte in twenty bytes.
    if (n == 100) return QByteArray("ABCDEFGHIJKLMNOPQRS");
    return numbered("N", n);
}
} // namespace

// Each test function gets a new WindowSession from init(). The raw pointers below point into that
// session's window and are reset together with it.
class TestNamesPage : public QObject
{
    Q_OBJECT
    std::unique_ptr<WindowSession> s;
    TMainForm* w = nullptr;
    NamesPage* page = nullptr;
    QTableWidget* grid = nullptr;
    QLineEdit* editor = nullptr;

    // The page's change mark as the session reports it. These tests expect 0 after a good Get or
    // Send and 1 after edits or the defaults.
    int mark() const { return s->mark(ConfigPageId::Names, NamesTab, page->SendButton()); }
    // This member hides QObject::connect inside the class, which is why the timer hookup in
    // fullGetAndSend qualifies its call. On a failed connect it returns false without switching
    // tabs.
    bool connect(SimHarness& sim, bool serial)
    {
        if (!(serial ? s->connectSerial(sim) : s->connectTcp(sim, "127.0.0.81"))) return false;
        w->PageControl->setCurrentIndex(NamesTab);
        return true;
    }
    // Rows are 1-based and stop at 100, so the system rows from 101 on are never included.
    QStringList names() const
    {
        QStringList r;
        for (int row = 1; row <= 100; ++row)
            r << page->name(row);
        return r;
    }
    // The expected grid: unit names up to row last, then what stood there before.
    static QStringList shown(const std::function<QByteArray(int)>& name, int last,
                             const std::function<QByteArray(int)>& before)
    {
        QStringList r;
        for (int n = 1; n <= 100; ++n)
            r << QString::fromLatin1(n <= last ? name(n) : before(n));
        return r;
    }
    // The grid row is row - 1. Scrolling first brings the cell into the viewport, so its visual
    // rect, and with it the click point, lands on the cell.
    void clickName(int row)
    {
        QTableWidgetItem* cell = grid->item(row - 1, NamesPage::NameColumn);
        grid->scrollToItem(cell);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualItemRect(cell).center());
    }
    // The user's way: click the cell, type, leave it with Down.
    void typeName(int row, const char* text)
    {
        s->activate(); // the editor takes the focus only in the active window
        QVERIFY(s->active);
        clickName(row);
        QTest::keyClicks(editor, text);
        // Down leaves the editor and stores its text. The QCOMPARE that follows checks that the
        // store happened.
        QTest::keyClick(editor, Qt::Key_Down);
        QCOMPARE(page->name(row), QString(text));
    }
    // Checks that the editor sits exactly over the cell, shows the stored name and holds the
    // focus.
    bool editorOver(int row) const
    {
        const QRect cell = grid->visualItemRect(grid->item(row - 1, NamesPage::NameColumn));
        // visualItemRect is in viewport coordinates while the editor's geometry is relative to its
        // parent, so the corner is mapped before the two are compared.
        const QPoint at = grid->viewport()->mapTo(editor->parentWidget(), cell.topLeft());
        return editor->isVisible() && editor->geometry() == QRect(at, cell.size()) &&
               editor->text() == page->name(row) && editor->hasFocus();
    }
    // Shows the Names tab without any connection, for the tests that only exercise the editor and
    // the grid.
    void showNamesPage()
    {
        w->PageControl->setTabVisible(NamesTab, true);
        w->PageControl->setCurrentIndex(NamesTab);
        QVERIFY(s->active);
    }

private slots:
    void init()
    {
        // Qt Test calls init before each test function and each data row, so no grid or mark state
        // carries over between them.
        s = std::make_unique<WindowSession>();
        w = s->w.get();
        page = w->NamesPg;
        grid = page->Grid;
        editor = page->Editor;
    }
    void cleanup() { s.reset(); }

    void fullGetAndSend_data()
    {
        // Every row runs the same Get and Send once over the network and once over the serial
        // line.
        QTest::addColumn<bool>("serial");
        QTest::newRow("network") << false;
        QTest::newRow("serial line") << true;
    }
    void fullGetAndSend()
    {
        QFETCH(bool, serial);
        SimHarness sim;
        // Fills the unit's whole name table with unitName, including the empty, full and
        // untypeable names.
        sim.unit().setRegisters(26, 0, allNames(unitName));
        QVERIFY(connect(sim, serial));

        // The busy window's percentage moves while the names come in.
        QStringList busyTexts;
        QTimer sampler;
        // A zero-interval timer fires whenever the event loop is idle, so each busy-window text
        // visible while press() spins the loop gets sampled.
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            const QString t = w->windows().busy->text();
            // Only changes are kept, so busyTexts counts the distinct percentages that were shown.
            if (busyTexts.isEmpty() || busyTexts.last() != t) busyTexts << t;
        });
        sampler.start(0);
        QVERIFY(s->press(page->GetButton(), Request::NamesGet));
        sampler.stop();
        QCOMPARE(s->messages.texts(), QStringList({"Object Names Retrieved OK."}));
        QCOMPARE(s->messages.messages().at(0).kind, MsgKind::Information);
        QCOMPARE(names(), shown(unitName, 100, unitName));
        // NameList holds the same names at indices 1 to 100, which lines them up with the 1-based
        // row numbers.
        QCOMPARE(page->NameList.mid(1, 100), names());
        QCOMPARE(w->windows().busy->text(), QString("Retrieving Object Names....100%"));
        if (serial) // a network read blocks the event thread; the serial wait does not
            QVERIFY2(busyTexts.size() > 10, qPrintable(busyTexts.join(", ")));
        // Filling the grid from a Get does not mark the page.
        QCOMPARE(mark(), 0);

        clickName(2);
        QVERIFY(editorOver(2));
        QTest::keyClicks(editor, "Hall 2");
        QTest::keyClick(editor, Qt::Key_Down);
        // One edit that the user commits marks the page.
        QCOMPARE(mark(), 1);
        // Cleared so that only the Send's own message is compared next.
        s->messages.clear();
        QVERIFY(s->press(page->SendButton(), Request::NamesSend));
        QCOMPARE(s->messages.texts(), QStringList({"Object Names Transmitted OK."}));
        QCOMPARE(s->messages.messages().at(0).kind, MsgKind::Information);
        QCOMPARE(w->windows().busy->text(), QString("Transmitting Object Names....100%"));
        const auto expected = [](int n) { return n == 2 ? QByteArray("Hall 2") : unitName(n); };
        // Only name 2 differs on the unit; every other name is written back with the value the Get
        // read.
        QCOMPARE(sim.unit().registers(26, 0, 1000), allNames(expected));
        // After a full Get all 100 rows belong to the grid, so the Send writes each of them, one
        // function 109 request per name.
        QCOMPARE(FunctionsSeen(sim, serial).count(109), 100);
        QCOMPARE(mark(), 0);
    }

    void getFailingAtName37()
    {
        SimHarness sim;
        sim.unit().setRegisters(26, 0, allNames([](int n) { return numbered("N", n); }));
        QVERIFY(connect(sim, false));
        // The defaults first fill every row with UnitNNN and mark the page. They remain visible in
        // the rows the failing Get never reaches.
        page->DefaultsButton->click();
        // The 37th function 107 request to unit 26 is refused: names 1 to 36 arrive, the read
        // stops there and the progress stays at 37%.
        sim.unit().setFault(RefuseEvery(26, 107, 37));
        QVERIFY(s->press(page->GetButton(), Request::NamesGet));
        QCOMPARE(s->messages.texts(), QStringList({"Error Retrieving Object Names." + Refused}));
        QCOMPARE(s->messages.messages().at(0).kind, MsgKind::Error);
        QCOMPARE(names(), shown([](int n) { return numbered("N", n); }, 36,
                                [](int n) { return numbered("Unit", n); }));
        QCOMPARE(w->windows().busy->text(), QString("Retrieving Object Names....37%"));
        QCOMPARE(mark(), 1); // by the defaults; a Get neither sets nor clears the mark
    }

    void defaultsThenSend()
    {
        SimHarness sim;
        sim.unit().setRegisters(26, 0, allNames([](int n) { return numbered("Old", n); }));
        QVERIFY(connect(sim, true));
        // The defaults mark the page but write nothing to the unit.
        page->DefaultsButton->click();
        QCOMPARE(mark(), 1);
        QCOMPARE(FunctionsSeen(sim, true).count(109), 0);
        // With last = 0 the name function is never called, so an empty std::function is enough
        // here.
        QCOMPARE(names(), shown({}, 0, [](int n) { return numbered("Unit", n); }));
        QVERIFY(s->press(page->SendButton(), Request::NamesSend));
        QCOMPARE(s->messages.texts(), QStringList({"Object Names Transmitted OK."}));
        QCOMPARE(sim.unit().registers(26, 0, 1000),
                 allNames([](int n) { return numbered("Unit", n); }));
        QCOMPARE(page->name(101), QString("Sys_Mnet_State")); // the system rows stay
        QCOMPARE(mark(), 0);
    }

    void sendFailingPartway()
    {
        SimHarness sim;
        sim.unit().setRegisters(26, 0, allNames([](int n) { return numbered("Old", n); }));
        QVERIFY(connect(sim, true));
        page->DefaultsButton->click();
        // The tenth write is refused: names 1 to 9 already hold UnitNNN and names 10 to 100 keep
        // OldNNN.
        sim.unit().setFault(RefuseEvery(26, 109, 10));
        QVERIFY(s->press(page->SendButton(), Request::NamesSend));
        QCOMPARE(s->messages.texts(), QStringList({"Error Transmitting Object Names." + Refused}));
        QCOMPARE(s->messages.messages().at(0).kind, MsgKind::Error);
        QCOMPARE(sim.unit().registers(26, 0, 1000),
                 allNames([](int n) { return numbered(n < 10 ? "Unit" : "Old", n); }));
        // The count includes the refused tenth request, and nothing is sent after it.
        QCOMPARE(FunctionsSeen(sim, true).count(109), 10);
        // A Send that fails partway leaves the mark set.
        QCOMPARE(mark(), 1);
    }

    // A Send writes only the names the grid holds from a Get, the defaults or the user's
    // own edits since the connection opened; the unit keeps every other name.
    void sendBeforeGetKeepsUnseenNames_data()
    {
        QTest::addColumn<bool>("serial");
        QTest::newRow("network") << false;
        QTest::newRow("serial line") << true;
    }
    void sendBeforeGetKeepsUnseenNames()
    {
        QFETCH(bool, serial);
        SimHarness sim;
        const auto old = [](int n) { return numbered("Old", n); };
        sim.unit().setRegisters(26, 0, allNames(old));
        QVERIFY(connect(sim, serial));
        // No Get before this edit, so row 3 is the only row the grid owns on this connection.
        typeName(3, "Hall 3");
        QCOMPARE(mark(), 1);
        QVERIFY(s->press(page->SendButton(), Request::NamesSend));
        QCOMPARE(s->messages.texts(), QStringList({"Object Names Transmitted OK."}));
        QCOMPARE(sim.unit().registers(26, 0, 1000),
                 allNames([&](int n) { return n == 3 ? QByteArray("Hall 3") : old(n); }));
        // A single write, for row 3 alone.
        QCOMPARE(FunctionsSeen(sim, serial).count(109), 1);
        QCOMPARE(mark(), 0);

        // The defaults filled every row of that connection, none of the next one.
        page->DefaultsButton->click();
        w->CloseConnection1->trigger(); // the unsent defaults are discarded (Yes)
        QTRY_VERIFY(s->disconnected());
        (serial ? w->ConnPage->ViaComButton : w->ConnPage->ViaNetworkButton)->click();
        // Reconnected over the same kind of link.
        QVERIFY(w->CloseConnection1->isEnabled());
        w->PageControl->setCurrentIndex(NamesTab);
        // The defaults of the closed connection no longer count: on the new connection only row 4
        // is the grid's to write.
        typeName(4, "Hall 4");
        s->messages.clear();
        QVERIFY(s->press(page->SendButton(), Request::NamesSend));
        QCOMPARE(s->messages.texts(), QStringList({"Object Names Transmitted OK."}));
        // Row 3 keeps "Hall 3" from the earlier Send, because the unit stored it then.
        QCOMPARE(sim.unit().registers(26, 0, 1000), allNames([&](int n) {
                     return n == 3 ? QByteArray("Hall 3") : n == 4 ? QByteArray("Hall 4") : old(n);
                 }));
        // The count covers both connections: one write each.
        QCOMPARE(FunctionsSeen(sim, serial).count(109), 2);
    }

    void sendAfterPartialGet()
    {
        SimHarness sim;
        const auto old = [](int n) { return numbered("Old", n); };
        sim.unit().setRegisters(26, 0, allNames(old));
        QVERIFY(connect(sim, false));
        // The Get reads names 1 to 36 and is refused at name 37. Clearing the fault afterwards
        // lets the Send go through.
        sim.unit().setFault(RefuseEvery(26, 107, 37));
        QVERIFY(s->press(page->GetButton(), Request::NamesGet));
        sim.unit().clearFaults();
        typeName(50, "Hall 50");
        // Names the unit took meanwhile, from elsewhere: only rows 1-36 and 50 are
        // the grid's to write back.
        sim.unit().setRegisters(26, 0, allNames([](int n) { return numbered("New", n); }));
        s->messages.clear();
        QVERIFY(s->press(page->SendButton(), Request::NamesSend));
        QCOMPARE(s->messages.texts(), QStringList({"Object Names Transmitted OK."}));
        // Rows 1 to 36 are written back with the old values from the Get, overwriting the unit's
        // newer names; row 50 carries the edit; every other row keeps what the unit took
        // meanwhile.
        QCOMPARE(sim.unit().registers(26, 0, 1000), allNames([&](int n) {
                     return n <= 36 ? old(n) : n == 50 ? QByteArray("Hall 50") : numbered("New", n);
                 }));
        // 36 rows from the Get plus the edited row 50 make 37 writes.
        QCOMPARE(FunctionsSeen(sim, false).count(109), 37);
        // The progress reaches 100% even though only 37 of the 100 names are written.
        QCOMPARE(w->windows().busy->text(), QString("Transmitting Object Names....100%"));
    }

    void editorKeys_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<int>("row");
        // The expected row is 1-based. Leaving row 100 lands on the first system row, where no
        // editor opens.
        QTest::newRow("Down on 100") << 100 << int(Qt::Key_Down) << false << 101;
        // Page Down moves five rows in these cases: 98 to 103, 99 to 104 and 100 to 105.
        QTest::newRow("Page Down on 98") << 98 << int(Qt::Key_PageDown) << false << 103;
        QTest::newRow("Page Down on 100") << 100 << int(Qt::Key_PageDown) << false << 105;
        QTest::newRow("Page Down on 99") << 99 << int(Qt::Key_PageDown) << false << 104;
        // Page Up stops at row 1 rather than going five rows up from row 3.
        QTest::newRow("Page Up on 3") << 3 << int(Qt::Key_PageUp) << false << 1;
        QTest::newRow("Page Up on 50") << 50 << int(Qt::Key_PageUp) << false << 45;
        QTest::newRow("Up on 1") << 1 << int(Qt::Key_Up) << false << 1;
        QTest::newRow("Up on 20") << 20 << int(Qt::Key_Up) << false << 19;
        // Return and keypad Enter both store the text and move down one row, like Down.
        QTest::newRow("Enter on 20") << 20 << int(Qt::Key_Return) << false << 21;
        QTest::newRow("keypad Enter on 20") << 20 << int(Qt::Key_Enter) << false << 21;
        // With Shift held the key stays with the editor instead of moving the grid.
        QTest::newRow("Shift+Down stays") << 20 << int(Qt::Key_Down) << true << 20;
        QTest::newRow("Shift+Page Up stays") << 20 << int(Qt::Key_PageUp) << true << 20;
    }
    void editorKeys()
    {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(bool, shift);
        QFETCH(int, row);
        showNamesPage();
        // The defaults give every row a known text, "Unit" plus three digits, to compare against.
        page->DefaultsButton->click();
        clickName(start);
        QVERIFY(editorOver(start));
        // Clicking a cell opens the editor with its whole text selected, so the typing below
        // replaces it.
        QCOMPARE(editor->selectedText(), QString("Unit%1").arg(start, 3, 10, QLatin1Char('0')));
        QTest::keyClicks(editor, "Typed");
        QTest::keyClick(editor, Qt::Key(key), shift ? Qt::ShiftModifier : Qt::NoModifier);
        // currentRow is 0-based while the expected row is 1-based.
        QCOMPARE(grid->currentRow() + 1, row);
        QCOMPARE(grid->currentColumn(), int(NamesPage::NameColumn));
        if (shift) { // left to the editor: nothing moves or is stored
            QCOMPARE(editor->text(), QString("Typed"));
            QVERIFY(editor->isVisible() && editor->hasFocus());
            QCOMPARE(page->name(start), QString("Unit%1").arg(start, 3, 10, QLatin1Char('0')));
            return;
        }
        QCOMPARE(page->name(start), QString("Typed"));
        // Rows past 100 are system rows: the editor closes rather than moving onto them.
        if (row > 100) {
            QVERIFY(editor->isHidden());
        } else {
            QVERIFY(editorOver(row));
            // The editor opens on the new row with that row's text selected again.
            QCOMPARE(editor->selectedText(), page->name(row));
        }
    }

    void editorFilterAndMark()
    {
        showNamesPage();
        // The name holds a character the editor would refuse to take from the keyboard.
        page->setName(6, QString::fromLatin1("a!\xE9")); // as a Get leaves a unit's name
        clickName(4);
        clickName(6);
        QVERIFY(editorOver(6));
        // Opening the editor on row 6 after row 4 leaves the mark untouched.
        QCOMPARE(mark(), 0); // placing a cell's text is no change
        // End drops the selection, so the typed characters are appended instead of replacing the
        // name.
        QTest::keyClick(editor, Qt::Key_End);
        TypeText(editor, QString::fromUtf8("!;é\"$%'=?@^`|~A-1"));
        // Only "A-1" gets in. The other characters are refused as typed input, while the
        // untypeable character already in the name stays.
        QCOMPARE(editor->text(), QString::fromLatin1("a!\xE9") + "A-1");
        QCOMPARE(mark(), 1);
        TypeText(editor, " #&()*+,./:<>");
        // Three characters of name plus "A-1" plus these thirteen make nineteen, the limit.
        // Backspace then removes ">" and leaves eighteen.
        QTest::keyClick(editor, Qt::Key_Backspace);
        QCOMPARE(editor->text(), QString::fromLatin1("a!\xE9") + "A-1 #&()*+,./:<");
        QTest::keyClicks(editor, "yz"); // 19 characters at most
        QTest::keyClick(editor, Qt::Key_Up);
        // Up stores the text and moves the editor to row 5.
        QCOMPARE(page->name(6), QString::fromLatin1("a!\xE9") + "A-1 #&()*+,./:<y");
        QVERIFY(editorOver(5));
    }

    void systemRowsAndFocusLoss()
    {
        showNamesPage();
        clickName(10);
        QTest::keyClicks(editor, "abc");
        page->GetButton()->setFocus(); // focus leaves the editor: the text is kept
        QCOMPARE(page->name(10), QString("abc"));
        // Focus loss closes the editor after storing its text.
        QVERIFY(editor->isHidden());

        clickName(12);
        QTest::keyClicks(editor, "xyz");
        // A click on a system row stores the open edit and closes the editor without opening one
        // there.
        clickName(103);
        QVERIFY(editor->isHidden());
        QCOMPARE(page->name(12), QString("xyz"));
        QCOMPARE(page->name(103), QString("Sys_Forced_Off_r"));
        // System rows are painted in the palette's button color, which sets them apart from the
        // editable rows.
        QCOMPARE(grid->item(102, NamesPage::NameColumn)->background().color(),
                 page->palette().color(QPalette::Button));

        // The Address column is fixed: a click there selects nothing.
        clickName(20);
        // Row 22's Address cell is clicked while row 20 is current; the current cell stays on row
        // 20's name.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualItemRect(grid->item(21, NamesPage::AddressColumn)).center());
        QCOMPARE(grid->currentRow(), 19);
        QCOMPARE(grid->currentColumn(), int(NamesPage::NameColumn));
    }
};

QTEST_MAIN(TestNamesPage)
#include "tst_namespage.moc"
