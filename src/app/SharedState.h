#pragma once
#include "app/Requests.h"

#include <QString>
#include <array>
#include <cstdint>

// State of the main window that the pages, the status display and the connection
// logic share.
struct SharedState {
    bool ServiceMode = false;
    bool SerialConnection = true;
    int CommPortNumber = 1;
    QString UnitAddressText = QStringLiteral("192.168.1.1");
    std::array<int, 4> UnitOctets{192, 168, 1, 1};
    QString SettingsDir;
    bool ClosingRequested = false;
    int PollFailCount = 0;
    bool Resetting = false;
    RequestFlags Flags;
    // MAC bytes of the last good read; kept across connections for the MAC dialog.
    std::array<std::uint16_t, 6> StoredMac{};
};
