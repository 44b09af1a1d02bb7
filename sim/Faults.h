#pragma once
#include <QList>
#include <QString>
#include <optional>

namespace krxsim
{

enum class FaultKind {
    Silence,   // no reply
    Delay,     // reply after param ms
    BadCrc,    // RTU reply with a wrong CRC
    BadTid,    // TCP reply with the wrong transaction identifier
    WrongUnit, // reply from unit param (default: the request's unit + 1)
    Exception, // exception reply with code param
    Split,     // reply in three bursts, param ms apart
    Trailing,  // param extra bytes after the reply
    Noise,     // param noise bytes before the reply
    Close,     // TCP connection closed instead of a reply
    Hangup,    // pseudo-terminal hung up; a new one appears after param ms
};

struct FaultRule {
    FaultKind kind = FaultKind::Silence;
    int param = -1;    // -1: the kind's default
    int every = 1;     // fire on every Nth request that matches
    int unit = -1;     // only requests to this unit; -1 any
    int function = -1; // only this function; -1 any

    int value() const;
    bool matches(int requestUnit, int requestFunction) const;
    // A unit that never heard the request (or refused it) changes nothing.
    bool dropsRequest() const;
    QString toString() const;

    // KIND[:PARAM][,every=N][,unit=U][,function=F]
    static std::optional<FaultRule> parse(const QString& text, QString* error = nullptr);
    static QString kindName(FaultKind kind);
    static QString syntaxHelp();
};

// The faults in force; decides which one, if any, hits the next request.
class FaultPlan
{
public:
    void set(const QList<FaultRule>& rules);
    void add(const FaultRule& rule);
    void clear() { m_entries.clear(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    std::optional<FaultRule> next(int unit, int function);

private:
    struct Entry {
        FaultRule rule;
        int seen = 0;
    };
    QList<Entry> m_entries;
};

} // namespace krxsim
