#include "engine/modulation/ModulationsHandler.h"

#include "basictools/math/mapping/PotardMappingUtils.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace Orvessa::Processor {

namespace {

using dsp::ModuleParam;
namespace Mapping = MappingTools;

constexpr uint32_t kSources = ModulationsManager::kSourceCount;
constexpr uint32_t kDestinations = ModulationsManager::kDestinationCount;
constexpr uint32_t kVoices = ModulationsManager::kVoiceCount;
constexpr float kMarker = ModulationsManager::kMarker;

// Lists T0 .. T9, voice 0 to 7.
constexpr float kDispersionLists[10][8] = {
    { 0.21f, -0.28f, 0.27f, -0.21f, 0.2f, -0.15f, 0.12f, -0.19f },
    { 0.13f, -0.23f, 0.27f, -0.09f, 0.21f, 0.15f, -0.12f, -0.36f },
    { 0.0f, -0.17f, 0.27f, -0.16f, -0.03f, -0.28f, 0.22f, -0.24f },
    { 0.1f, -0.16f, 0.16f, -0.05f, 0.11f, -0.05f, -0.2f, 0.27f },
    { 0.0f, -0.45f, -0.13f, 0.31f, 0.16f, -0.25f, 0.44f, -0.27f },
    { 0.38f, -0.24f, -0.41f, 0.12f, 0.26f, -0.29f, 0.16f, -0.23f },
    { 0.0f, 0.29f, -0.28f, -0.05f, 0.38f, 0.21f, -0.32f, -0.55f },
    { 0.0f, 0.42f, -0.18f, -0.26f, 0.5f, 0.21f, -0.42f, 0.23f },
    { 0.13f, -0.05f, -0.33f, 0.18f, 0.12f, 0.0f, 0.3f, 0.17f },
    { -0.14f, 0.19f, 0.5f, -0.41f, 0.0f, 0.42f, -0.54f, 0.08f },
};

// Sources switched by "ModulationsEnable" (generators and mixer) and "KeyboardEnable".
constexpr uint32_t kGeneratorAndMixerSources[] = { kSrcFunction1, kSrcFunction2, kSrcFunction3, kSrcMixer,
    kSrcMixerCopy2, kSrcMixerCopy3, kSrcMixerInput1, kSrcMixerInput2 };
constexpr uint32_t kKeyboardSources[] = { kSrcModWheelCurve, kSrcVelocityCurve, kSrcAfterTouchCurve, kSrcKeyCurve };

// Matrix routes of the fixed mod-wheel and aftertouch amounts to the sub-oscillator's rate.
constexpr uint32_t kModWheelToSubOscRate = ModulationsManager::RouteIndex(kSrcModWheel, kDstSubOscRate);
constexpr uint32_t kAfterTouchToSubOscRate = ModulationsManager::RouteIndex(kSrcAfterTouch, kDstSubOscRate);

constexpr float kReducedCutoffShare = 0.41860464f;
constexpr float kReducedAfterTouchShare = 0.25000012f;
constexpr float kAfterTouchLowCutoffShare = 0.344f;

// NaN lands on 0.
float Clamp01(float x)
{
    return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
}

float ClampSymmetric(float x, float limit)
{
    return x > -limit ? (x < limit ? x : limit) : -limit;
}

// The integer part of a stepped plain value; values far outside any step (and NaN) give -1.
int64_t IntegerPart(float value)
{
    if (!(value > -1.0f && value < 1.0e6f))
        return -1;
    return static_cast<int64_t>(value);
}

// Mixer input: 0 none, n = matrix source n - 1 (sources 0 to 13).
uint32_t SourceFromValue(float value)
{
    const int64_t n = IntegerPart(value) - 1;
    return n >= 0 && n <= 13 ? static_cast<uint32_t>(n) : ModulationsHandler::kNoSource;
}

// Mixer destination: 0 none, n = matrix destination n - 1.
uint32_t DestinationFromValue(float value)
{
    const int64_t n = IntegerPart(value) - 1;
    return n >= 0 && n < static_cast<int64_t>(kDestinations) ? static_cast<uint32_t>(n)
                                                              : ModulationsHandler::kNoDestination;
}

std::vector<ModuleParam> OwnParameters()
{
    const auto exponential = [](const char* name, bool flipped, float max, float k) {
        return ModuleParam::InitContinuous(name, Mapping::kCodeExp, flipped, 0.0f, max, k, 0.0f);
    };
    const auto linear = [](const char* name, float min, float max) {
        return ModuleParam::InitContinuous(name, Mapping::kCodeLinear, false, min, max, 0.0f, 0.0f);
    };
    const auto reverse = [](const char* name, float max) {
        return ModuleParam::InitContinuous(name, Mapping::kCodeReverse, false, 0.0f, max, 0.0f, 0.0f);
    };
    std::vector<ModuleParam> params;
    params.push_back(exponential("ModAfterTouchCutoffVcf1", false, 0.5f, 1.1f));
    params.push_back(exponential("ModAfterTouchCutoffVcf2", false, 0.5f, 1.1f));
    params.push_back(linear("ModAfterTouchVcaLevel1", 0.0f, 1.21f));
    params.push_back(linear("ModAfterTouchVcaLevel2", 0.0f, 1.21f));
    params.push_back(reverse("ModSubOscVcoCoarse", 0.0425f));
    params.push_back(reverse("ModSubOscVcfCutoff", 0.1175f));
    params.push_back(exponential("ModSubOscVcaLevel", true, ModulationsHandler::kLevelLimit, 1.75f));
    params.push_back(reverse("ModSubOscChannelPanning", 0.5f));
    params.push_back(linear("ModAfterTouchSubOscSpeed", -0.575f, 0.0f));
    params.push_back(reverse("ModAfterTouchSubOscVco", 0.0425f));
    params.push_back(reverse("ModAfterTouchSubOscVcf", 0.1075f));
    params.push_back(reverse("ModAfterTouchSubOscChannelPanning", 0.5f));
    params.push_back(ModuleParam::InitLinear("AfterTouchMaster"));
    params.push_back(ModuleParam::InitLinear("ModWheel"));
    params.push_back(linear("ModWheelSubOscSpeed", -0.5f, 0.0f));
    params.push_back(reverse("ModWheelSubOscVco", 0.0425f));
    params.push_back(reverse("ModWheelSubOscVcf", 0.1425f));
    params.push_back(exponential("ModWheelSubOscVca", true, 0.5985f, 1.75f));
    params.push_back(reverse("ModWheelSubOscPan", 0.5f));
    params.push_back(ModuleParam::InitStepped("ModMixer_Src1", 15, 0.0f, 1.0f));
    params.push_back(ModuleParam::InitStepped("ModMixer_Src2", 15, 0.0f, 1.0f));
    params.push_back(ModuleParam::InitStepped("ModMixer_MMOperator", 7, 0.0f, 1.0f));
    params.push_back(ModuleParam::InitStepped("ModMixer_Dest1", 88, 0.0f, 1.0f));
    params.push_back(ModuleParam::InitStepped("ModMixer_Dest2", 88, 0.0f, 1.0f));
    params.push_back(ModuleParam::InitStepped("ModMixer_Dest3", 88, 0.0f, 1.0f));
    params.push_back(linear("ModMixer_Amt1", -1.0f, 1.0f));
    params.push_back(linear("ModMixer_Amt2", -1.0f, 1.0f));
    params.push_back(linear("ModMixer_Amt3", -1.0f, 1.0f));
    params.push_back(ModuleParam::InitLinear("ModDispAmt1"));
    params.push_back(ModuleParam::InitLinear("ModDispAmt2"));
    params.push_back(ModuleParam::InitStepped("ModulationsEnable", 2, 0.0f, 1.0f));
    params.push_back(ModuleParam::InitStepped("KeyboardEnable", 2, 0.0f, 1.0f));
    return params;
}

} // namespace

