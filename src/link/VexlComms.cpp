/*
 * Drives a serial port for request and reply exchanges. A receive thread reads the port and posts
 * each burst as an event tagged with the current session number. On the event thread, customEvent
 * hands those bytes to the matcher, which stores them in the receive buffer and feeds them to the
 * attached conditions. Transmit waits out the line's frame gap, rewinds the buffer, arms the 100
 * ms tick timer and writes the request. WaitReply then runs a nested event loop until a condition
 * is satisfied, the ticks run out or ClosePort ends it. The reply state is -1 while waiting, a
 * condition number from 1 on a match, and 0 after a time-out.
 */
#include "link/VexlComms.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>

#include <algorithm>

#include "link/LineTiming.h"
#include "platform/ComPortNames.h"

#include <thread>

namespace
{

// Transmit's ticks argument counts periods of this timer, so ticks = 30 allows about three
// seconds.
constexpr int TickInterval = 100; // ms
// A tick count of this value is never decremented, so the exchange ends only on a reply or on
// ClosePort.
constexpr std::uint16_t NoTimeOut = 65535;

// Monotonic time in nanoseconds, the unit shared by lastRxByte, txLineEnd and the line timings.
std::int64_t SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One burst on its way from the receive thread; the block travels with the event.
class TRxDataEvent : public QEvent
{
public:
    // Registered once on first use and shared by the receive thread, which posts these events, and
    // customEvent, which recognises them.
    static QEvent::Type Kind()
    {
        static const int kind = QEvent::registerEventType();
        return static_cast<QEvent::Type>(kind);
    }
    TRxDataEvent(quint64 session, QByteArray block)
        : QEvent(Kind()), session(session), block(std::move(block))
    {
    }
    // Session at posting time; customEvent drops the block if the port has been closed or reopened
    // since then.
    const quint64 session;
    const QByteArray block;
};

// Out of order, any one byte of the key completes it, and a zero byte never does. In order, keyPos
// counts consecutive matched bytes. Example: key 02 03 fed 02 02 03. The second 02 resets keyPos
// to 0, so the following 03 fails against key[0] and the key stays unfound.
bool MatchKey(const std::array<std::uint8_t, TRxConditionItem::MaxKeyLength>& key,
              std::uint16_t length, bool inOrder, std::uint16_t& keyPos, std::uint8_t byte)
{
    // Clamped so that a length above the array size never reads past the key.
    length = std::min(length, TRxConditionItem::MaxKeyLength);
    if (!inOrder) {
        if (byte == 0) return false;
        return std::find(key.begin(), key.begin() + length, byte) != key.begin() + length;
    }
    if (keyPos < length && byte == key[keyPos]) {
        ++keyPos;
        return keyPos >= length;
    }
    // A mismatch restarts the key without trying this byte as its first one.
    keyPos = 0;
    return false;
}

// Saturates at 65535, so a long stream cannot wrap a count back to zero and fail a minimum.
void Bump(std::uint16_t& count)
{
    if (count < 65535) ++count;
}

} // namespace

// A byte goes to Key1 until Key1 is found, then to Key2, so the byte that completes Key1 is never
// tried against Key2. Counting happens after matching, so the byte completing Key1 counts as
// between, and the byte completing Key2 counts as after.
bool TRxConditionItem::Feed(std::uint8_t byte)
{
    if (Key1Length != 0 && !Key1Found)
        Key1Found = MatchKey(Key1, Key1Length, Key1InOrder, Key1Pos, byte);
    else if (Key2Length != 0 && !Key2Found)
        Key2Found = MatchKey(Key2, Key2Length, Key2InOrder, Key2Pos, byte);
    CountByte(byte);
    // With no Key2, Key1 alone completes the condition, and every later byte counts as after.
    if (Key1Found && Key2Length == 0) Key2Found = true;
    return Key1Found && Key2Found;
}

void TRxConditionItem::CountByte(std::uint8_t)
{
    if (!Key1Found)
        Bump(CountBefore);
    else if (Key2Found)
        Bump(CountAfter);
    else
        Bump(CountBetween);
}

// Unlike Feed, this also demands the minimum counts, so a found key pair waits until enough
// trailing bytes arrive. A condition without Key1 is never satisfied.
bool TRxConditionItem::Satisfied() const
{
    return Key1Length != 0 && Key1Found && Key2Found && CountBefore >= MinBefore &&
           CountBetween >= MinBetween && CountAfter >= MinAfter;
}

// Clears the match progress and the counts, but keeps the keys and minimums set by AddCondition.
void TRxConditionItem::Reset()
{
    Key1Found = Key2Found = false;
    Key1Pos = Key2Pos = 0;
    CountBefore = CountBetween = CountAfter = 0;
}

