#include "engine/modulation/ArpPatternTable.h"

#include "engine/framework/XorShift32.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <utility>

namespace Orvessa::engine {

namespace {

// One entry of a figure that is repeated for k = 0, 1, ...: a fixed index, or k plus an offset.
struct FigureTerm
{
    uint16_t value;
    bool plusK;
};

constexpr FigureTerm K(uint16_t offset) { return { offset, true }; }
constexpr FigureTerm Fixed(uint16_t index) { return { index, false }; }

// Repeats the figure for k = 0 .. n - span; the figure's highest index is k + span - 1.
template <size_t N>
void RepeatFigure(uint16_t n, std::vector<uint16_t>& steps, uint16_t span, const std::array<FigureTerm, N>& figure)
{
    const size_t rounds = static_cast<size_t>(n - span) + 1;
    steps.resize(rounds * N);
    size_t at = 0;
    for (size_t k = 0; k < rounds; ++k)
        for (const FigureTerm& term : figure)
            steps[at++] = static_cast<uint16_t>(term.plusK ? k + term.value : term.value);
}

void Assign(std::vector<uint16_t>& steps, std::initializer_list<uint16_t> values)
{
    steps.insert(steps.end(), values.begin(), values.end());
}

// Every pattern plays nothing for no notes and the one note for one.
bool ZeroOrOne(uint16_t n, std::vector<uint16_t>& steps)
{
    if (n == 1)
        steps.push_back(0);
    return n <= 1;
}

// The small cases most patterns share: ZeroOrOne, and the plain up order of two notes.
bool SmallCommon(uint16_t n, std::vector<uint16_t>& steps)
{
    if (ZeroOrOne(n, steps))
        return true;
    if (n == 2)
    {
        Assign(steps, { 0, 1 });
        return true;
    }
    return false;
}

void UpTopPedal(uint16_t n, std::vector<uint16_t>& steps)
{
    if (ZeroOrOne(n, steps))
        return;
    steps.assign(2 * static_cast<size_t>(n - 1), static_cast<uint16_t>(n - 1));
    for (size_t p = 0; p < steps.size(); p += 2)
        steps[p] = static_cast<uint16_t>(p / 2);
}

void TopPedalUp(uint16_t n, std::vector<uint16_t>& steps)
{
    UpTopPedal(n, steps);
    if (steps.size() > 1)
        std::rotate(steps.begin(), steps.end() - 1, steps.end());
}

void BottomPedalUp(uint16_t n, std::vector<uint16_t>& steps)
{
    if (ZeroOrOne(n, steps))
        return;
    steps.assign(2 * static_cast<size_t>(n) - 2, 0);
    for (size_t p = 1; p < steps.size(); p += 2)
        steps[p] = static_cast<uint16_t>((p + 1) / 2);
}

void UpSkip(uint16_t n, std::vector<uint16_t>& steps)
{
    if (n == 3)
        return Assign(steps, { 0, 2, 1 });
    if (!SmallCommon(n, steps))
        RepeatFigure<2>(n, steps, 3, { K(0), K(2) });
}

void Converge(uint16_t n, std::vector<uint16_t>& steps)
{
    for (uint16_t i = 0; i < n; ++i)
        steps.push_back(static_cast<uint16_t>(i % 2 == 0 ? i / 2 : n - (i + 1) / 2));
}

void UpThrees(uint16_t n, std::vector<uint16_t>& steps)
{
    if (!SmallCommon(n, steps))
        RepeatFigure<3>(n, steps, 3, { K(0), K(1), K(2) });
}

void UpSkipFours(uint16_t n, std::vector<uint16_t>& steps)
{
    if (!SmallCommon(n, steps))
        RepeatFigure<4>(n, steps, 3, { K(0), K(2), K(1), K(2) });
}

void BassRepeat(uint16_t n, std::vector<uint16_t>& steps)
{
    if (n == 2)
        return Assign(steps, { 0, 0, 1 });
    if (!SmallCommon(n, steps))
        RepeatFigure<6>(n, steps, 3, { Fixed(0), Fixed(0), K(2), Fixed(0), Fixed(0), K(1) });
}

void LowPairUp(uint16_t n, std::vector<uint16_t>& steps)
{
    if (!SmallCommon(n, steps))
        RepeatFigure<3>(n, steps, 3, { Fixed(0), Fixed(1), K(2) });
}

void BassUpPairs(uint16_t n, std::vector<uint16_t>& steps)
{
    if (!SmallCommon(n, steps))
        RepeatFigure<3>(n, steps, 3, { Fixed(0), K(1), K(2) });
}

void BassDownPairs(uint16_t n, std::vector<uint16_t>& steps)
{
    if (!SmallCommon(n, steps))
        RepeatFigure<3>(n, steps, 3, { Fixed(0), K(2), K(1) });
}

void TopFourFigure(uint16_t n, std::vector<uint16_t>& steps)
{
    if (n == 3)
        return Assign(steps, { 1, 2, 0, 2, 1 });
    if (!SmallCommon(n, steps))
        RepeatFigure<8>(n, steps, 4, { K(3), K(1), K(2), K(3), K(0), K(2), K(3), K(1) });
}

void FiveNoteFigure(uint16_t n, std::vector<uint16_t>& steps)
{
    if (n == 3)
        return Assign(steps, { 0, 1, 2, 1, 0, 2 });
    if (n == 4)
        return Assign(steps, { 0, 1, 3, 2, 1, 3 });
    if (!SmallCommon(n, steps))
        RepeatFigure<6>(n, steps, 5, { K(0), K(1), K(4), K(3), K(2), K(4) });
}

void BassFigure(uint16_t n, std::vector<uint16_t>& steps)
{
    if (n == 2)
        return Assign(steps, { 0, 0, 1, 0, 1, 0, 1, 1 });
    if (n == 3)
        return Assign(steps, { 0, 0, 2, 0, 1, 0, 1, 2 });
    if (!SmallCommon(n, steps))
        RepeatFigure<8>(n, steps, 4, { Fixed(0), Fixed(0), K(3), Fixed(0), K(1), Fixed(0), K(1), K(2) });
}

void BottomFourFigure(uint16_t n, std::vector<uint16_t>& steps)
{
    if (n == 3)
        return Assign(steps, { 0, 1, 2, 1, 0, 2, 1, 2 });
    if (!SmallCommon(n, steps))
        RepeatFigure<8>(n, steps, 4, { K(0), K(1), K(2), K(1), K(0), K(2), K(1), K(3) });
}

void Up(uint16_t n, std::vector<uint16_t>& steps)
{
    for (uint16_t i = 0; i < n; ++i)
        steps.push_back(i);
}

void Down(uint16_t n, std::vector<uint16_t>& steps)
{
    for (uint16_t i = n; i > 0; --i)
        steps.push_back(static_cast<uint16_t>(i - 1));
}

void RandomOrder(uint16_t n, std::vector<uint16_t>& steps)
{
    ArpPatternTable::ShuffledOrder(n, steps, dsp::XorShift32::ClockSeed());
}

void PlaysNothing(uint16_t, std::vector<uint16_t>&)
{
}

constexpr std::array<ArpPatternFunction, ArpPatternTable::kIdCount> kPatterns {
    UpTopPedal, BottomPedalUp, TopPedalUp, UpSkip, Converge, UpThrees, UpSkipFours,
    BassRepeat, LowPairUp, BassUpPairs, BassDownPairs, TopFourFigure, FiveNoteFigure,
    BassFigure, BottomFourFigure, Up, Down, RandomOrder, RandomOrder,
};

} // namespace

namespace ArpPatternTable {

bool Contains(int32_t id)
{
    return id >= 0 && id < kIdCount;
}

ArpPatternFunction Find(int32_t id)
{
    return Contains(id) ? kPatterns[static_cast<size_t>(id)] : PlaysNothing;
}

void ShuffledOrder(uint16_t n, std::vector<uint16_t>& steps, uint32_t seed)
{
    const size_t first = steps.size();
    Up(n, steps);
    if (n <= 1)
        return;
    dsp::XorShift32 random(seed);
    for (uint16_t a = static_cast<uint16_t>(n - 1); a >= 1; --a)
    {
        // Rounded to the nearest, so the two ends are drawn about half as often as the others.
        const float scaled = static_cast<float>(a) * 0x1p-32f * static_cast<float>(random.Next());
        const auto j = std::min(static_cast<uint16_t>(std::lround(scaled)), a);
        std::swap(steps[first + a], steps[first + j]);
    }
}

} // namespace ArpPatternTable

} // namespace Orvessa::engine
