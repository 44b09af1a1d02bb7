// Connecting to, identifying, polling and closing a simulated unit through the
// real main window, over the network and over a pseudo-terminal.
#include "app/ChangeMarks.h"
#include "app/ConnectionPage.h"
#include "app/MsgDisp.h"
#include "link/ModBusTCPPro.h"
#include "link/VexlComms.h"
#include "pages/BacnetPage.h"
#include "pages/NetworkPage.h"
#include "platform/SerialPort.h"
#include "status/CoverPanel.h"
#include "status/DiagnosticsPage.h"
#include "status/G50StatusGroup.h"
#include "status/StatusPoll.h"
#include "support/LoopbackPort.h"
#include "support/MessageRecorder.h"
#include "support/SimHarness.h"
#include "support/WindowQueries.h"
#include "support/WorkDir.h"
#include "window/AppWindows.h"
#include "window/Connection.h"
#include "window/Main1.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <thread>

namespace
{
const QStringList Working = {"Network", "G50", "BACnet", "Unit Names", "Diagnostics"};

// Writes the first four entries of parts into the four address fields in order. parts must hold at
// least four entries, and any entries past the fourth are ignored.
void typeAddress(TMainForm& w, const QStringList& parts)
{
    for (int i = 0; i < 4; ++i)
        w.ConnPage->Address[std::size_t(i)]->setText(parts.at(i));
}

// A TCP status read or acknowledgement, header and PDU, for transaction t.
QByteArray tcpFrame(quint16 t, const char* rest)
{
    // The transaction number is written as hex and left-padded to four digits, then placed in
    // front of rest before the whole string is decoded to bytes. For example, t = 3 gives "0003"
    // and t = 26 gives "001a", so the first two bytes of every frame carry t.
    return QByteArray::fromHex(QByteArray::number(t, 16).rightJustified(4, '0') + rest);
}
// The exposer thread waits this long before it asks for repaints. paintedWhileWaiting uses the
// same value as its lower bound, so only paints that follow that request count.
constexpr int RepaintAskedAtMs = 2000;

// When the busy window and the main window paint, and when the busy window hides.
class PaintLog : public QObject
{
public:
    // Watches both widgets through one filter, so the paints of the busy window and of the main
    // window land in a single log on one clock.
    PaintLog(TMsg_Frm* busy, QWidget* window) : busy_(busy)
    {
        busy->installEventFilter(this);
        window->installEventFilter(this);
    }
    // Nothing is recorded until start() runs, because eventFilter checks that the clock is valid
    // and a QElapsedTimer is invalid before start().
    void start() { clock_.start(); }
    qint64 elapsed() const { return clock_.elapsed(); }
    // Painted after the repaint was asked for and before the attempt ended.
    bool paintedWhileWaiting(const QObject* window, const QString& busyText) const
    {
        // If the busy window never hid, busyHiddenAt stays -1 and no paint time is below it, so
        // the result is false. An empty busyText accepts a paint whatever the busy window showed.
        for (const Paint& p : paints_)
            if (p.window == window && p.at >= RepaintAskedAtMs && p.at < busyHiddenAt &&
                (busyText.isEmpty() || p.busyText == busyText))
                return true;
        return false;
    }
    // Milliseconds from start() to the first Hide of the busy window. It stays -1 until that Hide
    // arrives, and later hides never move it.
    qint64 busyHiddenAt = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Each paint of either widget records the busy window's text at that moment, so a paint of
        // the main window also shows what the busy window said.
        if (clock_.isValid() && event->type() == QEvent::Paint)
            paints_.append({watched, clock_.elapsed(), busy_->text()});
        if (clock_.isValid() && watched == busy_ && event->type() == QEvent::Hide &&
            busyHiddenAt < 0)
            busyHiddenAt = clock_.elapsed();
        // Returning false lets every event carry on to its widget, so the log only watches and
        // never alters painting or hiding.
        return false;
    }

private:
    struct Paint {
        const QObject* window;
        qint64 at;
        QString busyText;
    };
    TMsg_Frm* busy_;
    QElapsedTimer clock_;
    QList<Paint> paints_;
};
} // namespace

