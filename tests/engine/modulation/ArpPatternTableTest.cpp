// The arpeggiator's note-order patterns: every id against its written-out sequences, the small
// note counts that do not follow the general rule, and the random order's shuffle.

#include "engine/modulation/ArpPatternTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <set>
#include <vector>

using Orvessa::engine::ArpPatternFunction;
using Orvessa::engine::ArpPatternId;
namespace ArpPatternTable = Orvessa::engine::ArpPatternTable;

namespace {

std::vector<uint16_t> PatternSteps(ArpPatternId id, uint16_t n)
{
    std::vector<uint16_t> steps;
    ArpPatternTable::Find(static_cast<int32_t>(id))(n, steps);
    return steps;
}

struct PatternCase
{
    ArpPatternId id;
    uint16_t n;
    std::vector<uint16_t> expected;
};

} // namespace

TEST(ArpPatternTable, EveryPatternPlaysItsWrittenSequence)
{
    using enum ArpPatternId;
    const PatternCase cases[] = {
        // Four notes, the general rule of every deterministic pattern.
        { UpTopPedal, 4, { 0, 3, 1, 3, 2, 3 } },
        { BottomPedalUp, 4, { 0, 1, 0, 2, 0, 3 } },
        { TopPedalUp, 4, { 3, 0, 3, 1, 3, 2 } },
        { UpSkip, 4, { 0, 2, 1, 3 } },
        { Converge, 4, { 0, 3, 1, 2 } },
        { UpThrees, 4, { 0, 1, 2, 1, 2, 3 } },
        { UpSkipFours, 4, { 0, 2, 1, 2, 1, 3, 2, 3 } },
        { BassRepeat, 4, { 0, 0, 2, 0, 0, 1, 0, 0, 3, 0, 0, 2 } },
        { LowPairUp, 4, { 0, 1, 2, 0, 1, 3 } },
        { BassUpPairs, 4, { 0, 1, 2, 0, 2, 3 } },
        { BassDownPairs, 4, { 0, 2, 1, 0, 3, 2 } },
        { TopFourFigure, 4, { 3, 1, 2, 3, 0, 2, 3, 1 } },
        { FiveNoteFigure, 4, { 0, 1, 3, 2, 1, 3 } },
        { BassFigure, 4, { 0, 0, 3, 0, 1, 0, 1, 2 } },
        { BottomFourFigure, 4, { 0, 1, 2, 1, 0, 2, 1, 3 } },
        { Up, 4, { 0, 1, 2, 3 } },
        { Down, 4, { 3, 2, 1, 0 } },
        // Two notes.
        { UpTopPedal, 2, { 0, 1 } },
        { BottomPedalUp, 2, { 0, 1 } },
        { TopPedalUp, 2, { 1, 0 } },
        { UpSkip, 2, { 0, 1 } },
        { Converge, 2, { 0, 1 } },
        { UpThrees, 2, { 0, 1 } },
        { UpSkipFours, 2, { 0, 1 } },
        { BassRepeat, 2, { 0, 0, 1 } },
        { LowPairUp, 2, { 0, 1 } },
        { BassUpPairs, 2, { 0, 1 } },
        { BassDownPairs, 2, { 0, 1 } },
        { TopFourFigure, 2, { 0, 1 } },
        { FiveNoteFigure, 2, { 0, 1 } },
        { BassFigure, 2, { 0, 0, 1, 0, 1, 0, 1, 1 } },
        { BottomFourFigure, 2, { 0, 1 } },
        { Down, 2, { 1, 0 } },
        // Three notes, including the cases outside the general rule.
        { UpSkip, 3, { 0, 2, 1 } },
        { TopFourFigure, 3, { 1, 2, 0, 2, 1 } },
        { FiveNoteFigure, 3, { 0, 1, 2, 1, 0, 2 } },
        { BassFigure, 3, { 0, 0, 2, 0, 1, 0, 1, 2 } },
        { BottomFourFigure, 3, { 0, 1, 2, 1, 0, 2, 1, 2 } },
        { UpThrees, 3, { 0, 1, 2 } },
        { BassRepeat, 3, { 0, 0, 2, 0, 0, 1 } },
        { UpTopPedal, 3, { 0, 2, 1, 2 } },
        { TopPedalUp, 3, { 2, 0, 2, 1 } },
        // Five and six notes: figures that repeat more than once.
        { Converge, 5, { 0, 4, 1, 3, 2 } },
        { FiveNoteFigure, 5, { 0, 1, 4, 3, 2, 4 } },
        { FiveNoteFigure, 6, { 0, 1, 4, 3, 2, 4, 1, 2, 5, 4, 3, 5 } },
        { BassFigure, 5, { 0, 0, 3, 0, 1, 0, 1, 2, 0, 0, 4, 0, 2, 0, 2, 3 } },
        { UpSkip, 5, { 0, 2, 1, 3, 2, 4 } },
        { TopFourFigure, 5, { 3, 1, 2, 3, 0, 2, 3, 1, 4, 2, 3, 4, 1, 3, 4, 2 } },
        { BottomPedalUp, 5, { 0, 1, 0, 2, 0, 3, 0, 4 } },
    };
    for (const PatternCase& c : cases)
        EXPECT_EQ(PatternSteps(c.id, c.n), c.expected) << "id " << static_cast<int>(c.id) << ", n " << c.n;
}

