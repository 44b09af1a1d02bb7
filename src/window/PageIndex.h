#pragma once

// Page indexes of the main window's page control, in tab order.
enum PageIndex : int {
    NetworkTab = 0,
    G50Tab = 1,
    BACnetTab = 2,
    ConnectionTab = 3,
    NamesTab = 4,
    DiagnosticsTab = 5,
};

// The tabs a connection shows; "Choose Connection" is shown only without one.
constexpr int WorkingTabs[] = {NetworkTab, G50Tab, BACnetTab, NamesTab, DiagnosticsTab};