// Drives the real main window against a simulated unit and reads the results through the window's
// members and the recorded messages. Qt Test calls init() before each test and cleanup() after it,
// so every test starts with a fresh work directory, message recorder and window.
class TestConnection : public QObject
{
    Q_OBJECT
    std::unique_ptr<WorkDir> dir;
    std::unique_ptr<MessageRecorder> messages;
    std::unique_ptr<TMainForm> w;

    // comPortAbove32ThroughItsVariable writes the ini file and then calls this again, and the new
    // window shows COM40, so settings are read when the window is built.
    void startWindow()
    {
        w = CreateAppWindows({"vm_krx_cfg"});
        w->show();
    }
    // Connects over TCP to the harness at address; skips where port 502 is closed to us.
    bool connectTcp(SimHarness& sim, const QString& address)
    {
        // Returns false without touching the window when the harness cannot serve TCP at address.
        // Callers skip the test on false rather than fail it.
        if (!sim.startTcp(address)) {
            qWarning("%s", qPrintable(sim.error()));
            return false;
        }
        typeAddress(*w, address.split('.'));
        w->ConnPage->ViaNetworkButton->click();
        return true;
    }
    void waitDisconnected()
    {
        // Waits up to 5 s for the Close action to disable, then checks that the window is back on
        // the single connection tab with both timers stopped and input allowed again.
        QTRY_VERIFY_WITH_TIMEOUT(!w->CloseConnection1->isEnabled(), 5000);
        QCOMPARE(VisibleTabs(w->PageControl), QStringList({"Choose Connection"}));
        QVERIFY(!w->Timer1.isActive() && !w->Timer2.isActive());
        QVERIFY(w->isEnabled());
    }

private slots:
    void init()
    {
        dir = std::make_unique<WorkDir>();
        messages = std::make_unique<MessageRecorder>();
        startWindow();
    }
    void cleanup()
    {
        // Frees the three objects in the reverse of the order init() made them, so the window goes
        // first.
        w.reset();
        messages.reset();
        dir.reset();
    }

    void networkConnectPollAndClose()
    {
        SimHarness sim;
        // Sets forty registers to 1 at unit 21 from address 0. The serial test uses zeros here,
        // and its link label then reads Error instead of OK.
        sim.unit().setRegisters(21, 0, QVector<quint16>(40, 1));
        if (!connectTcp(sim, "127.0.0.21")) QSKIP("port 502 cannot be bound here (needs root)");
        QCOMPARE(messages->texts(), QStringList());
        QCOMPARE(VisibleTabs(w->PageControl), Working);
        QCOMPARE(w->PageControl->currentIndex(), int(NetworkTab));
        QCOMPARE(w->StatusPanels[0]->text(), QString(" IP Address: 127.0.0.21"));
        QVERIFY(w->CloseConnection1->isEnabled());
        QVERIFY(w->UpgradeFirmware1->isVisible() && w->UpgradeSeparator->isVisible());
        QVERIFY(!w->UpgradeFirmware1->isEnabled()); // firmware 140
        QVERIFY(w->NetPage->SetButton->isHidden());
        QVERIFY(w->Timer1.isActive() && w->Timer2.isActive());
        // Right after the connection opens, the global TransactionId holds 1. That matches
        // identification having gone out as transaction 0.
        QCOMPARE(TransactionId, quint16(1));
        // A successful connection saves the address to the ini file. Both refused-network tests
        // check that the default address stays there instead.
        QVERIFY(QString(dir->read("VM_KRX_Cfg.Ini")).contains("IP_Address=127.0.0.21"));

        // Identification went out as transaction 0 of this run; the polls follow from 1.
        QTRY_VERIFY_WITH_TIMEOUT(sim.requests().size() >= 5, 15000);
        const QList<QByteArray> r = sim.requests();
        // Skips the two transaction bytes of the identification frame and compares only the rest.
        QCOMPARE(r.at(0).mid(2), QByteArray::fromHex("00000006136b00140002"));
        for (int i = 1; i < 5; ++i) {
            // Odd and even requests alternate between two fixed frames. Each frame must carry its
            // own index as the transaction number.
            const char* rest = i % 2 ? "00000006156b00000028" : "00000006146c001dffff";
            QCOMPARE(r.at(i), tcpFrame(quint16(i), rest));
        }
        QCOMPARE(sim.unit().ackCount(), 2);
        QCOMPARE(w->G50Status->G50LinkLabel->text(), QString("G50 Comms Link OK"));
        QCOMPARE(w->DiagPage->TxBuffCountLabel->text(), QString("1"));

        w->CloseConnection1->trigger();
        // The window locks as soon as the close is requested, before waitDisconnected sees the
        // connection go.
        QVERIFY(w->State().ClosingRequested);
        QVERIFY(!w->isEnabled());
        waitDisconnected();
        QVERIFY(!w->MBTcpClient.isOpen());
        QVERIFY(!w->UpgradeFirmware1->isVisible());
        QCOMPARE(w->StatusPanels[0]->text(), QString(" Port:"));
        QCOMPARE(w->Field(23)->text() + w->Field(26)->text(), QString("127021"));
        QCOMPARE(messages->texts(), QStringList());
    }

