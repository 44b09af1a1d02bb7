#pragma once
// krx-cfg run as a program of its own, as a script or a terminal runs it; for the
// tests whose target defines KRX_CFG as the program's path.
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

struct CfgRun {
    int exitCode = -1; // -1 as well when it crashed or had to be killed
    QString out;
    QString err;
    qint64 ms = 0;
};

inline CfgRun RunCfg(const QStringList& args, int timeoutMs = 60000)
{
    QProcess p;
    QElapsedTimer clock;
    clock.start();
    p.start(QStringLiteral(KRX_CFG), args);
    CfgRun r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("(still running after %1 ms)").arg(timeoutMs);
        return r;
    }
    r.ms = clock.elapsed();
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// Everything a failing check should show of a run.
inline QByteArray Describe(const CfgRun& r)
{
    return QStringLiteral("exit %1\n--- stdout\n%2--- stderr\n%3")
        .arg(r.exitCode)
        .arg(r.out, r.err)
        .toLocal8Bit();
}
