// How the four configuration pages' actions end, through the real window against the
// simulated unit: what a Get does to the page's changed mark, and what a failed
// exchange's message says about the cause on its second line.
#include "app/ChangeMarks.h"
#include "pages/BacnetPage.h"
#include "pages/G50Page.h"
#include "pages/NamesPage.h"
#include "pages/NetworkPage.h"
#include "support/WindowSession.h"

#include <QCheckBox>

namespace
{
// These values index the arrays in page(), tab() and press() and are cast to ConfigPageId, so
// their order must match those arrays.
enum Page { Network, G50, BACnet, Names };

// Each expected text uses "\r" between its lines. The two warnings differ only in the action
// named.
const QString CloseWarning =
    QStringLiteral("There are changes that haven't been sent to the Velmora KRX-50.\rClosing the "
                   "connection will discard these changes.\rOK to continue?");
const QString RestartWarning =
    QStringLiteral("There are changes that haven't been sent to the Velmora KRX-50.\rRestarting "
                   "the unit will discard these changes.\rOK to continue?");
// This is what restarting asks when no page holds unsent changes, instead of RestartWarning.
const QString RestartCloses = QStringLiteral(
    "Restarting The Unit Will Close This Connection.\rAre You Sure You Want To Continue?");

krxsim::FaultRule Fault(krxsim::FaultKind kind, int unit, int function, int every = 1,
                        int param = -1)
{
    // The rule is given its kind, the unit and function it applies to, how often it fires and a
    // parameter. failureSaysWhy passes the exception code as the parameter and -1 for kinds that
    // have none.
    krxsim::FaultRule rule{kind};
    rule.unit = unit;
    rule.function = function;
    rule.every = every;
    rule.param = param;
    return rule;
}
} // namespace

class TestPageOutcomes : public QObject
{
    Q_OBJECT
    std::unique_ptr<WindowSession> s;
    std::unique_ptr<SimHarness> sim;
    TMainForm* w = nullptr;

    bool connect(bool serial, Page p)
    {
        // Every call builds a new session and simulator, so a test may connect only once. Any
        // earlier session is replaced.
        s = std::make_unique<WindowSession>();
        sim = std::make_unique<SimHarness>();
        w = s->w.get();
        // The register is set before connecting, so a Get of the names page reads it. After a full
        // Get, the check in getAndTheMark can then tell the unit's name from the one the Defaults
        // edit left.
        sim->unit().setRegister(26, 0, 0x0100 | 'X'); // name 1 is X, not a default name
        // A false result means the link could not be made. The tests turn this into a skip, except
        // restartFailureSaysWhy, which fails.
        if (!(serial ? s->connectSerial(*sim) : s->connectTcp(*sim, "127.0.0.92"))) return false;
        w->PageControl->setCurrentIndex(tab(p));
        return true;
    }
    ConfigPage* page(Page p) const
    {
        ConfigPage* const pages[] = {w->NetPage, w->G50Pg, w->BACnetPg, w->NamesPg};
        return pages[p];
    }
    // The tab index is looked up by the same enum value that selects the page.
    static int tab(Page p) { return std::array{NetworkTab, G50Tab, BACnetTab, NamesTab}[p]; }
    int mark(Page p) const
    {
        // The session reports the page's changed mark; the tests expect 1 when marked and 0 when
        // clear.
        return s->mark(static_cast<ConfigPageId>(p), tab(p), page(p)->SendButton());
    }
    bool press(Page p, bool send)
    {
        static const Request gets[] = {Request::NetworkGet, Request::G50Get, Request::BACnetGet,
                                       Request::NamesGet};
        static const Request sends[] = {Request::NetworkSend, Request::G50Send, Request::BACnetSend,
                                        Request::NamesSend};
        // The session is given both the button and the request that pressing it should make, and
        // the result says whether the press went through.
        return s->press(send ? page(p)->SendButton() : page(p)->GetButton(),
                        send ? sends[p] : gets[p]);
    }
    // An edit a user makes on the page, which marks it; the text it left.
    QString edit(Page p)
    {
        // Each page is edited through its own widget. The names page changes through its Defaults
        // button instead of a typed field.
        switch (p) {
        case Network:
            w->NetPage->Octets[3]->setText("99");
            break;
        case G50:
            w->G50Pg->Octets[3]->setText("99");
            break;
        case BACnet:
            w->BACnetPg->DeviceName->setText("Edited");
            break;
        case Names:
            w->NamesPg->DefaultsButton->click();
            break;
        }
        return shown(p);
    }
    // Reads back the same widget edit() changed, so a Get's effect on the edit can be seen.
    QString shown(Page p) const
    {
        switch (p) {
        case Network:
            return w->NetPage->Octets[3]->text();
        case G50:
            return w->G50Pg->Octets[3]->text();
        case BACnet:
            return w->BACnetPg->DeviceName->text();
        case Names:
            return w->NamesPg->name(1);
        }
        return {};
    }

private slots:
    void cleanup()
    {
        // The session goes before the simulator it is connected to.
        s.reset();
        sim.reset();
    }

