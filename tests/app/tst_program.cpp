// The tool as a user starts it: --help and --version answer without a window or a
// display; any other argument still starts the window.
#include "platform/VersionResource.h"
#include "support/WorkDir.h"

#include <QProcess>
#include <QTest>

// The built window program runs as a child process in a fresh WorkDir, and is judged only by its
// exit, its two output streams and whether VM_KRX_Cfg.Ini appears in that directory.
class TestProgram : public QObject
{
    Q_OBJECT

    // Started with no display at all, as on a terminal without X.
    static QProcessEnvironment headless()
    {
        // Starts from the caller's environment so the rest of it, such as PATH, still reaches the
        // child; only the three variables that pick a display or platform are removed.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        return env;
    }

private slots:
    void infoRequests_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("help") << "--help"
                              << QStringList{"Usage: vm_krx_cfg [SERVICE-CODE]", "SERVICE-CODE",
                                             "VM_KRX_Cfg.Ini", "KRX_COM", "README.md"};
        QTest::newRow("version") << "--version"
                                 << QStringList{"vm_krx_cfg " + ProgramReleaseVersion(),
                                                "(file version " + ProgramReleaseVersion() + '.',
                                                "Copyright"};
    }
    void infoRequests()
    {
        QFETCH(QString, argument);
        QFETCH(QStringList, expected);
        WorkDir dir;
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.setProcessEnvironment(headless());
        p.start(VM_KRX_CFG, {argument});
        // Ten seconds bounds the run, so a program that waits for a display fails here instead of
        // hanging the test.
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        for (const QString& e : expected)
            QVERIFY2(out.contains(e), qPrintable(out));
        // Any text on standard error fails the case, so a platform warning printed on the way to
        // the answer counts too.
        QCOMPARE(QString::fromLocal8Bit(p.readAllStandardError()), QString());
        QVERIFY(!QFile::exists(dir.file("VM_KRX_Cfg.Ini"))); // no window was created
    }

    void otherArgumentsStartTheWindow_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("none") << QStringList{};
        QTest::newRow("a service code") << QStringList{"not-the-code"};
        QTest::newRow("help as second argument") << QStringList{"code", "--help"};
    }
    void otherArgumentsStartTheWindow()
    {
        QFETCH(QStringList, arguments);
        WorkDir dir;
        QProcess p;
        p.setWorkingDirectory(dir.path());
        QProcessEnvironment env = headless();
        // The offscreen platform lets the window be built with no display at all, which the plain
        // headless environment does not.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(VM_KRX_CFG, arguments);
        // Only shows the executable was launched; the settings file below is what shows the window
        // was created.
        QVERIFY(p.waitForStarted(10000));
        // The window writes its settings file when it is created.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.file("VM_KRX_Cfg.Ini")), 10000);
        // Still running once the file exists, so none of these argument lists, not even --help in
        // second place, made the program answer and exit.
        QCOMPARE(p.state(), QProcess::Running);
        QVERIFY(p.readAllStandardOutput().isEmpty());
        // The window never ends by itself, so it is killed and then waited for before the process
        // object and the directory go out of scope.
        p.kill();
        p.waitForFinished(5000);
    }
};

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
