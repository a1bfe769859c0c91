#include "engine/effects/MultiModeFilterPresetLumenarFX.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/effects/PassInput.h"
#include "engine/framework/BlockChannels.h"
#include "engine/framework/RunChild.h"
#include "engine/framework/SampleRate.h"
#include "engine/framework/ScopedDenormalFlush.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace Orvessa::dsp {

namespace {

// Inner types by response (rows) and slope 12, 24, 36 (columns).
constexpr int32_t kPresetTypes[3][3] = {
    { MultiModeFilter::kLowPass12, MultiModeFilter::kLowPass24, MultiModeFilter::kLowPass36 },
    { MultiModeFilter::kHighPass12, MultiModeFilter::kHighPass24, MultiModeFilter::kHighPass36 },
    { MultiModeFilter::kBandPass12, MultiModeFilter::kBandPass24, MultiModeFilter::kBandPass36 },
};

ModuleParam PresetExponential(const char* name, float min, float max, float curve)
{
    return ModuleParam::InitContinuous(name, MappingTools::kCodeExp, false, min, max, curve, 0.5f);
}

} // namespace

MultiModeFilterPresetLumenarFX::MultiModeFilterPresetLumenarFX(std::string name)
    : ModuleContainer(std::move(name), kInputCount, 2, std::piecewise_construct, std::forward_as_tuple("MultiModeFilter"))
{
    AddParameter(ModuleParam::InitLinear("Wet"));
    AddParameter(ModuleParam::InitStepped("Mode", kResponseCount, 0.0f, 1.0f));
    AddParameter(PresetExponential("Freq", MultiModeFilter::kLowestFreq, MultiModeFilter::kHighestFreq, 6.0f));
    AddParameter(PresetExponential("Q", 0.5f, 15.0f, 5.0f));
    AddParameter(ModuleParam::InitStepped("Slope", 3, 12.0f, 12.0f));
    AddParameter(PresetExponential("CombFreq", 20.0f, 2000.0f, 6.0f));
    MultiModeFilter& filter = GetFilter();
    filter.SetAvailableModes({ MultiModeFilter::kLowPass12, MultiModeFilter::kLowPass24, MultiModeFilter::kLowPass36,
        MultiModeFilter::kHighPass12, MultiModeFilter::kHighPass24, MultiModeFilter::kHighPass36,
        MultiModeFilter::kBandPass12, MultiModeFilter::kBandPass24, MultiModeFilter::kBandPass36,
        MultiModeFilter::kCombFeedback, MultiModeFilter::kCombFeedForward });
    SetLinks(kFreq, { MultiModeFilter::kFreq });
    SetLinks(kQ, { MultiModeFilter::kQ });
    SetLinks(kCombFreq, { MultiModeFilter::kCombFreq });
    filter.SetParameterValue(MultiModeFilter::kStereo, 1.0f);
    filter.SetParameterValue(MultiModeFilter::kFMAmount, 0.0f);
}

int32_t MultiModeFilterPresetLumenarFX::TypeFor(int32_t response, int32_t slopeSteps)
{
    if (response == kCombFeedback)
        return MultiModeFilter::kCombFeedback;
    if (response == kCombFeedForward)
        return MultiModeFilter::kCombFeedForward;
    if (response < kLowPass || response > kBandPass || slopeSteps < 1 || slopeSteps > 3)
        return -1;
    return kPresetTypes[response][slopeSteps - 1];
}

void MultiModeFilterPresetLumenarFX::PrepareToPlay(uint32_t maxBlockSize, float sampleRate)
{
    const uint32_t frames = std::max(maxBlockSize, 1u);
    mCapacity = (frames + 3u) & ~3u;
    mWet.AssignZeros(mCapacity);
    mWetSmoother.mSampleRate = dsp::UsableSampleRate(sampleRate);
    mWetSmoother.mSamplesPerUpdate = 1;
    mWetSmoother.SetInterpSteps(frames);
    mWetSmoother.UpdateCoefficients();
}

void MultiModeFilterPresetLumenarFX::ResetState(bool)
{
    mWetSmoother.SetValue(Own(kWet).GetPlainValue());
}

bool MultiModeFilterPresetLumenarFX::PrepareBlock(BlockSpec& block)
{
    const uint32_t frames = std::min(block.frameCount, mCapacity);
    const float wet = Own(kWet).GetModulatedValue(block, kWetInput);
    if (wet != mWetSmoother.mTarget)
        mWetSmoother.SetTarget(wet);
    mWetSmoother.FillBlock(mWet.data(), frames);

    if (OwnDirty(kMode) || OwnDirty(kSlope))
    {
        const float response = Own(kMode).GetPlainValue();
        const float slope = Own(kSlope).GetPlainValue();
        // Values outside the table (NaN included) leave the inner type as it is.
        if (response >= 0.0f && response < 8.0f && slope >= 0.0f && slope < 48.0f)
        {
            const int32_t type = TypeFor(static_cast<int32_t>(response), static_cast<int32_t>(slope) / 12);
            if (type >= 0)
            {
                MultiModeFilter& filter = GetFilter();
                filter.SetParameterPlainValue(MultiModeFilter::kMode,
                    std::max(0.0f, filter.GetModeIndex(static_cast<uint32_t>(type))));
            }
        }
    }
    return true;
}

bool MultiModeFilterPresetLumenarFX::ProcessBlock(BlockSpec& block)
{
    const StereoInputs inputs = StereoInputsOrPassOn(block, mCapacity);
    if (inputs.left == nullptr)
        return true;
    const ScopedDenormalFlush flushDenormals;
    mInnerInputs = { const_cast<float*>(inputs.left), const_cast<float*>(inputs.right), nullptr,
        const_cast<float*>(InputChannel(block, kFreqInput)), const_cast<float*>(InputChannel(block, kQInput)) };
    BlockSpec inner = block;
    inner.inputs = mInnerInputs.data();
    inner.inputCount = kInputCount;
    const ChildRun run = RunChild(GetFilter(), inner);
    if (!run.ran)
    {
        PassInput(block, 2);
        return true;
    }
    const uint32_t frames = block.frameCount;
    if (frames < 4)
        return true;
    const float* wet = mWet.data();
    const float* in[2] = { inputs.left, inputs.right };
    for (uint32_t c = 0; c < 2; ++c)
    {
        float* out = OutputChannel(block, c);
        if (out == nullptr)
            continue;
        for (uint32_t i = 0; i < frames; ++i)
            out[i] = in[c][i] + (out[i] - in[c][i]) * wet[i];
    }
    return true;
}

} // namespace Orvessa::dsp