ModulationsHandler::ModulationsHandler(std::string name)
    : ModuleContainer(std::move(name), 0, 0, std::piecewise_construct, std::forward_as_tuple("Modulations"),
          std::forward_as_tuple("ModMixer"))
{
    std::vector<ModuleParam> own = OwnParameters();
    for (uint32_t k = 0; k < own.size(); ++k)
    {
        LinkList links;
        if (k == kModMixerMMOperator)
            links.push_back(kMixerOperator);
        AddParameter(std::move(own[k]), std::move(links));
    }

    ModulationsManager& matrix = Matrix();
    matrix.PrepareToPlay(0, 44100.0f);
    matrix.ResetState(true);

    for (uint32_t list = 0; list < mDispersers.size(); ++list)
        mDispersers[list] = engine::TableDisperser(std::vector<float>(kDispersionLists[list], kDispersionLists[list] + kVoices));
    matrix.ApplyVoiceSources(0);
    // The mixer channels point at the matrix from the start, so a block before the first
    // preparation never hands the bank a null channel.
    UpdateMixerRouting(false);
}

ModulationsHandler::~ModulationsHandler() = default;

bool ModulationsHandler::SetParameterValue(uint32_t index, float normalized)
{
    if (index < kParamCount)
        ModuleContainer::SetParameterValue(index, normalized);
    return true;
}

