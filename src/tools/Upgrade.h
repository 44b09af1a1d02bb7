#pragma once
#include <QDialog>

// The firmware upgrade window; the feature is not offered yet, so it is never shown.
class TUpg_Form : public QDialog
{
    Q_OBJECT
public:
    explicit TUpg_Form(QWidget* parent = nullptr);
};

// "&Upgrade Firmware Via Network": says that the feature does not exist yet.
void UpgradeFirmware1Click();
