/*
 * Runs a nested event loop, ended by a precise single-shot timer, until the deadline has expired.
 */
#include "app/Pause.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

void Pause(int milliseconds)
{
    QDeadlineTimer deadline(milliseconds, Qt::PreciseTimer);
    while (!deadline.hasExpired()) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        // The remaining time is clamped at zero in case the deadline passed after the check.
        timer.start(static_cast<int>(qMax<qint64>(deadline.remainingTime(), 0)));
        loop.exec();
    }
}
