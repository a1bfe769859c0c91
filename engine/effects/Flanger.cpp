#include "engine/effects/Flanger.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/effects/PassInput.h"
#include "engine/framework/RunChild.h"

#include <tuple>

namespace Orvessa::dsp {

namespace {

enum EFlangerOwn : uint32_t
{
    kOwnMinDelay = 0,
    kOwnDepthFlanger
};

} // namespace

Flanger::Flanger()
    : ModuleContainer("Flanger", Chorus::kInputCount, 2, std::piecewise_construct, std::forward_as_tuple("Chorus"))
{
    AddParameter(ModuleParam::InitLinear("MinDelay"));
    AddParameter(ModuleParam::InitLinear("DepthFlanger"));
    Chorus& chorus = GetChorus();
    const int32_t linear = MappingTools::kCodeLinear;
    chorus.SetParameterContinuous(Chorus::kDelay, linear, false, 0.0f, 30.0f, 1.0f, 0.5f);
    chorus.SetParameterContinuous(Chorus::kDepth, linear, false, 0.0f, 10.0f, 1.0f, 0.5f);
    chorus.SetParameterStepped(Chorus::kVoices, 8, 1.0f, 1.0f);
    chorus.SetParameterContinuous(Chorus::kDryWet, linear, false, 0.0f, 1.0f, 1.0f, 0.5f);
    chorus.SetParameterContinuous(Chorus::kFeedback, linear, false, -1.0f, 1.0f, 1.0f, 0.5f);
    chorus.SetParameterValue(Chorus::kLPFOn, 1.0f);
    chorus.SetParameterValue(Chorus::kHPFOn, 1.0f);
    chorus.SetParameterPlainValue(Chorus::kVoices, 1.0f);
}

void Flanger::ApplySweep()
{
    const float minimum = mParams[kOwnMinDelay].GetPlainValue();
    const float depth = mParams[kOwnDepthFlanger].GetPlainValue();
    Chorus& chorus = GetChorus();
    chorus.SetParameterPlainValue(Chorus::kDepth, depth);
    chorus.SetParameterPlainValue(Chorus::kDelay, minimum + depth);
}

void Flanger::PrepareToPlay(uint32_t, float) {}

void Flanger::ResetState(bool)
{
    ApplySweep();
}

bool Flanger::PrepareBlock(BlockSpec&)
{
    if (mDirty[kOwnMinDelay] || mDirty[kOwnDepthFlanger])
        ApplySweep();
    return true;
}

bool Flanger::ProcessBlock(BlockSpec& block)
{
    const ChildRun run = RunChild(GetChorus(), block);
    if (!run.ran)
        PassInput(block, 2);
    return run.result;
}

} // namespace Orvessa::dsp