    void serialConnectPollAndClose()
    {
        SimHarness sim;
        QVERIFY2(sim.startPty(1), qPrintable(sim.error()));
        sim.unit().setRegisters(21, 0, QVector<quint16>(40, 0));
        w->ConnPage->ViaComButton->click();
        QCOMPARE(messages->texts(), QStringList());
        QCOMPARE(VisibleTabs(w->PageControl), Working);
        QCOMPARE(w->StatusPanels[0]->text(), QString(" Port: COM1"));
        QVERIFY(w->SerialPort && w->SerialPort->IsOpen());
        QVERIFY(!w->UpgradeFirmware1->isVisible());
        QVERIFY(w->NetPage->SetButton->isHidden()); // not in service mode

        // At least six requests are awaited: the two identification frames and four polls.
        QTRY_VERIFY_WITH_TIMEOUT(sim.requests().size() >= 6, 15000);
        const QList<QByteArray> r = sim.requests();
        const QByteArray identify = QByteArray::fromHex("136b00140002e6b4");
        QCOMPARE(r.at(0), identify); // sent twice: the first answer is not trusted
        QCOMPARE(r.at(1), identify);
        // After the two identification frames the polls alternate. Odd indices get one fixed frame
        // and even indices the other, each with its check bytes already appended.
        for (int i = 2; i < 6; ++i)
            QCOMPARE(r.at(i), QByteArray::fromHex(i % 2 ? "146c001dffff02b0" : "156b000000282709"));
        QCOMPARE(w->G50Status->G50LinkLabel->text(), QString("G50 Comms Link Error"));

        w->CloseConnection1->trigger();
        waitDisconnected();
        QCOMPARE(w->SerialPort, nullptr);
    }

    void closingWithUnsentChangesAsks()
    {
        SimHarness sim;
        QVERIFY2(sim.startPty(1), qPrintable(sim.error()));
        w->ConnPage->ViaComButton->click();
        QVERIFY(w->CloseConnection1->isEnabled());
        // Marking the G50 page as changed is what makes the close ask first.
        w->Marks().setMarked(ConfigPageId::G50, true);
        // Answering No to the warning cancels the close, so ClosingRequested stays false. The
        // second try answers Yes, and that goes through and clears every mark.
        messages->answerNext(MsgAnswer::No);
        w->CloseConnection1->trigger();
        QCOMPARE(messages->messages().size(), 1);
        QCOMPARE(messages->messages().at(0).kind, MsgKind::Warning);
        QVERIFY(messages->texts().at(0).startsWith("There are changes that haven't been sent"));
        QVERIFY(!w->State().ClosingRequested);
        messages->answerNext(MsgAnswer::Yes);
        w->CloseConnection1->trigger();
        waitDisconnected();
        QVERIFY(!w->Marks().anyMarked());
    }

