// The ping window through the main window's "Ping" button: the address check, the
// four attempts and their lines, the disabled "Close", and real echoes over loopback.
#include "app/ConnectionPage.h"
#include "platform/IcmpEcho.h"
#include "support/MessageRecorder.h"
#include "support/PrivateNetwork.h"
#include "support/WorkDir.h"
#include "tools/PingDisp.h"
#include "window/AppWindows.h"
#include "window/Connection.h"
#include "window/Main1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace
{
QStringList Lines(const QListWidget* list)
{
    QStringList t;
    for (int i = 0; i < list->count(); ++i)
        t << list->item(i)->text();
    return t;
}

QStringList Expected(const QString& address, const QString& tail)
{
    QStringList t;
    for (int n = 1; n <= TPingForm::Attempts; ++n)
        t << QString("Attempt %1: %2").arg(n).arg(QString(tail).arg(address));
    return t;
}
} // namespace

class TestPing : public QObject
{
    Q_OBJECT
    std::unique_ptr<WorkDir> dir;
    std::unique_ptr<MessageRecorder> messages;
    std::unique_ptr<TMainForm> w;
    TPingForm* ping = nullptr;
    QStringList echoed;       // the addresses the fake echo was asked for
    int busyWhileEchoing = 0; // echoes seen with "Close" disabled and the hourglass on

