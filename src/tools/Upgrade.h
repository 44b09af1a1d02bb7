#pragma once
#include <QDialog>

// The firmware upgrade window; the feature is not offered yet, so it is never shown.
class TUpg_Form : public QDialog
{
    Q_OBJECT
public:
    explicit TUpg_Form(QWidget* parent = nullptr);
};