bool ModulationsHandler::SetParameterPlainValue(uint32_t index, float plain)
{
    if (index < kParamCount)
        ModuleContainer::SetParameterPlainValue(index, plain);
    return true;
}

void ModulationsHandler::PrepareToPlay(uint32_t, float)
{
    UpdateMixerRouting(false);
}

void ModulationsHandler::ResetState(bool flag)
{
    ModulationsManager& matrix = Matrix();
    if (flag)
    {
        // The mixer routes are written again from the own parameters by the next PrepareBlock.
        for (uint32_t s = kMixerSource; s <= kMixerInput1Source; ++s)
        {
            for (uint32_t d = 0; d < kDestinations; ++d)
                matrix.SetParameterPlainValue(ModulationsManager::RouteIndex(s, d), 0.0f);
        }
        SetDirty(true);
    }
    for (uint32_t v = 0; v < kVoices; ++v)
    {
        *matrix.GetVoiceSource(v, kAfterTouchCurveSource) = 0.0f;
        *matrix.GetVoiceSource(v, kVelocitySource) = 0.0f;
    }
}

bool ModulationsHandler::PrepareBlock(BlockSpec&)
{
    if (!mAnyDirty)
        return true;
    ModulationsManager& matrix = Matrix();
    const bool splitOperator = IntegerPart(Plain(kModMixerMMOperator)) == 6;

    if (Changed(kModWheelSubOscSpeed))
        matrix.SetParameterPlainValue(kModWheelToSubOscRate, Plain(kModWheelSubOscSpeed));
    if (Changed(kModAfterTouchSubOscSpeed))
        matrix.SetParameterPlainValue(kAfterTouchToSubOscRate, Plain(kModAfterTouchSubOscSpeed));
    if (Changed(kModMixerSrc1))
    {
        mSrc1 = SourceFromValue(Plain(kModMixerSrc1));
        UpdateMixerRouting(false);
    }
    if (Changed(kModMixerSrc2))
    {
        mSrc2 = SourceFromValue(Plain(kModMixerSrc2));
        UpdateMixerRouting(false);
    }
    // A destination that moves leaves nothing behind in either mode's source: the operator may
    // change in the same block (a preset load), after the old route was written.
    if (Changed(kModMixerDest1))
    {
        ClearRoute(mDest1, kMixerSource);
        ClearRoute(mDest1, kMixerInput1Source);
        mDest1 = DestinationFromValue(Plain(kModMixerDest1));
        WriteRoute(mDest1, splitOperator ? kMixerInput1Source : kMixerSource, Plain(kModMixerAmt1));
    }
    if (Changed(kModMixerDest2))
    {
        ClearRoute(mDest2, kMixerCopy2Source);
        mDest2 = DestinationFromValue(Plain(kModMixerDest2));
        WriteRoute(mDest2, kMixerCopy2Source, Plain(kModMixerAmt2));
    }
    if (Changed(kModMixerDest3))
    {
        ClearRoute(mDest3, kMixerCopy3Source);
        ClearRoute(mDest3, kMixerInput2Source);
        mDest3 = DestinationFromValue(Plain(kModMixerDest3));
        WriteRoute(mDest3, splitOperator ? kMixerInput2Source : kMixerCopy3Source, Plain(kModMixerAmt3));
    }
    if (Changed(kModMixerMMOperator))
    {
        if (splitOperator && !mSplitMode)
        {
            mSplitMode = true;
            WriteRoute(mDest1, kMixerInput1Source, Plain(kModMixerAmt1));
            WriteRoute(mDest3, kMixerInput2Source, Plain(kModMixerAmt3));
            ClearRoute(mDest1, kMixerSource);
            ClearRoute(mDest3, kMixerCopy3Source);
            ClearRoute(mDest2, kMixerCopy2Source);
        }
        else if (!splitOperator && mSplitMode)
        {
            mSplitMode = false;
            WriteRoute(mDest1, kMixerSource, Plain(kModMixerAmt1));
            WriteRoute(mDest3, kMixerCopy3Source, Plain(kModMixerAmt3));
            ClearRoute(mDest1, kMixerInput1Source);
            ClearRoute(mDest3, kMixerInput2Source);
            WriteRoute(mDest2, kMixerCopy2Source, Plain(kModMixerAmt2));
        }
        // The lag operator uses the first input only.
        UpdateMixerRouting(IntegerPart(Plain(kModMixerMMOperator)) == 4);
    }
    if (Changed(kModMixerAmt1))
        WriteRoute(mDest1, splitOperator ? kMixerInput1Source : kMixerSource, Plain(kModMixerAmt1));
    if (Changed(kModMixerAmt2))
        WriteRoute(mDest2, kMixerCopy2Source, Plain(kModMixerAmt2));
    if (Changed(kModMixerAmt3))
        WriteRoute(mDest3, splitOperator ? kMixerInput2Source : kMixerCopy3Source, Plain(kModMixerAmt3));
    if (Changed(kModulationsEnable))
        SetRouteGroupActive(kGeneratorAndMixerSources, std::size(kGeneratorAndMixerSources), Plain(kModulationsEnable));
    if (Changed(kKeyboardEnable))
        SetRouteGroupActive(kKeyboardSources, std::size(kKeyboardSources), Plain(kKeyboardEnable));
    return true;
}

