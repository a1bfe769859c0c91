// The scale table: where each semitone goes for the scales whose results are written out, the
// list of allowed semitones, and pitches moved over a root.

#include "engine/modulation/ScaleQuantizer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

using Orvessa::dsp::ScaleQuantizer;

namespace {

struct ScaleCase
{
    uint32_t mask;
    std::array<uint32_t, 12> nearest;
    std::vector<uint32_t> allowed;
    float highest;
};

} // namespace

TEST(ScaleQuantizer, TablesOfWrittenOutScales)
{
    const ScaleCase cases[] = {
        // Major: every tie resolved downward.
        { 0xAB5, { 0, 0, 2, 2, 4, 5, 5, 7, 7, 9, 9, 11 }, { 0, 2, 4, 5, 7, 9, 11 }, 11.0f },
        // Semitones 0 and 1: from 7 on the root of the next octave is nearer.
        { 0x003, { 0, 1, 1, 1, 1, 1, 1, 12, 12, 12, 12, 12 }, { 0, 1 }, 1.0f },
        // The root alone (and every mask outside 1 .. 4095): no decrease to unwrap.
        { 0x001, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, { 0 }, 0.0f },
        { 0x000, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, { 0 }, 0.0f },
        { 0x1000, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, { 0 }, 0.0f },
        { 0xFFF, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }, 11.0f },
        // Semitones 0 and 11: 6 is five below 11 and six above 0.
        { 0x800, { 0, 0, 0, 0, 0, 0, 11, 11, 11, 11, 11, 11 }, { 0, 11 }, 11.0f },
        // Root and fifth: 10 and 11 go up to the next root.
        { 0x081, { 0, 0, 0, 0, 7, 7, 7, 7, 7, 7, 12, 12 }, { 0, 7 }, 7.0f },
        // Bit 0 is ignored: the root is allowed anyway.
        { 0x004, { 0, 0, 2, 2, 2, 2, 2, 2, 12, 12, 12, 12 }, { 0, 2 }, 2.0f },
    };
    for (const ScaleCase& c : cases)
    {
        ScaleQuantizer q;
        q.Build(c.mask);
        EXPECT_EQ(q.nearest, c.nearest) << std::hex << c.mask;
        ASSERT_EQ(q.count, c.allowed.size()) << std::hex << c.mask;
        for (uint32_t i = 0; i < 12; ++i)
            EXPECT_EQ(q.allowed[i], i < q.count ? c.allowed[i] : ScaleQuantizer::kNotAllowed) << std::hex << c.mask << " entry " << i;
        EXPECT_EQ(q.lowest, 0.0f);
        EXPECT_EQ(q.highest, c.highest) << std::hex << c.mask;
    }
}

TEST(ScaleQuantizer, MovesPitchesOverTheRoot)
{
    struct PitchCase
    {
        uint32_t mask;
        int32_t root;
        int32_t pitch;
        int32_t expected;
    };
    const PitchCase cases[] = {
        { 0xAB5, 0, 73, 72 },   // C#5 in C major: the lower neighbour wins the tie
        { 0xAB5, 0, 78, 77 },   // F#5 -> F5
        { 0xAB5, 2, 75, 74 },   // D major: D#5 -> D5
        { 0xAB5, 2, 73, 73 },   // C#5 is the seventh of D major
        { 0x081, 0, 71, 72 },   // B4 with root and fifth: up to C5
        { 0x081, 0, 127, 127 }, // G9 is the fifth, stays
        { 0x081, 1, 127, 127 }, // G9 over C#: up to G#9, limited to 127
        { 0x001, 0, 67, 60 },   // the root alone: G4 down to C4
        { 0xFFF, 7, 0, 0 },
    };
    for (const PitchCase& c : cases)
    {
        ScaleQuantizer q;
        q.Build(c.mask);
        EXPECT_EQ(q.Quantize(c.pitch, c.root), c.expected) << std::hex << c.mask << std::dec << " root " << c.root << " pitch " << c.pitch;
    }
}
