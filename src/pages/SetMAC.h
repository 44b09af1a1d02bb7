#pragma once
#include <QDialog>

// The MAC address dialog, a service function over the serial line.
class TMACFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TMACFrm(QWidget* parent = nullptr);
};