bool ModulationsHandler::ProcessBlock(BlockSpec& block)
{
    RunMixers(block);
    CopyMixerSources();
    RunMatrix(block);
    if (mVoiceList == nullptr)
        return true;
    for (uint32_t voice : *mVoiceList)
    {
        if (voice < kVoices)
            RebuildFixedRouteDestinations(voice);
    }
    for (uint32_t voice : *mVoiceList)
    {
        if (voice < kVoices)
            AddSubOscillatorRoutes(voice);
    }
    for (uint32_t voice : *mVoiceList)
    {
        if (voice < kVoices)
            AddAfterTouchRoutes(voice);
    }
    return true;
}

void ModulationsHandler::WaveformChanged(bool shapeIsOne)
{
    mPanScale = shapeIsOne ? 3.0f : 1.0f;
}

void ModulationsHandler::UpdateMixerRouting(bool forceSecondNone)
{
    ModulationsManager& matrix = Matrix();
    mSrc2 = forceSecondNone ? kNoSource : SourceFromValue(Plain(kModMixerSrc2));
    const auto isMono = [&](uint32_t s) { return s != kNoSource && ((matrix.mMonoSources >> s) & 1u) != 0; };
    mSrc1Mono = isMono(mSrc1);
    mSrc2Mono = isMono(mSrc2);
    mMixerPerVoice = (mSrc1 != kNoSource && !mSrc1Mono) || (mSrc2 != kNoSource && !mSrc2Mono);

    mDisplaySrc1 = MixerInputCell(mSrc1, mSrc1Mono, matrix.mDisplayedVoice);
    mDisplaySrc2 = MixerInputCell(mSrc2, mSrc2Mono, matrix.mDisplayedVoice);

    mMixerInputs.fill(nullptr);
    mMixerOutputs.fill(nullptr);
    for (uint32_t v = 0; v < kVoices; ++v)
    {
        mMixerInputs[3 * v] = MixerInputCell(mSrc1, mSrc1Mono, static_cast<int32_t>(v));
        mMixerInputs[3 * v + 1] = MixerInputCell(mSrc2, mSrc2Mono, static_cast<int32_t>(v));
        mMixerInputs[3 * v + 2] = matrix.GetVoiceDestination(v, kMixerAmountDestination);
        mMixerOutputs[v] = matrix.GetVoiceSource(v, kMixerSource);
    }
    mMixerInputs[24] = MixerInputCell(mSrc1, true, -1);
    mMixerInputs[25] = MixerInputCell(mSrc2, true, -1);
    mMixerInputs[26] = matrix.GetMonoDestination(kMixerAmountDestination);
    mMixerOutputs[8] = matrix.GetMonoSource(kMixerSource);

    Mixers().mIsPoly = mMixerPerVoice;

    if (matrix.mMonoDestinations.Test(kMixerAmountDestination) == mMixerPerVoice)
    {
        matrix.mMonoDestinations.Assign(kMixerAmountDestination, !mMixerPerVoice);
        matrix.mDirtyDestinations.Set(kMixerAmountDestination);
    }

    matrix.SetSourceShared(kMixerSource, !mMixerPerVoice, true);
    matrix.SetSourceShared(kMixerCopy2Source, !mMixerPerVoice, true);
    matrix.SetSourceShared(kMixerCopy3Source, !mMixerPerVoice, true);
    matrix.SetSourceShared(kMixerInput1Source, mSrc1Mono, true);
    matrix.SetSourceShared(kMixerInput2Source, mSrc2Mono, true);
}

