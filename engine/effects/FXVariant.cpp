#include "engine/effects/FXVariant.h"

#include "basictools/math/mapping/PotardMappingUtils.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Orvessa::Processor {

using dsp::ModuleParam;

namespace {

// Slot ids of the parameters the slot reaches inside its alternatives.
enum ESlotId : uint32_t
{
    kReverbPredelay = 1,
    kReverbDecay = 4,
    kReverbExcursion = 8,
    kReverbSize = 11,
    kReverbLowPass = 14,
    kReverbHighPass = 15,
    kReverbWet = 16,
    kDelayTime = 19,
    kDelayWet = 21,
    kDelayHighPass = 22,
    kDelayLowPass = 23,
    kDelayStereoWidth = 24,
    kDelayMidiSync = 27,
    kDelayRateSyncedType = 28,
    kDelayVibratoMax = 31,
    kTapeEchoDryWet = 36,
    kTapeEchoInGain = 45,
    kOctaverChild1Time = 47,
    kOctaverChild2Time = 63,
    kOctaverDryWet = 80,
    kOctaverTime = 81,
    kOctaverMidiSync = 89,
    kOctaverRateSyncedType = 90,
    kChorusDryWet = 93,
    kChorusDelay = 94,
    kChorusDepth = 95,
    kChorusFreq = 96,
    kChorusFeedback = 97,
    kChorusVoices = 100,
    kChorusLowPass = 105,
    kChorusLowPassOn = 107,
    kChorusHighPassOn = 108,
    kBrennicLfoRateSyncedType = 114,
    kBrennicModeSelector = 134,
    kBrennicWetMix = 135,
    kBrennicMidiSync = 137,
    kBrennicRateSync = 138,
    kBrennicWetMixKnobOn = 142,
    kFlangerDryWet = 146,
    kFlangerFreq = 149,
    kFlangerFeedback = 150,
    kFlangerMidiSync = 155,
    kFlangerRateSyncedType = 156,
    kFlangerLowPass = 158,
    kFlangerHighPass = 159,
    kFlangerLowPassOn = 160,
    kFlangerHighPassOn = 161,
    kFlangerMinDelay = 162,
    kFlangerDepth = 163,
    kPhaserMidiSync = 165,
    kPhaserRateUnSynced = 166,
    kPhaserRateSyncedType = 169,
    kPhaserGain = 189,
    kPhaserFreq = 190,
    kPhaserFeedback = 192,
    kPhaserLfoAmount = 193,
    kPhaserStereo = 194,
    kCompressorWet = 197,
    kCompressorOutputGain = 200,
    kCompressorAttack = 201,
    kCompressorRelease = 202,
    kCompressorThreshold = 203,
    kCompressorRatio = 204,
    kCompressorOutGainReduction = 209,
    kMultibandRms = 298,
    kMultibandAmount = 303,
    kMultibandInGain = 309,
    kBitCrusherWet = 310,
    kBitCrusherBitdepth = 311,
    kBitCrusherDownsample = 312,
    kBitCrusherInGain = 325,
    kFilterWet = 338,
    kFilterFreq = 340,
    kFilterQ = 341,
    kFilterSlope = 342,
    kFilterCombFreq = 343,
    kEqStereo = 344,
    kEqScale = 345,
    kEqOn1 = 347,
    kEqMode1 = 352,
    kEqGain1 = 357,
    kEqCutoff1 = 362,
    kEqQ1 = 367,
    kPanMidiSync = 373,
    kPanRateUnSynced = 374,
    kPanRateSyncedType = 377,
    kPanAmount = 402,
    kDistoMultiDistAntiAl = 441,
    kDistoMultiDistUpsamp = 442,
    kDistoFilterStereo = 452,
    kDistoFilterMode = 453,
    kDistoFilterFmAmount = 458,
    kDistoDryWet = 464,
    kDistoInGain = 471,
    kVantreLfoRateSyncedType = 477,
    kVantreMixWet = 497,
    kVantreAutoRateSync = 500,
    kVantreAutoSync = 501,
};

// The wet amount of every alternative, which "Dry_Wet_Internal" drives.
const FXVariant::LinkList kWetLinks = { kReverbWet, kDelayWet, kOctaverDryWet, kTapeEchoDryWet, kChorusDryWet,
    kBrennicWetMix, kFlangerDryWet, kPhaserGain, kCompressorWet, kMultibandAmount, kBitCrusherWet, kFilterWet,
    kEqScale, kPanAmount, kDistoDryWet, kVantreMixWet };

// Per rate-type selector (slot own index kStereoPanRateType + row): the alternative's sync
// switch and its rate type.
struct RateTypeTarget
{
    uint32_t sync;
    uint32_t type;
};
constexpr std::array<RateTypeTarget, 7> kRateTypeTargets = { {
    { kPanMidiSync, kPanRateSyncedType },
    { kOctaverMidiSync, kOctaverRateSyncedType },
    { kBrennicMidiSync, kBrennicLfoRateSyncedType },
    { kDelayMidiSync, kDelayRateSyncedType },
    { kPhaserMidiSync, kPhaserRateSyncedType },
    { kVantreAutoSync, kVantreLfoRateSyncedType },
    { kFlangerMidiSync, kFlangerRateSyncedType },
} };

// The product's ranges and settings of the alternatives' parameters, in the order applied.
enum class EChange : uint8_t
{
    kContinuous,
    kStepped,
    kNormalized,
    kPlain,
};

struct Adjustment
{
    uint32_t id;
    EChange change;
    int32_t code = 0; // mapping kind; the step count of a stepped one
    float a = 0.0f; // minimum; the first value of a stepped one; the value set
    float b = 0.0f; // maximum; the step of a stepped one
    float curve = 1.0f;
};

constexpr int32_t kLin = MappingTools::kCodeLinear;
constexpr int32_t kExp = MappingTools::kCodeExp;
constexpr int32_t kBiExp = MappingTools::kCodeBipolarExp;
constexpr int32_t kRev = MappingTools::kCodeReverse;

Adjustment Continuous(uint32_t id, int32_t code, float curve, float min, float max)
{
    return { id, EChange::kContinuous, code, min, max, curve };
}
Adjustment Stepped(uint32_t id, int32_t count, float first, float step)
{
    return { id, EChange::kStepped, count, first, step };
}
Adjustment SetNormalized(uint32_t id, float value)
{
    return { id, EChange::kNormalized, 0, value };
}
Adjustment SetPlain(uint32_t id, float value)
{
    return { id, EChange::kPlain, 0, value };
}

const std::vector<float> kEightRates = { 4.0f, 2.0f, 1.0f, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f };
const std::vector<float> kGeneratorRates = { 8.0f, 4.0f, 2.0f, 1.0f, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f };

} // namespace

