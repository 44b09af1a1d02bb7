#pragma once
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A fresh temporary working directory for as long as it lives; the settings file
// is read from and written to the working directory.
class WorkDir
{
public:
    WorkDir() : previous_(QDir::currentPath()) { QDir::setCurrent(dir_.path()); }
    ~WorkDir() { QDir::setCurrent(previous_); }

    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    void write(const QString& name, const QByteArray& text) const
    {
        QFile f(file(name));
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }
    QByteArray read(const QString& name) const
    {
        QFile f(file(name));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

private:
    QString previous_;
    QTemporaryDir dir_;
};
