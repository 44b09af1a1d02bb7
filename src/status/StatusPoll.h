#pragma once
#include "unit/StatusBlock.h"

class AppContext;
class StatusDisplay;

// The two-second status poll: reads the status block, shows it, acknowledges it,
// and judges the link lost after four failed reads in a row.
class StatusPoll
{
public:
    static constexpr int FailuresBeforeLoss = StatusBlock::FailuresBeforeLoss;

    StatusPoll(AppContext& context, StatusDisplay& display);
    void PollStatus();

private:
    AppContext& context_;
    StatusDisplay& display_;
};
