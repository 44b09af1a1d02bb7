#pragma once
#include "pages/ConfigPage.h"

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;

// The "Network" page: the unit's own IP address, gateway and mask, the network
// configuration lock, its MAC address and firmware version, and the restart.
class NetworkPage : public ConfigPage
{
    Q_OBJECT
public:
    explicit NetworkPage(QWidget* parent = nullptr);

    // IP octets 1-4, gateway octets 1-4, mask octets 1-4: the order of reading,
    // checking and writing.
    std::array<QLineEdit*, 12> Octets{};
    QCheckBox* AllowConfig = nullptr;
    QLabel* MacLabel = nullptr;
    QLabel* FirmwareLabel = nullptr;
    QPushButton* RestartButton = nullptr;
    QPushButton* SetButton = nullptr;
};
