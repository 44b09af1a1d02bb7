#pragma once
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/SerialPort.h"

class QEventLoop;

// Misuse of the serial component; exchange failures are never raised.
class ECommsError : public std::exception
{
public:
    explicit ECommsError(std::string message) : text(std::move(message)) {}
    const char* what() const noexcept override { return text.c_str(); }
    QString Message() const { return QString::fromStdString(text); }

private:
    std::string text;
};

// One receive condition: Key1, then Key2, with minimum byte counts before,
// between and after them.
class TRxConditionItem
{
public:
    static constexpr std::uint16_t MaxKeyLength = 5;

    std::array<std::uint8_t, MaxKeyLength> Key1{};
    std::uint16_t Key1Length = 0;
    bool Key1InOrder = false;
    std::array<std::uint8_t, MaxKeyLength> Key2{};
    std::uint16_t Key2Length = 0;
    bool Key2InOrder = false;
    std::uint16_t MinBefore = 0;
    std::uint16_t MinBetween = 0;
    std::uint16_t MinAfter = 0;

    bool Key1Found = false;
    bool Key2Found = false;
    std::uint16_t Key1Pos = 0;
    std::uint16_t Key2Pos = 0;
    std::uint16_t CountBefore = 0;
    std::uint16_t CountBetween = 0;
    std::uint16_t CountAfter = 0;

    bool Feed(std::uint8_t byte); // true when both keys have been found
    void CountByte(std::uint8_t byte);
    bool Satisfied() const;
    void Reset();
};

// Up to ten conditions, numbered from 1 in the order they were added.
class TRxCondition
{
public:
    static constexpr std::uint16_t MaxItems = 10;

    TRxCondition() = default;
    ~TRxCondition() { Clear(); }
    TRxCondition(const TRxCondition&) = delete;
    TRxCondition& operator=(const TRxCondition&) = delete;

    void AddCondition(std::uint16_t key1Length, const std::uint8_t* key1, bool key1InOrder,
                      std::uint16_t key2Length, const std::uint8_t* key2, bool key2InOrder,
                      std::uint16_t minBefore, std::uint16_t minBetween, std::uint16_t minAfter);
    void Clear();
    std::uint16_t Count() const { return static_cast<std::uint16_t>(items.size()); }
    TRxConditionItem& Item(int index) { return *items[static_cast<std::size_t>(index)]; }
    const TRxConditionItem& Item(int index) const
    {
        return *items[static_cast<std::size_t>(index)];
    }

private:
    std::vector<std::unique_ptr<TRxConditionItem>> items;
};

// The receive buffer and the attached conditions: what the event thread does
// with received bytes, free of any device so that it can be checked alone.
class TRxMatcher
{
public:
    void Allocate(std::uint16_t size);
    void Free();
    std::uint16_t Size() const { return static_cast<std::uint16_t>(buffer.size()); }
    std::uint16_t RxPos() const { return pos; }
    void Rewind() { pos = 0; }

    void Attach(TRxCondition* list) { conditions = list; }
    void Detach() { conditions = nullptr; }
    void ResetConditions();
    int CheckConditions() const;
    int MatchedItem() const { return matched; }

    void Store(std::uint8_t byte);
    std::uint16_t CopyMessage(std::uint16_t condnum, std::uint8_t* dest, std::uint16_t maximum,
                              int pre, int mid, int post) const;

private:
    std::vector<std::uint8_t> buffer;
    std::uint16_t pos = 0;
    TRxCondition* conditions = nullptr;
    int matched = -1;
};

// Reads the port and posts every burst to the component on the event thread.
class TRxThread : public QThread
{
public:
    // lastByte: when the newest byte came in, in steady-clock nanoseconds.
    TRxThread(int port, int stopEvent, QObject* window, quint64 session,
              std::atomic<std::int64_t>* lastByte);
    BurstReadEnd EndReason() const { return endReason.load(); }

protected:
    void run() override;

private:
    const int port;
    const int stopEvent;
    QObject* const window;
    const quint64 session;
    std::atomic<std::int64_t>* const lastByte;
    std::atomic<BurstReadEnd> endReason{BurstReadEnd::Stopped};
};

// A serial port with a receive thread and reply-matching receive conditions.
// The port is chosen by PortNumber (1..32, see platform/ComPortNames.h);
// CommPort is the same setting as an enum, COM1 being 0.
class TVexlComms : public QObject
{
    Q_OBJECT
    Q_PROPERTY(TComport CommPort READ CommPort WRITE SetCommPort)
    Q_PROPERTY(int PortNumber READ PortNumber WRITE SetPortNumber)
    Q_PROPERTY(quint32 BaudRate READ BaudRate WRITE SetBaudRate)
    Q_PROPERTY(quint8 DataBits READ DataBits WRITE SetDataBits)
    Q_PROPERTY(TStopBits StopBits READ StopBits WRITE SetStopBits)
    Q_PROPERTY(TParity Parity READ Parity WRITE SetParity)
    Q_PROPERTY(quint16 RxBufferSize READ RxBufferSize WRITE SetRxBufferSize)

public:
    // Ordinals beyond COM8 are valid values of the type: COM32 is TComport(31).
    enum TComport : int { COM1, COM2, COM3, COM4, COM5, COM6, COM7, COM8 };
    Q_ENUM(TComport)
    enum TStopBits : int { sb1, sb1_5, sb2 };
    Q_ENUM(TStopBits)
    enum TParity : int { None, Odd, Even, Mark, Space };
    Q_ENUM(TParity)

