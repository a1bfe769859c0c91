#pragma once
// One note as the voice managers pass it around, by value.

#include <cstdint>

namespace Orvessa::engine {

struct NoteInfo
{
    uint8_t note = 0; // MIDI note number 0-127
    uint8_t velocity = 0; // note-on velocity, or the release velocity of a note-off
    uint8_t channel = 0; // MIDI channel 0-15
    uint8_t limiterHint = 0; // non-zero: ask the CPU limiter with its hint set; 0 for MIDI input
};

static_assert(sizeof(NoteInfo) == 4);

} // namespace Orvessa::engine