float* ModulationsHandler::MixerInputCell(uint32_t source, bool sourceMono, int32_t voice)
{
    if (source == kNoSource)
        return &mZero;
    ModulationsManager& matrix = Matrix();
    if (sourceMono || voice < 0)
        return matrix.GetMonoSource(source);
    return matrix.GetVoiceSource(static_cast<uint32_t>(voice), source);
}

float ModulationsHandler::Depth(EOwnParam k, uint32_t destination)
{
    ModuleParam& record = mParams[k];
    return record.NormalizedToPlain(Clamp01(record.GetNormalizedValue() + *Matrix().ReadMonoDestination(destination)));
}

float ModulationsHandler::Dispersion(uint32_t list, float depth, uint32_t voice) const
{
    return 1.0f + 0.5f * depth * mDispersers[list].Value(voice);
}

void ModulationsHandler::WriteRoute(uint32_t destination, uint32_t source, float amount)
{
    if (destination >= kDestinations)
        return;
    if (ModulationsManager::IsInvertedDestination(destination))
        amount = -amount;
    Matrix().SetParameterPlainValue(ModulationsManager::RouteIndex(source, destination), amount);
}

void ModulationsHandler::ClearRoute(uint32_t destination, uint32_t source)
{
    if (destination >= kDestinations)
        return;
    Matrix().SetParameterPlainValue(ModulationsManager::RouteIndex(source, destination), 0.0f);
}

void ModulationsHandler::SetRouteGroupActive(const uint32_t* sources, uint32_t count, float value)
{
    ModulationsManager& matrix = Matrix();
    for (uint32_t d = 0; d < kDestinations; ++d)
    {
        for (uint32_t i = 0; i < count; ++i)
            matrix.SetParameterValue(ModulationsManager::kFirstActivation + ModulationsManager::RouteIndex(sources[i], d),
                value);
    }
}

void ModulationsHandler::RunMixers(BlockSpec& block)
{
    ModulationsHandlerMixers& mixers = Mixers();
    uint32_t displayed = 0;
    engine::VoiceList voices;
    if (mVoiceList != nullptr && !mVoiceList->empty())
    {
        voices.count = static_cast<uint32_t>(mVoiceList->size());
        voices.voices = mVoiceList->data();
    }
    else if (mMixerPerVoice && Matrix().mDisplayedVoice >= 0)
    {
        displayed = static_cast<uint32_t>(Matrix().mDisplayedVoice);
        voices.count = 1;
        voices.voices = &displayed;
    }
    BlockSpec mixerBlock = block;
    mixerBlock.inputs = mMixerInputs.data();
    mixerBlock.inputCount = static_cast<uint32_t>(mMixerInputs.size());
    mixerBlock.outputs = mMixerOutputs.data();
    mixerBlock.outputCount = static_cast<uint32_t>(mMixerOutputs.size());
    if (mixers.PrepareBlock(mixerBlock) && mixers.mNumInputs >= mixerBlock.inputCount
        && mixers.mNumOutputs >= mixerBlock.outputCount)
        mixers.ProcessVoices(mixerBlock, voices);
    mixers.mJustReset = false;
    mixers.SetDirty(false);
}

