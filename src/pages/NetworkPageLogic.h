#pragma once
#include <QObject>
#include <functional>

class AppContext;
class NetworkPage;
struct NetworkSettings;
class TMACFrm;

// The "Network" page at work: its Get and Send, its changed mark, the restart of
// the unit and the two ways into the MAC address dialog.
class NetworkPageLogic : public QObject
{
    Q_OBJECT
public:
    // The MAC address dialog is created after the main window, hence the getter.
    NetworkPageLogic(AppContext& app, NetworkPage* page, std::function<TMACFrm*()> macDialog,
                     QObject* parent = nullptr);

    void GetClick();
    void SendClick();
    void RestartClick();
    void SetClick();
    void NetworkChange();

    // The dispatcher's actions.
    void GetNetworkSettings();
    void SendNetworkSettings();
    void RestartUnit();
    void OpenMacDialog();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool readNetworkSettings();
    // The questions a Send asks after the page's own checks; false: send nothing.
    bool confirmSend(const NetworkSettings& settings);
    bool isMacGesture(const QEvent* event) const;

    AppContext& app_;
    NetworkPage* page_;
    std::function<TMACFrm*()> macDialog_;
};
