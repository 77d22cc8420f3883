#include "core/State.h"
#include "order_rules/DayNightOrder.h"

// Kept apart from the pure rules: only this needs the program state.
FlowRateCheck CheckFlowRateChanges(const std::array<int, SlotCount> &q)
{
    const FlowRateCheck check = CountFlowRateChanges(q);
    for (int i = 0; i < 3; ++i)
        State.FlowRates[i] = check.FlowRates[i];
    State.FlowRateList = check.FlowRateList;
    return check;
}
