#pragma once
// The rack's octaver delay: two pitch-shift delays, either one alone with its own feedback, or
// wired in a loop whose full pass adds an octave up or down so that the repeats climb or fall by
// octaves; the dry input is mixed with both delays' wet outputs.

#include "engine/effects/PitchShiftDelay.h"
#include "engine/framework/AlignedFloatVector.h"
#include "engine/framework/ModuleContainer.h"
#include "engine/framework/SmootherInterpLPF.h"

#include <cstdint>
#include <string>

namespace Orvessa::dsp {

class OctaverDelay : public ModuleContainer<PitchShiftDelay, PitchShiftDelay>
{
public:
    static constexpr uint32_t kSecondChild = PitchShiftDelay::kParamCount;

    // Container indices: each child's sixteen, then the octaver's own.
    enum EParam : uint32_t
    {
        kMode = 2 * PitchShiftDelay::kParamCount,
        kStereo,
        kDryWet,
        kDelayTimeMs,
        kDelayTimeSynced,
        kFeedback,
        kPitchShift,
        kWindow,
        kSpray,
        kHPFreq,
        kLPFreq,
        kMidiSync,
        kRateSyncedType,
        kDelayOffset,
        kDetune,
        kParamCount
    };

    enum EMode : int32_t
    {
        kSingle = 0,
        kOctaveUp,
        kOctaveDown,
    };

    enum EInput : uint32_t
    {
        kLeftInput = 0,
        kRightInput,
        kDryWetInput,
        kDelayTimeInput,
        kFeedbackInput,
        kHPFreqInput,
        kLPFreqInput,
        kPitchShiftInput,
        kSprayInput,
        kDelayOffsetInput,
        kDetuneInput,
        kInputCount
    };

    explicit OctaverDelay(std::string name = "OctaverDelay");

    static constexpr uint32_t StaticParameterCount() { return kParamCount; }

    PitchShiftDelay& GetFirst() { return GetChild<0>(); }
    PitchShiftDelay& GetSecond() { return GetChild<1>(); }
    int32_t GetMode() const { return mMode; }

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;

private:
    ModuleParam& Own(uint32_t index) { return mParams[index - kMode]; }
    float Modulated(uint32_t index, const BlockSpec& block, uint32_t input) { return Own(index).GetModulatedValue(block, input); }
    float* Lane(uint32_t index) { return mLanes.data() + static_cast<size_t>(index) * mStride; }
    // Runs one child from two lanes into two lanes; a mono child's left output is mirrored right.
    void RunDelay(PitchShiftDelay& delay, BlockSpec& block, uint32_t inputLane, uint32_t outputLane);

    int32_t mMode = kSingle;
    uint32_t mMixChannels = 2;
    AlignedFloatVector mLanes;
    uint32_t mStride = 0;
    uint32_t mMaxFrames = 0;
    SmootherInterpLPF mDryWet { 0.01 };
    SmootherInterpLPF mLoopGain { 0.05 };
};

} // namespace Orvessa::dsp
