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
    // Shows a status block that was read whole: 40 registers.
    void Show(const std::uint16_t* block);
    // Covers and controls that depend on the unit's firmware version (130 = v1.30).
    void ApplyFirmware(int version);

    // "Sent Registration Msg" and "Got Registration Reply" only mean something
    // while foreign-device registration is on.
    void setRegistrationCaptionsEnabled(bool enabled);

    G50StatusGroup* g50Status() const { return g50Status_; }
    DiagnosticsPage* diagnostics() const { return diagnostics_; }

private:
    void showTxBuffers(const std::uint16_t* block);

    G50StatusGroup* g50Status_;
    DiagnosticsPage* diagnostics_;
};
