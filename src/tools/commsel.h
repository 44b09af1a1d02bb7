#pragma once
#include <QDialog>

class QComboBox;

// The COM port dialog; its menu item stays disabled, so it is never shown.
class TCommSelFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TCommSelFrm(QWidget* parent = nullptr);
    QComboBox* PortList = nullptr;
};