// Conditions beyond MaxItems are dropped without notice. A null key gets length 0, and longer
// lengths are cut to MaxKeyLength, so copy_n reads at most five bytes.
void TRxCondition::AddCondition(std::uint16_t key1Length, const std::uint8_t* key1,
                                bool key1InOrder, std::uint16_t key2Length,
                                const std::uint8_t* key2, bool key2InOrder, std::uint16_t minBefore,
                                std::uint16_t minBetween, std::uint16_t minAfter)
{
    if (items.size() >= MaxItems) return;
    auto item = std::make_unique<TRxConditionItem>();
    item->Key1Length = key1 ? std::min(key1Length, TRxConditionItem::MaxKeyLength) : 0;
    std::copy_n(key1, item->Key1Length, item->Key1.begin());
    item->Key1InOrder = key1InOrder;
    item->Key2Length = key2 ? std::min(key2Length, TRxConditionItem::MaxKeyLength) : 0;
    std::copy_n(key2, item->Key2Length, item->Key2.begin());
    item->Key2InOrder = key2InOrder;
    item->MinBefore = minBefore;
    item->MinBetween = minBetween;
    item->MinAfter = minAfter;
    items.push_back(std::move(item));
}

void TRxCondition::Clear()
{
    while (!items.empty())
        items.pop_back();
}

// Always allocates at least one byte, so Store's clamp to the last position has somewhere to
// write.
void TRxMatcher::Allocate(std::uint16_t size)
{
    buffer.assign(std::max<std::uint16_t>(size, 1), 0);
    pos = 0;
}

void TRxMatcher::Free()
{
    buffer.clear();
    buffer.shrink_to_fit();
    pos = 0;
}

// Setting matched back to -1 makes Store feed bytes to the keys again instead of only counting
// them.
void TRxMatcher::ResetConditions()
{
    matched = -1;
    if (!conditions) return;
    for (int i = 0; i < conditions->Count(); ++i)
        conditions->Item(i).Reset();
}

// When several conditions are satisfied, the earliest added one wins; the result counts from 1.
int TRxMatcher::CheckConditions() const
{
    if (!conditions) return -1;
    for (int i = 0; i < conditions->Count(); ++i)
        if (conditions->Item(i).Satisfied()) return i + 1;
    return -1;
}

void TRxMatcher::Store(std::uint8_t byte)
{
    if (!buffer.empty()) {
        buffer[pos] = byte;
        // Once full, every further byte lands on the last position.
        if (++pos >= buffer.size()) pos = static_cast<std::uint16_t>(buffer.size() - 1);
    }
    if (!conditions) return;
    // Once one condition has both keys, key matching stops for all conditions. Each byte then only
    // extends their counts, which is how MinAfter gets reached.
    if (matched != -1) {
        for (int i = 0; i < conditions->Count(); ++i)
            conditions->Item(i).CountByte(byte);
        return;
    }
    // The first condition, in order, to complete on this byte wins, and later conditions are not
    // fed that byte.
    for (int i = 0; i < conditions->Count(); ++i) {
        if (conditions->Item(i).Feed(byte)) {
            matched = i;
            break;
        }
    }
}

// pre takes bytes from the end of the before section (negative means all of it), mid takes bytes
// from the start of the between section (negative means all), and post takes bytes after it
// (negative means up to pos). dest needs maximum + 1 bytes for the terminating zero. Example:
// CountBefore 4, CountBetween 3, pos 10, pre 2, mid -1, post 2 copies indices 2-3, 4-6 and 7-8.
std::uint16_t TRxMatcher::CopyMessage(std::uint16_t condnum, std::uint8_t* dest,
                                      std::uint16_t maximum, int pre, int mid, int post) const
{
    if (!dest) return 0;
    std::uint16_t copied = 0;
    // An unknown condition number gives an empty, zero-terminated result.
    if (!conditions || condnum < 1 || condnum > conditions->Count()) {
        dest[0] = 0;
        return 0;
    }
    const TRxConditionItem& item = conditions->Item(condnum - 1);
    const int newest = std::min<int>(pos, static_cast<int>(buffer.size()));
    // Section ends in 64 bits: a count near INT_MAX must mean "to the end", not wrap.
    using Index = long long;
    auto copy = [&](Index from, Index to) {
        for (Index i = std::max<Index>(from, 0); i < to && i < newest && copied < maximum; ++i)
            dest[copied++] = buffer[static_cast<std::size_t>(i)];
    };
    const Index before = item.CountBefore;
    const Index between = item.CountBetween;
    copy(pre >= 0 ? before - pre : 0, before);
    Index at = before;
    if (mid > 0) {
        copy(before, before + mid);
        at = before + between;
    } else if (mid < 0) {
        copy(before, before + between);
        at = before + between;
    }
    if (post > 0)
        copy(at, at + post);
    else if (post < 0)
        copy(at, newest);
    dest[copied] = 0;
    return copied;
}

