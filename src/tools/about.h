#pragma once
#include <QDialog>

// The about box: the program's title, version and copyright.
class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
};