    void silentSerialUnitIsRefused()
    {
        SimHarness sim;
        QVERIFY2(sim.startPty(1), qPrintable(sim.error()));
        // With replies silenced, the click returns only after the window has given up. Exactly two
        // requests must have gone out, and the port must be released.
        sim.unit().setFault(krxsim::FaultRule{krxsim::FaultKind::Silence});
        w->ConnPage->ViaComButton->click(); // two time-outs of about 5 s each
        QCOMPARE(messages->texts(), QStringList({"No Reply From Unit. Terminating Connection..."}));
        QCOMPARE(messages->messages().at(0).kind, MsgKind::Error);
        QCOMPARE(sim.requests().size(), 2);
        QCOMPARE(w->SerialPort, nullptr);
        waitDisconnected();
    }

    void closeDuringIdentificationIsRefused()
    {
        SimHarness sim;
        QVERIFY2(sim.startPty(1), qPrintable(sim.error()));
        // Each reply comes 1500 ms late, so identification is still running when the 700 ms timer
        // fires inside the blocking click.
        sim.unit().setFault(krxsim::FaultRule{krxsim::FaultKind::Delay, 1500});
        // Starts as true, so the test fails if the timer never fired. If the locked check inside
        // the lambda fails, the lambda returns before close() and the flag also stays true.
        bool closedDuring = true;
        QTimer::singleShot(700, w.get(), [&] {
            QVERIFY(!w->isEnabled()); // locked while the unit is interrogated
            closedDuring = w->close();
        });
        w->ConnPage->ViaComButton->click();
        QVERIFY(!closedDuring);
        QVERIFY(w->isVisible());
        QCOMPARE(VisibleTabs(w->PageControl), Working);
        QCOMPARE(messages->texts(), QStringList());
        w->CloseConnection1->trigger();
        waitDisconnected();
    }

    void comPortAbove32ThroughItsVariable()
    {
        w.reset();
        // Drops the first window and writes Comms_Port=40 into its ini file. The next window then
        // starts with COM40 chosen, and the harness serves a pseudo-terminal under number 40.
        dir->write("VM_KRX_Cfg.Ini", "[Options]\nComms_Port=40\n");
        startWindow();
        QCOMPARE(w->ConnPage->ComPortList->currentText(), QString("COM40"));
        SimHarness sim;
        QVERIFY2(sim.startPty(40), qPrintable(sim.error()));
        w->ConnPage->ViaComButton->click();
        QCOMPARE(messages->texts(), QStringList());
        QCOMPARE(VisibleTabs(w->PageControl), Working);
        QCOMPARE(w->StatusPanels[0]->text(), QString(" Port: COM40"));
        w->CloseConnection1->trigger();
        waitDisconnected();
    }

    void otherProductIsRefused()
    {
        krxsim::UnitOptions options;
        // The simulated unit reports product code 2517, and identification rejects it with the
        // message below.
        options.productCode = 2517;
        SimHarness sim(options);
        QVERIFY2(sim.startPty(1), qPrintable(sim.error()));
        w->ConnPage->ViaComButton->click();
        QCOMPARE(messages->texts(),
                 QStringList({"This unit is not a Velmora KRX-50. Terminating Connection..."}));
        waitDisconnected();
    }