    // A Get that read every block shows the unit's values again, so nothing is left
    // unsent and neither closing nor restarting warns; one that failed part-way keeps
    // the page's mark and both warnings.
    void getAndTheMark_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("failUnit"); // 0: the Get reads every block
        QTest::addColumn<int>("failEvery");
        for (const auto& [p, name] : {std::pair{Network, "Network"},
                                      {G50, "G50"},
                                      {BACnet, "BACnet"},
                                      {Names, "Unit Names"}})
            QTest::addRow("%s, full Get", name) << int(p) << 0 << 1;
        QTest::newRow("Network, identity block refused") << int(Network) << 19 << 1;
        QTest::newRow("G50, its block refused") << int(G50) << 20 << 1;
        QTest::newRow("BACnet, name block refused") << int(BACnet) << 22 << 2;
        // Only every 50th read on this unit is refused, so the Get fails part-way through the
        // names.
        QTest::newRow("Unit Names, name 50 refused") << int(Names) << 26 << 50;
    }
    void getAndTheMark()
    {
        QFETCH(int, page);
        QFETCH(int, failUnit);
        QFETCH(int, failEvery);
        const auto p = Page(page);
        const bool complete = failUnit == 0;
        if (!connect(false, p)) QSKIP("port 502 cannot be bound here (needs root)");
        const QString edited = edit(p);
        // The edit must mark the page, otherwise the checks below could not show the mark being
        // cleared or kept.
        QCOMPARE(mark(p), 1);
        if (!complete) sim->unit().setFault(RefuseEvery(failUnit, 107, failEvery));
        QVERIFY(press(p, false));
        QCOMPARE(mark(p), complete ? 0 : 1);
        if (complete) QVERIFY(shown(p) != edited);
        // A full Get of the names page still leaves one message, while the other pages leave none.
        // A failed Get always leaves one.
        QCOMPARE(s->messages.texts().size(), p == Names || !complete ? 1 : 0);
        QVERIFY(complete || s->messages.texts().at(0).startsWith("Error Retrieving "));

        s->messages.clear();
        // The question is declined, so the restart does not go ahead and the next check sees only
        // the question asked.
        s->messages.answerNext(MsgAnswer::No);
        w->NetPage->RestartButton->click();
        QCOMPARE(s->messages.texts(), QStringList({complete ? RestartCloses : RestartWarning}));
        s->messages.clear();
        s->messages.answerNext(MsgAnswer::No);
        w->CloseConnection1->trigger();
        // With nothing unsent, closing asks nothing. A failed Get keeps the close warning, and the
        // declined answer stops the close.
        QCOMPARE(s->messages.texts(), complete ? QStringList() : QStringList({CloseWarning}));
        QCOMPARE(s->disconnected(), false);
        // A close that asks nothing goes ahead without being confirmed, and the disconnect is
        // waited for for up to 15 s.
        if (complete) QTRY_VERIFY_WITH_TIMEOUT(s->disconnected(), 15000);
    }

    // Each page, over the link named, with the unit refusing, silent or garbled on one
    // of the page's blocks: the page's own message, then why.
    void failureSaysWhy_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("send");
        QTest::addColumn<bool>("serial");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("function");
        QTest::addColumn<int>("every");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("expected");
        using K = krxsim::FaultKind;
        // The helper pushes values in the same order as the columns above. A code of -1 marks a
        // fault kind without an exception code.
        auto row = [](const char* name, Page p, bool send, bool serial, K kind, int unit,
                      int function, int every, int code, const char* expected) {
            QTest::newRow(name) << int(p) << send << serial << int(kind) << unit << function
                                << every << code << QString::fromLatin1(expected);
        };
        // With every set to 5, only every fifth send to unit 26 is refused, so the send fails
        // after some names have gone through.
        row("names send, serial line, exception 2", Names, true, true, K::Exception, 26, 109, 5, 2,
            "Error Transmitting Object Names.\rThe unit refused the request (exception 2: "
            "illegal data address).");
        row("names get, network, exception 1", Names, false, false, K::Exception, 26, 107, 37, 1,
            "Error Retrieving Object Names.\rThe unit refused the request (exception 1: illegal "
            "function).");
        row("network send, network, exception 3 on the lock", Network, true, false, K::Exception,
            19, 103, 1, 3,
            "Error Transmitting Network Settings.\rThe unit refused the request (exception 3: "
            "illegal data value).");
        row("network get, serial line, exception 11", Network, false, true, K::Exception, 19, 107,
            1, 11,
            "Error Retrieving Network Settings.\rThe unit refused the request (exception 11: "
            "gateway target device failed to respond).");
        row("G50 get, network, no reply", G50, false, false, K::Silence, 20, 107, 1, -1,
            "Error Retrieving G50 Settings.\rThe unit did not reply.");
        row("G50 send, serial line, unknown exception", G50, true, true, K::Exception, 20, 109, 1,
            99,
            "Error Transmitting G50 Settings.\rThe unit refused the request (exception 99: not a "
            "standard Modbus exception).");
        row("G50 send, serial line, bad CRC", G50, true, true, K::BadCrc, 20, 109, 1, -1,
            "Error Transmitting G50 Settings.\rNo valid reply came from the unit.");
        row("BACnet send, network, exception 10", BACnet, true, false, K::Exception, 21, 109, 1, 10,
            "Error Transmitting BACnet Settings.\rThe unit refused the request (exception 10: "
            "gateway path unavailable).");
        row("BACnet get, serial line, exception 6", BACnet, false, true, K::Exception, 22, 107, 1,
            6,
            "Error Retrieving BACnet Settings.\rThe unit refused the request (exception 6: server "
            "device busy).");
    }
    void failureSaysWhy()
    {
        QFETCH(int, page);
        QFETCH(bool, send);
        QFETCH(bool, serial);
        QFETCH(int, kind);
        QFETCH(int, unit);
        QFETCH(int, function);
        QFETCH(int, every);
        QFETCH(int, code);
        QFETCH(QString, expected);
        const auto p = Page(page);
        if (!connect(serial, p)) QSKIP("port 502 cannot be bound here (needs root)");
        // A send needs valid values and a marked page first. The messages are cleared so the names
        // page's Get message is not counted with the failure.
        if (send) { // valid values from the unit, and an edit that marks the page
            QVERIFY(press(p, false));
            edit(p);
            s->messages.clear();
        }
        // The fault is set only now, so the preparing Get is not affected by it.
        sim->unit().setFault(Fault(krxsim::FaultKind(kind), unit, function, every, code));
        QVERIFY(press(p, send));
        QCOMPARE(s->messages.texts(), QStringList({expected}));
        // The single message must be an error, and its text must give the page's action on the
        // first line and the cause on the second.
        QCOMPARE(s->messages.messages().at(0).kind, MsgKind::Error);
    }

    void restartFailureSaysWhy()
    {
        // The serial link does not need the port noted in the skips, so a failure to connect here
        // fails the test.
        QVERIFY(connect(true, Network));
        sim->unit().setFault(Fault(krxsim::FaultKind::Exception, 19, 103, 1, 5));
        w->NetPage->RestartButton->click();
        // The failure report is the second message. The exchange may take up to 15 s to give up.
        QTRY_COMPARE_WITH_TIMEOUT(s->messages.texts().size(), 2, 15000);
        QCOMPARE(s->messages.texts().at(1),
                 QString("Error Transmitting Restart Command.\rThe unit refused the request "
                         "(exception 5: acknowledge)."));
        // After the failed restart, the connection is still open and can still be closed.
        QVERIFY(w->CloseConnection1->isEnabled());
    }
};

QTEST_MAIN(TestPageOutcomes)
#include "tst_pageoutcomes.moc"
