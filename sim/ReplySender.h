#pragma once
#include "sim/Framing.h"

#include <QObject>
#include <chrono>
#include <functional>

class QSocketNotifier;

namespace krxsim
{

// Carries out reply plans one step at a time: waits, writes (optionally at a line's pace),
// and hands the other actions back to the transport. The action function hears of every
// step as it starts, write steps included, so that the transport can log them.
// Times are kept to the microsecond (a timerfd), since a character at 9600 baud
// lasts 1.04 ms and a millisecond timer would stretch every frame.
class ReplySender : public QObject
{
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;
    using WriteFn = std::function<void(const QByteArray&)>;
    using ActionFn = std::function<void(const Step&)>;

    ReplySender(WriteFn write, ActionFn action, QObject* parent = nullptr);
    ~ReplySender() override;

    // 0: every write goes out at once; otherwise each byte reaches the far side once
    // its 10 bits at this rate have passed.
    void setBaud(int baud) { m_baud = baud; }
    // The plan's first step starts no earlier than notBefore.
    void enqueue(const ReplyPlan& plan, Clock::time_point notBefore = {});
    void clear();
    bool idle() const { return m_queue.isEmpty(); }

private:
    struct Entry {
        Step step;
        Clock::time_point notBefore;
    };
    void runNext();
    void startStep();
    void pace();
    void wakeAt(Clock::time_point when);
    void onAlarm();
    Clock::duration byteTime() const;

    WriteFn m_write;
    ActionFn m_action;
    QList<Entry> m_queue;
    int m_timerFd = -1;
    QSocketNotifier* m_alarm = nullptr;
    enum class Wait { None, Step, Byte } m_wait = Wait::None;
    Clock::time_point m_slotStart;
    int m_sent = 0;
    bool m_busy = false;
    int m_baud = 0;
};

} // namespace krxsim