    void comPortThatWillNotOpen_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("kind");
        // Templates whose %1 is filled with the device path when compared. The two open failures
        // are warnings and the regular file is an error, each with its own first line.
        const QString unable = "Unable To Open Comms Port [COM3].\rPlease Select Another.\r";
        QTest::newRow("missing") << "no-such-device" << unable + "%1: missing (no such device)"
                                 << int(MsgKind::Warning);
        QTest::newRow("in use") << "busy" << unable + "%1: in use by another program"
                                << int(MsgKind::Warning);
        QTest::newRow("regular file")
            << "plain-file"
            << "File Handle is not a Comm Handle.\r%1: not a serial device" << int(MsgKind::Error);
    }
    void comPortThatWillNotOpen()
    {
        QFETCH(QString, device);
        QFETCH(QString, message);
        QFETCH(int, kind);
        // For the missing row, no file is created at this path.
        QString path = dir->file(device);
        // holder and held are declared outside the branch so they keep the line open until after
        // the click.
        SimHarness holder;
        SerialDevice held;
        if (device == "plain-file") dir->write(device, "not a tty");
        if (device == "busy") {
            // Another program holds the line, as a second copy of the tool would.
            QVERIFY2(holder.startPty(7), qPrintable(holder.error()));
            // The busy row swaps the path for the device that holder's pseudo-terminal 7 published
            // through KRX_COM7. held opens that device first, so the window finds it in use.
            path = qEnvironmentVariable("KRX_COM7");
            QCOMPARE(held.Open(path.toStdString()), SerialOpenResult::Opened);
        }
        // KRX_COM3 points COM3 at the chosen path. It is removed right after the click so it
        // cannot reach later tests.
        qputenv("KRX_COM3", path.toLocal8Bit());
        w->ConnPage->ComPortList->setCurrentIndex(2);
        // setCurrentIndex does not emit activated, so the signal is sent by hand to make the
        // window take port 3 and save it.
        emit w->ConnPage->ComPortList->activated(2);
        QCOMPARE(w->State().CommPortNumber, 3);
        QVERIFY(QString(dir->read("VM_KRX_Cfg.Ini")).contains("Comms_Port=3"));
        w->ConnPage->ViaComButton->click();
        qunsetenv("KRX_COM3");
        QCOMPARE(messages->texts(), QStringList({message.arg(path)}));
        QCOMPARE(int(messages->messages().at(0).kind), kind);
        QCOMPARE(w->SerialPort, nullptr);
        QCOMPARE(VisibleTabs(w->PageControl), QStringList({"Choose Connection"}));
        QVERIFY(w->isEnabled());
    }

    void refusedNetworkConnection()
    {
        typeAddress(*w, {"127", "0", "0", "99"}); // nothing listens there
        w->ConnPage->ViaNetworkButton->click();
        QCOMPARE(messages->texts(),
                 QStringList({"127.0.0.99 is not responding. Please Select Another IP Address."}));
        QVERIFY(!w->MBTcpClient.isOpen());
        // After a refused attempt the typed address is kept in the state, while the ini file keeps
        // the default. Invalid fields, by contrast, leave both untouched.
        QCOMPARE(w->State().UnitAddressText, QString("127.0.0.99"));
        QVERIFY(QString(dir->read("VM_KRX_Cfg.Ini")).contains("IP_Address=192.168.1.1"));
        QCOMPARE(VisibleTabs(w->PageControl), QStringList({"Choose Connection"}));
        QVERIFY(w->isEnabled());
    }

    void unansweredNetworkConnectionGivesUpAfterSevenSeconds()
    {
        LoopbackPort silent(LoopbackPort::Unanswered, "127.0.0.50", 502);
        if (!silent.error().isEmpty()) QSKIP(qPrintable(silent.error() + " (needs root)"));
        TMsg_Frm* busy = w->windows().busy;
        PaintLog log(busy, w.get());
        // Asks for repaints in the middle of the wait, as the window system does when
        // a covered window comes back into view.
        std::thread exposer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(RepaintAskedAtMs));
            for (QWidget* window : {static_cast<QWidget*>(busy), static_cast<QWidget*>(w.get())})
                QMetaObject::invokeMethod(
                    window, [window] { window->update(); }, Qt::QueuedConnection);
        });
        typeAddress(*w, {"127", "0", "0", "50"});
        log.start();
        w->ConnPage->ViaNetworkButton->click();
        // Taken as soon as the blocking click returns, so it bounds how long the whole attempt
        // took.
        const qint64 finishedAt = log.elapsed();
        // The thread has slept only 2 s while the click blocked about 7 s, so it has finished by
        // now.
        exposer.join();

        QCOMPARE(messages->texts(),
                 QStringList({"127.0.0.50 is not responding. Please Select Another IP Address."}));
        QCOMPARE(messages->messages().at(0).kind, MsgKind::Error);
        // The attempt ended, and the busy window went, only at the network time-out.
        QVERIFY2(log.busyHiddenAt >= 7000 && finishedAt < 9000,
                 qPrintable(QStringLiteral("%1 %2").arg(log.busyHiddenAt).arg(finishedAt)));
        QVERIFY2(log.paintedWhileWaiting(busy, "Attempting To Connect To Velmora Unit...."),
                 "the busy window was not repainted during the attempt");
        QVERIFY2(log.paintedWhileWaiting(w.get(), {}),
                 "the main window was not repainted during the attempt");
        QVERIFY(!w->MBTcpClient.isOpen());
        QVERIFY(QString(dir->read("VM_KRX_Cfg.Ini")).contains("IP_Address=192.168.1.1"));
        QCOMPARE(VisibleTabs(w->PageControl), QStringList({"Choose Connection"}));
        QVERIFY(w->isEnabled());
    }

    void invalidAddressField_data()
    {
        QTest::addColumn<QStringList>("fields");
        // Each row breaks one field a different way: out of range, empty, negative and
        // non-numeric.
        QTest::newRow("256") << QStringList{"127", "0", "0", "256"};
        QTest::newRow("empty") << QStringList{"127", "", "0", "1"};
        QTest::newRow("negative") << QStringList{"-1", "0", "0", "1"};
        QTest::newRow("letters") << QStringList{"127", "0", "0", "one"};
    }
    void invalidAddressField()
    {
        QFETCH(QStringList, fields);
        typeAddress(*w, fields);
        // Both the connect and the ping buttons must refuse the same address with the same error.
        // The recorder is cleared before each click, so each button's message is checked alone.
        for (QPushButton* b : {w->ConnPage->ViaNetworkButton, w->ConnPage->PingButton}) {
            messages->clear();
            b->click();
            QCOMPARE(messages->texts(), QStringList({"Invalid IP Address Selected."}));
            QCOMPARE(messages->messages().at(0).kind, MsgKind::Error);
        }
        QVERIFY(!w->MBTcpClient.isOpen());
        QCOMPARE(w->State().UnitAddressText, QString("192.168.1.1"));
    }

    void firmwareThresholds_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("pollState");
        QTest::addColumn<bool>("allowConfig");
        QTest::addColumn<bool>("udpPort");
        QTest::addColumn<bool>("upgrade");
        // The rows sit on either side of each step, with the version as the x.yy label times 100.
        // For example, 133 shows poll state but not AllowConfig, and 134 shows both.
        QTest::newRow("1.29") << 129 << false << false << false << false;
        QTest::newRow("1.30") << 130 << true << false << false << false;
        QTest::newRow("1.33") << 133 << true << false << false << false;
        QTest::newRow("1.34") << 134 << true << true << false << false;
        QTest::newRow("1.38") << 138 << true << true << false << false;
        QTest::newRow("1.39") << 139 << true << true << true << false;
        QTest::newRow("9.98") << 998 << true << true << true << false;
        QTest::newRow("9.99") << 999 << true << true << true << true;
    }
    void firmwareThresholds()
    {
        QFETCH(int, version);
        QFETCH(bool, pollState);
        QFETCH(bool, allowConfig);
        QFETCH(bool, udpPort);
        QFETCH(bool, upgrade);
        krxsim::UnitOptions options;
        options.firmware = quint16(version);
        SimHarness sim(options);
        if (!connectTcp(sim, "127.0.0.22")) QSKIP("port 502 cannot be bound here (needs root)");
        QVERIFY(w->CloseConnection1->isEnabled());
        QCOMPARE(!w->DiagPage->PollStateBar->isHidden(), pollState);
        QCOMPARE(!w->DiagPage->GroupPollLabel->isHidden(), pollState);
        QCOMPARE(!w->NetPage->AllowConfig->isHidden(), allowConfig);
        QCOMPARE(w->BACnetPg->UdpPort->isEnabled(), udpPort);
        QCOMPARE(w->BACnetPg->UdpPortLabel->isEnabled(), udpPort);
        QCOMPARE(w->UpgradeFirmware1->isEnabled(), upgrade);
        // ForeignDevice and the two not-available labels have to look the same at every version in
        // the table.
        QVERIFY(w->BACnetPg->ForeignDevice->isEnabled());
        QVERIFY(w->DiagPage->ActivityNotAvailable->isHidden());
        QVERIFY(w->DiagPage->BitSwitchNotAvailable->isHidden());
        w->CloseConnection1->trigger();
        waitDisconnected();
    }

    void lostLinkWarnsOnceAndCloses()
    {
        SimHarness sim;
        if (!connectTcp(sim, "127.0.0.23")) QSKIP("port 502 cannot be bound here (needs root)");
        // An exception reply at unit 21 makes every later poll fail. Up to 30 s are allowed for
        // the first message, and exactly one may exist once the window has disconnected.
        krxsim::FaultRule fail{krxsim::FaultKind::Exception};
        fail.unit = 21;
        sim.unit().setFault(fail);
        QTRY_VERIFY_WITH_TIMEOUT(!messages->texts().isEmpty(), 30000);
        QCOMPARE(messages->texts(), QStringList({"Network Connection Has Been Lost."}));
        QCOMPARE(messages->messages().at(0).kind, MsgKind::Warning);
        waitDisconnected();
        QCOMPARE(messages->messages().size(), 1);
    }

    void failuresCountOnlyInARow()
    {
        SimHarness sim;
        if (!connectTcp(sim, "127.0.0.24")) QSKIP("port 502 cannot be bound here (needs root)");
        w->Timer1.stop(); // the polls below are driven by hand
        w->Timer2.stop();
        krxsim::FaultRule fail{krxsim::FaultKind::Exception};
        fail.unit = 21;
        auto polls = [&](int n) {
            for (int i = 0; i < n; ++i)
                w->Poll->PollStatus();
        };
        sim.unit().setFault(fail);
        // Three failures count to 3, and a single good poll resets the count to 0.
        polls(3);
        QCOMPARE(w->State().PollFailCount, 3);
        sim.unit().clearFaults();
        polls(1);
        QCOMPARE(w->State().PollFailCount, 0);
        sim.unit().setFault(fail);
        // A fresh run of three failures brings no message yet.
        polls(3);
        QCOMPARE(messages->texts(), QStringList());
        // Once closing has begun, failures are not counted.
        w->State().ClosingRequested = true;
        polls(2);
        // The two polls made while closing leave the count at 3. The next failure, the fourth in a
        // row, brings the lost-link message and starts the close.
        QCOMPARE(w->State().PollFailCount, 3);
        w->State().ClosingRequested = false;
        polls(1);
        QCOMPARE(messages->texts(), QStringList({"Network Connection Has Been Lost."}));
        QVERIFY(w->State().ClosingRequested);
        // Timer2 was stopped by hand above. It runs again before the test waits for the
        // disconnect.
        w->Timer2.start();
        waitDisconnected();
    }

    // A poll answered after its time-out, or extra bytes behind every reply: the
    // bytes left in the socket must not cost the following polls or the connection.
    void staleRepliesLeaveLaterPollsAlone_data()
    {
        QTest::addColumn<bool>("latePoll");
        QTest::addColumn<QString>("address");
        QTest::newRow("one poll answered late") << true << "127.0.0.40";
        QTest::newRow("extra bytes behind every reply") << false << "127.0.0.41";
    }
    void staleRepliesLeaveLaterPollsAlone()
    {
        QFETCH(bool, latePoll);
        QFETCH(QString, address);
        SimHarness sim;
        // The value 111 in register 18 of unit 21 appears in PacketsLabel, which shows which
        // poll's reply was last taken in.
        sim.unit().setRegister(21, 18, 111);
        if (!latePoll) sim.unit().setFault(krxsim::FaultRule{krxsim::FaultKind::Trailing});
        if (!connectTcp(sim, address)) QSKIP("port 502 cannot be bound here (needs root)");
        QLabel* packets = w->DiagPage->PacketsLabel;
        QTRY_COMPARE_WITH_TIMEOUT(packets->text(), QString("111"), 10000);

        QByteArray lateId;
        if (latePoll) {
            const qsizetype before = sim.requests().size();
            // A 7600 ms delay on unit 21 replies makes one poll time out while its reply still
            // comes later.
            krxsim::FaultRule delay{krxsim::FaultKind::Delay, 7600};
            delay.unit = 21;
            sim.unit().setFault(delay);
            // Returns the first request after `before` whose byte at offset 6 is 21, the unit
            // given to the fault. The size check keeps offset 6 inside the frame.
            auto delayedPoll = [&] {
                const QList<QByteArray> r = sim.requests();
                for (qsizetype i = before; i < r.size(); ++i)
                    if (r[i].size() > 6 && r[i][6] == char(21)) return r[i];
                return QByteArray();
            };
            QTRY_VERIFY_WITH_TIMEOUT(!delayedPoll().isEmpty(), 10000);
            sim.unit().clearFaults(); // the late reply, holding 111, is on its way
            // The first two bytes are that request's transaction number. The traffic check at the
            // end finds the late reply by them.
            lateId = delayedPoll().left(2);
            sim.unit().setRegister(21, 18, 222);
            // The timed-out poll counts one failure, and the label still shows 111, so the late
            // reply has not been taken for a newer poll.
            QTRY_COMPARE_WITH_TIMEOUT(w->State().PollFailCount, 1, 10000);
            QCOMPARE(packets->text(), QString("111"));
        } else {
            sim.unit().setRegister(21, 18, 222);
        }
        QTRY_COMPARE_WITH_TIMEOUT(packets->text(), QString("222"), 10000);
        // Values 222 and then 333 must both arrive, and the acknowledgement count must grow past
        // this point, before the connection counts as unharmed.
        const int acks = sim.unit().ackCount();
        sim.unit().setRegister(21, 18, 333);
        QTRY_COMPARE_WITH_TIMEOUT(packets->text(), QString("333"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(sim.unit().ackCount() > acks, 5000);

        QCOMPARE(w->State().PollFailCount, 0);
        QCOMPARE(messages->texts(), QStringList());
        QVERIFY(w->CloseConnection1->isEnabled() && !w->State().ClosingRequested);
        if (latePoll) { // the late reply really reached the socket
            bool sent = false;
            // Looks for a transmitted entry that starts with the late poll's transaction number.
            for (const krxsim::TrafficEntry& e : sim.unit().traffic())
                sent |= e.direction == krxsim::TrafficEntry::Direction::Tx &&
                        e.bytes.startsWith(lateId);
            QVERIFY(sent);
        }
        w->CloseConnection1->trigger();
        waitDisconnected();
    }

    void requestsOfOneConnectionDieWithIt()
    {
        SimHarness sim;
        QVERIFY2(sim.startPty(1), qPrintable(sim.error()));
        w->ConnPage->ViaComButton->click();
        // Raises a request flag during the connection, then closes it in two steps by hand.
        // firstRaised() must then return -1.
        w->State().Flags.raise(Request::MacDialog);
        w->Link->RequestClose();
        w->Link->FinishClose();
        QCOMPARE(w->State().Flags.firstRaised(), -1);
    }
};

// Builds the application object and runs every private slot of TestConnection as a test.
QTEST_MAIN(TestConnection)
#include "tst_connection.moc"
