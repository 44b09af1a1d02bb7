/*
 * Lays a bold, word-wrapped label over its parent widget and keeps it the parent's size and on top
 * by watching the parent's resize events.
 */
#include "status/CoverPanel.h"

#include <QEvent>

CoverPanel::CoverPanel(const QString& objectName, const QString& text, QWidget* covered)
    : QLabel(text, covered)
{
    setObjectName(objectName);
    setAutoFillBackground(true);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(13);
    setFont(f);
    setGeometry(covered->rect());
    covered->installEventFilter(this);
    raise();
}

bool CoverPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        // Raised again because siblings created after the panel would otherwise draw over it.
        raise();
    }
    return QLabel::eventFilter(watched, event);
}
