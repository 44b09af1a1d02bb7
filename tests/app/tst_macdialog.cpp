// The MAC address dialog end to end over a pseudo-terminal in service mode: how it
// opens, what it shows, its fields, and what its Send writes into the unit.
#include "app/MsgDisp.h"
#include "pages/NetworkPage.h"
#include "pages/SetMAC.h"
#include "support/WindowSession.h"

#include "link/VexlComms.h"
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

namespace
{
using U16 = QList<quint16>;
const QString SentOk = QStringLiteral("MAC Address Transmitted OK.");
const QString Invalid = QStringLiteral("Unable To Send MAC Address Due To Invalid Data.");

// Six MAC byte fields in index order; the serial number field is read separately.
QStringList texts(const TMACFrm* d)
{
    QStringList t;
    for (const QLineEdit* e : d->MacFields)
        t << e->text();
    return t;
}

// Counts how often a window is shown.
class ShowCounter : public QObject
{
public:
    // Counting Show events rather than checking visibility catches a window that appears and hides
    // again within one call.
    explicit ShowCounter(QWidget* w) { w->installEventFilter(this); }
    int shows = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Adds 1 for each Show event; returning false lets the window handle the event as usual.
        shows += e->type() == QEvent::Show;
        return false;
    }
};

// Runs check on a modal dialog once it is open, then closes it.
class WhenOpen : public QObject
{
public:
    // A modal dialog's exec blocks the test, so a 20 ms timer polls from inside its event loop
    // until the dialog is visible, runs check once and rejects the dialog, which lets the blocked
    // call return.
    WhenOpen(QDialog* d, std::function<void()> check) : dialog_(d), check_(std::move(check))
    {
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (!dialog_->isVisible()) return;
            // Stopped before check_ runs, so check_ runs once even if it processes events itself.
            timer_.stop();
            opened = true;
            check_();
            dialog_->reject();
        });
        timer_.start(20);
    }
    // Tells the test whether the dialog opened at all, since check_ never runs otherwise.
    bool opened = false;

private:
    QDialog* dialog_;
    std::function<void()> check_;
    QTimer timer_;
};
} // namespace

class TestMacDialog : public QObject
{
    Q_OBJECT
    std::unique_ptr<WindowSession> s;
    std::unique_ptr<SimHarness> sim;
    TMACFrm* dialog = nullptr;

    // A baud of 0 leaves the simulator's own rate; dialog is taken before connecting so it is set
    // even if the connect fails.
    bool connectSerial(int baud = 0)
    {
        s = std::make_unique<WindowSession>(true);
        sim = std::make_unique<SimHarness>();
        if (baud > 0) sim->unit().setBaud(baud);
        dialog = s->w->windows().mac;
        return s->connectSerial(*sim);
    }
    // The simulated unit's six MAC registers, compared with the six dialog fields.
    U16 macBlock() { return sim->unit().registers(19, 22, 6); }
    bool networkGet() { return s->press(s->w->NetPage->GetButton(), Request::NetworkGet); }
    // The click runs the whole Send before returning: exactly one new message must be recorded by
    // then, the Send button enabled again and the busy window hidden.
    void sendAndWait()
    {
        const int before = int(s->messages.messages().size());
        dialog->SendButton->click();
        QCOMPARE(s->messages.messages().size(), before + 1);
        QVERIFY(dialog->SendButton->isEnabled());
        QVERIFY(!s->w->windows().busy->isVisible());
    }

private slots:
    void cleanup()
    {
        s.reset();
        sim.reset();
    }