TRxThread::TRxThread(int port, int stopEvent, QObject* window, quint64 session,
                     std::atomic<std::int64_t>* lastByte)
    : port(port), stopEvent(stopEvent), window(window), session(session), lastByte(lastByte)
{
}

// Each burst is stamped into lastByte for KeepSilence, then copied and posted, because the matcher
// and the handlers live on the event thread. The reason the read ended is kept for EndReason.
void TRxThread::run()
{
    const BurstReadEnd end =
        ReadBursts(port, stopEvent, [this](const std::uint8_t* bytes, std::size_t length) {
            lastByte->store(SteadyNs());
            QByteArray block(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(length));
            QCoreApplication::postEvent(window, new TRxDataEvent(session, std::move(block)));
            return true;
        });
    PurgeReceive(port);
    endReason.store(end);
}

TVexlComms::TVexlComms(QObject* owner) : QObject(owner)
{
    // A precise timer keeps the 100 ms ticks close to their interval, since time-outs are counted
    // in ticks.
    timer.setInterval(TickInterval);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, &TVexlComms::TimerTick);
}

TVexlComms::~TVexlComms()
{
    ClosePort();
}

// Returns false when no device stands for the port, when the device will not open, or when the
// stop signal cannot be made. Misuse and thread creation failure throw ECommsError. Any failure
// after the device opened closes it and frees the buffer. Line timing, the buffer and the stop
// signal are all ready before the thread starts posting.
bool TVexlComms::OpenPort()
{
    if (device.IsOpen()) throw ECommsError("Already have a Comm File Open");
    openFailure.clear();
    const QString path = devicePath.isEmpty() ? ComPortDevice(portNumber) : devicePath;
    if (path.isEmpty()) {
        openFailure = QStringLiteral("COM%1: no device stands for this port").arg(portNumber);
        return false;
    }
    const SerialOpenResult opened = device.Open(path.toLocal8Bit().toStdString());
    if (opened != SerialOpenResult::Opened)
        openFailure = path + QStringLiteral(": ") +
                      QString::fromStdString(DescribeOpenError(device.OpenError()));
    switch (opened) {
    case SerialOpenResult::Failed:
        return false;
    case SerialOpenResult::NotTerminal:
        throw ECommsError("File Handle is not a Comm Handle.");
    case SerialOpenResult::Opened:
        break;
    }
    device.Purge();
    const SerialLine line{baudRate, dataBits, stopBits, parity};
    device.Configure(line);
    characterTime = LineTiming::Character(line);
    frameGap = LineTiming::FrameGap(line);
    // Zero times put the line's free moment in the past, so the first request does not wait.
    lastRxByte.store(0);
    txLineEnd = 0;
    matcher.Allocate(rxBufferSize);
    if (!stopEvent.Open()) {
        device.Close();
        matcher.Free();
        return false;
    }
    try {
        rxThread = std::make_unique<TRxThread>(device.Handle(), stopEvent.Handle(), this, session,
                                               &lastRxByte);
    } catch (const std::exception&) {
        stopEvent.Close();
        device.Close();
        matcher.Free();
        throw ECommsError("Unable To Create Rx Thread");
    }
    rxThread->start(QThread::HighestPriority);
    return true;
}

// When the port is already closed, this only stops the timer and sets the reply state to -1.
// Otherwise the -2 state makes Transmit refuse while the thread stops, and the flag wakes a
// waiting WaitReply. The session is bumped only after the thread has stopped, so every block it
// posted is dropped.
void TVexlComms::ClosePort()
{
    timer.stop();
    timeOutTicks = 0;
    if (!device.IsOpen()) {
        replyState = -1;
        return;
    }
    replyState = -2;
    replySignalled = true;
    WakeWaiter();
    device.Purge();
    StopThread();
    stopEvent.Close();
    device.Close();
    matcher.Free();
    ++session;
    replyState = -1;
}

// A thread still running after ten seconds is terminated, so the device is not closed under a
// running reader.
void TVexlComms::StopThread()
{
    if (!rxThread) return;
    stopEvent.Signal();
    if (!rxThread->wait(QDeadlineTimer(10000))) {
        rxThread->terminate();
        rxThread->wait();
    }
    rxThread.reset();
}

