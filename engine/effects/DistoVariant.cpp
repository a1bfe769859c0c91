#include "engine/effects/DistoVariant.h"

#include "basictools/math/mapping/PotardMappingUtils.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace Orvessa::Processor {

using dsp::ModuleParam;

namespace {

// By distortion type: the multi-mode shaper's item, or -1 where another shaper runs.
constexpr std::array<int32_t, DistoVariant::kTypeCount> kMultiDistTypes = { -1, 0, 1, -1, 2, 3, 4, 5, 6, -1, 7, 8, 9,
    10, 11, 12 };

constexpr uint32_t kOverdriveType = 0;
constexpr uint32_t kWaveshaperType = 3;
constexpr uint32_t kWavefolderType = 9;

} // namespace

DistoVariant::TypeChoice DistoVariant::ChoiceFor(uint32_t type)
{
    const uint32_t t = std::min(type, kTypeCount - 1);
    if (t == kOverdriveType)
        return { kGrindle, -1 };
    if (t == kWaveshaperType)
        return { kWaveshaper, -1 };
    if (t == kWavefolderType)
        return { kWavefolder, -1 };
    return { kMultiDist, kMultiDistTypes[t] };
}

DistoVariant::DistoVariant(std::string name, bool forwardOutputGain)
    : DistoVariantBase(std::move(name), kInputCount, 2)
{
    using dsp::Grindle;
    using dsp::MultiDist;
    using dsp::Wavefolder;
    using dsp::Waveshaper;
    AddParameter(ModuleParam::InitStepped("InternalDistoType", kTypeCount, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitLinear("Drive"),
        { kWavefolderFirst + Wavefolder::kDrive, kWaveshaperFirst + Waveshaper::kDrive, kGrindleFirst + Grindle::kDrive,
            kMultiDistFirst + MultiDist::kDrive });
    AddParameter(ModuleParam::InitLinear("AutoGain"),
        { kWaveshaperFirst + Waveshaper::kAutoComp, kWavefolderFirst + Wavefolder::kAutoComp,
            kMultiDistFirst + MultiDist::kAutoComp });
    LinkList outputLinks;
    if (forwardOutputGain)
        outputLinks = { kWaveshaperFirst + Waveshaper::kOutGain, kWavefolderFirst + Wavefolder::kOutputGain,
            kGrindleFirst + Grindle::kLevel, kMultiDistFirst + MultiDist::kOutputGain };
    AddParameter(ModuleParam::InitContinuous("OutputGain", MappingTools::kCodeLinear, false, kLowestOutputDb,
                     kHighestOutputDb, 1.0f, 0.5f),
        std::move(outputLinks));

    const auto rerange = [this](uint32_t index, float min, float max) {
        SetParameterContinuous(index, MappingTools::kCodeLinear, false, min, max, 1.0f, 0.5f);
    };
    SetParameterPlainValue(kGrindleFirst + Grindle::kInGainCompensated, kGrindleInputDb);
    SetParameterValue(kGrindleFirst + Grindle::kDryWet, 1.0f);

    rerange(kWaveshaperFirst + Waveshaper::kDrive, 0.0f, kDriveRangeDb);
    rerange(kWaveshaperFirst + Waveshaper::kOutGain, kLowestOutputDb, kHighestOutputDb);
    SetParameterValue(kWaveshaperFirst + Waveshaper::kStereo, 1.0f);
    SetParameterValue(kWaveshaperFirst + Waveshaper::kWet, 1.0f);

    rerange(kWavefolderFirst + Wavefolder::kDrive, 0.0f, kDriveRangeDb);
    rerange(kWavefolderFirst + Wavefolder::kOutputGain, kLowestOutputDb, kHighestOutputDb);
    SetParameterValue(kWavefolderFirst + Wavefolder::kStereo, 1.0f);
    SetParameterValue(kWavefolderFirst + Wavefolder::kWet, 1.0f);

    SetParameterValue(kMultiDistFirst + MultiDist::kStereo, 1.0f);
    rerange(kMultiDistFirst + MultiDist::kDrive, 0.0f, kDriveRangeDb);
    std::vector<int32_t> curves(kMultiDistCurveCount);
    for (uint32_t i = 0; i < kMultiDistCurveCount; ++i)
        curves[i] = static_cast<int32_t>(i);
    GetChild<kMultiDist>().SetCurveCodes(std::move(curves));
}

bool DistoVariant::PrepareBlock(BlockSpec& block)
{
    if (mDirty[kInternalDistoType] != 0)
    {
        const float type = mParams[kInternalDistoType].GetPlainValue();
        const TypeChoice choice = ChoiceFor(type > 0.0f ? static_cast<uint32_t>(type) : 0u);
        SetParameterPlainValue(OwnId(kModuleType), static_cast<float>(choice.alternative));
        if (choice.multiDistType >= 0)
            SetParameterPlainValue(kMultiDistFirst + dsp::MultiDist::kDistType, static_cast<float>(choice.multiDistType));
    }
    return DistoVariantBase::PrepareBlock(block);
}

bool DistoVariant::FullyBypassed()
{
    return IsOn(kBypass) && Resting(mBypassGain) && mBypassGain.mCurrent == 0.0f;
}

bool DistoVariant::ProcessBlock(BlockSpec& block)
{
    // A block the switch cannot serve is passed on untouched by the overdrive's make-up.
    if (block.inputCount < GetRequiredInputCount() || block.frameCount > mBlockSize)
        return DistoVariantBase::ProcessBlock(block);
    const bool result = DistoVariantBase::ProcessBlock(block);
    ApplySelectionRule();
    // The make-up belongs to the overdrive's sound; a bypassed pass-through stays as it came.
    if (mCurrentModule != kGrindle || mParams[kAutoGain].GetNormalizedValue() <= 0.5f || block.frameCount < 4
        || FullyBypassed())
        return result;
    for (uint32_t c = 0; c < 2 && c < block.outputCount; ++c)
        if (float* out = block.outputs[c]; out != nullptr)
            for (uint32_t i = 0; i < block.frameCount; ++i)
                out[i] *= kGrindleAutoGain;
    return result;
}

} // namespace Orvessa::Processor
