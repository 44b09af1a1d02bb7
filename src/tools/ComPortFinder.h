#pragma once
#include <QObject>

class ConnectionPage;
class QStatusBar;
struct SharedState;

// The "Find" button of the connection page, and what the COM port list tells about
// its entries: each entry's tooltip, the list's tooltip and the status bar name the
// device a COM number stands for ("COM2: FTDI FT232R USB UART (A1234567)").
class ComPortFinder : public QObject
{
    Q_OBJECT
public:
    static constexpr int MessageMs = 5000;

    ComPortFinder(ConnectionPage* page, SharedState& state, QStatusBar* statusBar,
                  QObject* parent = nullptr);

    // Lists the COM ports 1 to 32 whose devices are present, with nothing chosen; one
    // this user may not open is listed too, its tooltip saying "no permission".
    void FindClick();
    // Names each entry's device as the mapping now stands.
    void DescribeEntries();

private:
    void ShowCurrent();
    void ShowInStatusBar(int index);

    ConnectionPage* page;
    SharedState& state;
    QStatusBar* statusBar;
};
