#pragma once
// What one voice manager may ask of another that shares a voice budget with it.

#include <cstdint>

namespace Orvessa::engine {

struct StealCandidate
{
    uint8_t voice = 0;
    uint64_t score = UINT64_MAX; // smaller = better to steal; UINT64_MAX = no candidate
};

class IVoiceManagerBase
{
public:
    virtual ~IVoiceManagerBase() = default;
    virtual void KillVoice(uint32_t voice) = 0;
    virtual StealCandidate FindStealCandidate() = 0;
    virtual uint32_t GetCountedVoiceCount() = 0;
    virtual uint32_t GetStartedVoiceCount() = 0;
    virtual uint32_t GetWaitingNoteCount() = 0;
};

} // namespace Orvessa::engine
