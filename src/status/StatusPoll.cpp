#include "status/StatusPoll.h"

#include "app/AppContext.h"
#include "app/MessageDialog.h"
#include "app/SharedState.h"
#include "link/ResultCode.h"
#include "session/RegisterAccess.h"
#include "status/StatusDecode.h"
#include "status/StatusDisplay.h"
#include "unit/RegisterMap.h"

#include <array>

StatusPoll::StatusPoll(AppContext& context, StatusDisplay& display)
    : context_(context), display_(display)
{
}

void StatusPoll::PollStatus()
{
    using namespace RegisterMap;
    // The MAC dialog's Send may be waiting beneath this tick: skip this poll rather
    // than count a refused exchange as a failed one; Timer1 brings the next.
    if (context_.Registers().Busy()) return;
    std::array<std::uint16_t, StatusDecode::BlockSize> block{};
    const int result = context_.Registers().ReadRegisters(Status.unit, FnRead, Status.start,
                                                          Status.count, block.data());
    SharedState& state = context_.State();
    if (result == ResultCode::Reply) {
        display_.Show(block.data());
        // A failed acknowledgement still leaves the poll a good one.
        context_.Registers().WriteRegister(UnitNetwork, FnWriteAck, RegAck, AckValue);
        state.PollFailCount = 0;
        return;
    }
    if (state.ClosingRequested) return; // the link is going anyway; do not count toward its loss
    if (++state.PollFailCount > FailuresBeforeLoss) {
        ShowMessageDialog(state.SerialConnection
                              ? QStringLiteral("The Connection Has Been Lost.")
                              : QStringLiteral("Network Connection Has Been Lost."),
                          MsgKind::Warning, MsgButtons::Ok);
        context_.RequestClose();
    }
}
