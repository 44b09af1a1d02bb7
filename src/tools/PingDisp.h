#pragma once
#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

// The ping window: four echo requests to the address of the connection page.
class TPingForm : public QDialog
{
    Q_OBJECT
public:
    explicit TPingForm(QWidget* parent = nullptr);

    QLabel* TargetLabel = nullptr;
    QListWidget* Results = nullptr;
    QPushButton* CloseButton = nullptr;
};
