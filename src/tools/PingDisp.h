#pragma once
#include <QDialog>
#include <QString>
#include <functional>

class AppContext;
class QLabel;
class QListWidget;
class QPushButton;

// The ping window: four echo requests, one after the other, to the address in the
// connection page's fields, one result line each.
class TPingForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int Attempts = 4;
    static constexpr int ReplyTimeoutMs = 3000;
    static constexpr int PauseMs = 500;

    explicit TPingForm(AppContext& context, QWidget* parent = nullptr);

    QLabel* TargetLabel = nullptr;
    QListWidget* Results = nullptr;
    QPushButton* CloseButton = nullptr;

    // One echo to the address: true when its reply came within ReplyTimeoutMs.
    std::function<bool(const QString& address)> Echo;
    // Milliseconds from a steady clock.
    std::function<qint64()> Clock;

    int AttemptCount() const { return attemptCount; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void customEvent(QEvent* event) override;

private:
    void PostNextAttempt();
    void AttemptStep();
    void ReplyHandler(bool reply, int current);
    void Finish();
    void LetEventsRun();

    AppContext& context;
    QString target;
    int attemptCount = 0;
    qint64 startTime = 0;
    qint64 endTime = 0;
    int showing = 0; // attempts posted for an earlier showing are dropped
    bool busyCursor = false;
};
