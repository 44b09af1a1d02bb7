#pragma once
#include <cstdint>

class DiagnosticsPage;
class G50StatusGroup;

// The live status shown on the "G50" and "Diagnostics" pages.
class StatusDisplay
{
public:
    StatusDisplay(G50StatusGroup* g50Status, DiagnosticsPage* diagnostics);

    std::uint16_t G50Activity = 0;
    std::uint16_t BACnetActivity = 0;

    // Redraws the ten lamps from the two activity words.
    void ShowActivity();
    // "Sent Registration Msg" and "Got Registration Reply" only mean something
    // while foreign-device registration is on.
    void setRegistrationCaptionsEnabled(bool enabled);

    G50StatusGroup* g50Status() const { return g50Status_; }
    DiagnosticsPage* diagnostics() const { return diagnostics_; }

private:
    G50StatusGroup* g50Status_;
    DiagnosticsPage* diagnostics_;
};