    void setButtonOpensItWithZerosBeforeAnyGet()
    {
        QVERIFY(connectSerial());
        QVERIFY(!s->w->NetPage->SetButton->isHidden());
        QStringList shown;
        bool dispatcherIdle = false;
        WhenOpen check(dialog, [&] {
            shown = texts(dialog) << dialog->SerialField->text();
            // Timer2 inactive while the dialog is open shows the dispatcher is holding its tick
            // until the dialog closes.
            dispatcherIdle = !s->w->Timer2.isActive();
        });
        s->w->NetPage->SetButton->click();
        // The click only raises a request; the dialog opens once the dispatcher serves it.
        QVERIFY(s->w->State().Flags.isRaised(Request::MacDialog));
        QVERIFY(s->w->isEnabled()); // no lock, no busy window
        QVERIFY(!s->w->windows().busy->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(check.opened, 5000);
        // Before any Get the stored bytes are zero, so the six fields show "00" and the serial
        // shows "0".
        QCOMPARE(shown, QStringList({"00", "00", "00", "00", "00", "00", "0"}));
        QVERIFY(dispatcherIdle); // no request or poll runs while it is open
        // Once the dialog is rejected Timer2 restarts and the flag is gone.
        QTRY_VERIFY(s->w->Timer2.isActive());
        QVERIFY(!s->w->State().Flags.isRaised(Request::MacDialog));
    }

    void sendWritesTheAddress()
    {
        QVERIFY(connectSerial());
        QVERIFY(networkGet());
        dialog->show();
        // After a Network Get the dialog shows the stored bytes as two-digit lowercase hex, and
        // the serial shows the last three bytes as one number: 0x010203 = 65536 + 512 + 3 = 66051.
        QCOMPARE(texts(dialog), QStringList({"00", "0e", "61", "01", "02", "03"}));
        QCOMPARE(dialog->SerialField->text(), QString("66051"));
        // The first three bytes cannot be edited.
        for (int i = 0; i < 3; ++i)
            QVERIFY(dialog->MacFields[std::size_t(i)]->isReadOnly());

        dialog->SerialField->setText("16777215");
        // Fill splits 16777215 = 0xffffff into the last three fields as ff, ff, ff.
        dialog->FillButton->click();
        QCOMPARE(texts(dialog), QStringList({"00", "0e", "61", "ff", "ff", "ff"}));
        sendAndWait();
        QCOMPARE(s->messages.texts(), QStringList({SentOk}));
        QCOMPARE(s->messages.messages().at(0).kind, MsgKind::Information);
        // Written as numbers: 0x0e = 14 and 0x61 = 97.
        QCOMPARE(macBlock(), U16({0, 14, 97, 255, 255, 255}));
        // Exactly one request with function 104 per Send.
        QCOMPARE(FunctionsSeen(*sim, true).count(104), 1);
        QVERIFY(dialog->isVisible()); // stays open after a Send
        // The page and the stored bytes change only with the next Get.
        QCOMPARE(s->w->NetPage->MacLabel->text(), QString("00:0e:61:01:02:03"));
        QCOMPARE(s->w->State().StoredMac, (std::array<std::uint16_t, 6>{0, 14, 97, 1, 2, 3}));

        // A single "e" is read as hex 14 and written to the last register.
        dialog->MacFields[5]->setText("e");
        sendAndWait();
        QCOMPARE(sim->unit().registerValue(19, 27), quint16(14));

        // Every opening starts again from the stored bytes.
        dialog->reject();
        // Reopening ignores the sent values because StoredMac changes only with a Get.
        dialog->show();
        QCOMPARE(texts(dialog), QStringList({"00", "0e", "61", "01", "02", "03"}));
        dialog->CancelButton->click();
        QVERIFY(!dialog->isVisible());
    }

    void fill_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QStringList>("fields");
        // Decimal 66051 = 0x010203; a "$" prefix reads hex; text that is not an integer fills
        // zeros; 16777216 = 0x1000000 exceeds three bytes, so the top field takes "100".
        QTest::newRow("66051") << "66051" << QStringList{"01", "02", "03"};
        QTest::newRow("hex text") << "$0a0b0c" << QStringList{"0a", "0b", "0c"};
        QTest::newRow("not an integer") << "12ab" << QStringList{"00", "00", "00"};
        QTest::newRow("16777216") << "16777216" << QStringList{"100", "00", "00"};
    }
    void fill()
    {
        QFETCH(QString, serial);
        QFETCH(QStringList, fields);
        QVERIFY(connectSerial());
        dialog->show();
        dialog->SerialField->setText(serial);
        dialog->FillButton->click();
        // mid(3) selects the three fields that Fill writes.
        QCOMPARE(texts(dialog).mid(3), fields);
    }

