#pragma once
#include <QLabel>

// A borderless panel with a bold notice that covers the whole of the widget it is
// put on, following its size; shown where the unit's firmware has no data.
class CoverPanel : public QLabel
{
    Q_OBJECT
public:
    CoverPanel(const QString& objectName, const QString& text, QWidget* covered);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
