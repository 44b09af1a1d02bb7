#pragma once
#include "sim/Framing.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

namespace krxsim
{

// Carries out reply plans one step at a time: waits, writes (optionally at a line's pace),
// and hands the other actions back to the transport. The action function hears of every
// step as it starts, write steps included, so that the transport can log them.
class ReplySender : public QObject
{
    Q_OBJECT
public:
    using WriteFn = std::function<void(const QByteArray&)>;
    using ActionFn = std::function<void(const Step&)>;

    ReplySender(WriteFn write, ActionFn action, QObject* parent = nullptr);

    // 0: every write goes out at once; otherwise 10 bits a byte at this rate.
    void setBaud(int baud) { m_baud = baud; }
    void enqueue(const ReplyPlan& plan);
    void clear();
    bool idle() const { return m_queue.isEmpty(); }

private:
    void runNext();
    void startStep();
    void pace();

    WriteFn m_write;
    ActionFn m_action;
    QList<Step> m_queue;
    QTimer m_delay;
    QTimer m_pacer;
    QElapsedTimer m_clock;
    int m_sent = 0;
    bool m_busy = false;
    int m_baud = 0;
};

} // namespace krxsim
