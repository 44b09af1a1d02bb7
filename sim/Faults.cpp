/*
 * Fault kinds for the simulated unit live in one table that gives each kind its text name, default
 * value and help line. FaultRule::parse turns text such as "delay:50,every=2,unit=3" into a rule,
 * and toString writes it back in the same syntax. FaultPlan keeps its rules in order, each with a
 * count of matching requests, and next picks at most one rule to fire per request.
 */
#include "sim/Faults.h"

#include <QStringList>

namespace krxsim
{

namespace
{
struct KindInfo {
    FaultKind kind;
    const char* name;
    // toString omits the value of kinds with -1, and also of wrong-unit when it was not given.
    int defaultParam; // -1: takes no parameter
    const char* help;
};

constexpr KindInfo Kinds[] = {
    {FaultKind::Silence, "silence", -1, "no reply"},
    {FaultKind::Delay, "delay", 1000, "reply after MS milliseconds (default 1000)"},
    {FaultKind::BadCrc, "bad-crc", -1, "RTU reply with a wrong CRC"},
    {FaultKind::BadTid, "bad-tid", -1, "TCP reply with the wrong transaction identifier"},
    {FaultKind::WrongUnit, "wrong-unit", 0, "reply from unit U (default: the request's unit + 1)"},
    {FaultKind::Exception, "exception", 4, "exception reply with code C (default 4)"},
    {FaultKind::Split, "split", 100, "reply in three bursts, MS apart (default 100)"},
    {FaultKind::Trailing, "trailing", 3, "N extra bytes after the reply (default 3)"},
    {FaultKind::Noise, "noise", 3, "N noise bytes before the reply (default 3)"},
    {FaultKind::Close, "close", -1, "TCP connection closed instead of a reply"},
    {FaultKind::Hangup, "hangup", 1000,
     "pseudo-terminal hung up; a new one appears at the link after MS (default 1000)"},
};

// Linear search; a kind missing from the table falls back to the first entry, silence.
const KindInfo& info(FaultKind kind)
{
    for (const auto& k : Kinds)
        if (k.kind == kind) return k;
    return Kinds[0];
}
} // namespace

// A given param wins; otherwise the table default applies, so delay with param -1 yields 1000.
int FaultRule::value() const
{
    if (param >= 0) return param;
    return info(kind).defaultParam;
}

// A negative unit or function matches any request.
bool FaultRule::matches(int requestUnit, int requestFunction) const
{
    return (unit < 0 || unit == requestUnit) && (function < 0 || function == requestFunction);
}

bool FaultRule::dropsRequest() const
{
    switch (kind) {
    case FaultKind::Silence:
    case FaultKind::Exception:
    case FaultKind::Close:
    case FaultKind::Hangup:
        return true;
    default:
        return false;
    }
}

QString FaultRule::kindName(FaultKind kind)
{
    return QString::fromLatin1(info(kind).name);
}

// A delay rule with no param gives "delay:1000"; wrong-unit with no param gives "wrong-unit";
// silence with every=3 and unit=5 gives "silence,every=3,unit=5".
QString FaultRule::toString() const
{
    QString text = kindName(kind);
    if (info(kind).defaultParam >= 0 && (param >= 0 || kind != FaultKind::WrongUnit))
        text += QStringLiteral(":%1").arg(value());
    if (every != 1) text += QStringLiteral(",every=%1").arg(every);
    if (unit >= 0) text += QStringLiteral(",unit=%1").arg(unit);
    if (function >= 0) text += QStringLiteral(",function=%1").arg(function);
    return text;
}

std::optional<FaultRule> FaultRule::parse(const QString& text, QString* error)
{
    auto fail = [&](const QString& why) -> std::optional<FaultRule> {
        if (error) *error = QStringLiteral("fault \"%1\": %2").arg(text, why);
        return std::nullopt;
    };
    const QStringList parts = text.split(QLatin1Char(','));
    const QString head = parts.value(0).trimmed();
    const QString name = head.section(QLatin1Char(':'), 0, 0);
    // The value is everything after the first ':' of the first comma-separated part.
    const QString paramText = head.section(QLatin1Char(':'), 1);

    FaultRule rule;
    const KindInfo* found = nullptr;
    // No break: a later match would win, but the table's names differ.
    for (const auto& k : Kinds)
        if (name == QLatin1String(k.name)) found = &k;
    if (!found) return fail(QStringLiteral("unknown kind \"%1\"").arg(name));
    rule.kind = found->kind;

    bool ok = false;
    if (!paramText.isEmpty()) {
        if (found->defaultParam < 0) return fail(QStringLiteral("%1 takes no value").arg(name));
        // Base 0 follows C conventions, so "0x10" reads as 16 and "010" as 8.
        rule.param = paramText.toInt(&ok, 0);
        if (!ok || rule.param < 0) return fail(QStringLiteral("bad value \"%1\"").arg(paramText));
        if (rule.kind == FaultKind::Exception && (rule.param < 1 || rule.param > 255))
            return fail(QStringLiteral("exception code must be 1..255"));
        if (rule.kind == FaultKind::WrongUnit && rule.param > 255)
            return fail(QStringLiteral("unit must be 0..255"));
    }
    // Options are key=value. every must be at least 1, which keeps the modulo in next from
    // dividing by zero. unit and function must be 0..255, a repeated key overrides the earlier
    // one, and an unknown key fails.
    for (int i = 1; i < parts.size(); ++i) {
        const QString key = parts[i].section(QLatin1Char('='), 0, 0).trimmed();
        const int v = parts[i].section(QLatin1Char('='), 1).trimmed().toInt(&ok, 0);
        if (!ok || v < 0) return fail(QStringLiteral("bad \"%1\"").arg(parts[i]));
        if (key == QLatin1String("every") && v >= 1)
            rule.every = v;
        else if (key == QLatin1String("unit") && v <= 255)
            rule.unit = v;
        else if (key == QLatin1String("function") && v <= 255)
            rule.function = v;
        else
            return fail(QStringLiteral("bad \"%1\"").arg(parts[i]));
    }
    return rule;
}

QString FaultRule::syntaxHelp()
{
    QStringList lines;
    for (const auto& k : Kinds)
        lines << QStringLiteral("  %1  %2")
                     .arg(QString::fromLatin1(k.name), -11)
                     .arg(QString::fromLatin1(k.help));
    return lines.join(QLatin1Char('\n'));
}

void FaultPlan::set(const QList<FaultRule>& rules)
{
    // Replacing the rules also resets every count to zero.
    m_entries.clear();
    for (const auto& r : rules)
        add(r);
}

void FaultPlan::add(const FaultRule& rule)
{
    m_entries.append(Entry{rule, 0});
}

std::optional<FaultRule> FaultPlan::next(int unit, int function)
{
    std::optional<FaultRule> fired;
    // Every matching rule counts the request, even after one has fired, but only the first in
    // order whose count reaches a multiple of every fires. With A every=2 then B every=1: request
    // 1 fires B, and request 2 fires A while B still counts.
    for (auto& e : m_entries) {
        if (!e.rule.matches(unit, function)) continue;
        ++e.seen;
        if (!fired && e.seen % e.rule.every == 0) fired = e.rule;
    }
    return fired;
}

} // namespace krxsim
