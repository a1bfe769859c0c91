#pragma once
// Where the gliders get a note's retuning from: the offset in semitones, on the given MIDI
// channel, of a note from its equal-tempered pitch.

#include <cstdint>

namespace Orvessa::engine {

class ITuningSource
{
public:
    virtual ~ITuningSource() = default;
    virtual double GetRetuning(int32_t note, uint8_t channel) const = 0;
};

} // namespace Orvessa::engine
