#include "engine/effects/OctaverDelay.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/effects/PassInput.h"
#include "engine/framework/BlockChannels.h"
#include "engine/framework/RunChild.h"
#include "engine/framework/ScopedDenormalFlush.h"

#include <algorithm>
#include <tuple>

namespace Orvessa::dsp {

namespace {

enum EOctaverLane : uint32_t
{
    kOctaverWetGain = 0,
    kOctaverDryGain,
    kOctaverLoopGain,
    kOctaverFirstIn,
    kOctaverFirstOut = kOctaverFirstIn + 2,
    kOctaverSecondIn = kOctaverFirstOut + 2,
    kOctaverSecondOut = kOctaverSecondIn + 2,
    kOctaverLaneCount = kOctaverSecondOut + 2
};

bool OctaverInputActive(const BlockSpec& block, uint32_t input)
{
    const float* channel = InputChannel(block, input);
    return channel != nullptr && channel[-1] != 0.0f;
}

} // namespace

OctaverDelay::OctaverDelay(std::string name)
    : ModuleContainer(std::move(name), kInputCount, 2, std::piecewise_construct, std::forward_as_tuple("PitchShiftDelay1"),
          std::forward_as_tuple("PitchShiftDelay2"))
{
    const int32_t linear = MappingTools::kCodeLinear;
    const int32_t exponential = MappingTools::kCodeExp;
    AddParameter(ModuleParam::InitStepped("Mode", 3, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitLinear("Stereo"), { PitchShiftDelay::kStereo, kSecondChild + PitchShiftDelay::kStereo });
    AddParameter(ModuleParam::InitLinear("DryWet"));
    AddParameter(ModuleParam::InitContinuous("DelayTimeMs", linear, false, 1.0f, 2000.0f, 1.0f, 0.5f));
    AddParameter(ModuleParam::InitStepped("DelayTimeSynced", static_cast<uint32_t>(PitchShiftDelay::kSyncedTimes.size()), 0.0f, 1.0f));
    AddParameter(ModuleParam::InitLinear("Feedback"));
    AddParameter(ModuleParam::InitContinuous("PitchShift", linear, false, -24.0f, 24.0f, 1.0f, 0.5f));
    AddParameter(ModuleParam::InitStepped("Window", 3, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitContinuous("Spray", exponential, false, 0.0f, 500.0f, 3.0f, 0.5f));
    AddParameter(ModuleParam::InitContinuous("HPFreq", exponential, false, 20.0f, 10000.0f, 6.0f, 0.5f));
    AddParameter(ModuleParam::InitContinuous("LPFreq", exponential, false, 250.0f, 20000.0f, 6.0f, 0.5f));
    AddParameter(ModuleParam::InitLinear("MidiSync"), { PitchShiftDelay::kMidiSync, kSecondChild + PitchShiftDelay::kMidiSync });
    AddParameter(ModuleParam::InitStepped("RateSyncedType", 3, 0.0f, 1.0f),
        { PitchShiftDelay::kRateSyncedType, kSecondChild + PitchShiftDelay::kRateSyncedType });
    AddParameter(ModuleParam::InitContinuous("DelayOffset", linear, false, -20.0f, 20.0f, 1.0f, 0.5f));
    AddParameter(ModuleParam::InitContinuous("Detune", linear, false, -100.0f, 100.0f, 1.0f, 0.5f));
    SetParameterValue(kStereo, 1.0f);
    GetSecond().SetParameterPlainValue(PitchShiftDelay::kFeedback, 0.0f);
    GetSecond().SetParameterContinuous(PitchShiftDelay::kPitchShift, linear, false, -36.0f, 36.0f, 1.0f, 0.5f);
}

void OctaverDelay::PrepareToPlay(uint32_t maxBlockSize, float sampleRate)
{
    mMaxFrames = std::max(maxBlockSize, 1u);
    for (SmootherInterpLPF* smoother : { &mDryWet, &mLoopGain })
    {
        smoother->mSampleRate = sampleRate;
        smoother->mSamplesPerUpdate = 1;
        smoother->SetInterpSteps(mMaxFrames);
        smoother->UpdateCoefficients();
    }
    mStride = static_cast<uint32_t>(LaneStride(mMaxFrames));
    mLanes.AssignZeros(static_cast<size_t>(kOctaverLaneCount) * mStride);
}

void OctaverDelay::ResetState(bool)
{
    if (mLanes.empty())
        return;
    std::fill(Lane(kOctaverFirstIn), Lane(kOctaverLaneCount), 0.0f);
}

bool OctaverDelay::PrepareBlock(BlockSpec& block)
{
    if (mDirty[kMode - kMode] != 0)
    {
        mMode = std::clamp(static_cast<int32_t>(Own(kMode).GetPlainValue()), 0, 2);
        SetActive(false);
    }
    PitchShiftDelay& first = GetFirst();
    PitchShiftDelay& second = GetSecond();
    if (mDirty[kWindow - kMode] != 0)
    {
        const float window = Own(kWindow).GetPlainValue();
        first.SetParameterPlainValue(PitchShiftDelay::kWindow, window);
        second.SetParameterPlainValue(PitchShiftDelay::kWindow, window);
    }

    const float detune = Modulated(kDetune, block, kDetuneInput);
    first.SetParameterPlainValue(PitchShiftDelay::kDetune, detune);
    second.SetParameterPlainValue(PitchShiftDelay::kDetune, -detune);
    const float shift = Modulated(kPitchShift, block, kPitchShiftInput);
    first.SetParameterPlainValue(PitchShiftDelay::kPitchShift, shift);
    second.SetParameterPlainValue(PitchShiftDelay::kPitchShift,
        mMode == kOctaveUp ? 12.0f - shift : (mMode == kOctaveDown ? -12.0f - shift : shift));
    struct Shared
    {
        uint32_t own;
        uint32_t child;
        uint32_t input;
    };
    for (const Shared& shared : { Shared { kSpray, PitchShiftDelay::kSpray, kSprayInput },
             Shared { kDelayTimeSynced, PitchShiftDelay::kDelayTimeSynced, kDelayTimeInput },
             Shared { kDelayTimeMs, PitchShiftDelay::kDelayTimeMs, kDelayTimeInput },
             Shared { kDelayOffset, PitchShiftDelay::kDelayOffset, kDelayOffsetInput },
             Shared { kHPFreq, PitchShiftDelay::kHPFreq, kHPFreqInput }, Shared { kLPFreq, PitchShiftDelay::kLPFreq, kLPFreqInput } })
    {
        const float value = Modulated(shared.own, block, shared.input);
        first.SetParameterPlainValue(shared.child, value);
        second.SetParameterPlainValue(shared.child, value);
    }
    for (const auto& [child, input] : { std::pair { PitchShiftDelay::kModDelayConnected, kDelayTimeInput },
             std::pair { PitchShiftDelay::kModOffsetConnected, kDelayOffsetInput },
             std::pair { PitchShiftDelay::kModPitchShiftConnected, kPitchShiftInput } })
    {
        const float connected = OctaverInputActive(block, input) ? 1.0f : 0.0f;
        first.SetParameterValue(child, connected);
        second.SetParameterValue(child, connected);
    }
    const float feedback = Modulated(kFeedback, block, kFeedbackInput);
    const bool looped = mMode != kSingle;
    first.SetParameterPlainValue(PitchShiftDelay::kFeedback, looped ? 0.0f : feedback);

    const uint32_t frames = std::min(block.frameCount, mMaxFrames);
    const float dryWet = 2.0f * Modulated(kDryWet, block, kDryWetInput);
    if (mJustReset)
    {
        mDryWet.SetValue(dryWet);
        mLoopGain.SetValue(looped ? feedback : 0.0f);
        first.ApplyParametersImmediately(block.tempo);
        second.ApplyParametersImmediately(block.tempo);
    }
    mLoopGain.SetTarget(looped ? feedback : 0.0f);
    mLoopGain.FillBlock(Lane(kOctaverLoopGain), frames);
    mDryWet.SetTarget(dryWet);
    float* wet = Lane(kOctaverWetGain);
    float* dry = Lane(kOctaverDryGain);
    mDryWet.FillBlock(wet, frames);
    for (uint32_t i = 0; i < frames; ++i)
    {
        dry[i] = std::clamp(2.0f - wet[i], 0.0f, 1.0f);
        wet[i] = std::clamp(wet[i], 0.0f, 1.0f);
    }
    return true;
}

void OctaverDelay::RunDelay(PitchShiftDelay& delay, BlockSpec& block, uint32_t inputLane, uint32_t outputLane)
{
    float* inputs[2] = { Lane(inputLane), Lane(inputLane + 1) };
    float* outputs[2] = { Lane(outputLane), Lane(outputLane + 1) };
    BlockSpec own = block;
    own.inputs = inputs;
    own.inputCount = 2;
    own.outputs = outputs;
    own.outputCount = 2;
    own.auxInputs = nullptr;
    own.auxInputCount = 0;
    if (!RunChild(delay, own).ran)
    {
        std::fill(outputs[0], outputs[0] + block.frameCount, 0.0f);
        std::fill(outputs[1], outputs[1] + block.frameCount, 0.0f);
    }
    else if (delay.GetChannelCount() < 2)
    {
        // A mono delay leaves its right output alone: the right side hears the left.
        std::copy(outputs[0], outputs[0] + block.frameCount, outputs[1]);
    }
}

bool OctaverDelay::ProcessBlock(BlockSpec& block)
{
    const StereoInputs inputs = StereoInputsOrPassOn(block, mStride);
    if (inputs.left == nullptr)
        return false;
    const ScopedDenormalFlush flushDenormals;
    const uint32_t frames = block.frameCount;
    const float* loop = Lane(kOctaverLoopGain);
    float* firstIn[2] = { Lane(kOctaverFirstIn), Lane(kOctaverFirstIn + 1) };
    const float* firstOut[2] = { Lane(kOctaverFirstOut), Lane(kOctaverFirstOut + 1) };
    float* secondIn[2] = { Lane(kOctaverSecondIn), Lane(kOctaverSecondIn + 1) };
    float* secondOut[2] = { Lane(kOctaverSecondOut), Lane(kOctaverSecondOut + 1) };
    const float* in[2] = { inputs.left, inputs.right };
    for (uint32_t c = 0; c < 2; ++c)
        for (uint32_t i = 0; i < frames; ++i)
            firstIn[c][i] = in[c][i] + loop[i] * secondOut[c][i];
    RunDelay(GetFirst(), block, kOctaverFirstIn, kOctaverFirstOut);
    if (mMode != kSingle)
    {
        for (uint32_t c = 0; c < 2; ++c)
            for (uint32_t i = 0; i < frames; ++i)
                secondIn[c][i] = loop[i] * firstOut[c][i];
        RunDelay(GetSecond(), block, kOctaverSecondIn, kOctaverSecondOut);
    }
    else
    {
        std::fill(secondOut[0], secondOut[0] + frames, 0.0f);
        std::fill(secondOut[1], secondOut[1] + frames, 0.0f);
    }
    const float* wet = Lane(kOctaverWetGain);
    const float* dry = Lane(kOctaverDryGain);
    for (uint32_t c = 0; c < mMixChannels; ++c)
    {
        float* out = OutputChannel(block, c);
        if (out == nullptr)
            continue;
        for (uint32_t i = 0; i < frames; ++i)
            out[i] = in[c][i] * dry[i] + (secondOut[c][i] + firstOut[c][i]) * wet[i];
    }
    return true;
}

} // namespace Orvessa::dsp
