#include "core/State.h"
#include "orders/capture_checks.h"

#include <gtest/gtest.h>

using namespace ovra;

// The orders window keeps the rates of its last check in the program state.
TEST(FlowRateState, EachCheckReplacesTheLast)
{
    ResetProgramState();
    std::array<int, SlotCount> q{};
    q[0] = 120;
    q[1] = 80;
    CheckFlowRateChanges(q);
    EXPECT_EQ(State.FlowRates[0], 120);
    EXPECT_EQ(State.FlowRates[1], 80);
    EXPECT_EQ(State.FlowRates[2], 0);
    EXPECT_EQ(State.FlowRateList, QStringLiteral("120, 80"));

    CheckFlowRateChanges(std::array<int, SlotCount>{});
    EXPECT_EQ(State.FlowRates[0], 0);
    EXPECT_EQ(State.FlowRates[1], 0);
    EXPECT_TRUE(State.FlowRateList.isEmpty());
}
