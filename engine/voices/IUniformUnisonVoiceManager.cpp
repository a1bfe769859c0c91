#include "engine/voices/IUniformUnisonVoiceManager.h"

#include <array>

namespace Orvessa::engine {

namespace {

struct LevelLayout
{
    uint32_t groupCount; // the group size is 8 / groupCount
    std::array<uint8_t, 4> started; // voices that take the new note on entering the level
    uint32_t startedCount;
    std::array<uint8_t, 4> released; // voices released on entering the level
    uint32_t releasedCount;
};

constexpr LevelLayout kLevels[IUniformUnisonVoiceManager::kLevelCount] = {
    { 1, {}, 0, {}, 0 },
    { 2, { 1, 3, 5, 7 }, 4, {}, 0 },
    { 4, { 2, 6 }, 2, { 3, 7 }, 2 },
    { 8, { 4 }, 1, { 5, 6, 7 }, 3 },
};

uint32_t NextLevel(uint32_t level, uint32_t keys)
{
    if (keys < 2)
        return level;
    const uint32_t byKeys = keys <= 2 ? 1 : keys < 5 ? 2 : 3;
    // The level only rises while keys are added.
    return byKeys > level ? byKeys : level;
}

} // namespace

uint32_t IUniformUnisonVoiceManager::GroupCount(uint32_t level)
{
    return kLevels[level < kLevelCount ? level : 0].groupCount;
}

uint32_t IUniformUnisonVoiceManager::GroupVoice(uint32_t level, uint32_t group, uint32_t member)
{
    return group + member * GroupCount(level);
}

uint32_t IUniformUnisonVoiceManager::KeysHeld() const
{
    // Summed wide: 256 keys held must not read as none.
    uint32_t keys = 0;
    for (uint8_t count : mKeyDown)
        keys += count;
    return keys;
}

void IUniformUnisonVoiceManager::SetUnisonEnabled(bool on)
{
    if ((on ? 1 : 0) != mUnisonEnabled)
    {
        ResetVoices();
        // A retaken voice of the old layout would otherwise be counted, or freed, over a new note.
        mProbationVoices.Clear();
    }
    mUnisonEnabled = on ? 1 : 0;
    mUnisonLevel = 0;
}

void IUniformUnisonVoiceManager::NoteOn(const NoteInfo& note)
{
    if (mUnisonEnabled == 0)
    {
        IVoiceManager::NoteOn(note);
        return;
    }

    const uint32_t keys = KeysHeld();
    if (keys > kVoiceCount)
    {
        for (uint32_t i = 0; i < kVoiceCount; ++i)
        {
            const uint32_t voice = GroupStart(i);
            if (mVoices[voice].active != 0 && mVoices[voice].noteInfo.note == note.note)
            {
                AssignVoice(voice, note, true);
                return;
            }
        }
        // The stolen group finishes its release first; the note then starts on it while its
        // key is still down.
        const uint32_t group = GroupStart(FindStealCandidate().voice);
        if (mVoices[group].active == 0)
        {
            // Nothing to wait for: a silent group is never polled, so a note left pending
            // there would never start.
            StartVoiceGroup(group, note, false);
            return;
        }
        for (uint32_t voice = group; voice < GroupEnd(group); ++voice)
        {
            ReleaseVoice(voice);
            mVoices[voice].killed = 1;
            mPending[voice] = { note, 1 };
        }
        return;
    }

    const uint32_t level = NextLevel(mUnisonLevel, keys);
    const LevelLayout& layout = kLevels[level];
    if (level != mUnisonLevel)
    {
        mUnisonLevel = level;
        for (uint32_t i = 0; i < layout.releasedCount; ++i)
            ReleaseVoice(layout.released[i]);
        for (uint32_t i = 0; i < layout.startedCount; ++i)
            AssignVoice(layout.started[i], note, true);
        return;
    }

    const uint32_t groups = layout.groupCount;
    const uint32_t members = kVoiceCount / groups;
    auto assignGroup = [&](uint32_t group, bool retrigger) {
        for (uint32_t member = 0; member < members; ++member)
            AssignVoice(GroupVoice(level, group, member), note, retrigger);
    };

    for (uint32_t group = 0; group < groups; ++group)
    {
        const VoiceInfo& first = mVoices[group];
        if (first.active != 0 && first.noteInfo.note == note.note)
        {
            assignGroup(group, true);
            return;
        }
    }
    for (uint32_t group = 0; group < groups; ++group)
    {
        if (mVoices[group].active == 0)
        {
            assignGroup(group, false);
            return;
        }
    }
    int oldest = -1;
    for (uint32_t group = 0; group < groups; ++group)
    {
        const VoiceInfo& first = mVoices[group];
        if (first.active == 0 || first.released == 0 || first.killed != 0)
            continue;
        if (oldest < 0 || first.startStamp < mVoices[static_cast<uint32_t>(oldest)].startStamp)
            oldest = static_cast<int>(group);
    }
    if (oldest >= 0)
        assignGroup(static_cast<uint32_t>(oldest), true);
}

void IUniformUnisonVoiceManager::NoteOff(const NoteInfo& note)
{
    if (mUnisonEnabled == 0)
    {
        IVoiceManager::NoteOff(note);
        return;
    }
    const uint32_t groups = GroupCount(mUnisonLevel);
    const uint32_t members = kVoiceCount / groups;
    for (uint32_t group = 0; group < groups; ++group)
    {
        const VoiceInfo& first = mVoices[group];
        if (first.noteInfo.note != note.note || first.active == 0 || first.released != 0 || first.killed != 0)
            continue;
        for (uint32_t member = 0; member < members; ++member)
            ReleaseVoice(GroupVoice(mUnisonLevel, group, member));
        break;
    }
    if (!AnyKeyDown())
        mUnisonLevel = 0;
}

uint32_t IUniformUnisonVoiceManager::LastSoundingMemberOfGroupOf(uint32_t voice) const
{
    const uint32_t groups = GroupCount(mUnisonLevel);
    const uint32_t members = kVoiceCount / groups;
    const uint32_t group = voice % groups;
    for (uint32_t member = members; member-- > 0;)
    {
        const uint32_t candidate = GroupVoice(mUnisonLevel, group, member);
        if (mVoices[candidate].active != 0 && mVoices[candidate].killed == 0)
            return candidate;
    }
    return kVoiceCount;
}

void IUniformUnisonVoiceManager::KillVoices(int32_t count)
{
    if (mUnisonEnabled == 0)
    {
        IVoiceManager::KillVoices(count);
        return;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        const StealCandidate candidate = FindStealCandidate();
        if (candidate.score == UINT64_MAX)
            return;
        const uint32_t voice = LastSoundingMemberOfGroupOf(candidate.voice);
        if (voice < kVoiceCount)
        {
            OnVoiceKill(voice);
            mVoices[voice].killed = 1;
        }
    }
}

void IUniformUnisonVoiceManager::ShedVoices(int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const StealCandidate candidate = FindStealCandidate();
        // Nothing left to shed: voice 0 may be free or already stopped.
        if (candidate.score == UINT64_MAX)
            return;
        const uint32_t victim = mUnisonEnabled != 0 ? LastSoundingMemberOfGroupOf(candidate.voice) : candidate.voice;
        if (victim >= kVoiceCount)
            continue;
        ReleaseVoice(victim);
        mVoices[victim].killed = 1;
    }
}

} // namespace Orvessa::engine
