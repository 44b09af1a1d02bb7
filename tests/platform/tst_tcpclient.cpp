// How a connection attempt of the TCP client ends: at once when the request is
// answered, refused or cannot be sent, at its deadline when nobody answers.
#include "platform/TcpClient.h"
#include "support/LoopbackPort.h"

#include <QElapsedTimer>
#include <QTest>
#include <chrono>
#include <memory>
#include <thread>

namespace
{
constexpr int TimeoutMs = 1000;
enum Ends { AtOnce, AtDeadline };
} // namespace

class TestTcpClient : public QObject
{
    Q_OBJECT
private slots:
    void connectOutcome_data()
    {
        QTest::addColumn<int>("kind"); // a LoopbackPort kind, or -1 for none
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port"); // empty: the LoopbackPort's
        QTest::addColumn<bool>("withHook");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<int>("ends");
        using L = LoopbackPort;
        QTest::newRow("answered") << int(L::Answering) << "127.0.0.50"
                                  << "" << true << true << int(AtOnce);
        QTest::newRow("refused") << int(L::Refusing) << "127.0.0.51"
                                 << "" << true << false << int(AtOnce);
        QTest::newRow("unanswered") << int(L::Unanswered) << "127.0.0.52"
                                    << "" << true << false << int(AtDeadline);
        QTest::newRow("unanswered, no hook") << int(L::Unanswered) << "127.0.0.53"
                                             << "" << false << false << int(AtDeadline);
        // The local stack refuses a stream to the broadcast address as unreachable;
        // nothing is sent.
        QTest::newRow("unreachable") << -1 << "255.255.255.255"
                                     << "502" << true << false << int(AtOnce);
        QTest::newRow("bad address") << -1 << "127.0.0"
                                     << "502" << true << false << int(AtOnce);
        QTest::newRow("host name") << -1 << "localhost"
                                   << "502" << true << false << int(AtOnce);
        QTest::newRow("bad port") << -1 << "127.0.0.54"
                                  << "port" << true << false << int(AtOnce);
    }
    void connectOutcome()
    {
        QFETCH(int, kind);
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(bool, withHook);
        QFETCH(bool, opens);
        QFETCH(int, ends);
        std::unique_ptr<LoopbackPort> peer;
        if (kind >= 0) {
            peer = std::make_unique<LoopbackPort>(LoopbackPort::Kind(kind), host);
            QVERIFY2(peer->error().isEmpty(), qPrintable(peer->error()));
            port = peer->portText();
        }

        TcpClient client;
        int hookCalls = 0;
        QElapsedTimer timer;
        timer.start();
        const bool opened = withHook ? client.open(host, port, TimeoutMs, [&] { ++hookCalls; })
                                     : client.open(host, port, TimeoutMs);
        const qint64 elapsed = timer.elapsed();

        QCOMPARE(opened, opens);
        QCOMPARE(client.isOpen(), opens);
        if (ends == AtOnce) {
            QVERIFY2(elapsed < TimeoutMs / 2, qPrintable(QString::number(elapsed)));
        } else {
            QVERIFY2(elapsed >= TimeoutMs && elapsed < TimeoutMs + 500,
                     qPrintable(QString::number(elapsed)));
            // Called all along the wait, not once at its end.
            if (withHook)
                QVERIFY2(hookCalls >= TimeoutMs / TcpClient::WaitSliceMs / 2,
                         qPrintable(QString::number(hookCalls)));
        }
    }

    void openedConnectionBlocksAgain()
    {
        // After the bounded connect a receive waits for the peer again instead of
        // failing at once: here until the peer goes away unaccepted.
        auto peer = std::make_unique<LoopbackPort>(LoopbackPort::Answering, "127.0.0.55");
        QVERIFY2(peer->error().isEmpty(), qPrintable(peer->error()));
        TcpClient client;
        QVERIFY(client.open("127.0.0.55", peer->portText(), TimeoutMs, [] {}));
        std::thread closer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            peer.reset();
        });
        QElapsedTimer timer;
        timer.start();
        std::uint8_t byte = 0;
        const int got = client.receive(&byte, 1);
        const qint64 elapsed = timer.elapsed();
        closer.join();
        QVERIFY(got <= 0);
        QVERIFY2(elapsed >= 250, qPrintable(QString::number(elapsed)));
    }
};

QTEST_GUILESS_MAIN(TestTcpClient)
#include "tst_tcpclient.moc"
