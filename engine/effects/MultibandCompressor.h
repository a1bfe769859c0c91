#pragma once
// The rack's three-band compressor: the input split at two crossovers, each band through its own
// up/down compressor keyed by the whole input, and the bands summed. Its own parameters act on
// every band at once; each band's thresholds, ratios and gains stay addressable on their own.

#include "engine/effects/CompressorUpDown.h"
#include "engine/effects/MultibandSplitter.h"
#include "engine/framework/AlignedFloatVector.h"
#include "engine/framework/ModuleContainer.h"
#include "engine/framework/SmootherInterpLPF.h"

#include <cstddef>
#include <cstdint>

namespace Orvessa::dsp {

class MultibandCompressor
    : public ModuleContainer<MultibandSplitter, CompressorUpDown, CompressorUpDown, CompressorUpDown>
{
public:
    // Container indices of each child's first parameter.
    static constexpr uint32_t kSplitterFirst = 0;
    static constexpr uint32_t kLowFirst = MultibandSplitter::kParamCount;
    static constexpr uint32_t kMidFirst = kLowFirst + CompressorUpDown::kParamCount;
    static constexpr uint32_t kHighFirst = kMidFirst + CompressorUpDown::kParamCount;

    enum EParam : uint32_t
    {
        kLowOnOff = kHighFirst + CompressorUpDown::kParamCount,
        kHighOnOff,
        kRMS,
        kKneeWidth,
        kStereoLinked,
        kOutput,
        kTime,
        kAmount,
        kStereo,
        kAttack,
        kRelease,
        kInput,
        kMode,
        kConfInGainCompensated,
        kParamCount
    };

    enum EInput : uint32_t
    {
        kLeftInput = 0,
        kRightInput,
        kAmountInput,
        kAttackInput,
        kReleaseInput,
        kInputInput,
        kOutputInput,
        kLowOutputGainInput,
        kMidOutputGainInput,
        kHighOutputGainInput,
        kInputCount
    };

    enum EBand : std::size_t
    {
        kLowBand = 1,
        kMidBand,
        kHighBand
    };

    static constexpr uint32_t StaticParameterCount() { return kParamCount; }

    MultibandCompressor();

    MultibandSplitter& GetSplitter() { return GetChild<0>(); }
    template <std::size_t Band>
    CompressorUpDown& GetBand()
    {
        return GetChild<Band>();
    }

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;

private:
    enum EBuffer : uint32_t
    {
        kLowBuffer = 0,
        kMidBuffer = 2,
        kHighBuffer = 4,
        kLowResultBuffer = 6,
        kMidResultBuffer = 8,
        kHighResultBuffer = 10,
        kOutputGainBuffer = 12,
        kInputGainBuffer = 13,
        kScaledInputBuffer = 14,
        kBufferCount = 16
    };

    ModuleParam& Own(uint32_t index) { return mParams[index - kLowOnOff]; }
    float Plain(uint32_t index) { return Own(index).GetPlainValue(); }
    bool Dirty(uint32_t index) const { return mDirty[index - kLowOnOff] != 0; }
    float* Buffer(uint32_t index) { return mWork.data() + index * mStride; }
    // Writes one band parameter in all three bands.
    void SetBandsValue(uint32_t bandParam, float normalized);
    void SetBandsPlainValue(uint32_t bandParam, float plain);
    // Runs one band on its splitter lanes into its result lanes; a band switched off, or one that
    // declines the block, leaves silence there.
    void RunBand(CompressorUpDown& band, bool on, uint32_t bandBuffer, uint32_t resultBuffer, uint32_t modulation,
        const BlockSpec& block);

    AlignedFloatVector mWork;
    std::size_t mStride = 0;
    uint32_t mChannels = 2;
    bool mLowOn = true;
    bool mHighOn = true;
    bool mStereo = true;
    float mPreGain = 0.0f;
    float mPostGain = 0.0f;
    SmootherInterpLPF mOutputGain { 0.05 };
    SmootherInterpLPF mInputGain { 0.05 };
};

} // namespace Orvessa::dsp
