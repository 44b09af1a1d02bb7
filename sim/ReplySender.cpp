/*
 * Runs reply plans through a queue, one step at a time, with a timerfd watched by a
 * QSocketNotifier as its only timer. runNext finds when the head step is due and either starts it
 * or arms the timer. startStep reports the step to the action function, then writes it whole or
 * hands it to pace, which writes whatever bytes the elapsed time allows and re-arms the timer.
 * m_wait records which of the two an alarm resumes, and without a timerfd delays and pacing are
 * skipped.
 */
#include "sim/ReplySender.h"

#include <QSocketNotifier>
#include <sys/timerfd.h>
#include <unistd.h>

namespace krxsim
{

ReplySender::ReplySender(WriteFn write, ActionFn action, QObject* parent)
    : QObject(parent), m_write(std::move(write)), m_action(std::move(action))
{
    m_timerFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_timerFd >= 0) {
        m_alarm = new QSocketNotifier(m_timerFd, QSocketNotifier::Read, this);
        connect(m_alarm, &QSocketNotifier::activated, this, &ReplySender::onAlarm);
    }
}

ReplySender::~ReplySender()
{
    delete m_alarm;
    if (m_timerFd >= 0) ::close(m_timerFd);
}

ReplySender::Clock::duration ReplySender::byteTime() const
{
    // Ten bits per byte: at 9600 baud one byte lasts 1,041,666 ns. Only reached when the baud rate
    // is above 0.
    return std::chrono::nanoseconds(10'000'000'000LL / m_baud);
}

void ReplySender::enqueue(const ReplyPlan& plan, Clock::time_point notBefore)
{
    for (qsizetype i = 0; i < plan.size(); ++i)
        m_queue.append({plan[i], i == 0 ? notBefore : Clock::time_point{}});
    if (!m_busy) runNext();
}

void ReplySender::clear()
{
    m_queue.clear();
    m_wait = Wait::None;
    wakeAt({});
    m_busy = false;
}

void ReplySender::wakeAt(Clock::time_point when)
{
    if (m_timerFd < 0) return;
    // Left all zero, the spec disarms the timer, which is how clear stops it; a real due time is
    // floored at 1 ns so it never reads as zero.
    itimerspec spec{};
    if (when != Clock::time_point{}) {
        // steady_clock is CLOCK_MONOTONIC; a time already past fires at once.
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::max(when.time_since_epoch(), Clock::duration(1)))
                            .count();
        spec.it_value.tv_sec = ns / 1'000'000'000;
        spec.it_value.tv_nsec = ns % 1'000'000'000;
    }
    ::timerfd_settime(m_timerFd, TFD_TIMER_ABSTIME, &spec, nullptr);
}

void ReplySender::onAlarm()
{
    std::uint64_t expirations = 0;
    // Reading the expiration count clears the descriptor's readable state, so the notifier does
    // not fire again for the same alarm.
    [[maybe_unused]] const ssize_t n = ::read(m_timerFd, &expirations, sizeof expirations);
    // Reset before dispatch because the handler may arm a new wait.
    const Wait wait = m_wait;
    m_wait = Wait::None;
    if (wait == Wait::Step)
        startStep();
    else if (wait == Wait::Byte)
        pace();
}

void ReplySender::runNext()
{
    m_busy = false;
    if (m_queue.isEmpty()) return;
    m_busy = true;
    const Entry& next = m_queue.first();
    // The delay counts from when the step reaches the head: a 50 ms delay with notBefore 10 ms
    // away makes it due in 50 ms.
    const Clock::time_point due =
        std::max(Clock::now() + std::chrono::milliseconds(next.step.delayMs), next.notBefore);
    if (due <= Clock::now() || m_timerFd < 0) {
        startStep();
        return;
    }
    m_wait = Wait::Step;
    wakeAt(due);
}

void ReplySender::startStep()
{
    if (m_queue.isEmpty()) return runNext();
    // A copy, since the action may clear the queue.
    const Step step = m_queue.first().step;
    if (step.action != Step::Action::Write) {
        // Removed before the action runs; after a clear m_busy is false and nothing more runs.
        m_queue.removeFirst();
        m_action(step); // may clear() us
        if (m_busy) runNext();
        return;
    }
    m_action(step);                // lets the transport log the bytes as they start
    if (m_queue.isEmpty()) return; // cleared meanwhile
    if (m_baud <= 0 || m_timerFd < 0) {
        m_queue.removeFirst();
        m_write(step.bytes);
        if (m_busy) runNext();
        return;
    }
    m_sent = 0;
    m_slotStart = Clock::now();
    pace();
}

void ReplySender::pace()
{
    if (m_queue.isEmpty()) return;
    const QByteArray& bytes = m_queue.first().step.bytes;
    // Byte k (from 1) has all its bits on the line, and so reaches the far side, at k byte times.
    const qint64 due = std::min<qint64>(bytes.size(), (Clock::now() - m_slotStart) / byteTime());
    // At 9600 baud, 3.2 ms after m_slotStart three bytes are due, and only those not yet written
    // go out now.
    if (due > m_sent) {
        m_write(bytes.mid(m_sent, int(due - m_sent)));
        m_sent = int(due);
    }
    if (m_sent < bytes.size()) {
        m_wait = Wait::Byte;
        // Wakes when the next byte's time is complete.
        wakeAt(m_slotStart + (m_sent + 1) * byteTime());
        return;
    }
    m_queue.removeFirst();
    runNext();
}

} // namespace krxsim
