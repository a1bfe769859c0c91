#pragma once
// The controller's description of smooth engine changes, passed to every mixer block: per slot
// whether an outgoing processor still plays, how it fades, and what the mixer learned.

#include <cstdint>

namespace Orvessa::WrapperLib {

struct SEngineTransition
{
    static constexpr int32_t kNone = 0;
    static constexpr int32_t kSwitchAtFirstNote = 1;
    static constexpr int32_t kPlayBoth = 2;
    // Swap states.
    static constexpr int32_t kNormal = 0;
    static constexpr int32_t kOutgoingOnly = 1;
    static constexpr int32_t kBoth = 2;
    // Fade phases.
    static constexpr int32_t kNoFade = 0;
    static constexpr int32_t kFastFade = 1;
    static constexpr int32_t kSlowFade = 2;

    int32_t mKind = kNone;
    int32_t mSwapState[3] = { 0, 0, 0 };
    // Per slot: its engine moved to the outgoing position in this block.
    bool mEngineSwapped[3] = { false, false, false };
    // Slot 0's fade reached silence in this block.
    bool mFirstSlotFadeDone = false;
    float mFadeGain[3] = { 0.0f, 0.0f, 0.0f };
    int32_t mFadePhase[3] = { 0, 0, 0 };
    // Per sample: a 5 ms fade from gain 1, and a 2 s one.
    float mFastStep = 200.0f / 44100.0f;
    float mSlowStep = 0.5f / 44100.0f;
    bool mRenderThreadSwitch = false;
    bool mNoteOnArrived = false;
    bool mWaitForAsyncLoad = false;
    bool mReady[3] = { false, false, false };
    bool mBusy[3] = { false, false, false };
    uint64_t mOutgoingHeldNotes[2] = { 0, 0 };
    int32_t mOutgoingHeldCount = 0;
    int32_t mParameterTrigger = 0;
    int32_t mHostKind = 0;

    void SetSampleRate(float sampleRate)
    {
        // The reciprocal of the single-precision 0.005, divided in double before it is stored.
        mFastStep = static_cast<float>(200.00000447034847 / static_cast<double>(sampleRate));
        mSlowStep = static_cast<float>(0.5 / static_cast<double>(sampleRate));
    }
    void StartFastFade(uint32_t slot)
    {
        if (mFadePhase[slot] == kSlowFade)
            mFadePhase[slot] = kFastFade;
        else if (mFadePhase[slot] == kNoFade)
        {
            mFadeGain[slot] = 1.0f;
            mFadePhase[slot] = kFastFade;
        }
    }
    void StartSlowFade(uint32_t slot)
    {
        if (mFadePhase[slot] != kNoFade)
            return;
        mFadeGain[slot] = 1.0f;
        mFadePhase[slot] = kSlowFade;
    }
    // The controller's step after a block: fading gains fall; a slot whose gain reached 0 has
    // finished its transition (returned as a bit mask).
    uint32_t LowerFades(uint32_t frames)
    {
        uint32_t finished = 0;
        for (uint32_t slot = 0; slot < 3; ++slot)
        {
            if (mFadePhase[slot] == kNoFade)
                continue;
            const float step = mFadePhase[slot] == kFastFade ? mFastStep : mSlowStep;
            mFadeGain[slot] -= step * static_cast<float>(frames);
            if (mFadeGain[slot] <= 0.0f)
            {
                mFadeGain[slot] = 0.0f;
                finished |= 1u << slot;
            }
        }
        return finished;
    }
    // Ends a slot's transition: back to its one processor, no fade.
    void EndTransition(uint32_t slot)
    {
        mSwapState[slot] = kNormal;
        mFadePhase[slot] = kNoFade;
        mFadeGain[slot] = 0.0f;
    }
};

} // namespace Orvessa::WrapperLib
