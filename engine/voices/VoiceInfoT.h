#pragma once
// What a voice manager knows of one voice: the note it plays and where it is in its life.

#include <cstdint>

namespace Orvessa::engine {

template <typename TNoteInfo>
struct VoiceInfoT
{
    TNoteInfo noteInfo {};
    uint8_t active = 0; // sounding, from its start until the product reports it finished
    uint64_t startStamp = UINT64_MAX; // block counter at the last start; smaller = older
    uint8_t released = 0; // its note-off arrived
    uint8_t killed = 0; // told to fade out quickly (stolen or cut)
    uint8_t lastNote = 255; // note number of the last note started here; 255 = none
};

// The note a fading voice plays once it is free.
template <typename TNoteInfo>
struct PendingNoteT
{
    TNoteInfo note {};
    uint8_t waiting = 0;
};

} // namespace Orvessa::engine
