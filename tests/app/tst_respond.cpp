// How soon the window answers: an idle dispatcher serves a request at once, the busy
// window is on screen before an exchange blocks the thread, and its text is painted
// in the ordinary deferred way, not once per exchange.
#include "app/MsgDisp.h"
#include "pages/G50Page.h"
#include "pages/NamesPage.h"
#include "pages/SetMAC.h"
#include "support/WindowSession.h"

#include <QLabel>
#include <QWindow>
#include <functional>

namespace
{
// Requests the unit received for this unit, function and first register, in either
// framing's place (the unit byte follows the TCP header, or leads the RTU frame).
int RequestsFor(const SimHarness& sim, bool serial, int unit, int function, int start)
{
    const int at = serial ? 0 : 6;
    int n = 0;
    for (const QByteArray& f : sim.requests())
        n += f.size() > at + 3 && quint8(f[at]) == unit && quint8(f[at + 1]) == function &&
             (quint8(f[at + 2]) << 8 | quint8(f[at + 3])) == start;
    return n;
}
int G50Reads(const SimHarness& sim, bool serial)
{
    return RequestsFor(sim, serial, 20, 107, 19);
}

// Counts the paint events a widget gets, and notes something at its first paint
// showing the expected busy text.
class PaintWatch : public QObject
{
public:
    PaintWatch(QWidget* widget, std::function<QString()> text = {}, QString expected = {},
               std::function<int()> noteAtFirst = {})
        : text_(std::move(text)), expected_(std::move(expected)), note_(std::move(noteAtFirst))
    {
        widget->installEventFilter(this);
    }
    int paints = 0;
    int noted = -1; // -1 until painted with the expected text

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Paint) return false;
        ++paints;
        if (noted < 0 && text_ && text_() == expected_) noted = note_();
        return false;
    }

private:
    std::function<QString()> text_;
    QString expected_;
    std::function<int()> note_;
};
} // namespace

class TestRespond : public QObject
{
    Q_OBJECT
    std::unique_ptr<WindowSession> s;
    std::unique_ptr<SimHarness> sim;
    TMainForm* w = nullptr;

    bool connect(bool serial, const QString& address)
    {
        s = std::make_unique<WindowSession>();
        sim = std::make_unique<SimHarness>();
        w = s->w.get();
        return serial ? s->connectSerial(*sim) : s->connectTcp(*sim, address);
    }
    // Connected, nothing raised, and the dispatcher waiting for its next tick.
    bool idle() const
    {
        return w->Timer2.isActive() && w->State().Flags.firstRaised() < 0 && w->isEnabled();
    }
    QLabel* busyLabel() const
    {
        return w->windows().busy->findChild<QLabel*>(QStringLiteral("BusyText"));
    }

private slots:
    void cleanup()
    {
        s.reset();
        sim.reset();
    }

    // The queued dispatch alone serves the click: posted events only, no timer tick.
    void idleDispatcherServesAtOnce_data()
    {
        QTest::addColumn<bool>("serial");
        QTest::addColumn<bool>("close");
        QTest::newRow("G50 Get, network") << false << false;
        QTest::newRow("G50 Get, serial line") << true << false;
        QTest::newRow("close, network") << false << true;
        QTest::newRow("close, serial line") << true << true;
    }
    void idleDispatcherServesAtOnce()
    {
        QFETCH(bool, serial);
        QFETCH(bool, close);
        if (!connect(serial, QStringLiteral("127.0.0.90")))
            QSKIP("no simulated unit here (port 502 needs root)");
        QTRY_VERIFY(idle());
        if (close) {
            w->CloseConnection1->trigger();
            QVERIFY(w->State().ClosingRequested);
            QCoreApplication::sendPostedEvents();
            QVERIFY(s->disconnected());
            return;
        }
        w->G50Pg->GetButton()->click();
        QVERIFY(w->State().Flags.isRaised(Request::G50Get));
        QCoreApplication::sendPostedEvents();
        QVERIFY(!w->State().Flags.isRaised(Request::G50Get));
        QVERIFY(w->isEnabled());
        QCOMPARE(G50Reads(*sim, serial), 1);
        QCOMPARE(s->messages.texts(), QStringList());
        QCOMPARE(w->G50Pg->Octets[3]->text(), QString("010"));
    }