    using TReceiveDataEvent =
        std::function<void(const std::uint8_t* Buffer, std::uint16_t BufferLength)>;
    using TReceiveMsgEvent = std::function<void(int condnum)>;
    using TTimeOutEvent = std::function<void()>;

    TReceiveDataEvent OnReceiveData;
    TReceiveMsgEvent OnReceiveMsg;
    TTimeOutEvent OnTimeOut;

    explicit TVexlComms(QObject* owner = nullptr);
    ~TVexlComms() override;

    TComport CommPort() const { return static_cast<TComport>(portNumber - 1); }
    void SetCommPort(TComport port) { portNumber = static_cast<int>(port) + 1; }
    int PortNumber() const { return portNumber; }
    void SetPortNumber(int n) { portNumber = n; }
    // A device path, when set, is opened instead of the port number's device.
    QString DevicePath() const { return devicePath; }
    void SetDevicePath(const QString& path) { devicePath = path; }
    quint32 BaudRate() const { return baudRate; }
    void SetBaudRate(quint32 rate) { baudRate = rate; }
    quint8 DataBits() const { return dataBits; }
    void SetDataBits(quint8 bits) { dataBits = bits; }
    TStopBits StopBits() const { return stopBits; }
    void SetStopBits(TStopBits bits) { stopBits = bits; }
    TParity Parity() const { return parity; }
    void SetParity(TParity p) { parity = p; }
    quint16 RxBufferSize() const { return rxBufferSize; }
    void SetRxBufferSize(quint16 size) { rxBufferSize = size; }

    bool OpenPort();
    // After OpenPort failed or threw: the device and why, e.g. "/dev/ttyS0: in use by
    // another program".
    QString OpenFailure() const { return openFailure; }
    void ClosePort();
    bool IsOpen() const { return device.IsOpen(); }

    // An exchange waits for its reply inside WaitReply, where handlers run. Whatever such
    // a handler asks of the component (conditions, Transmit, WaitReply) is refused, so
    // that the waiting exchange keeps its conditions and its result.
    bool Waiting() const { return waitLoop != nullptr; }

    void AttachConditions(TRxCondition* conditions)
    {
        if (!Waiting()) matcher.Attach(conditions);
    }
    void ResetConditions()
    {
        if (!Waiting()) matcher.ResetConditions();
    }
    void DetachConditions()
    {
        if (!Waiting()) matcher.Detach();
    }

    // False, and nothing sent, while another exchange waits. Sleeps first until the
    // line has been silent for a frame gap since its last byte in either direction.
    bool Transmit(const std::uint8_t* bytes, std::uint16_t length, std::uint16_t ticks);
    // -1 at once when called inside another exchange's wait.
    int WaitReply();
    int CheckConditions() const { return matcher.CheckConditions(); }
    std::uint16_t CopyMessage(std::uint16_t condnum, std::uint8_t* dest, std::uint16_t maximum,
                              int pre, int mid, int post) const;

    int ReplyState() const { return replyState; }
    // False once the receive thread has ended, whether closed or the line failed.
    bool RxThreadRunning() const { return rxThread && rxThread->isRunning(); }

protected:
    void customEvent(QEvent* event) override;

private:
    void TimerTick();
    void ReceiveBlock(const std::uint8_t* bytes, std::uint16_t count);
    void WakeWaiter();
    void StopThread();
    void KeepSilence();

    int portNumber = 1;
    QString devicePath;
    QString openFailure;
    quint32 baudRate = 9600;
    quint8 dataBits = 8;
    TStopBits stopBits = sb1;
    TParity parity = None;
    quint16 rxBufferSize = 256;

    SerialDevice device;
    WakeUpSignal stopEvent;
    std::unique_ptr<TRxThread> rxThread;
    quint64 session = 0; // blocks still queued from an earlier opening are dropped
    TRxMatcher matcher;
    // Line timing of the open port; the ends of the last byte each way, steady-clock ns.
    std::chrono::nanoseconds characterTime{};
    std::chrono::nanoseconds frameGap{};
    std::atomic<std::int64_t> lastRxByte{0};
    std::int64_t txLineEnd = 0;

    int replyState = 0;
    bool replySignalled = false;
    bool timeOutSignalled = false;
    QTimer timer;
    std::uint16_t timeOutTicks = 0;
    std::uint16_t tickSeen = 0;
    QEventLoop* waitLoop = nullptr;
};
