#pragma once
#include <QDialog>
#include <array>

class AppContext;
struct MacAddress;
class QLineEdit;
class QPushButton;

// The MAC address dialog, a service function over the serial line. Bytes 1-3 are
// shown read-only and written back as last read; bytes 4-6 are typed in hex or
// filled from the unit's serial number.
class TMACFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TMACFrm(AppContext& app, QWidget* parent = nullptr);

    void FillClick();
    void SendClick();

    // Bytes 1 to 6 in order.
    std::array<QLineEdit*, 6> MacFields{};
    QLineEdit* SerialField = nullptr;
    QPushButton* FillButton = nullptr;
    QPushButton* SendButton = nullptr;
    QPushButton* CancelButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillFromStoredMac();
    void send(const MacAddress& mac);

    AppContext& app_;
};
