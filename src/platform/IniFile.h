#pragma once
#include <QString>
#include <QStringList>

// An initialisation file with the behaviour of the Windows profile calls: section
// and key names match without regard to case, values are trimmed, and writing a key
// rewrites only its own line and keeps every other line of the file as it was.
class IniFile
{
public:
    explicit IniFile(QString path);

    bool exists() const;
    // The value, or fallback when the section or key is missing.
    QString readString(const QString& section, const QString& key, const QString& fallback) const;
    // Writes Key=Value; creates the section or the file when needed. False when the
    // file cannot be written.
    bool writeString(const QString& section, const QString& key, const QString& value);

private:
    QStringList readLines(bool* crlf = nullptr) const;

    QString path_;
};
