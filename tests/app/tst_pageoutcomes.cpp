// How the four configuration pages' actions end, through the real window against the
// simulated unit: what a Get does to the page's changed mark.
#include "app/ChangeMarks.h"
#include "pages/BacnetPage.h"
#include "pages/G50Page.h"
#include "pages/NamesPage.h"
#include "pages/NetworkPage.h"
#include "support/WindowSession.h"

#include <QCheckBox>

namespace
{
enum Page { Network, G50, BACnet, Names };

const QString CloseWarning =
    QStringLiteral("There are changes that haven't been sent to the Velmora KRX-50.\rClosing the "
                   "connection will discard these changes.\rOK to continue?");
const QString RestartWarning =
    QStringLiteral("There are changes that haven't been sent to the Velmora KRX-50.\rRestarting "
                   "the unit will discard these changes.\rOK to continue?");
const QString RestartCloses = QStringLiteral(
    "Restarting The Unit Will Close This Connection.\rAre You Sure You Want To Continue?");

} // namespace

class TestPageOutcomes : public QObject
{
    Q_OBJECT
    std::unique_ptr<WindowSession> s;
    std::unique_ptr<SimHarness> sim;
    TMainForm* w = nullptr;

    bool connect(bool serial, Page p)
    {
        s = std::make_unique<WindowSession>();
        sim = std::make_unique<SimHarness>();
        w = s->w.get();
        sim->unit().setRegister(26, 0, 0x0100 | 'X'); // name 1 is X, not a default name
        if (!(serial ? s->connectSerial(*sim) : s->connectTcp(*sim, "127.0.0.92"))) return false;
        w->PageControl->setCurrentIndex(tab(p));
        return true;
    }
    ConfigPage* page(Page p) const
    {
        ConfigPage* const pages[] = {w->NetPage, w->G50Pg, w->BACnetPg, w->NamesPg};
        return pages[p];
    }
    static int tab(Page p) { return std::array{NetworkTab, G50Tab, BACnetTab, NamesTab}[p]; }
    int mark(Page p) const
    {
        return s->mark(static_cast<ConfigPageId>(p), tab(p), page(p)->SendButton());
    }
    bool press(Page p, bool send)
    {
        static const Request gets[] = {Request::NetworkGet, Request::G50Get, Request::BACnetGet,
                                       Request::NamesGet};
        static const Request sends[] = {Request::NetworkSend, Request::G50Send, Request::BACnetSend,
                                        Request::NamesSend};
        return s->press(send ? page(p)->SendButton() : page(p)->GetButton(),
                        send ? sends[p] : gets[p]);
    }
    // An edit a user makes on the page, which marks it; the text it left.
    QString edit(Page p)
    {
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
        QCOMPARE(mark(p), 1);
        if (!complete) sim->unit().setFault(RefuseEvery(failUnit, 107, failEvery));
        QVERIFY(press(p, false));
        QCOMPARE(mark(p), complete ? 0 : 1);
        if (complete) QVERIFY(shown(p) != edited);
        QCOMPARE(s->messages.texts().size(), p == Names || !complete ? 1 : 0);
        QVERIFY(complete || s->messages.texts().at(0).startsWith("Error Retrieving "));

        s->messages.clear();
        s->messages.answerNext(MsgAnswer::No);
        w->NetPage->RestartButton->click();
        QCOMPARE(s->messages.texts(), QStringList({complete ? RestartCloses : RestartWarning}));
        s->messages.clear();
        s->messages.answerNext(MsgAnswer::No);
        w->CloseConnection1->trigger();
        QCOMPARE(s->messages.texts(), complete ? QStringList() : QStringList({CloseWarning}));
        QCOMPARE(s->disconnected(), false);
        if (complete) QTRY_VERIFY_WITH_TIMEOUT(s->disconnected(), 15000);
    }
};

QTEST_MAIN(TestPageOutcomes)
#include "tst_pageoutcomes.moc"
