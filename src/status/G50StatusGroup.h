#pragma once
#include <QGroupBox>

class QLabel;

// " G50 Status " on the "G50" page: the G50 link and the Mnet state.
class G50StatusGroup : public QGroupBox
{
    Q_OBJECT
public:
    explicit G50StatusGroup(QWidget* parent = nullptr);

    QLabel* MnetLabel = nullptr;
    QLabel* G50LinkLabel = nullptr;
};
