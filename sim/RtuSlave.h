#pragma once
#include "sim/ReplySender.h"
#include "sim/SimCore.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

namespace krxsim
{

// The unit's RTU side, on a pseudo-terminal it creates or on a serial device.
// We hold the pseudo-terminal's slave open ourselves, so the link works before the tool opens
// it and after it closes it. A hang-up closes the master (the tool's reads then fail with a
// hang-up), removes the link, and after a while publishes a new pseudo-terminal at the same path.
class RtuSlave : public QObject
{
    Q_OBJECT
public:
    explicit RtuSlave(SimCore& core, QObject* parent = nullptr);
    ~RtuSlave() override;

    // The pseudo-terminal's slave appears as a symbolic link at linkPath.
    bool openPty(const QString& linkPath, QString* error);
    bool openDevice(const QString& device, int baud, QString* error);
    void close();

    // Line speed for the silent interval, and on a pseudo-terminal the pace of the line:
    // a request's bytes take their time, then 3.5 characters of silence, then the reply
    // goes out byte by byte.
    void setBaud(int baud);
    // Strict: a request that begins less than 3.5 characters after our own reply ended
    // is ignored, as a unit that keeps to Modbus RTU timing does.
    void setStrict(bool on) { m_strict = on; }
    QString name() const;
    QString deviceName() const { return m_device; }
    bool isPty() const { return m_isPty; }

signals:
    void restartRequested();

private:
    bool createPty(QString* error);
    void attach(int fd);
    void onReadable();
    void onSilence();
    void parse();
    void handleFrame(const QByteArray& frame);
    void onStep(const Step& step);
    void hangup(int reopenMs);
    void reopen();
    int silenceMs() const;
    std::chrono::nanoseconds frameGap() const;
    void log(TrafficEntry::Direction d, const QByteArray& bytes, const QString& meaning);

    SimCore& m_core;
    int m_fd = -1;
    int m_slaveFd = -1;
    bool m_isPty = false;
    QString m_link;
    QString m_device;
    int m_baud = 0;
    QSocketNotifier* m_notifier = nullptr;
    QTimer m_silence;
    QTimer m_reopen;
    ReplySender m_sender;
    QByteArray m_rx;
    bool m_discarding = false;
    bool m_strict = false;
    ReplySender::Clock::time_point m_frameStart; // first byte of the request being read
    ReplySender::Clock::time_point m_replyEnd;   // our last reply byte reached the master
};

} // namespace krxsim
