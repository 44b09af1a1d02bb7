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

    void setText(const QString& text);
    QString text() const;
    // Shows the window over the middle of the main window and paints it at once.
    void showCentredOver(const QWidget* mainWindow);
    // Paints a changed text at once, before the next exchange blocks the thread.
    void repaintNow();

    static QPoint centredPosition(const QRect& mainFrame, const QSize& ownFrame);

private:
    QLabel* text_;
};
