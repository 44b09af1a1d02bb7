#pragma once
#include <QWidget>
#include <array>

class QComboBox;
class QLineEdit;
class QPushButton;

// The "Choose Connection" page: connect over a COM port or the network, find the
// installed COM ports, ping the address.
class ConnectionPage : public QWidget
{
    Q_OBJECT
public:
    explicit ConnectionPage(QWidget* parent = nullptr);

    QPushButton* ViaComButton = nullptr;
    QComboBox* ComPortList = nullptr;
    QPushButton* FindButton = nullptr;
    QPushButton* ViaNetworkButton = nullptr;
    std::array<QLineEdit*, 4> Address{};
    QPushButton* PingButton = nullptr;
};
