#include "sim/ReplySender.h"

namespace krxsim
{

ReplySender::ReplySender(WriteFn write, ActionFn action, QObject* parent)
    : QObject(parent), m_write(std::move(write)), m_action(std::move(action))
{
    m_delay.setSingleShot(true);
    m_delay.setTimerType(Qt::PreciseTimer);
    connect(&m_delay, &QTimer::timeout, this, &ReplySender::startStep);
    m_pacer.setInterval(1);
    m_pacer.setTimerType(Qt::PreciseTimer);
    connect(&m_pacer, &QTimer::timeout, this, &ReplySender::pace);
}

void ReplySender::enqueue(const ReplyPlan& plan)
{
    m_queue.append(plan);
    if (!m_busy) runNext();
}

void ReplySender::clear()
{
    m_queue.clear();
    m_delay.stop();
    m_pacer.stop();
    m_busy = false;
}

void ReplySender::runNext()
{
    m_busy = false;
    if (m_queue.isEmpty()) return;
    m_busy = true;
    if (m_queue.first().delayMs > 0)
        m_delay.start(m_queue.first().delayMs);
    else
        startStep();
}

void ReplySender::startStep()
{
    if (m_queue.isEmpty()) return runNext();
    const Step step = m_queue.first();
    if (step.action != Step::Action::Write) {
        m_queue.removeFirst();
        m_action(step); // may clear() us
        if (m_busy) runNext();
        return;
    }
    m_action(step);                // lets the transport log the bytes as they start
    if (m_queue.isEmpty()) return; // cleared meanwhile
    if (m_baud <= 0) {
        m_queue.removeFirst();
        m_write(step.bytes);
        if (m_busy) runNext();
        return;
    }
    m_sent = 0;
    m_clock.start();
    pace();
}

void ReplySender::pace()
{
    if (m_queue.isEmpty()) {
        m_pacer.stop();
        return;
    }
    const QByteArray& bytes = m_queue.first().bytes;
    // First byte at once, each further byte when the previous one has had its 10 bit times.
    const qint64 due =
        std::min<qint64>(bytes.size(), 1 + m_clock.nsecsElapsed() * m_baud / 10 / 1000000000);
    if (due > m_sent) {
        m_write(bytes.mid(m_sent, int(due - m_sent)));
        m_sent = int(due);
    }
    if (m_sent < bytes.size()) {
        if (!m_pacer.isActive()) m_pacer.start();
        return;
    }
    m_pacer.stop();
    m_queue.removeFirst();
    // The last byte still needs its own time on the line before the next step.
    const int tailMs = 10000 / m_baud + 1;
    if (!m_queue.isEmpty() && m_queue.first().delayMs < tailMs) m_queue.first().delayMs = tailMs;
    runNext();
}

} // namespace krxsim
