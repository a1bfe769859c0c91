#pragma once
// Moves a pitch to the nearest semitone a scale allows. The scale is a 12-bit mask over the
// semitones above the root (bit i set: semitone i allowed); the root itself is always allowed.

#include <array>
#include <cstdint>

namespace Orvessa::dsp {

class ScaleQuantizer
{
public:
    // The value that marks a semitone as not allowed while the table is built, and fills the
    // list of allowed semitones past its count.
    static constexpr uint32_t kNotAllowed = 13;

    ScaleQuantizer() { Build(0xFFF); }

    // Rebuilds the table; a mask outside 1 .. 4095 means the root alone.
    void Build(uint32_t mask);

    // The pitch moved into the scale over the given root pitch class, limited to 0 .. 127.
    int32_t Quantize(int32_t pitch, int32_t root) const;

    // For semitone i, the allowed semitone it moves to, 0 .. 12, never decreasing over i
    // (12 is the root of the next octave).
    std::array<uint32_t, 12> nearest {};
    uint32_t count = 0;
    // The allowed semitones in ascending order in the first count entries.
    std::array<uint32_t, 12> allowed {};
    float lowest = 0.0f;
    float highest = 0.0f;
};

} // namespace Orvessa::dsp