    // A click while a serial poll waits for its late reply is served only after the
    // poll's exchanges: its read, then the acknowledgement, then the G50 read.
    void clickDuringAPollWaitsForIt()
    {
        QVERIFY(connect(true, {}));
        krxsim::FaultRule late{krxsim::FaultKind::Delay, 400};
        late.unit = 21;
        late.function = 107;
        sim->unit().setFault(late);
        int seenAtClick = -1;
        QTimer clicker;
        QObject::connect(&clicker, &QTimer::timeout, [&] {
            // Timer2 is off while the dispatcher works: the poll is under way.
            const QList<QByteArray> frames = sim->requests();
            if (seenAtClick >= 0 || !w->State().Flags.isRaised(Request::Poll) ||
                w->Timer2.isActive() || !frames.last().startsWith("\x15\x6b"))
                return;
            seenAtClick = int(frames.size());
            w->G50Pg->GetButton()->click();
        });
        clicker.start(0);
        QTRY_VERIFY_WITH_TIMEOUT(seenAtClick >= 0, 10000);
        clicker.stop();
        QVERIFY(w->State().Flags.isRaised(Request::G50Get));
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 10000);
        const QList<QByteArray> frames = sim->requests();
        QVERIFY(frames.size() >= seenAtClick + 2);
        auto head = [](const QByteArray& f) { return f.left(4).toHex(); };
        QCOMPARE(head(frames.at(seenAtClick - 1)), QByteArray("156b0000")); // the poll's read
        QCOMPARE(head(frames.at(seenAtClick)), QByteArray("146c001d"));     // its acknowledgement
        QCOMPARE(head(frames.at(seenAtClick + 1)), QByteArray("146b0013")); // the G50 read
        QCOMPARE(w->G50Pg->Octets[3]->text(), QString("010"));
    }

    // The busy window shown right before a blocking exchange has been painted, with its
    // text, before the unit receives the request: the thread blocks in that exchange.
    void busyWindowPaintedBeforeTheExchange_data()
    {
        QTest::addColumn<bool>("identify");
        QTest::newRow("identification, unit silent") << true;
        QTest::newRow("G50 Get") << false;
    }
    void busyWindowPaintedBeforeTheExchange()
    {
        QFETCH(bool, identify);
        s = std::make_unique<WindowSession>();
        sim = std::make_unique<SimHarness>();
        w = s->w.get();
        TMsg_Frm* busy = w->windows().busy;
        const QString text = identify ? QStringLiteral("Interrogating Unit. Please Wait.....")
                                      : QStringLiteral("Retrieving G50 Settings....");
        auto seen = [this, identify] {
            return identify ? RequestsFor(*sim, false, 19, 107, 20) : G50Reads(*sim, false);
        };
        if (identify) {
            // Accepts the connection and never answers the identification.
            krxsim::FaultRule silent{krxsim::FaultKind::Silence};
            silent.unit = 19;
            sim->unit().setFault(silent);
        }
        PaintWatch watch(
            busy, [busy] { return busy->text(); }, text, seen);
        const bool connected = s->connectTcp(*sim, QStringLiteral("127.0.0.91"));
        if (!sim->error().isEmpty()) QSKIP("port 502 cannot be bound here (needs root)");
        if (identify) {
            QVERIFY(!connected);
            QCOMPARE(s->messages.texts(),
                     QStringList({"No Reply From Unit. Terminating Connection..."}));
        } else {
            QVERIFY(connected);
            QVERIFY(s->press(w->G50Pg->GetButton(), Request::G50Get));
        }
        QCOMPARE(seen(), 1);
        QVERIFY2(watch.noted == 0, "the busy window was not painted before the exchange");
    }

    // A changed text is painted by an ordinary update, never at once; the same text again
    // paints nothing.
    void busyTextPaintedOnlyWhenItChanges()
    {
        s = std::make_unique<WindowSession>();
        w = s->w.get();
        w->ShowBusy(QStringLiteral("Retrieving Object Names...."));
        QTRY_VERIFY(w->windows().busy->windowHandle()->isExposed());
        PaintWatch watch(busyLabel());
        QTest::qWait(20);
        const int settled = watch.paints;
        w->SetBusyText(QStringLiteral("Retrieving Object Names....37%"));
        QCOMPARE(watch.paints, settled);
        QTRY_COMPARE(watch.paints, settled + 1);
        QCOMPARE(busyLabel()->text(), QString("Retrieving Object Names....37%"));
        w->SetBusyText(QStringLiteral("Retrieving Object Names....37%"));
        QTest::qWait(50);
        QCOMPARE(watch.paints, settled + 1);
        w->HideBusy();
    }

    // The fill button's picture is the program's own, not a lookup in the icon theme
    // while the windows are being built.
    void fillButtonShowsTheBundledPicture()
    {
        s = std::make_unique<WindowSession>();
        const QIcon icon = s->w->windows().mac->FillButton->icon();
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.name(), QString());
        const QImage own(QStringLiteral(":/images/arrow-up.png"));
        QVERIFY(!own.isNull());
        QCOMPARE(icon.pixmap(own.size()).toImage().convertToFormat(own.format()), own);
    }

    // The names Get over the network blocks for each of its 100 reads; the percentage is
    // painted when the event loop next runs, not once per read.
    void namesGetOverTheNetworkPaintsFewTimes()
    {
        if (!connect(false, QStringLiteral("127.0.0.92")))
            QSKIP("port 502 cannot be bound here (needs root)");
        QTRY_VERIFY(idle());
        PaintWatch watch(busyLabel());
        QVERIFY(s->press(w->NamesPg->GetButton(), Request::NamesGet));
        QCOMPARE(s->messages.texts(), QStringList({"Object Names Retrieved OK."}));
        QVERIFY2(watch.paints < 10, qPrintable(QString::number(watch.paints)));
    }
};

QTEST_MAIN(TestRespond)
#include "tst_respond.moc"