FXVariant::FXVariant(std::string name) : FXVariantBase(std::move(name), kInputCount, 2)
{
    AddParameter(ModuleParam::InitLinear("Dry_Wet"));
    for (const char* rateType : { "StereoPan_LFOSimple_RateType", "OctaverDelay_RateType", "BrennicChorus_RateType",
             "Delay_RateType", "Phaser_RateType", "FlangerVantreLite_RateType", "Flanger_RateType",
             "TranceGate_RateType" })
        AddParameter(ModuleParam::InitStepped(rateType, 4, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("RoutingMode", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitContinuous("SendLevel", kExp, false, -70.0f, 0.0f, -1.5f, 0.5f));
    AddParameter(ModuleParam::InitLinear("Dry_Wet_Internal"));

    SetParameterValue(OwnId(kCopyOnBypass), 1.0f);
    SetParameterValue(OwnId(kCrossfadeOnBypass), 1.0f);
    SetLinks(OwnId(kDryWetInternal), kWetLinks);
    AdjustAlternatives();
    mForwardInputs.assign(kInputCount - 1, nullptr);
}

void FXVariant::AdjustAlternatives()
{
    const Adjustment adjustments[] = {
        Continuous(kReverbPredelay, kExp, 3.0f, 0.0f, 0.2f),
        Continuous(kReverbLowPass, kExp, 6.0f, 100.0f, 20000.0f),
        Continuous(kReverbHighPass, kExp, 6.0f, 30.0f, 10000.0f),
        Continuous(kReverbSize, kLin, 1.0f, 0.1f, 1.5f),
        Continuous(kReverbDecay, kLin, 1.0f, 0.0f, 0.925f),
        Continuous(kReverbWet, kBiExp, -3.0f, 0.0f, 1.0f),
        SetPlain(kReverbExcursion, 0.45f),
        Continuous(kPhaserFreq, kExp, 6.0f, 30.0f, 15000.0f),
        Continuous(kPhaserFeedback, kLin, 1.0f, 0.0f, 0.99f),
        Continuous(kPhaserLfoAmount, kExp, 2.6f, 0.0f, 1.0f),
        Continuous(kPhaserStereo, kLin, 1.0f, 0.0f, 180.0f),
        Continuous(kPhaserRateUnSynced, kExp, 6.0f, 0.05f, 10.0f),
    };
    const Adjustment afterPhaserRates[] = {
        Continuous(kDelayTime, kExp, 3.0f, 2.0f, 2000.0f),
        Continuous(kDelayHighPass, kExp, 6.0f, 20.0f, 10000.0f),
        Continuous(kDelayLowPass, kExp, 6.0f, 250.0f, 20000.0f),
        Continuous(kDelayStereoWidth, kLin, 1.0f, 0.0f, 0.2f),
        SetPlain(kDelayVibratoMax, 15.0f),
        Continuous(kOctaverTime, kExp, 3.0f, 2.0f, 2000.0f),
        Continuous(kOctaverChild1Time, kExp, 3.0f, 2.0f, 2000.0f),
        Continuous(kOctaverChild2Time, kExp, 3.0f, 2.0f, 2000.0f),
        Continuous(kChorusDelay, kLin, 1.0f, 0.6f, 20.0f),
        Continuous(kChorusDepth, kLin, 1.0f, 0.0f, 10.0f),
        Continuous(kChorusFreq, kExp, 1.0f, 0.1f, 5.0f),
        Continuous(kChorusFeedback, kLin, 1.0f, 0.0f, 0.9f),
        Continuous(kChorusLowPass, kLin, 1.0f, 20.0f, 20000.0f),
        Stepped(kChorusVoices, 3, 1.0f, 1.0f),
        SetNormalized(kChorusLowPassOn, 1.0f),
        SetNormalized(kChorusHighPassOn, 0.0f),
        SetPlain(kChorusLowPass, 10000.0f),
        SetNormalized(kBrennicWetMixKnobOn, 1.0f),
        SetPlain(kBrennicModeSelector, 3.0f),
        Stepped(kBrennicRateSync, 8, 0.0f, 1.0f),
        Continuous(kFlangerMinDelay, kLin, 1.0f, 0.001f, 10.0f),
        Continuous(kFlangerDepth, kLin, 1.0f, 0.0f, 10.0f),
        Continuous(kFlangerFeedback, kExp, -1.0f, 0.0f, 0.99f),
        Continuous(kFlangerFreq, kExp, 3.0f, 0.005f, 10.0f),
        Continuous(kFlangerLowPass, kExp, 4.0f, 1000.0f, 20000.0f),
        Continuous(kFlangerHighPass, kExp, 4.0f, 30.0f, 800.0f),
        SetNormalized(kFlangerLowPassOn, 1.0f),
        SetNormalized(kFlangerHighPassOn, 1.0f),
        Continuous(kBitCrusherBitdepth, kRev, 1.0f, 1.5f, 16.0f),
        Continuous(kBitCrusherDownsample, kExp, 3.0f, 1.0f, 80.0f),
        Continuous(kCompressorThreshold, kLin, 1.0f, -60.0f, 20.0f),
        Continuous(kCompressorRatio, kExp, 9.0f, 1.0f, 100.0f),
        Continuous(kCompressorAttack, kExp, 10.0f, 0.01f, 1000.0f),
        Continuous(kCompressorRelease, kExp, 3.0f, 1.0f, 2000.0f),
        Continuous(kCompressorOutputGain, kBiExp, 2.0f, -36.0f, 36.0f),
        Continuous(kFilterFreq, kExp, 6.0f, 20.0f, 20000.0f),
        Continuous(kFilterCombFreq, kExp, 6.0f, 20.0f, 2000.0f),
        Continuous(kFilterQ, kExp, 5.0f, 0.5f, 15.0f),
        Stepped(kFilterSlope, 3, 12.0f, 12.0f),
        SetPlain(kEqMode1, 3.0f),
        SetPlain(kEqMode1 + 1, 4.0f),
        SetPlain(kEqMode1 + 2, 4.0f),
        SetPlain(kEqMode1 + 3, 4.0f),
        SetPlain(kEqMode1 + 4, 5.0f),
        Continuous(kEqCutoff1, kExp, 6.0f, 50.0f, 500.0f),
        Continuous(kEqGain1, kLin, 1.0f, -15.0f, 15.0f),
        Continuous(kEqQ1, kLin, 1.0f, 0.1f, 2.0f),
        Continuous(kEqCutoff1 + 4, kExp, 6.0f, 1000.0f, 10000.0f),
        Continuous(kEqGain1 + 4, kLin, 1.0f, -15.0f, 15.0f),
        Continuous(kEqQ1 + 4, kLin, 1.0f, 0.1f, 2.0f),
        SetNormalized(kEqStereo, 1.0f),
        Continuous(kEqCutoff1 + 1, kExp, 6.0f, 40.0f, 20000.0f),
        Continuous(kEqGain1 + 1, kLin, 1.0f, -15.0f, 15.0f),
        Continuous(kEqQ1 + 1, kExp, 5.0f, 0.1f, 15.0f),
        SetNormalized(kEqOn1 + 1, 1.0f),
        Continuous(kEqCutoff1 + 2, kExp, 6.0f, 40.0f, 20000.0f),
        Continuous(kEqGain1 + 2, kLin, 1.0f, -15.0f, 15.0f),
        Continuous(kEqQ1 + 2, kExp, 5.0f, 0.1f, 15.0f),
        SetNormalized(kEqOn1 + 2, 1.0f),
        Continuous(kEqCutoff1 + 3, kExp, 6.0f, 40.0f, 20000.0f),
        Continuous(kEqGain1 + 3, kLin, 1.0f, -15.0f, 15.0f),
        Continuous(kEqQ1 + 3, kExp, 5.0f, 0.1f, 15.0f),
        SetNormalized(kEqOn1 + 3, 1.0f),
        SetNormalized(kEqOn1, 1.0f),
        SetNormalized(kEqOn1 + 4, 1.0f),
        Continuous(kPanRateUnSynced, kExp, 6.0f, 0.1f, 20.0f),
        SetPlain(kMultibandRms, 1.0f),
        // One sync step per entry of the generator's default table, which the modelled
        // flanger's oscillator is given below.
        Stepped(kVantreAutoRateSync, 9, 0.0f, 1.0f),
        SetPlain(kDistoInGain, -18.0f),
        SetPlain(kBitCrusherInGain, -6.0f),
        SetPlain(kMultibandInGain, -13.5f),
        SetPlain(kTapeEchoInGain, -24.3f),
        SetNormalized(kDistoMultiDistUpsamp, 0.0f),
        SetNormalized(kDistoMultiDistAntiAl, 1.0f),
        // The distortion's filter: stereo, no frequency modulation, fifteen of its modes.
        SetNormalized(kDistoFilterStereo, 1.0f),
        SetNormalized(kDistoFilterFmAmount, 0.0f),
        Stepped(kDistoFilterMode, 15, 0.0f, 1.0f),
    };
    auto apply = [this](const Adjustment& change) {
        switch (change.change)
        {
        case EChange::kContinuous:
            SetParameterContinuous(change.id, change.code, false, change.a, change.b, change.curve, 0.5f);
            break;
        case EChange::kStepped:
            SetParameterStepped(change.id, static_cast<uint32_t>(change.code), change.a, change.b);
            break;
        case EChange::kNormalized:
            SetParameterValue(change.id, change.a);
            break;
        case EChange::kPlain:
            SetParameterPlainValue(change.id, change.a);
            break;
        }
    };
    for (const Adjustment& change : adjustments)
        apply(change);
    GetChild<kPhaser>().GetLfo().SetSyncedRates(kEightRates, {});
    // The modelled chorus's oscillator takes the eight synced rates of the phaser's.
    GetChild<kBrennicChorus>().GetLfo().SetSyncedRates(kEightRates, {});
    for (const Adjustment& change : afterPhaserRates)
        apply(change);
    GetChild<kFlangerVantreLite>().GetLfo().SetSyncedRates(kGeneratorRates, {});
}

bool FXVariant::SetParameterValue(uint32_t index, float normalized)
{
    const uint32_t first = OwnId(kStereoPanRateType);
    if (index >= first && index < first + kRateTypeTargets.size())
    {
        const RateTypeTarget& target = kRateTypeTargets[index - first];
        const int32_t type = static_cast<int32_t>(3.0f * normalized);
        SetParameterPlainValue(target.sync, type != 0 ? 1.0f : 0.0f);
        SetParameterPlainValue(target.type, type != 0 ? static_cast<float>(type - 1) : 0.0f);
    }
    return FXVariantBase::SetParameterValue(index, normalized);
}

void FXVariant::PrepareToPlay(uint32_t maxBlockSize, float sampleRate)
{
    const size_t stride = LaneStride(maxBlockSize);
    const size_t previous = mSendBuffers.size();
    mSendBuffers.Resize(3 * stride);
    if (mSendBuffers.size() < previous)
        mSendBuffers.ShrinkToFit();
    mSendStride = stride;
    mSendGain.mSampleRate = sampleRate;
    mSendGain.mSamplesPerUpdate = 1;
    mSendGain.SetInterpSteps(std::max(maxBlockSize, 1u));
    mSendGain.UpdateCoefficients();
    FXVariantBase::PrepareToPlay(maxBlockSize, sampleRate);
}

float FXVariant::SendGain(const BlockSpec& block)
{
    if (!BypassHeard())
        return 1.0f;
    const float decibels = mParams[kSendLevel].GetModulatedValue(block, kSendLevelInput);
    return dsp::DecibelsToFactor(decibels);
}

void FXVariant::JumpSendGain(float gain)
{
    mSendGain.SetValue(gain);
}

uint64_t FXVariant::RunningAlternative()
{
    ApplySelectionRule();
    return mCurrentModule;
}

bool FXVariant::IsSendRouted()
{
    return IsSendCapable(RunningAlternative()) && RoutingModeIsSend() && BypassHeard();
}

bool FXVariant::PrepareBlock(BlockSpec& block)
{
    const bool sendCapable = IsSendCapable(RunningAlternative());
    if (mJustReset)
    {
        mSendRouted = sendCapable && RoutingModeIsSend();
        JumpSendGain(mSendRouted ? SendGain(block) : 1.0f);
    }

    bool engaged = false;
    if (Normalized(kBypass) > 0.5f)
        engaged = Normalized(kCrossfadeOnBypass) <= 0.5f || BypassAtRestAtZero();
    const bool newlyEngaged = engaged && engaged != mBypassEngaged;
    if (engaged != mBypassEngaged)
    {
        JumpSendGain(mSendRouted ? SendGain(block) : 1.0f);
        mBypassEngaged = engaged;
    }

    if (Dirty(kModuleType) || Dirty(kDryWet) || Dirty(kRoutingMode) || Dirty(kSendLevel))
    {
        float gain = 1.0f;
        if (!sendCapable || !RoutingModeIsSend())
        {
            mSendRouted = false;
        }
        else
        {
            if (!mSendRouted)
            {
                // Entering send routing drops what the effect rang with as an insert.
                ActivateAlternative(RunningAlternative(), false);
                ResetState(false);
                mJustReset = true;
                const float decibels = mParams[kSendLevel].GetModulatedValue(block, kSendLevelInput);
                JumpSendGain(dsp::DecibelsToFactor(decibels));
            }
            mSendRouted = true;
            gain = SendGain(block);
        }
        mSendGain.SetTarget(gain);
        SetParameterPlainValue(OwnId(kDryWetInternal), mSendRouted ? 1.0f : Plain(kDryWet));
    }

    FXVariantBase::PrepareBlock(block);

    // The compressor's gain-reduction read-back rests at 0 while the slot is bypassed.
    if (newlyEngaged)
        SetParameterPlainValue(kCompressorOutGainReduction, 0.0f);
    return true;
}

bool FXVariant::ProcessBlock(BlockSpec& block)
{
    const bool gainAtRest = !(mSendGain.mCurrent < mSendGain.mTarget || mSendGain.mCurrent > mSendGain.mTarget);
    const uint32_t n = block.frameCount;
    if ((!mSendRouted && gainAtRest) || n > mSendStride)
    {
        BlockSpec own = block;
        own.inputCount = std::min(block.inputCount, kInputCount - 1);
        return FXVariantBase::ProcessBlock(own);
    }

    mSendGain.SetTarget(mSendRouted ? SendGain(block) : 1.0f);
    float* ramp = mSendBuffers.data();
    float* scaledLeft = ramp + mSendStride;
    float* scaledRight = scaledLeft + mSendStride;
    mSendGain.FillBlock(ramp, n);
    float* scaled[2] = { scaledLeft, scaledRight };
    for (uint32_t c = 0; c < 2; ++c)
    {
        const float* in = block.inputs != nullptr && c < block.inputCount ? block.inputs[c] : nullptr;
        if (in == nullptr)
            std::fill(scaled[c], scaled[c] + n, 0.0f);
        else
            for (uint32_t i = 0; i < n; ++i)
                scaled[c][i] = ramp[i] * in[i];
        mForwardInputs[c] = scaled[c];
    }
    for (uint32_t c = 2; c < kInputCount - 1; ++c)
        mForwardInputs[c] = block.inputs != nullptr && c < block.inputCount ? block.inputs[c] : nullptr;
    BlockSpec own = block;
    own.inputs = mForwardInputs.data();
    own.inputCount = kInputCount - 1;
    return FXVariantBase::ProcessBlock(own);
}

} // namespace Orvessa::Processor
