#pragma once
// Where the voices get a note's tuning from: the offset in semitones, on the given MIDI channel,
// of a note from its equal-tempered pitch (for the gliders), and whether a note-on is dropped
// (for the voice manager's note filter).

#include <cstdint>

namespace Orvessa::engine {

class ITuningSource
{
public:
    virtual ~ITuningSource() = default;
    virtual double GetRetuning(int32_t note, uint8_t channel) const = 0;
    // True when the tuning asks for this note-on to be dropped.
    virtual bool ShouldFilterNote(int32_t note, uint8_t channel) { return false; }
};

} // namespace Orvessa::engine
