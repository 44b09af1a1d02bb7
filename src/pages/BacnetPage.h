#pragma once
#include "pages/ConfigPage.h"

#include <array>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;

// The "BACnet" page: Device ID and name, UDP port, the comparison option and the
// foreign-device registration with its BBMD address and time to live.
class BacnetPage : public ConfigPage
{
    Q_OBJECT
public:
    explicit BacnetPage(QWidget* parent = nullptr);

    QLineEdit* DeviceId = nullptr;
    QLabel* InvalidIdLabel = nullptr;
    QLineEdit* DeviceName = nullptr;
    QLabel* UdpPortLabel = nullptr;
    QLineEdit* UdpPort = nullptr;
    QCheckBox* Comparison = nullptr;
    QCheckBox* ForeignDevice = nullptr;
    QFrame* BbmdPanel = nullptr;
    std::array<QLineEdit*, 4> Bbmd{};
    QLineEdit* TimeToLive = nullptr;
};
