#pragma once
#include <QObject>

class QSocketNotifier;

// SIGINT and SIGTERM, while one of these lives, end a wait instead of the process, so
// that --watch can stop cleanly between exchanges.
class Interruption : public QObject
{
    Q_OBJECT
public:
    Interruption();
    ~Interruption() override;

    bool interrupted() const;
    // Waits ms milliseconds, serving events; false when interrupted (then at once).
    bool sleep(int ms);

signals:
    void signalled();

private:
    QSocketNotifier* notifier_ = nullptr;
};
