#include "status/StatusDisplay.h"

#include "status/ActivityIndicator.h"
#include "status/DiagnosticsPage.h"

StatusDisplay::StatusDisplay(G50StatusGroup* g50Status, DiagnosticsPage* diagnostics)
    : g50Status_(g50Status), diagnostics_(diagnostics)
{
}

void StatusDisplay::ShowActivity()
{
    for (std::size_t i = 0; i < 5; ++i) {
        const unsigned mask = 1u << i;
        diagnostics_->G50Lamps[i]->setLit(G50Activity & mask);
        diagnostics_->BacnetLamps[i]->setLit(BACnetActivity & mask);
    }
}

void StatusDisplay::setRegistrationCaptionsEnabled(bool enabled)
{
    diagnostics_->BacnetLamps[2]->setCaptionEnabled(enabled);
    diagnostics_->BacnetLamps[3]->setCaptionEnabled(enabled);
}
