/*
 * Declares the Diagnostics page widget and public pointers to its tabs and controls. StatusDisplay
 * writes each poll's values straight into these labels, bars and lamps, and shows or hides the
 * CoverPanel members over data that is not available.
 */
#pragma once
#include <QWidget>
#include <array>

class ActivityIndicator;
class CoverPanel;
class QFrame;
class QLabel;
class QProgressBar;
class QTabWidget;

// The "Diagnostics" page: network activity, process activity and bit switches.
class DiagnosticsPage : public QWidget
{
    Q_OBJECT
public:
    explicit DiagnosticsPage(QWidget* parent = nullptr);

    QTabWidget* Pages = nullptr;
    QWidget* NetworkActivityTab = nullptr;
    QWidget* ActivityTab = nullptr;
    QWidget* BitSwitchTab = nullptr;
    QWidget* MonitorTab = nullptr;

    // "Network Activity"
    QLabel* NicRevLabel = nullptr;
    QLabel* PacketsLabel = nullptr;
    QLabel* RxUsageLabel = nullptr;
    QProgressBar* RxUsageBar = nullptr;
    QLabel* TxBuffCountLabel = nullptr;
    QFrame* TxStripFrame = nullptr;
    QLabel* TxStripImage = nullptr;
    // StatusDisplay shows and raises this cover when the block reports no Tx buffers, and hides it
    // otherwise.
    CoverPanel* TxNotAvailable = nullptr;

    // "Process Activity": G50 bits 0-4 (bit 4 is the cable), BACnet bits 0-4.
    std::array<ActivityIndicator*, 5> G50Lamps{};
    std::array<ActivityIndicator*, 5> BacnetLamps{};
    QProgressBar* PollStateBar = nullptr;
    QLabel* GroupPollLabel = nullptr;
    CoverPanel* ActivityNotAvailable = nullptr;

    // "BitSwitches"
    std::array<QLabel*, 2> SwitchState{};
    std::array<QLabel*, 2> SwitchDescription{};
    CoverPanel* BitSwitchNotAvailable = nullptr;

    // The strip's designed size in pixels; StatusDisplay lays its cells out across this width on
    // every redraw.
    static constexpr int TxStripWidth = 303;
    static constexpr int TxStripHeight = 40;

private:
    QWidget* buildNetworkActivity();
    QWidget* buildProcessActivity();
    QWidget* buildBitSwitches();
};