    void refusedFieldsSendNothing_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << 4 << QString();
        // "100" cannot be a single byte, so Send refuses it just as it does an empty field.
        QTest::newRow("filled from 16777216") << 3 << "100";
    }
    void refusedFieldsSendNothing()
    {
        QFETCH(int, field);
        QFETCH(QString, text);
        QVERIFY(connectSerial());
        ShowCounter busy(s->w->windows().busy);
        dialog->show();
        dialog->MacFields[std::size_t(field)]->setText(text);
        // The field holds the text as set, so the refusal comes from Send's check rather than from
        // the editor.
        QCOMPARE(dialog->MacFields[std::size_t(field)]->text(), text);
        sendAndWait();
        QCOMPARE(s->messages.texts(), QStringList({Invalid}));
        QCOMPARE(s->messages.messages().at(0).kind, MsgKind::Error);
        // Refused data gives an error without a beep, and the busy window is never shown.
        QVERIFY(!s->messages.messages().at(0).beeped);
        QCOMPARE(busy.shows, 0);
        QCOMPARE(ConfigWritesSeen(*sim, true), 0);
        QVERIFY(dialog->isVisible());
    }

    void fieldsTakeTwoHexDigits()
    {
        QVERIFY(connectSerial());
        dialog->show();
        QLineEdit* e = dialog->MacFields[3];
        e->clear();
        // Typed keys keep only hex digits and at most two of them: g, - and z are dropped, and 9
        // is dropped because "1F" already fills the field.
        QTest::keyClicks(e, "g1-zF9");
        QCOMPARE(e->text(), QString("1F"));
        QTest::keyClick(e, Qt::Key_Backspace);
        QCOMPARE(e->text(), QString("1"));
        // Byte 1 is read-only, so typing leaves "00".
        QTest::keyClicks(dialog->MacFields[0], "12");
        QCOMPARE(dialog->MacFields[0]->text(), QString("00"));
        // Focus order: bytes 4-6, bytes 1-3, serial number, fill, Send, Cancel.
        QList<QWidget*> order{dialog->MacFields[3]};
        // Walks the focus chain from byte 4, keeping only widgets that take Tab focus, until ten
        // are collected.
        for (QWidget* next = order.last()->nextInFocusChain(); order.size() < 10;
             next = next->nextInFocusChain())
            if (next->focusPolicy() & Qt::TabFocus) order << next;
        QCOMPARE(order,
                 (QList<QWidget*>{dialog->MacFields[3], dialog->MacFields[4], dialog->MacFields[5],
                                  dialog->MacFields[0], dialog->MacFields[1], dialog->MacFields[2],
                                  dialog->SerialField, dialog->FillButton, dialog->SendButton,
                                  dialog->CancelButton}));
    }

    void failingWriteKeepsItOpen()
    {
        QVERIFY(connectSerial());
        sim->unit().setFault(RefuseEvery(19, 104));
        dialog->show();
        dialog->MacFields[5]->setText("7");
        sendAndWait();
        QCOMPARE(s->messages.texts(),
                 QStringList({"Error Transmitting MAC Address.\rThe unit refused the request "
                              "(exception 4: server device failure)."}));
        QCOMPARE(s->messages.messages().at(0).kind, MsgKind::Error);
        // The refused write leaves the unit's bytes as they were.
        QCOMPARE(macBlock(), U16({0, 14, 97, 1, 2, 3}));
        QVERIFY(dialog->isVisible());
    }

    void noSerialConnectionWritesNothing()
    {
        QVERIFY(connectSerial());
        ShowCounter busy(s->w->windows().busy);
        dialog->show();
        s->w->State().SerialConnection = false; // as after a later network connection
        sendAndWait();
        s->w->State().SerialConnection = true;
        // The busy window still shows once, yet no write is made and the message carries no reason
        // text.
        QCOMPARE(busy.shows, 1);
        QCOMPARE(s->messages.texts(), QStringList({"Error Transmitting MAC Address."}));
        QCOMPARE(ConfigWritesSeen(*sim, true), 0);
    }

    void labelGesture_data()
    {
        // The full gesture is a double-click of the left button with both buttons down and Shift,
        // Ctrl and Alt held, in service mode over a serial link; each later row takes away one
        // part of it.
        const auto all = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
        const auto both = Qt::LeftButton | Qt::RightButton;
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("service");
        QTest::addColumn<bool>("serial");
        QTest::addColumn<bool>("opens");
        const int dbl = QEvent::MouseButtonDblClick;
        QTest::newRow("the gesture")
            << dbl << int(Qt::LeftButton) << int(both) << int(all) << true << true << true;
        QTest::newRow("single press") << int(QEvent::MouseButtonPress) << int(Qt::LeftButton)
                                      << int(both) << int(all) << true << true << false;
        QTest::newRow("no right button") << dbl << int(Qt::LeftButton) << int(Qt::LeftButton)
                                         << int(all) << true << true << false;
        QTest::newRow("right pressed")
            << dbl << int(Qt::RightButton) << int(both) << int(all) << true << true << false;
        QTest::newRow("no Alt") << dbl << int(Qt::LeftButton) << int(both)
                                << int(Qt::ShiftModifier | Qt::ControlModifier) << true << true
                                << false;
        QTest::newRow("not service mode")
            << dbl << int(Qt::LeftButton) << int(both) << int(all) << false << true << false;
        QTest::newRow("network connection")
            << dbl << int(Qt::LeftButton) << int(both) << int(all) << true << false << false;
    }
    void labelGesture()
    {
        QFETCH(int, type);
        QFETCH(int, button);
        QFETCH(int, buttons);
        QFETCH(int, modifiers);
        QFETCH(bool, service);
        QFETCH(bool, serial);
        QFETCH(bool, opens);
        QVERIFY(connectSerial());
        s->w->State().ServiceMode = service;
        s->w->State().SerialConnection = serial;
        QLabel* label = s->w->NetPage->MacLabel;
        bool dispatcherRuns = false;
        WhenOpen check(dialog, [&] { dispatcherRuns = s->w->Timer2.isActive(); });
        QMouseEvent press(QEvent::Type(type), QPointF(3, 3), label->mapToGlobal(QPointF(3, 3)),
                          Qt::MouseButton(button), Qt::MouseButtons(buttons),
                          Qt::KeyboardModifiers(modifiers));
        QApplication::sendEvent(label, &press); // returns once the modal dialog closes
        // Restored for the rows that cleared it, so the session ends in the connection state it
        // began with.
        s->w->State().SerialConnection = true;
        QCOMPARE(check.opened, opens);
        if (opens) QVERIFY(dispatcherRuns); // opened outside the dispatcher
    }

    void sendDuringPollWait_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::newRow("reply after 0.5 s") << true;
        QTest::newRow("no reply") << false;
    }
    // Send clicked while a status poll waits for its reply on a line paced at 9600
    // baud: the write waits for the poll's turn to end, the poll ends normally, and
    // the link goes on working and closes.
    void sendDuringPollWait()
    {
        QFETCH(bool, answered);
        QVERIFY(connectSerial(9600));
        QVERIFY(networkGet());
        // Holds back the reply to the poll's status read by 300 ms, leaving time to click while
        // the poll waits.
        krxsim::FaultRule slowPoll{krxsim::FaultKind::Delay, 300};
        slowPoll.unit = 21;
        slowPoll.function = 107;
        sim->unit().setFault(slowPoll);
        // When answered, the MAC write's reply is delayed 500 ms; otherwise the unit stays silent
        // and the write must time out.
        krxsim::FaultRule mac{answered ? krxsim::FaultKind::Delay : krxsim::FaultKind::Silence,
                              500};
        mac.unit = 19;
        mac.function = 104;
        sim->unit().addFault(mac);
        dialog->show();
        dialog->MacFields[5]->setText("7f");
        const int acksBefore = sim->unit().ackCount();

        bool clicked = false;
        QElapsedTimer sinceClick;
        QTimer inPoll;
        QObject::connect(&inPoll, &QTimer::timeout, [&] {
            // The poll has sent its status read, whose reply the unit holds back.
            const QList<QByteArray> sent = sim->requests();
            // Clicks once only, while Poll is still raised and the last request sent starts with
            // the status read's bytes.
            if (clicked || !s->w->State().Flags.isRaised(Request::Poll) || sent.isEmpty() ||
                !sent.last().startsWith(QByteArray::fromHex("156b")))
                return;
            clicked = true;
            sinceClick.start();
            dialog->SendButton->click(); // runs inside the poll's wait
        });
        inPoll.start(5);
        // A wait that never ends would hold this test forever: end it as a failure.
        bool forced = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            forced = true;
            // Closing the port ends any wait still running, so the test fails instead of hanging.
            if (s->w->SerialPort) s->w->SerialPort->ClosePort();
        });
        watchdog.start(20000);

        QTRY_VERIFY_WITH_TIMEOUT(clicked, 6000);
        const QString expected =
            answered ? SentOk
                     : QStringLiteral("Error Transmitting MAC Address.\rThe unit did not reply.");
        QTRY_COMPARE_WITH_TIMEOUT(s->messages.texts(), QStringList({expected}), 12000);
        const qint64 took = sinceClick.elapsed();
        QVERIFY(!forced);
        inPoll.stop();
        QVERIFY(dialog->SendButton->isEnabled());
        // Measured from the click: an answered write must finish within 3 s, an unanswered one
        // must wait at least 5 s and give up before 9 s.
        QVERIFY2(answered ? took < 3000 : took >= 5000 && took < 9000,
                 qPrintable(QString::number(took)));
        QCOMPARE(macBlock(), answered ? U16({0, 14, 97, 1, 2, 0x7f}) : U16({0, 14, 97, 1, 2, 3}));
        // The write went out after the poll's read and its acknowledgement.
        const QList<int> fns = FunctionsSeen(*sim, true);
        const qsizetype at = fns.indexOf(104);
        QVERIFY(at >= 2);
        QCOMPARE(fns.mid(at - 2, 2), QList<int>({107, 108}));
        QVERIFY(sim->unit().ackCount() > acksBefore);
        // The poll that Send ran inside still counts as a success.
        QCOMPARE(s->w->State().PollFailCount, 0);

        // Polls go on, and the connection closes.
        const int acks = sim->unit().ackCount();
        // A fresh acknowledgement shows polling resumed after the write.
        QTRY_VERIFY_WITH_TIMEOUT(sim->unit().ackCount() > acks, 6000);
        dialog->reject();
        s->w->CloseConnection1->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(s->disconnected(), 10000);
        QVERIFY(!forced);
    }
};

QTEST_MAIN(TestMacDialog)
#include "tst_macdialog.moc"
