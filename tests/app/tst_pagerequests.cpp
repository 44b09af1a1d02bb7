// What each page's Get and Send put on the wire through the real window, over both
// links: the requests, in order, as (unit, function, start, count).
#include "app/ChangeMarks.h"
#include "pages/BacnetPage.h"
#include "pages/G50Page.h"
#include "pages/NamesPage.h"
#include "pages/NetworkPage.h"
#include "pages/SetMAC.h"
#include "support/RequestKeys.h"
#include "support/WindowSession.h"

using Keys = QList<RequestKey>;

namespace
{
QList<int> Upto(int last)
{
    QList<int> n;
    for (int i = 1; i <= last; ++i)
        n << i;
    return n;
}
} // namespace

class TestPageRequests : public QObject
{
    Q_OBJECT
    std::unique_ptr<WindowSession> s;
    std::unique_ptr<SimHarness> sim;
    bool serial = true;

    // The requests since the last call; the status poll is stopped, so they are the page's.
    Keys taken()
    {
        const Keys keys = RequestKeys(sim->unit().traffic(), serial);
        sim->unit().clearTraffic();
        return keys;
    }
    bool press(QAbstractButton* button, Request request) { return s->press(button, request); }

private slots:
    void cleanup()
    {
        s.reset();
        sim.reset();
    }

    void everyPage_data()
    {
        QTest::addColumn<bool>("onSerial");
        QTest::addColumn<int>("firmware");
        QTest::newRow("serial, v1.40") << true << 140;
        QTest::newRow("network, v1.40") << false << 140;
        // The lock register is read and written whether or not the box is shown.
        QTest::newRow("serial, v1.33: no lock box, no UDP port") << true << 133;
        QTest::newRow("network, v1.33: no lock box, no UDP port") << false << 133;
    }
    void everyPage()
    {
        QFETCH(bool, onSerial);
        QFETCH(int, firmware);
        serial = onSerial;
        s = std::make_unique<WindowSession>(true);
        sim = std::make_unique<SimHarness>();
        sim->unit().setRegister(19, 21, quint16(firmware));
        sim->unit().setRegisters(20, 7, {10, 1, 2, 3, 10, 1, 2, 1, 255, 255, 255, 0});
        if (!(serial ? s->connectSerial(*sim) : s->connectTcp(*sim, "127.0.0.93")))
            QSKIP("the simulated unit cannot be reached here (port 502 needs root)");
        TMainForm* w = s->w.get();
        QTRY_VERIFY(!w->State().Flags.isRaised(Request::Poll));
        w->Timer1.stop();
        taken();

        QVERIFY(press(w->NetPage->GetButton(), Request::NetworkGet));
        QCOMPARE(taken(), Keys({{20, 107, 7, 12}, {19, 107, 20, 8}, {19, 107, 32, 1}}));
        w->NetPage->Octets[3]->setText("99");
        QVERIFY(press(w->NetPage->SendButton(), Request::NetworkSend));
        QCOMPARE(taken(), Keys({{20, 109, 7, 12}, {19, 103, 32, 1}}));

        QVERIFY(press(w->G50Pg->GetButton(), Request::G50Get));
        QCOMPARE(taken(), Keys({{20, 107, 19, 4}}));
        w->G50Pg->Octets[3]->setText("61");
        QVERIFY(press(w->G50Pg->SendButton(), Request::G50Send));
        QCOMPARE(taken(), Keys({{20, 109, 19, 4}}));

        sim->unit().setRegister(21, 11, 47809);
        QVERIFY(press(w->BACnetPg->GetButton(), Request::BACnetGet));
        QCOMPARE(taken(), Keys({{22, 107, 0, 3}, {22, 107, 3, 11}, {21, 107, 4, 8}}));
        w->BACnetPg->DeviceName->setText("Edited");
        QVERIFY(press(w->BACnetPg->SendButton(), Request::BACnetSend));
        QCOMPARE(taken(), Keys({{22, 109, 0, 3}, {22, 109, 3, 11}, {21, 109, 4, 8}}));
        // Without the UDP port the standard one is shown, and sent back.
        QCOMPARE(sim->unit().registerValue(21, 11), quint16(firmware > 138 ? 47809 : 47808));

        w->PageControl->setCurrentIndex(NamesTab);
        QVERIFY(press(w->NamesPg->GetButton(), Request::NamesGet));
        QCOMPARE(taken(), NameRequestKeys(107, Upto(100)));
        w->NamesPg->DefaultsButton->click();
        QVERIFY(press(w->NamesPg->SendButton(), Request::NamesSend));
        QCOMPARE(taken(), NameRequestKeys(109, Upto(100)));

        // The MAC address goes over the serial line only.
        TMACFrm* mac = w->windows().mac;
        mac->show();
        mac->SendButton->click();
        mac->hide();
        QCOMPARE(taken(), serial ? Keys({{19, 104, 22, 6}}) : Keys());

        s->messages.answerNext(MsgAnswer::Yes);
        w->NetPage->RestartButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(s->disconnected(), 15000);
        QCOMPARE(taken(), Keys({{19, 103, 29, 1}}));
        // Each action's own ending: nothing failed, nothing was asked but the restart.
        const QStringList texts = s->messages.texts();
        QCOMPARE(texts.size(), 7);
        for (int i = 0; i < 5; ++i)
            QVERIFY2(texts.at(i).contains(" OK."), qPrintable(texts.at(i)));
        QCOMPARE(texts.at(5), serial ? QString("MAC Address Transmitted OK.")
                                     : QString("Error Transmitting MAC Address."));
    }
};

QTEST_MAIN(TestPageRequests)
#include "tst_pagerequests.moc"
