#pragma once
#include <QWidget>

class QLabel;

// The busy window: a borderless, non-modal box with one line of text that stays on
// top while the tool talks to the unit.
class TMsg_Frm : public QWidget
{
    Q_OBJECT
public:
    explicit TMsg_Frm(QWidget* parent = nullptr);

    // A changed text is painted by an ordinary deferred update; the same text again
    // changes nothing.
    void setText(const QString& text);
    QString text() const;
    // Shows the window over the middle of the main window. A window that was hidden is
    // on screen, painted, when this returns (or after ExposeWaitMs at most).
    void showCentredOver(const QWidget* mainWindow);

    static QPoint centredPosition(const QRect& mainFrame, const QSize& ownFrame);
    static constexpr int ExposeWaitMs = 250;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void waitUntilPainted();

    QLabel* text_;
    bool painted_ = false; // since it was last shown
};
