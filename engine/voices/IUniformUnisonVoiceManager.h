#pragma once
// The voice manager with a uniform unison mode: when on, all 8 voices are in use and shared
// evenly over the keys held (1 key: 8 voices, 2: 4 each, 3-4: 2 each, 5-8: 1 each).
// When off it behaves exactly as IVoiceManager.

#include "engine/voices/IVoiceManager.h"

#include <cstdint>

namespace Orvessa::engine {

class IUniformUnisonVoiceManager : public IVoiceManager
{
public:
    static constexpr uint32_t kLevelCount = 4;

    void NoteOn(const NoteInfo& note) override;
    void NoteOff(const NoteInfo& note) override;
    void KillVoices(int32_t count) override;
    // Sheds load gently: `count` times, the voice to steal (with the mode on, the last sounding
    // member of its group at the current level) is released and marked stopped.
    virtual void ShedVoices(int32_t count);

    // Switching the mode resets the voices and forgets the retaken ones; the level always
    // returns to 0.
    void SetUnisonEnabled(bool on);

    bool IsUnisonEnabled() const { return mUnisonEnabled != 0; }
    uint32_t GetUnisonLevel() const { return mUnisonLevel; }

    // Layout of a level: its groups of voices (group g holds g, g + count, g + 2 count, ...).
    static uint32_t GroupCount(uint32_t level);
    static uint32_t GroupVoice(uint32_t level, uint32_t group, uint32_t member);

protected:
    // The last member of the voice's group at the current level that sounds and is not stopped;
    // kVoiceCount when there is none.
    uint32_t LastSoundingMemberOfGroupOf(uint32_t voice) const;
    // Sum of the key counters.
    uint32_t KeysHeld() const;

    uint8_t mUnisonEnabled = 0;
    uint32_t mUnisonLevel = 0;
};

} // namespace Orvessa::engine