void ModulationsHandler::CopyMixerSources()
{
    ModulationsManager& matrix = Matrix();
    if (!mSplitMode)
    {
        if (mMixerPerVoice)
        {
            for (uint32_t v = 0; v < kVoices; ++v)
            {
                const float mixed = *matrix.GetVoiceSource(v, kMixerSource);
                *matrix.GetVoiceSource(v, kMixerCopy2Source) = mixed;
                *matrix.GetVoiceSource(v, kMixerCopy3Source) = mixed;
            }
        }
        else
        {
            const float mixed = *matrix.GetMonoSource(kMixerSource);
            *matrix.GetMonoSource(kMixerCopy2Source) = mixed;
            *matrix.GetMonoSource(kMixerCopy3Source) = mixed;
        }
        return;
    }
    const auto copyInput = [&](uint32_t input, bool inputMono, uint32_t target) {
        if (inputMono)
        {
            *matrix.GetMonoSource(target) = *matrix.GetMonoSource(input);
            return;
        }
        for (uint32_t v = 0; v < kVoices; ++v)
            *matrix.GetVoiceSource(v, target) = input == kNoSource ? 0.0f : *matrix.GetVoiceSource(v, input);
    };
    copyInput(mSrc1, mSrc1Mono, kMixerInput1Source);
    copyInput(mSrc2, mSrc2Mono, kMixerInput2Source);
}

void ModulationsHandler::RunMatrix(BlockSpec& block)
{
    ModulationsManager& matrix = Matrix();
    BlockSpec matrixBlock = block;
    matrixBlock.inputs = nullptr;
    matrixBlock.inputCount = 0;
    matrixBlock.outputs = nullptr;
    matrixBlock.outputCount = 0;
    matrixBlock.auxInputs = nullptr;
    matrixBlock.auxInputCount = 0;
    matrixBlock.feedback = nullptr;
    matrixBlock.feedbackCount = 0;
    if (matrix.PrepareBlock(matrixBlock))
        matrix.ProcessBlock(matrixBlock);
    matrix.mJustReset = false;
    matrix.SetDirty(false);
}

// The fixed routes add onto what the free routes give in this block. The matrix sums a
// destination again only when a route or a continuously changing source reaches it, so a
// destination fed by event-driven sources alone still holds last block's sum plus last block's
// fixed routes: it is summed again here, or cleared when no free route reaches it. The markers
// stay the matrix's: the modules these destinations feed read them unmarked.
void ModulationsHandler::RebuildFixedRouteDestinations(uint32_t voice)
{
    ModulationsManager& matrix = Matrix();
    ModulationsManager::DestinationMask modulated;
    for (uint32_t d : kFixedRouteDestinations)
    {
        if (*(matrix.ReadMonoDestination(d) - 1) == kMarker)
            modulated.Set(d);
        else
            *matrix.GetVoiceDestination(voice, d) = 0.0f;
    }
    if (modulated.Any())
        matrix.ComputeVoiceDestinations(voice, modulated);
}

