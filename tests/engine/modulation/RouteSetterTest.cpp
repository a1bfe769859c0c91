// The matrix's route setter: amounts and switches by parameter id, which routes are live, whom it
// tells, and which destinations it marks as changed.

#include "engine/modulation/ModulationsManager.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

using Orvessa::dsp::RouteListener;
using Orvessa::Processor::ModulationsManager;

namespace {

struct RecordingRouteListener final : RouteListener
{
    void RouteLiveChanged(uint32_t source, uint32_t destination, bool live) override
    {
        calls.emplace_back(tag, source, destination, live);
    }
    int tag = 0;
    std::vector<std::tuple<int, uint32_t, uint32_t, bool>>& calls;
    RecordingRouteListener(int t, std::vector<std::tuple<int, uint32_t, uint32_t, bool>>& c) : tag(t), calls(c) {}
};

uint32_t AmountId(uint32_t s, uint32_t d) { return ModulationsManager::RouteIndex(s, d); }
uint32_t SwitchId(uint32_t s, uint32_t d) { return ModulationsManager::kFirstActivation + AmountId(s, d); }

} // namespace

TEST(RouteSetter, LiveRoutesListenersAndChangedDestinations)
{
    constexpr uint32_t s = 5, d = 40;
    const struct
    {
        const char* what;
        uint32_t id;
        float value;
        float effective;  // the route's effective amount afterwards
        bool marked;      // the destination is marked changed
        int notifications; // listener calls, each with the new live state
    } steps[] = {
        { "amount while switched off: stored, not live, still marked", AmountId(s, d), 0.5f, 0.0f, true, 0 },
        { "the same amount again changes nothing", AmountId(s, d), 0.5f, 0.0f, false, 0 },
        { "exactly one half is off", SwitchId(s, d), 0.5f, 0.0f, false, 0 },
        { "switched on with an amount: live, told once", SwitchId(s, d), 0.51f, 0.5f, true, 1 },
        { "switched on again changes nothing", SwitchId(s, d), 1.0f, 0.5f, false, 0 },
        { "another amount keeps it live: no call", AmountId(s, d), -0.25f, -0.25f, true, 0 },
        { "amount 0: silent, told", AmountId(s, d), 0.0f, 0.0f, true, 1 },
        { "switched off while silent: marked, no call", SwitchId(s, d), 0.0f, 0.0f, true, 0 },
        { "switched on at amount 0: marked, no call", SwitchId(s, d), 1.0f, 0.0f, true, 0 },
        { "an id past the switches does nothing", 2 * ModulationsManager::kRouteCount, 1.0f, 0.0f, false, 0 },
    };

    ModulationsManager matrix;
    std::vector<std::tuple<int, uint32_t, uint32_t, bool>> calls;
    RecordingRouteListener first(1, calls), second(2, calls);
    matrix.AddRouteListener(first);
    matrix.AddRouteListener(second);
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        matrix.mDirtyDestinations = {};
        calls.clear();
        EXPECT_TRUE(matrix.SetParameterPlainValue(step.id, step.value));
        EXPECT_EQ(matrix.mEffectiveAmounts[AmountId(s, d)], step.effective);
        EXPECT_EQ(matrix.mDirtyDestinations.Test(d), step.marked);
        const bool live = step.effective != 0.0f;
        EXPECT_EQ(matrix.mNonZero[s].Test(d), live);
        ASSERT_EQ(calls.size(), 2u * static_cast<size_t>(step.notifications));
        if (step.notifications != 0)
        {
            // Every listener, in the order they were added.
            EXPECT_EQ(calls[0], std::make_tuple(1, s, d, live));
            EXPECT_EQ(calls[1], std::make_tuple(2, s, d, live));
        }
    }
    // Routes of other sources and destinations were never touched.
    EXPECT_FALSE(matrix.mNonZero[s].Test(d + 1));
    EXPECT_FALSE(matrix.mNonZero[s + 1].Test(d));
}
