#pragma once
// The far end of a pseudo-terminal: the test plays the unit on the master side
// while the tool opens the slave as its COM port.
#include <QByteArray>
#include <QList>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <fcntl.h>
#include <memory>
#include <stdlib.h>
#include <unistd.h>

class PtyFarSide
{
public:
    PtyFarSide()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
        path = QString::fromLocal8Bit(::ptsname(master));
        // Keeps the line up while the tool has the slave closed, so the master
        // only sees a hang-up when the test asks for one.
        keeper = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        notifier = std::make_unique<QSocketNotifier>(master, QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
                         [this] { OnReadable(); });
    }
    ~PtyFarSide()
    {
        notifier.reset();
        if (master >= 0) ::close(master);
        if (keeper >= 0) ::close(keeper);
    }
    PtyFarSide(const PtyFarSide&) = delete;
    PtyFarSide& operator=(const PtyFarSide&) = delete;

    bool Ok() const { return master >= 0 && keeper >= 0; }
    QString SlavePath() const { return path; }
    int Master() const { return master; }

    // Makes "COM"n name this pseudo-terminal.
    int UseAsPort(int n) const
    {
        qputenv(QByteArray("KRX_COM") + QByteArray::number(n), path.toLocal8Bit());
        return n;
    }

    // Once requestLength bytes have come in, plays the pieces gapMs apart.
    void AnswerAfter(int requestLength, QList<QByteArray> pieces, int gapMs = 30)
    {
        expected = requestLength;
        script = std::move(pieces);
        gap = gapMs;
        hangUp = false;
        Check();
    }
    void HangUpAfter(int requestLength)
    {
        expected = requestLength;
        script.clear();
        hangUp = true;
        Check();
    }

    void Write(const QByteArray& bytes)
    {
        if (master >= 0) [[maybe_unused]]
            ssize_t r = ::write(master, bytes.constData(), bytes.size());
    }
    void HangUp()
    {
        if (notifier) {
            // May run inside the notifier's own signal.
            notifier->setEnabled(false);
            notifier.release()->deleteLater();
        }
        if (master >= 0) ::close(master);
        master = -1;
        if (keeper >= 0) ::close(keeper);
        keeper = -1;
    }

    QByteArray received; // everything the tool has sent

private:
    void OnReadable()
    {
        char chunk[512];
        ssize_t got;
        while ((got = ::read(master, chunk, sizeof chunk)) > 0)
            received.append(chunk, got);
        Check();
    }
    void Check()
    {
        if (expected < 0 || received.size() < expected) return;
        expected = -1;
        if (hangUp) {
            HangUp();
            return;
        }
        for (qsizetype i = 0; i < script.size(); ++i) {
            const QByteArray piece = script[i];
            if (i == 0)
                Write(piece);
            else
                QTimer::singleShot(static_cast<int>(i) * gap, notifier.get(),
                                   [this, piece] { Write(piece); });
        }
    }

    int master = -1;
    int keeper = -1;
    QString path;
    std::unique_ptr<QSocketNotifier> notifier;
    int expected = -1;
    QList<QByteArray> script;
    int gap = 30;
    bool hangUp = false;
};
