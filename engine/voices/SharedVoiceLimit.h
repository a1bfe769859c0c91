#pragma once
// A voice budget shared by several voice managers: over it, a new note first takes a voice
// from whichever participant has the best one to steal.

#include "engine/voices/IVoiceManagerBase.h"

#include <cstdint>
#include <vector>

namespace Orvessa::engine {

struct SharedVoiceLimit
{
    std::vector<IVoiceManagerBase*> managers; // not owned
    uint32_t maxVoices = 0; // 0 = no limit
};

} // namespace Orvessa::engine
