#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>

namespace krxsim
{

struct TrafficEntry {
    enum class Direction { Rx, Tx, Note };
    QDateTime time;
    Direction direction = Direction::Note;
    QString transport; // "tcp 127.0.0.1:1502", "rtu /tmp/krx-com1"
    QByteArray bytes;
    QString meaning;

    QString line() const;
};

// Every request, reply and event, in order; safe to use from any thread.
class TrafficLog
{
public:
    static constexpr int MaxEntries = 20000;

    void add(TrafficEntry::Direction direction, const QString& transport, const QByteArray& bytes,
             const QString& meaning);
    QList<TrafficEntry> entries() const;
    void clear();
    // Print every new entry on standard output as well.
    void setEcho(bool on);

private:
    mutable QMutex m_mutex;
    QList<TrafficEntry> m_entries;
    bool m_echo = false;
};

QString hexBytes(const QByteArray& bytes);

} // namespace krxsim
