#include "status/StatusPoll.h"

#include "app/AppContext.h"
#include "app/MessageDialog.h"
#include "app/SharedState.h"
#include "link/ResultCode.h"
#include "session/RegisterAccess.h"
#include "session/StatusExchange.h"
#include "status/StatusDisplay.h"

StatusPoll::StatusPoll(AppContext& context, StatusDisplay& display)
    : context_(context), display_(display)
{
}

void StatusPoll::PollStatus()
{
    // The MAC dialog's Send may be waiting beneath this tick: skip this poll rather
    // than count a refused exchange as a failed one; Timer1 brings the next.
    if (context_.Registers().Busy()) return;
    StatusBlock::Registers block{};
    const int result = ReadStatusBlock(context_.Registers(), block);
    SharedState& state = context_.State();
    if (result == ResultCode::Reply) {
        display_.Show(block.data());
        // A failed acknowledgement still leaves the poll a good one.
        AcknowledgeStatus(context_.Registers());
        state.PollFailCount = 0;
        return;
    }
    if (state.ClosingRequested) return; // the link is going anyway; do not count toward its loss
    if (++state.PollFailCount > FailuresBeforeLoss) {
        ShowMessageDialog(StatusBlock::LinkLostMessage(state.SerialConnection), MsgKind::Warning,
                          MsgButtons::Ok);
        context_.RequestClose();
    }
}
