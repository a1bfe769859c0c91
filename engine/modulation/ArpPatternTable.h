#pragma once
// The arpeggiator's note-order patterns: each turns a note count n into the order of play, as
// indices 0 .. n - 1. The table is fixed data, complete before any engine exists and never
// written, so engines built on any thread read it without locking.

#include <cstdint>
#include <vector>

namespace Orvessa::engine {

enum class ArpPatternId : int32_t
{
    UpTopPedal = 0,
    BottomPedalUp = 1,
    TopPedalUp = 2,
    UpSkip = 3,
    Converge = 4,
    UpThrees = 5,
    UpSkipFours = 6,
    BassRepeat = 7,
    LowPairUp = 8,
    BassUpPairs = 9,
    BassDownPairs = 10,
    TopFourFigure = 11,
    FiveNoteFigure = 12,
    BassFigure = 13,
    BottomFourFigure = 14,
    Up = 15,
    Down = 16,
    Random = 17,
    Random2 = 18
};

// Writes the whole sequence for n notes into steps, which the caller passes empty (its capacity
// is reused, so a rebuild within that capacity does not allocate).
using ArpPatternFunction = void (*)(uint16_t n, std::vector<uint16_t>& steps);

namespace ArpPatternTable {

constexpr int32_t kIdCount = 19;

// The function of a pattern id. An id outside the table yields a pattern that plays nothing,
// so a bad id can neither change the table nor stop the audio thread.
ArpPatternFunction Find(int32_t id);
bool Contains(int32_t id);

// The random order drawn from a given start state (a zero state is replaced, so the shuffle
// never degenerates); the table's random patterns call it with a clock seed.
void ShuffledOrder(uint16_t n, std::vector<uint16_t>& steps, uint32_t seed);

} // namespace ArpPatternTable

} // namespace Orvessa::engine
