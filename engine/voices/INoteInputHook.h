#pragma once
// Consulted before a note-on reaches a voice manager; the product's tuning client may drop notes.

#include "engine/voices/NoteInfo.h"

namespace Orvessa::engine {

class INoteInputHook
{
public:
    virtual ~INoteInputHook() = default;
    // True drops the note-on entirely: no held note, no key count, no voice.
    virtual bool ShouldDropNote(const NoteInfo& note) = 0;
};

} // namespace Orvessa::engine