    void type(const QStringList& parts)
    {
        for (int i = 0; i < 4; ++i)
            w->ConnPage->Address[std::size_t(i)]->setText(parts.at(i));
    }
    // A fake echo answering reply, noting how the window looked meanwhile.
    void fakeEcho(bool reply)
    {
        ping->Echo = [this, reply](const QString& address) {
            echoed << address;
            if (!ping->CloseButton->isEnabled() && QApplication::overrideCursor() &&
                QApplication::overrideCursor()->shape() == Qt::WaitCursor)
                ++busyWhileEchoing;
            return reply;
        };
    }
    // Presses "Ping" and, once the test is over, "Close".
    void pingAndClose()
    {
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [this] {
            if (ping->isVisible() && ping->CloseButton->isEnabled()) ping->CloseButton->click();
        });
        closer.start(50);
        w->ConnPage->PingButton->click();
    }
    void waitDone(int ms = 10000)
    {
        QTRY_VERIFY_WITH_TIMEOUT(ping->CloseButton->isEnabled(), ms);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

private slots:
    void init()
    {
        dir = std::make_unique<WorkDir>();
        messages = std::make_unique<MessageRecorder>();
        w = CreateAppWindows({"vm_krx_cfg"});
        w->show();
        ping = w->windows().ping;
        echoed.clear();
        busyWhileEchoing = 0;
    }
    void cleanup()
    {
        w.reset();
        messages.reset();
        dir.reset();
    }

    void invalidAddressOpensNoWindow_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("300") << QStringList{"192", "168", "1", "300"};
        QTest::newRow("negative") << QStringList{"-1", "168", "1", "1"};
        QTest::newRow("empty") << QStringList{"192", "", "1", "1"};
        QTest::newRow("not a number") << QStringList{"192", "168", "1x", "1"};
    }
    void invalidAddressOpensNoWindow()
    {
        QFETCH(QStringList, fields);
        type(fields);
        fakeEcho(true);
        w->ConnPage->PingButton->click();
        QCOMPARE(messages->texts(), QStringList{"Invalid IP Address Selected."});
        QCOMPARE(messages->messages().at(0).kind, MsgKind::Error);
        QVERIFY(!ping->isVisible());
        QVERIFY(echoed.isEmpty());
    }

    // Leading zeros dropped; four attempts while "Close" is disabled; every line.
    void fourAttemptsThroughPingButton_data()
    {
        QTest::addColumn<bool>("reply");
        QTest::addColumn<QString>("tail");
        QTest::newRow("replies") << true << "Reply From %1 in 1ms";
        QTest::newRow("silence") << false << "No Reply From %1";
    }
    void fourAttemptsThroughPingButton()
    {
        QFETCH(bool, reply);
        QFETCH(QString, tail);
        type({"010", "001", "002", "003"});
        fakeEcho(reply);
        ping->Clock = [] { return qint64(5000); }; // a reply in the same millisecond
        pingAndClose();
        QCOMPARE(messages->texts(), QStringList());
        QCOMPARE(ping->TargetLabel->text(), QString("10.1.2.3"));
        QCOMPARE(echoed, QStringList(4, "10.1.2.3"));
        QCOMPARE(busyWhileEchoing, 4);
        QCOMPARE(Lines(ping->Results), Expected("10.1.2.3", tail));
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // The attempts come one by one through the window's own message, 500 ms apart;
    // the time is the difference plus one; a second showing starts afresh.
    void attemptsArePostedAndTimed()
    {
        type({"127", "0", "0", "90"});
        fakeEcho(true);
        qint64 now = 0;
        ping->Clock = [&now] { return now += 7; };
        QElapsedTimer t;
        t.start();
        ping->show();
        QCOMPARE(ping->AttemptCount(), 0); // posted, not run yet
        QCOMPARE(ping->TargetLabel->text(), QString("???.???.???.???"));
        QVERIFY(!ping->CloseButton->isEnabled());
        waitDone();
        QVERIFY2(t.elapsed() >= 3 * TPingForm::PauseMs, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(Lines(ping->Results), Expected("127.0.0.90", "Reply From %1 in 8ms"));
        ping->hide();
        fakeEcho(false);
        ping->show();
        QVERIFY(ping->Results->count() == 0);
        waitDone();
        QCOMPARE(Lines(ping->Results), Expected("127.0.0.90", "No Reply From %1"));
    }

    // Closed from the title bar during an attempt: the rest are dropped, the cursor is back.
    void closingDropsRemainingAttempts()
    {
        type({"127", "0", "0", "91"});
        ping->Echo = [this](const QString&) {
            if (++busyWhileEchoing == 2) ping->reject();
            return true;
        };
        ping->show();
        QTRY_VERIFY(!ping->isVisible());
        QTest::qWait(2 * TPingForm::PauseMs);
        QCOMPARE(busyWhileEchoing, 2);
        QCOMPARE(ping->Results->count(), 1);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // A field gone bad by the time of an attempt: the error box, no echo, a closable window.
    void invalidAddressAtAttempt()
    {
        type({"127", "0", "0", "256"});
        fakeEcho(true);
        ping->show();
        waitDone();
        QCOMPARE(messages->texts(), QStringList{"Invalid IP Address Selected."});
        QVERIFY(echoed.isEmpty());
        QCOMPARE(ping->Results->count(), 0);
    }

    void realLoopbackReplies()
    {
        if (IcmpEcho().SocketKind() == IcmpEcho::Kind::None) QSKIP(qPrintable(IcmpEcho().Error()));
        type({"127", "0", "0", "92"});
        ping->show();
        waitDone(20000);
        const QStringList lines = Lines(ping->Results);
        QCOMPARE(lines.size(), 4);
        for (int n = 1; n <= 4; ++n)
            QVERIFY2(
                lines.at(n - 1).startsWith(QString("Attempt %1: Reply From 127.0.0.92 in ").arg(n)),
                qPrintable(lines.at(n - 1)));
    }

    // Last: it moves the test into a network namespace where loopback ignores echoes.
    void silentAddressTakesThirteenAndAHalfSeconds()
    {
        const QString why = EnterPrivateNetwork({{"icmp_echo_ignore_all", "1"}});
        if (!why.isEmpty()) QSKIP(qPrintable(why));
        type({"127", "0", "0", "95"});
        QElapsedTimer t;
        t.start();
        ping->show();
        waitDone(30000);
        const qint64 ms = t.elapsed();
        QCOMPARE(Lines(ping->Results), Expected("127.0.0.95", "No Reply From %1"));
        QVERIFY2(ms >= 13400 && ms < 16000, qPrintable(QString::number(ms)));
    }
};

QTEST_MAIN(TestPing)
#include "tst_ping.moc"
