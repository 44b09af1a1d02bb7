/*
 * Keeps a bounded in-memory list of traffic entries under a mutex, and can also echo each new
 * entry to standard output. Each entry is printed as one line: time, direction and transport, then
 * the bytes in hex and the meaning when they are present.
 */
#include "sim/TrafficLog.h"

#include <QMutexLocker>
#include <cstdio>

namespace krxsim
{

QString hexBytes(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QString TrafficEntry::line() const
{
    // Indexed by the Direction value, so this order must match Rx, Tx, Note.
    static const char* const names[] = {"RX", "TX", "--"};
    QString text = QStringLiteral("%1 %2 %3")
                       .arg(time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")),
                            QLatin1String(names[int(direction)]), transport);
    if (!bytes.isEmpty()) text += QStringLiteral(" | ") + hexBytes(bytes);
    if (!meaning.isEmpty()) text += QStringLiteral(" | ") + meaning;
    return text;
}

void TrafficLog::add(TrafficEntry::Direction direction, const QString& transport,
                     const QByteArray& bytes, const QString& meaning)
{
    // The time stamp is taken before the lock, so two threads adding at once may store entries
    // slightly out of time order.
    TrafficEntry e{QDateTime::currentDateTime(), direction, transport, bytes, meaning};
    QMutexLocker lock(&m_mutex);
    if (m_echo) {
        std::fprintf(stdout, "%s\n", qPrintable(e.line()));
        std::fflush(stdout);
    }
    // Once MaxEntries are held, each new entry pushes out the oldest one.
    if (m_entries.size() >= MaxEntries) m_entries.removeFirst();
    m_entries.append(std::move(e));
}

QList<TrafficEntry> TrafficLog::entries() const
{
    QMutexLocker lock(&m_mutex);
    return m_entries;
}

void TrafficLog::clear()
{
    QMutexLocker lock(&m_mutex);
    m_entries.clear();
}

void TrafficLog::setEcho(bool on)
{
    QMutexLocker lock(&m_mutex);
    m_echo = on;
}

} // namespace krxsim
