#pragma once
// The rack's panner and auto-panner: a static pan position plus a stereo LFO moving the image in
// opposite directions on the two sides, with a linear or a sine pan law, an inverting switch and
// an optional mono low end (the lows split off, summed to mono and added under the panned rest).

#include "engine/effects/MultibandSplitter.h"
#include "engine/framework/AlignedFloatVector.h"
#include "engine/framework/ModuleContainer.h"
#include "engine/framework/SmootherInterpLPF.h"
#include "engine/framework/SmootherLPF.h"
#include "engine/modulation/LFO.h"

#include <array>
#include <cstdint>
#include <string>

namespace Orvessa::dsp {

class StereoPan : public ModuleContainer<LFO, MultibandSplitter>
{
public:
    static constexpr uint32_t kSplitterFirst = LFO::kParamCount;

    // Container indices: the LFO's twenty-five, the splitter's five, then the panner's own.
    enum EParam : uint32_t
    {
        kAmount = static_cast<uint32_t>(LFO::kParamCount) + MultibandSplitter::kParamCount,
        kLoMono,
        kLoMonoCutoff,
        kPan,
        kPanMode,
        kInvert,
        kParamCount
    };

    enum EInput : uint32_t
    {
        kLeftInput = 0,
        kRightInput,
        kLfoRateInput,
        kAmountInput,
        kPanInput,
        kInputCount
    };

    enum EPanLaw : int32_t
    {
        kLinearLaw = 0,
        kSineLaw,
    };

    static constexpr double kSmoothingSeconds = 0.05;

    explicit StereoPan(std::string name = "StereoPan");

    static constexpr uint32_t StaticParameterCount() { return kParamCount; }

    LFO& GetLfo() { return GetChild<0>(); }
    MultibandSplitter& GetSplitter() { return GetChild<1>(); }
    // The cutoff the mono low end is split at this block.
    float GetSmoothedCutoff() const { return static_cast<float>(mCutoff.mCurrent); }

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;

private:
    ModuleParam& Own(uint32_t index) { return mParams[index - kAmount]; }
    bool Changed(uint32_t index) const { return mDirty[index - kAmount] != 0; }
    float* Buffer(uint32_t index) { return mScratch.data() + static_cast<size_t>(index) * mStride; }
    void RunLfo(BlockSpec& block);

    AlignedFloatVector mScratch;
    uint32_t mStride = 0;
    bool mLowMono = false;
    int32_t mPanLaw = kLinearLaw;
    bool mInvert = false;
    SmootherInterpLPF mLfoLeft { kSmoothingSeconds };
    SmootherInterpLPF mLfoRight { kSmoothingSeconds };
    SmootherInterpLPF mDepth { kSmoothingSeconds };
    SmootherInterpLPF mPanPosition { kSmoothingSeconds };
    SmootherLPF mCutoff { kSmoothingSeconds };
};

} // namespace Orvessa::dsp