void ModulationsHandler::AddSubOscillatorRoutes(uint32_t voice)
{
    ModulationsManager& matrix = Matrix();
    const float sub = *matrix.GetMonoSource(kSubOscSource);
    const float wheel = Plain(kModWheel);
    const float spread1 = Plain(kModDispAmt1);
    const float spread2 = Plain(kModDispAmt2);
    const bool afterTouchPerVoice = ((matrix.mMonoSources >> kAfterTouchSource) & 1u) == 0;
    const float afterTouch = afterTouchPerVoice ? *matrix.GetVoiceSource(voice, kAfterTouchSource) : Plain(kAfterTouchMaster);
    const auto add = [&](uint32_t d, float value) { *matrix.GetVoiceDestination(voice, d) += value; };

    const float pitch = 0.25f * sub
        * (Depth(kModSubOscVcoCoarse, kDstSubOscToPitch) + wheel * Plain(kModWheelSubOscVco)
            + afterTouch * Plain(kModAfterTouchSubOscVco));
    add(kDstVco1Pitch, Dispersion(4, spread1, voice) * pitch);
    add(kDstVco2Pitch, Dispersion(5, spread2, voice) * pitch);

    const float cutoff = Depth(kModSubOscVcfCutoff, kDstSubOscToFilter);
    const float wheelCutoff = wheel * Plain(kModWheelSubOscVcf);
    const float afterTouchCutoff = afterTouch * Plain(kModAfterTouchSubOscVcf);
    const float full = cutoff + wheelCutoff + afterTouchCutoff;
    const float reduced = kReducedCutoffShare * cutoff + wheelCutoff + kReducedAfterTouchShare * afterTouchCutoff;
    const float cutoff1 = Dispersion(6, spread1, voice);
    const float cutoff2 = Dispersion(7, spread2, voice);
    add(kDstVcf1LpCutoff, sub * Clamp01(cutoff1 * full));
    add(kDstVcf1HpCutoff, sub * Clamp01(cutoff1 * reduced));
    add(kDstVcf2LpCutoff, sub * Clamp01(cutoff2 * full));
    add(kDstVcf2HpCutoff, sub * Clamp01(cutoff2 * reduced));

    const float level = Depth(kModSubOscVcaLevel, kDstSubOscToLevel) + wheel * Plain(kModWheelSubOscVca);
    float* level1 = matrix.GetVoiceDestination(voice, kDstVca1Level);
    float* level2 = matrix.GetVoiceDestination(voice, kDstVca2Level);
    *level1 = ClampSymmetric(*level1 + sub * Clamp01(Dispersion(8, spread1, voice) * level), kLevelLimit);
    *level2 = ClampSymmetric(*level2 + sub * Clamp01(Dispersion(9, spread2, voice) * level), kLevelLimit);

    const float pan = Clamp01(Depth(kModSubOscChannelPanning, kDstSubOscToPan) + wheel * Plain(kModWheelSubOscPan)
        + afterTouch * Plain(kModAfterTouchSubOscChannelPanning));
    float* panning = matrix.GetVoiceDestination(voice, kDstPan);
    *panning = ClampSymmetric(*panning + pan * sub * mPanScale, kPanLimit);
}

void ModulationsHandler::AddAfterTouchRoutes(uint32_t voice)
{
    ModulationsManager& matrix = Matrix();
    const bool afterTouchMono = ((matrix.mMonoSources >> kAfterTouchSource) & 1u) != 0;
    const float pressure
        = afterTouchMono ? *matrix.GetMonoSource(kAfterTouchSource) : *matrix.GetVoiceSource(voice, kAfterTouchSource);
    const float spread1 = Plain(kModDispAmt1);
    const float spread2 = Plain(kModDispAmt2);
    const auto add = [&](uint32_t d, float value) { *matrix.GetVoiceDestination(voice, d) += value; };

    add(kDstVca1Level, Dispersion(0, spread1, voice) * Plain(kModAfterTouchVcaLevel1) * pressure);
    add(kDstVca2Level, Dispersion(1, spread2, voice) * Plain(kModAfterTouchVcaLevel2) * pressure);
    const float cutoff1 = Clamp01(Dispersion(2, spread1, voice) * Plain(kModAfterTouchCutoffVcf1));
    add(kDstVcf1HpCutoff, kAfterTouchLowCutoffShare * cutoff1 * pressure);
    add(kDstVcf1LpCutoff, cutoff1 * pressure);
    const float cutoff2 = Clamp01(Dispersion(3, spread2, voice) * Plain(kModAfterTouchCutoffVcf2));
    add(kDstVcf2HpCutoff, kAfterTouchLowCutoffShare * cutoff2 * pressure);
    add(kDstVcf2LpCutoff, cutoff2 * pressure);
}

} // namespace Orvessa::Processor
