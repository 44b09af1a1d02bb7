// ICMP echo over loopback through both socket kinds, silence, and the report when
// no socket can be had. The namespace tests move the test's thread into network
// namespaces of its own.
#include "platform/IcmpEcho.h"
#include "support/PrivateNetwork.h"

#include <QElapsedTimer>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
const QByteArray AnyGroup = "0 2147483647", NoGroup = "1 0";
}

class TestIcmpEcho : public QObject
{
    Q_OBJECT

private slots:
    void hostLoopbackAnswers()
    {
        IcmpEcho echo;
        if (echo.SocketKind() == IcmpEcho::Kind::None) QSKIP(qPrintable(echo.Error()));
        QVERIFY(echo.Ping("127.0.0.90", 3000));
        QVERIFY(echo.Ping("127.0.0.90", 3000)); // a second echo on the same socket
        QVERIFY(!echo.Ping("127.0.0.300", 3000));
        QVERIFY(!echo.Ping("", 3000));
    }

    void socketKinds_data()
    {
        QTest::addColumn<QByteArray>("groups");
        QTest::addColumn<int>("kind");
        QTest::newRow("datagram where the group range allows it")
            << AnyGroup << int(IcmpEcho::Kind::Datagram);
        QTest::newRow("raw where it does not") << NoGroup << int(IcmpEcho::Kind::Raw);
    }
    void socketKinds()
    {
        QFETCH(QByteArray, groups);
        QFETCH(int, kind);
        const QString why = EnterPrivateNetwork({{"ping_group_range", groups}});
        if (!why.isEmpty()) QSKIP(qPrintable(why));
        IcmpEcho echo;
        QCOMPARE(int(echo.SocketKind()), kind);
        QVERIFY(echo.Ping("127.0.0.91", 3000));
        QVERIFY(echo.Ping("127.0.0.92", 3000));
    }

    void silentLoopbackTimesOut()
    {
        const QString why = EnterPrivateNetwork({{"icmp_echo_ignore_all", "1"}});
        if (!why.isEmpty()) QSKIP(qPrintable(why));
        IcmpEcho echo;
        QElapsedTimer t;
        t.start();
        QVERIFY(!echo.Ping("127.0.0.93", 400));
        QVERIFY2(t.elapsed() >= 400 && t.elapsed() < 2000,
                 qPrintable(QString::number(t.elapsed())));
    }

    // A user without either socket: no reply, and the reason on standard error once.
    void noSocketToldOnce()
    {
        if (::geteuid() != 0) QSKIP("needs root to become a user without ICMP sockets");
        int err[2];
        QVERIFY(::pipe(err) == 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::dup2(err[1], STDERR_FILENO);
            // In a fresh namespace no group may use datagram sockets.
            const bool alone = ::unshare(CLONE_NEWNET) == 0;
            const bool nobody = ::setgid(65534) == 0 && ::setuid(65534) == 0;
            const bool replies = PingOnce("127.0.0.94", 200) || PingOnce("127.0.0.94", 200);
            ::_exit(alone && nobody && !replies ? 0 : 1);
        }
        ::close(err[1]);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QByteArray text;
        char buf[512];
        for (ssize_t n; (n = ::read(err[0], buf, sizeof buf)) > 0;)
            text.append(buf, n);
        ::close(err[0]);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(text.count('\n'), 1);
        QVERIFY2(text.contains("ping_group_range") && text.contains("CAP_NET_RAW"), text);
    }
};

QTEST_GUILESS_MAIN(TestIcmpEcho)
#include "tst_icmpecho.moc"
