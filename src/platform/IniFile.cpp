/*
 * Reads and edits an INI file line by line. readLines loads the whole file as a list of lines,
 * readString scans that list for a key in a named section, and writeString changes or adds one
 * line and writes the whole list back. The file is read again on every call and nothing is cached,
 * so each call sees what the previous write left. The helpers classify a single line as a section
 * header or a key line and take its value apart.
 */
#include "platform/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace
{

// "[name]" with any blanks around: the name, else a null string.
QString sectionName(const QString& line)
{
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith(QLatin1Char('['))) return QString();
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0) return QString();
    // Text after the closing bracket is ignored: "[ Net ] x" gives Net.
    return t.mid(1, close - 1).trimmed();
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Key of a "key=value" line; null when the line is not one.
QString keyOf(const QString& line)
{
    const QString t = line.trimmed();
    // Blank lines and lines starting with ';' are skipped, and a line starting with '=' has no key
    // because eq is 0.
    if (t.isEmpty() || t.startsWith(QLatin1Char(';'))) return QString();
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0) return QString();
    return t.left(eq).trimmed();
}

QString valueOf(const QString& line)
{
    QString v = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    // One matching pair of surrounding double or single quotes is removed, so "abc" in quotes
    // becomes abc; a lone quote character stays.
    if (v.size() >= 2 &&
        ((v.startsWith('"') && v.endsWith('"')) || (v.startsWith('\'') && v.endsWith('\''))))
        v = v.mid(1, v.size() - 2);
    return v;
}

} // namespace

IniFile::IniFile(QString path) : path_(std::move(path)) {}

bool IniFile::exists() const
{
    return QFileInfo(path_).isFile();
}

QStringList IniFile::readLines(bool* crlf) const
{
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromLocal8Bit(f.readAll());
    // One CRLF anywhere marks the whole file as CRLF, and writeString then ends every line that
    // way.
    if (crlf) *crlf = text.contains(QLatin1String("\r\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    // A final newline leaves one empty piece after the split, which is dropped here: a\nb\n gives
    // a and b. An empty or unreadable file gives no lines.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& fallback) const
{
    bool inSection = false;
    for (const QString& line : readLines()) {
        const QString name = sectionName(line);
        if (!name.isNull()) {
            // A repeated section header switches back in, so the first matching key in any section
            // of that name wins.
            inSection = sameName(name, section);
            continue;
        }
        if (inSection && sameName(keyOf(line), key)) return valueOf(line);
    }
    return fallback;
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    bool crlf = false;
    QStringList lines = readLines(&crlf);
    const QString entry = key + QLatin1Char('=') + value;

    qsizetype sectionAt = -1; // line of the section header
    qsizetype insertAt = -1;  // after the last non-blank line of the section
    bool written = false;
    // Only the first section of that name is searched: the loop stops at the next header after it,
    // or as soon as the key has been replaced.
    for (qsizetype i = 0; i < lines.size() && !written; ++i) {
        const QString name = sectionName(lines[i]);
        if (!name.isNull()) {
            if (sectionAt >= 0) break;
            if (sameName(name, section)) sectionAt = insertAt = i;
            continue;
        }
        if (sectionAt < 0) continue;
        if (sameName(keyOf(lines[i]), key)) {
            lines[i] = entry;
            written = true;
        } else if (!lines[i].trimmed().isEmpty()) {
            // Blank lines are not counted, so a new key goes right after the section's last entry
            // and before the blank line that separates it from the next header. With [A], x=1, a
            // blank line and [B], the entry lands after x=1.
            insertAt = i;
        }
    }
    if (!written) {
        if (sectionAt >= 0) {
            lines.insert(insertAt + 1, entry);
        } else {
            // A blank line separates the new section from the text before it.
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines.append(QString());
            lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
            lines.append(entry);
        }
    }

    QSaveFile f(path_);
    // QSaveFile writes to a temporary file and replaces the target on commit; with the fallback
    // set, it writes the target directly when no temporary file can be made beside it.
    f.setDirectWriteFallback(true);
    if (!f.open(QIODevice::WriteOnly)) return false;
    const QString eol = crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    // Every line, the last one included, ends with the file's line ending.
    f.write(lines.join(eol).toLocal8Bit() + eol.toLocal8Bit());
    return f.commit();
}
