/*
 * Runs one child process per unit, with at most jobs_ running at once, and stores each unit's
 * outcome at that unit's index. InventoryRuns groups unit indexes into runs. The units of a run
 * start one after another, and when a run is done its place passes to the next run not yet
 * started. Everything happens inside a local QEventLoop. Each process's end handler records the
 * outcome, reports progress and starts whatever comes next. The loop quits when the last active
 * chain has nothing left to start.
 */
#include "cli/InventoryRunner.h"

#include <QEventLoop>
#include <QProcess>
#include <QVariant>

namespace
{
// The last line says why a unit failed; for bad usage the parser's first line does
// (its last one only points at --help).
QString reasonIn(const QByteArray& bytes, bool usage)
{
    // Lines are trimmed so that a trailing "\r" or blank padding goes away, and lines left empty
    // are dropped; "error: x\r\n\r\n" becomes just "error: x". Output with no text gives an empty
    // string, and the caller then uses its own fallback message.
    QStringList lines = QString::fromLocal8Bit(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& line : lines)
        line = line.trimmed();
    lines.removeAll(QString());
    if (lines.isEmpty()) return {};
    return usage ? lines.first() : lines.last();
}

// Every non-blank line of standard output is joined with "; " after its inner whitespace is
// collapsed, so "a  b\nc\n" becomes "a b; c".
QString oneLine(const QByteArray& bytes)
{
    QStringList lines = QString::fromLocal8Bit(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& line : lines)
        line = line.simplified();
    lines.removeAll(QString());
    return lines.join(QStringLiteral("; "));
}

UnitOutcome outcomeOf(QProcess& p)
{
    // A child that never started has no exit code or standard error to read, so the reason comes
    // from QProcess's own error text.
    if (p.error() == QProcess::FailedToStart)
        return {false, QStringLiteral("krx-cfg would not start: %1").arg(p.errorString())};
    // Only a normal exit has an exit code worth reading, and code 2 selects the parser's first
    // line instead of the last.
    const bool usage = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 2;
    const QString err = reasonIn(p.readAllStandardError(), usage);
    // For a crash, standard error's last line is used when there is one, and a fixed message
    // otherwise.
    if (p.exitStatus() != QProcess::NormalExit)
        return {false, err.isEmpty() ? QStringLiteral("krx-cfg ended abnormally") : err};
    if (p.exitCode() != 0)
        return {false, err.isEmpty() ? QStringLiteral("exit status %1").arg(p.exitCode()) : err};
    // On success standard error is not read; the message is the child's standard output on one
    // line.
    return {true, oneLine(p.readAllStandardOutput())};
}
} // namespace

QList<UnitOutcome> InventoryRunner::run(const QList<InventoryUnit>& units,
                                        const Arguments& arguments, const Progress& progress)
{
    // The list is sized up front so each end handler can write by unit index, in whatever order
    // the processes finish.
    QList<UnitOutcome> outcomes(units.size());
    const QList<QList<int>> runs = InventoryRuns(units);
    // nextRun is the first run not yet started, active counts the chains in progress, and ended
    // counts finished units for progress.
    qsizetype nextRun = 0;
    int active = 0;
    int ended = 0;
    QEventLoop loop;

    // Starts the unit at `position` in run `r`; when it ends, the run's next unit
    // follows, or another run takes the free place.
    std::function<void(qsizetype, qsizetype)> start = [&](qsizetype r, qsizetype position) {
        const int index = runs[r][position];
        // Parenting to the loop means any process not yet deleted is freed together with the loop
        // when run returns.
        auto* process = new QProcess(&loop);
        process->setProcessChannelMode(QProcess::SeparateChannels);
        // Standard input comes from the null device, so a child that reads input gets end of file
        // at once instead of waiting.
        process->setStandardInputFile(QProcess::nullDevice());
        auto done = [&, process, r, position, index] {
            // Both finished and a FailedToStart error call this handler; the property makes any
            // second call for the same process do nothing.
            if (process->property("ended").toBool()) return;
            process->setProperty("ended", true);
            outcomes[index] = outcomeOf(*process);
            // deleteLater is used because this code runs inside the process's own signal.
            process->deleteLater();
            progress(index, outcomes[index], ++ended);
            // The place in the job limit passes on without changing active: first to the same
            // run's next unit, then to a new run. Only when neither is left does active drop, and
            // the last chain to end quits the loop.
            if (position + 1 < runs[r].size()) {
                start(r, position + 1);
            } else if (nextRun < runs.size()) {
                start(nextRun++, 0);
            } else if (--active == 0) {
                loop.quit();
            }
        };
        // Using the process as the context object means the connection goes away when the process
        // is deleted.
        QObject::connect(process, &QProcess::finished, process, done);
        QObject::connect(process, &QProcess::errorOccurred, process,
                         [done](QProcess::ProcessError e) {
                             if (e == QProcess::FailedToStart) done();
                         });
        // start returns at once; a failure to launch arrives later through errorOccurred.
        process->start(program_, arguments(units[index]));
    };
    // This fills up to jobs_ places. With jobs_ 3 and 2 runs, only 2 chains start.
    while (active < jobs_ && nextRun < runs.size()) {
        ++active;
        start(nextRun++, 0);
    }
    // When nothing started, the loop is skipped and every outcome keeps its default: ok false and
    // an empty message.
    if (active > 0) loop.exec();
    return outcomes;
}
