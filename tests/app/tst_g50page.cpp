// The "G50" page end to end: Get, Send, validation and failures against the
// simulated unit over the network.
#include "app/ChangeMarks.h"
#include "app/MsgDisp.h"
#include "pages/G50Page.h"
#include "support/WindowSession.h"

namespace
{
using U16 = QList<quint16>;
// The simulated unit is reached at this loopback address; connectTcp must bind port 502 there, so
// tests skip when it cannot.
const QString Address = QStringLiteral("127.0.0.73");
const QString SentOk = QStringLiteral(
    "G50 Settings Transmitted OK.\rPlease restart the unit for these changes to take effect.");

const QString Refused =
    QStringLiteral("\rThe unit refused the request (exception 4: server device failure).");

// Reads the four octet fields in order, so one comparison covers the whole address.
QStringList texts(const G50Page* page)
{
    QStringList t;
    for (const QLineEdit* e : page->Octets)
        t << e->text();
    return t;
}
} // namespace

class TestG50Page : public QObject
{
    Q_OBJECT
    std::unique_ptr<WindowSession> s;
    std::unique_ptr<SimHarness> sim;
    G50Page* page = nullptr;

    // Builds a fresh window and simulator per test; page is taken before connecting so it is set
    // even when the connect fails and the test skips.
    bool connectTcp()
    {
        s = std::make_unique<WindowSession>();
        sim = std::make_unique<SimHarness>();
        page = s->w->G50Pg;
        if (!s->connectTcp(*sim, Address)) return false;
        s->w->PageControl->setCurrentIndex(G50Tab); // a hidden field cannot take the focus
        return true;
    }
    bool get() { return s->press(page->GetButton(), Request::G50Get); }
    bool send() { return s->press(page->SendButton(), Request::G50Send); }
    int mark() const { return s->mark(ConfigPageId::G50, G50Tab, page->SendButton()); }
    // The simulated unit's copy of the four octets, compared below with what the page sent.
    U16 block() { return sim->unit().registers(20, 19, 4); }

private slots:
    void cleanup()
    {
        // The window goes before the simulator it is connected to.
        s.reset();
        sim.reset();
    }

    void getAndSend()
    {
        if (!connectTcp()) QSKIP("port 502 cannot be bound here (needs root)");
        // Before any Get the four fields are empty.
        QCOMPARE(texts(page), QStringList(4, QString()));
        QVERIFY(get());
        QCOMPARE(s->messages.texts(), QStringList());
        // Values read from the unit are shown padded to three digits.
        QCOMPARE(texts(page), QStringList({"192", "168", "001", "010"}));
        QCOMPARE(mark(), 0);

        page->Octets[2]->setText("2");
        QCOMPARE(mark(), 1);
        // A Get that read the block shows the unit's values again: the mark goes.
        QVERIFY(get());
        QCOMPARE(texts(page), QStringList({"192", "168", "001", "010"}));
        QCOMPARE(mark(), 0);

        page->Octets[0]->setText("10");
        // "$ff" is read as hexadecimal: block() below shows it written as 255, and "10" written as
        // 10.
        page->Octets[3]->setText("$ff");
        QVERIFY(send());
        QCOMPARE(s->messages.texts(), QStringList({SentOk}));
        QCOMPARE(s->messages.messages().at(0).kind, MsgKind::Information);
        QCOMPARE(block(), U16({10, 168, 1, 255}));
        QCOMPARE(mark(), 0);
        QVERIFY(!s->w->windows().busy->isVisible());
        // Sending what a Get showed writes back the same values.
        QVERIFY(get());
        // The Get shows the values just written, padded: 10 becomes "010".
        QCOMPARE(texts(page), QStringList({"010", "168", "001", "255"}));
        page->Octets[1]->setText("16"); // edits that end where they began still mark the page
        page->Octets[1]->setText("168");
        QVERIFY(send());
        QCOMPARE(block(), U16({10, 168, 1, 255}));
    }

    void invalidFieldWritesNothing_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << 1 << QString();
        // Each row spoils one field: empty, above 255, or negative.
        QTest::newRow("256") << 3 << "256";
        QTest::newRow("-1") << 0 << "-1";
    }
    void invalidFieldWritesNothing()
    {
        QFETCH(int, field);
        QFETCH(QString, text);
        if (!connectTcp()) QSKIP("port 502 cannot be bound here (needs root)");
        const QStringList good = {"10", "11", "12", "13"};
        for (int i = 0; i < 4; ++i)
            page->Octets[std::size_t(i)]->setText(i == field ? text : good.at(i));
        // Focus is moved away first, so the later check shows that the failed Send itself puts the
        // focus on the bad field.
        page->GetButton()->setFocus();
        QVERIFY(send());
        QCOMPARE(s->messages.texts(),
                 QStringList({"Unable To Send New G50 Settings Due To Invalid Data."}));
        QCOMPARE(s->messages.messages().at(0).kind, MsgKind::Error);
        // No configuration write reached the unit, and its block keeps the simulator's starting
        // values.
        QCOMPARE(ConfigWritesSeen(*sim, false), 0);
        QCOMPARE(block(), U16({192, 168, 1, 10}));
        // Waits, since the focus may only move once events are processed.
        QTRY_COMPARE(s->w->focusWidget(), page->Octets[std::size_t(field)]);
        QCOMPARE(mark(), 1);
    }

    void failingWriteKeepsTheMark()
    {
        if (!connectTcp()) QSKIP("port 502 cannot be bound here (needs root)");
        // Every request with these arguments is refused, giving the exception text in Refused.
        sim->unit().setFault(RefuseEvery(20, 109));
        for (QLineEdit* e : page->Octets)
            e->setText("1");
        QVERIFY(send());
        QCOMPARE(s->messages.texts(), QStringList({"Error Transmitting G50 Settings." + Refused}));
        QCOMPARE(s->messages.messages().at(0).kind, MsgKind::Error);
        QCOMPARE(block(), U16({192, 168, 1, 10}));
        QCOMPARE(mark(), 1); // and "Send To Unit" enabled again by the unlock
        // The enabled Get button shows the controls were unlocked after the failure.
        QVERIFY(page->GetButton()->isEnabled());
    }

    void failingReadKeepsTheFields()
    {
        if (!connectTcp()) QSKIP("port 502 cannot be bound here (needs root)");
        page->Octets[0]->setText("7");
        // Silence makes the unit give no reply at all, which the page reports as "The unit did not
        // reply."
        krxsim::FaultRule fault{krxsim::FaultKind::Silence};
        fault.unit = 20;
        fault.function = 107;
        sim->unit().setFault(fault);
        QVERIFY(get());
        QCOMPARE(s->messages.texts(),
                 QStringList({"Error Retrieving G50 Settings.\rThe unit did not reply."}));
        QCOMPARE(s->messages.messages().at(0).kind, MsgKind::Error);
        // The failed Get leaves both the edited field and the empty ones as they were, so the mark
        // stays.
        QCOMPARE(texts(page), QStringList({"7", "", "", ""}));
        QCOMPARE(mark(), 1);
    }
};

QTEST_MAIN(TestG50Page)
#include "tst_g50page.moc"