TEST(ArpPatternTable, NoNotesPlayNothingAndOneNotePlaysItself)
{
    for (int32_t id = 0; id < ArpPatternTable::kIdCount; ++id)
    {
        EXPECT_TRUE(PatternSteps(static_cast<ArpPatternId>(id), 0).empty()) << id;
        EXPECT_EQ(PatternSteps(static_cast<ArpPatternId>(id), 1), std::vector<uint16_t> { 0 }) << id;
    }
}

TEST(ArpPatternTable, UnknownIdsPlayNothingAndLeaveTheTableAlone)
{
    for (const int32_t id : { -1, 19, 1000 })
    {
        EXPECT_FALSE(ArpPatternTable::Contains(id));
        std::vector<uint16_t> steps;
        ArpPatternTable::Find(id)(5, steps);
        EXPECT_TRUE(steps.empty()) << id;
        EXPECT_FALSE(ArpPatternTable::Contains(id));
    }
    EXPECT_TRUE(ArpPatternTable::Contains(0));
    EXPECT_TRUE(ArpPatternTable::Contains(18));
}

TEST(ArpPatternTable, RandomOrderIsAPermutationThatReachesEveryOrder)
{
    // Both random ids are one function.
    EXPECT_EQ(ArpPatternTable::Find(17), ArpPatternTable::Find(18));
    for (uint16_t n = 2; n <= 9; ++n)
    {
        std::vector<uint16_t> steps = PatternSteps(ArpPatternId::Random, n);
        std::sort(steps.begin(), steps.end());
        std::vector<uint16_t> identity(n);
        std::iota(identity.begin(), identity.end(), uint16_t { 0 });
        EXPECT_EQ(steps, identity) << n;
    }
    std::set<std::vector<uint16_t>> orders;
    for (uint32_t seed = 1; seed <= 300; ++seed)
    {
        std::vector<uint16_t> steps;
        ArpPatternTable::ShuffledOrder(3, steps, seed * 2654435761u);
        orders.insert(steps);
    }
    EXPECT_EQ(orders.size(), 6u);
}

TEST(ArpPatternTable, RandomOrderFromAZeroStateStillShuffles)
{
    // A generator left at zero would swap every entry with the first: 1, 2, ..., 7, 0 each time.
    const std::vector<uint16_t> stuck { 1, 2, 3, 4, 5, 6, 7, 0 };
    std::vector<uint16_t> steps;
    ArpPatternTable::ShuffledOrder(8, steps, 0);
    EXPECT_NE(steps, stuck);
}

TEST(ArpPatternTable, RandomOrderDrawsTheEndsHalfAsOften)
{
    // Three notes: the last entry is swapped with j = round(2u), so it stays last only when
    // j = 2, a quarter of the time (a third for a uniform draw); the second swap never moves
    // position 2, and the entry ends up first or second 3/8 of the time each.
    uint32_t counts[3] = {};
    constexpr uint32_t kDraws = 8000;
    for (uint32_t seed = 1; seed <= kDraws; ++seed)
    {
        std::vector<uint16_t> steps;
        ArpPatternTable::ShuffledOrder(3, steps, seed * 2654435761u);
        ++counts[std::find(steps.begin(), steps.end(), uint16_t { 2 }) - steps.begin()];
    }
    EXPECT_NEAR(counts[2] / double(kDraws), 0.25, 0.03);
    EXPECT_NEAR(counts[1] / double(kDraws), 0.375, 0.03);
    EXPECT_NEAR(counts[0] / double(kDraws), 0.375, 0.03);
}