// The exchange is armed before writing, so a reply arriving at once is matched. The conditions'
// progress is not reset here. A null bytes pointer still starts the time-out and returns false.
// Example: with a 1 ms character time, 8 bytes keep the line busy until 8 ms after the write.
bool TVexlComms::Transmit(const std::uint8_t* bytes, std::uint16_t length, std::uint16_t ticks)
{
    if (replyState == -2 || Waiting()) return false;
    if (device.IsOpen()) KeepSilence();
    matcher.Rewind();
    replySignalled = false;
    timeOutSignalled = false;
    timeOutTicks = ticks;
    replyState = -1;
    tickSeen = 0;
    timer.start();
    if (!bytes) return false;
    const bool whole = device.Write(bytes, length);
    // The UART takes the request's own time on the line; its end counts as line activity.
    if (device.IsOpen()) txLineEnd = SteadyNs() + length * characterTime.count();
    return whole;
}

// Blocks the event thread until one frame gap after the later of the last received byte and the
// end of the last request. Example: last byte at 100 ms, gap 4 ms, now 102 ms gives a 2 ms sleep.
void TVexlComms::KeepSilence()
{
    // A unit that keeps to Modbus RTU ignores a frame that begins sooner.
    const std::int64_t free = std::max(lastRxByte.load(), txLineEnd) + frameGap.count();
    const std::int64_t now = SteadyNs();
    if (free > now) std::this_thread::sleep_for(std::chrono::nanoseconds(free - now));
}

int TVexlComms::WaitReply()
{
    if (Waiting()) return -1; // a wait inside a wait would never let the outer one end
    // If the reply or time-out came before the call, it returns at once without entering a loop.
    if (!device.IsOpen()) return replyState;
    if (!replySignalled && !timeOutSignalled) {
        // Sleeps in the event loop: received blocks, timer ticks and user input
        // are handled here, and whichever of them settles the exchange ends it.
        QPointer<TVexlComms> alive(this);
        QEventLoop loop;
        waitLoop = &loop;
        loop.exec();
        // A handler run inside the loop may have deleted this component; if so, no member is
        // touched.
        if (!alive) return -1;
        waitLoop = nullptr;
    }
    // A reply takes precedence over a time-out signalled in the same pass.
    if (replySignalled) return replyState;
    if (timeOutSignalled) {
        replyState = 0;
        return 0;
    }
    return replyState;
}

std::uint16_t TVexlComms::CopyMessage(std::uint16_t condnum, std::uint8_t* dest,
                                      std::uint16_t maximum, int pre, int mid, int post) const
{
    return matcher.CopyMessage(condnum, dest, maximum, pre, mid, post);
}

void TVexlComms::WakeWaiter()
{
    if (waitLoop) waitLoop->quit();
}

// Ticks = 0 times out on the first tick. OnTimeOut runs after the waiter's loop has been told to
// quit, so WaitReply reports 0 once the handler returns.
void TVexlComms::TimerTick()
{
    if (!timer.isActive() || replyState != -1) {
        timer.stop();
        return;
    }
    // The first tick only arms the count, so T ticks expire at tick T + 1.
    if (tickSeen >= 1) {
        if (timeOutTicks > 0 && timeOutTicks < NoTimeOut) --timeOutTicks;
        tickSeen = 0;
    }
    if (timeOutTicks == 0 && replyState == -1) {
        timer.stop();
        timeOutSignalled = true;
        WakeWaiter();
        if (OnTimeOut) OnTimeOut();
    }
    ++tickSeen;
}

void TVexlComms::customEvent(QEvent* event)
{
    if (event->type() != TRxDataEvent::Kind()) return;
    const auto* data = static_cast<const TRxDataEvent*>(event);
    // Blocks from an earlier opening, and blocks arriving after close, are ignored.
    if (data->session != session || !device.IsOpen()) return;
    ReceiveBlock(reinterpret_cast<const std::uint8_t*>(data->block.constData()),
                 static_cast<std::uint16_t>(std::min<qsizetype>(data->block.size(), 65535)));
}

// When OnReceiveMsg is set, each match goes to the handler and conditions and buffer restart for
// the next message. A match consumed there ends a waiting exchange only if another match is
// complete by the end of the block. OnReceiveData always gets the raw block last.
void TVexlComms::ReceiveBlock(const std::uint8_t* bytes, std::uint16_t count)
{
    // The session is captured before the handlers run, so a close made inside them can be noticed.
    const quint64 opened = session;
    for (std::uint16_t i = 0; i < count; ++i) {
        matcher.Store(bytes[i]);
        if (!OnReceiveMsg) continue;
        const int n = matcher.CheckConditions();
        if (n == -1) continue;
        timer.stop();
        OnReceiveMsg(n);
        if (session != opened) return; // the handler closed the port
        matcher.ResetConditions();
        matcher.Rewind();
    }
    if (replyState == -1) {
        const int n = matcher.CheckConditions();
        if (n != -1) {
            replyState = n;
            timer.stop();
            replySignalled = true;
            WakeWaiter();
        }
    }
    if (OnReceiveData) OnReceiveData(bytes, count);
}
