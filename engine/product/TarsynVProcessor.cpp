#include "engine/product/TarsynVProcessor.h"

#include "basictools/CException.h"
#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/framework/ModuleForwarding.h"
#include "engine/framework/XorShift32.h"
#include "engine/processor/MtsTuningClient.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Orvessa::Processor {

using namespace TarsynVModules;
using dsp::ModuleParam;

namespace {

// The bank's fixed per-voice spreads, from the instrument's one table of them.
template <typename Bank>
typename Bank::DispersionSlots Spreads(std::string_view bank)
{
    return MakeBankDispersion<std::tuple_size_v<typename Bank::DispersionSlots>>(bank);
}

// Local indices of the parameters the construction adjusts.
constexpr uint32_t kGenMode = dsp::IGenerator::kMode;
constexpr uint32_t kGenRateUnSynced = dsp::IGenerator::kRateUnSynced;
constexpr uint32_t kGenRateSynced = dsp::IGenerator::kRateSynced;
constexpr uint32_t kGenAllRateSynced = dsp::IGenerator::kAllRateSynced;
constexpr uint32_t kGenGateIn = dsp::IGenerator::kGateIn;
constexpr uint32_t kGenPhaseInit = dsp::IGenerator::kPhaseInit;
constexpr uint32_t kGenControlRate = dsp::IGenerator::kControlRate;
constexpr uint32_t kEnvAttack = dsp::ADSR::kAttack;
constexpr uint32_t kEnvDecay = dsp::ADSR::kDecay;
constexpr uint32_t kEnvDecayCurve = dsp::ADSR::kDecayCurve;
constexpr uint32_t kEnvSustain = dsp::ADSR::kSustain;
constexpr uint32_t kEnvRelease = dsp::ADSR::kRelease;
constexpr uint32_t kEnvHardRetrig = dsp::ADSR::kHardRetrig;
constexpr uint32_t kEnvDispersionAmount = dsp::ADSRDisp::kDispersionAmount;
constexpr uint32_t kArpSpread = 15;
constexpr uint32_t kArpAllowDuplicatedNotes = 18;
constexpr uint32_t kArpPattern = 37;
constexpr uint32_t kCurveBipolar = 2;
constexpr uint32_t kFunctionBipolar = 16;
constexpr uint32_t kHandlerModWheel = 3911;
constexpr uint32_t kHandlerModDispAmt1 = 3926;

constexpr uint32_t Global(TarsynVProcessor::EModule module, uint32_t local)
{
    return TarsynVProcessor::kFirstIndex[module] + local;
}

ModuleParam MakeOwnRecord(std::string name, const OwnParameterShape& shape)
{
    ModuleParam record;
    auto mapped = [&](int32_t code) {
        return ModuleParam::InitContinuous(std::move(name), code, false, shape.min, shape.max, shape.curve, 0.5f);
    };
    switch (shape.kind)
    {
    case OwnParameterShape::kRaw:
        record = ModuleParam::InitLinear(std::move(name));
        break;
    case OwnParameterShape::kStepped:
        record = ModuleParam::InitStepped(std::move(name), shape.steps, shape.first, 1.0f);
        break;
    case OwnParameterShape::kLinear:
        record = mapped(MappingTools::kCodeLinear);
        break;
    case OwnParameterShape::kExponential:
        record = mapped(MappingTools::kCodeExp);
        break;
    case OwnParameterShape::kReverse:
        record = mapped(MappingTools::kCodeReverse);
        break;
    }
    if (shape.hasPlain)
    {
        record.SetPlainValue(shape.plain);
    }
    return record;
}

// Note lengths in whole notes, longest first.
const std::vector<float> kSubOscSyncedRates = { 8.0f, 4.0f, 2.0f, 1.0f, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f,
    0.015625f };
constexpr uint32_t kArpSyncedRateCount = 7;

} // namespace

TarsynVProcessor::TarsynVProcessor()
    : Base(std::piecewise_construct, std::forward_as_tuple("Arp", nullptr),
          std::forward_as_tuple("VCO1", Spreads<VcoBank>("VCO1")), std::forward_as_tuple("VCO2", Spreads<VcoBank>("VCO2")),
          std::forward_as_tuple("Noise"), std::forward_as_tuple("TarsynLFO1"), std::forward_as_tuple("TarsynLFO2"),
          std::forward_as_tuple("VCF1", Spreads<VcfBank>("VCF1")), std::forward_as_tuple("VCF2", Spreads<VcfBank>("VCF2")),
          std::forward_as_tuple("VCA1"), std::forward_as_tuple("VCA2"),
          std::forward_as_tuple("VcfEnv1", Spreads<VcfEnvBank>("VcfEnv1")),
          std::forward_as_tuple("VcfEnv2", Spreads<VcfEnvBank>("VcfEnv2")),
          std::forward_as_tuple("VcaEnv1", Spreads<VcaEnvBank>("VcaEnv1")),
          std::forward_as_tuple("VcaEnv2", Spreads<VcaEnvBank>("VcaEnv2")),
          std::forward_as_tuple("InitialLevelEnv1", Spreads<EnvelopeBank>("InitialLevelEnv1")),
          std::forward_as_tuple("InitialLevelEnv2", Spreads<EnvelopeBank>("InitialLevelEnv2")),
          std::forward_as_tuple("InitialBrillianceEnv1", Spreads<EnvelopeBank>("InitialBrillianceEnv1")),
          std::forward_as_tuple("InitialBrillianceEnv2", Spreads<EnvelopeBank>("InitialBrillianceEnv2")),
          std::forward_as_tuple("SubOsc"), std::forward_as_tuple("GliderInitialBend"), std::forward_as_tuple("Glider"),
          std::forward_as_tuple("RingMod"), std::forward_as_tuple("Wah"),
          std::forward_as_tuple("HWOutput"), std::forward_as_tuple("TarsynChorus"),
          std::forward_as_tuple(), std::forward_as_tuple("VelocityCurve"),
          std::forward_as_tuple("AfterTouchCurve"),
          std::forward_as_tuple("ModWheelCurve"), std::forward_as_tuple("KbdCurve"),
          std::forward_as_tuple("Function1"), std::forward_as_tuple("Function2"), std::forward_as_tuple("Function3"),
          std::forward_as_tuple(true))
    , mLfoPhaseRandom(dsp::XorShift32::ClockSeed())
{
    // Every index the plug-in binds to depends on each module declaring exactly its count.
    uint32_t module = 0;
    ForEachChild([&module](const auto& child) {
        const uint32_t count = dsp::ParameterCountOf(child);
        if (count != kParameterCounts[module])
            ORV_THROW("TarsynVProcessor: module " + std::to_string(module) + " declares " + std::to_string(count)
                + " parameters instead of " + std::to_string(kParameterCounts[module]));
        ++module;
    });
    BuildOwnParameters();
    GetChild<kArp>().SetVoiceCounter(this);

    // Read after the modules are built, so that it differs from the first reading.
    mSeedRandom = dsp::XorShift32(dsp::XorShift32::ClockSeed()).GetState();
    LinkAndAdjust();
    mMtsClient = MtsTuningClient::Create();
}

TarsynVProcessor::~TarsynVProcessor() = default;

void TarsynVProcessor::BuildOwnParameters()
{
    mParams.reserve(kOwnParameterCount);
    for (const OwnParameterRow& row : kOwnParameterRows)
    {
        for (uint32_t k = 0; k < row.count; ++k)
        {
            std::string name(row.name);
            if (row.count > 1)
                name += std::to_string(row.firstSuffix + k);
            AddParameter(MakeOwnRecord(std::move(name), row.shape));
        }
    }

    if (mParams.size() != kOwnParameterCount)
        ORV_THROW("TarsynVProcessor: " + std::to_string(mParams.size()) + " own parameters instead of "
            + std::to_string(kOwnParameterCount));
}

void TarsynVProcessor::LinkAndAdjust()
{
    // Envelope time ranges: one switch drives all four envelope banks.
    SetLinks(kEnvelopeMode,
        { Global(kVcfEnv1, TarsynVcfEnv::kEnvelopeMode), Global(kVcfEnv2, TarsynVcfEnv::kEnvelopeMode),
            Global(kVcaEnv1, TarsynVcaEnv::kEnvelopeMode), Global(kVcaEnv2, TarsynVcaEnv::kEnvelopeMode) });
    MakeSwitchParameter(kEnvelopeMode);

    SetLinks(kBrilliance, { Global(kVcf1, VCF::kBrilliance), Global(kVcf2, VCF::kBrilliance) });
    SetLinks(kResonance, { Global(kVcf1, VCF::kResonance), Global(kVcf2, VCF::kResonance) });
    SetLinks(kModDispAmt1, { Global(kVco1, VCO::kModDispAmt), Global(kModulationsHandler, kHandlerModDispAmt1) });
    SetLinks(kModDispAmt2, { Global(kVco2, VCO::kModDispAmt), Global(kModulationsHandler, kHandlerModDispAmt1 + 1) });

    // The voice LFOs run at audio rate over a wider free range.
    for (EModule bank : { kLfo1, kLfo2 })
    {
        SetParameterContinuous(Global(bank, kGenRateUnSynced), MappingTools::kCodeExp, false, 0.1f, 127.0f, 9.0f, 0.5f);
        SetParameterPlainValue(Global(bank, kGenControlRate), 0.0f);
    }
    for (EModule bank : { kInitialLevelEnv1, kInitialLevelEnv2, kInitialBrillianceEnv1, kInitialBrillianceEnv2 })
    {
        SetParameterPlainValue(Global(bank, kEnvAttack), 0.0f);
        SetParameterContinuous(Global(bank, kEnvDecay), MappingTools::kCodeExp, false, 0.002f, 24.6f, 6.0f, 0.5f);
        SetParameterPlainValue(Global(bank, kEnvDecay), 14.0f);
        SetParameterPlainValue(Global(bank, kEnvDecayCurve), -1.5f);
        SetParameterPlainValue(Global(bank, kEnvRelease), 0.0f);
        SetParameterPlainValue(Global(bank, kEnvSustain), 0.0f);
        SetParameterValue(Global(bank, kEnvHardRetrig), 0.0f);
    }

    // Two noise seeds from the seed generator; the generator keeps the second state.
    dsp::XorShift32 seeds(mSeedRandom);
    NoiseBank& noise = GetChild<kNoise>();
    for (uint32_t copy = 0; copy < NoiseBank::kCopyCount; ++copy)
        noise.GetClone(copy)->SetRandomSeed(NoiseSeedOf(seeds.Next()));
    mSeedRandom = seeds.GetState();

    // The second layer's pan is mirrored.
    SetParameterValue(Global(kVca2, VCA::kChannel), 1.0f);
    SetLinks(kPan, { Global(kVca1, VCA::kPanning), Global(kVca2, VCA::kPanning) });

    TarsynLfo& subOsc = GetChild<kSubOsc>();
    SetParameterContinuous(Global(kSubOsc, kGenRateUnSynced), MappingTools::kCodeExp, true, 0.5f, 100.0f, 4.8f, 0.5f);
    subOsc.SetSyncedRates(kSubOscSyncedRates, {});
    // One step per entry of the table itself, for both rate selectors.
    const auto subOscRates = static_cast<uint32_t>(kSubOscSyncedRates.size());
    SetParameterStepped(Global(kSubOsc, kGenAllRateSynced), subOscRates, 0.0f, 1.0f);

    SetParameterContinuous(Global(kArp, kGenRateUnSynced), MappingTools::kCodeExp, true, 0.1f, 50.0f, 5.0f, 0.5f);
    SetParameterStepped(Global(kArp, kGenRateSynced), kArpSyncedRateCount, 0.0f, 1.0f);
    SetParameterStepped(Global(kArp, kGenAllRateSynced), kArpSyncedRateCount, 0.0f, 1.0f);
    SetParameterPlainValue(Global(kArp, kArpAllowDuplicatedNotes), 1.0f);
    SetParameterStepped(Global(kArp, kArpSpread), 4, 1.0f, 1.0f);
    SetParameterStepped(Global(kArp, kArpPattern), 7, 0.0f, 1.0f);

    SetParameterPlainValue(Global(kGliderInitialBend, PitchGlider::kOn), 1.0f);
    SetParameterPlainValue(Global(kGliderInitialBend, PitchGlider::kTime), 0.18f);
    SetParameterPlainValue(Global(kGliderInitialBend, PitchGlider::kSpeed), 0.0f);
    SetParameterPlainValue(Global(kGliderInitialBend, PitchGlider::kQuantize), 0.0f);
    SetParameterPlainValue(Global(kGlider, PitchGlider::kOn), 1.0f);
    SetParameterPlainValue(Global(kGlider, PitchGlider::kSpeed), 1.0f);
    SetParameterContinuous(Global(kGlider, PitchGlider::kTime), MappingTools::kCodeLinear, false, 0.0f, 2.0f, 1.0f, 0.5f);

    SetLinks(kMtsRetuningMode, { Global(kGlider, PitchGlider::kContinuousTuning) });
    SetLinks(kCtrlModWheel, { Global(kModulationsHandler, kHandlerModWheel) });
    mUnisonDetune.fill(0.0f);
    mUnisonScratch.fill(0.0f);
    SetLinks(kKeyFollowLowBrill, { Global(kVcf1, VCF::kKeyFollowLow), Global(kVcf2, VCF::kKeyFollowLow) });
    SetLinks(kKeyFollowHighBrill, { Global(kVcf1, VCF::kKeyFollowHigh), Global(kVcf2, VCF::kKeyFollowHigh) });
    SetLinks(kKeyFollowLowLevel, { Global(kVca1, VCA::kKeyFollowLow), Global(kVca2, VCA::kKeyFollowLow) });
    SetLinks(kKeyFollowHighLevel, { Global(kVca1, VCA::kKeyFollowHigh), Global(kVca2, VCA::kKeyFollowHigh) });
    SetLinks(kExpPedal, { Global(kWah, TarsynWah::kCutoff), Global(kHwOutput, TarsynHWOutput::kFootPedal) });

    // A new key played legato restarts the sounding voice; a taken voice restarts too.
    SetMonoLegato(1);
    SetAllocationMode(0);
    SetHardSteal(1);

    SetLinks(kEnvTimeDispAmt1,
        { Global(kVcfEnv1, TarsynVcfEnv::kEnvTimeDispersionAmount),
            Global(kVcaEnv1, TarsynVcaEnv::kEnvTimeDispersionAmount), Global(kInitialBrillianceEnv1, kEnvDispersionAmount),
            Global(kInitialLevelEnv1, kEnvDispersionAmount) });
    SetLinks(kEnvTimeDispAmt2,
        { Global(kVcfEnv2, TarsynVcfEnv::kEnvTimeDispersionAmount),
            Global(kVcaEnv2, TarsynVcaEnv::kEnvTimeDispersionAmount), Global(kInitialBrillianceEnv2, kEnvDispersionAmount),
            Global(kInitialLevelEnv2, kEnvDispersionAmount) });

    SetParameterValue(Global(kKbdCurve, kCurveBipolar), 1.0f);
    for (EModule bank : { kFunction1, kFunction2, kFunction3 })
    {
        SetParameterContinuous(Global(bank, kGenRateUnSynced), MappingTools::kCodeExp, false, 0.1f, 50.0f, 3.0f, 0.5f);
        SetParameterValue(Global(bank, kGenControlRate), 1.0f);
        SetParameterValue(Global(bank, kGenGateIn), 1.0f);
        SetParameterValue(Global(bank, kFunctionBipolar), 1.0f);
    }
    for (uint32_t k = 0; k < 3; ++k)
        SetLinks(kFunctionModeOf[k], { Global(static_cast<EModule>(kFunction1 + k), kGenMode) });

    mRenderList.reserve(8);
}

uint32_t TarsynVProcessor::NoiseSeedOf(uint32_t state)
{
    // 1000 / 2^32 in single precision: states within 128 of 2^32 round up to 1000.
    const auto seed = static_cast<uint32_t>(static_cast<float>(state) * 2.3283064e-7f);
    return seed == 0 ? 2023u : seed;
}

void TarsynVProcessor::GetParameterPlainValue(uint32_t index, float& value)
{
    const uint32_t first = GetOwnParameterStart();
    if (index >= first)
    {
        if (index - first < mParams.size())
            value = mParams[index - first].GetPlainValue();
        return;
    }
    VisitOwner(index, [&](auto& child, uint32_t local) {
        // The matrix's route amounts and switches are no parameter records: the amount as stored,
        // the switch as 1 or 0.
        if constexpr (std::is_same_v<std::decay_t<decltype(child)>, ModulationsHandler>)
        {
            if (local < ModulationsManager::kParameterCount)
            {
                ModulationsManager& matrix = child.Matrix();
                value = local < ModulationsManager::kFirstActivation ? matrix.GetRouteAmount(local)
                                                                     : matrix.GetParameterValue(local);
                return;
            }
        }
        // A module whose values are not parameter records answers for itself.
        if constexpr (requires { child.GetParameterPlainValue(local, value); })
            child.GetParameterPlainValue(local, value);
        else if (ModuleParam* record = dsp::ParameterRecordOf(child, local))
            value = record->GetPlainValue();
    });
}

void TarsynVProcessor::MakeSwitchParameter(uint32_t index)
{
    // The container's re-shaping follows the link lists, so the driven parameters switch too.
    SetParameterStepped(index, 2, 0.0f, 1.0f);
}

float TarsynVProcessor::OwnPlain(uint32_t id)
{
    return mParams[id - kFirstOwnId].GetPlainValue();
}

void TarsynVProcessor::SetOwnPlain(uint32_t id, float plain)
{
    ModuleParam& record = mParams[id - kFirstOwnId];
    record.SetPlainValue(plain);
}

void TarsynVProcessor::OnPrepareToPlay(uint32_t blockSize, float sampleRate)
{
    mScratchStride = (blockSize + 3u) / 4u * 4u;
    mScratchPool.Resize(kScratchLead + static_cast<size_t>(kScratchBufferCount) * mScratchStride);
    mScratchPool.ShrinkToFit();
    std::fill(mScratchPool.begin(), mScratchPool.end(), 0.0f);

    // Layer 2 reads the second noise copy until the control update picks the copy by the noise mode.
    for (uint32_t layer = 0; layer < 2; ++layer)
    {
        WireOscillators(layer, layer);
        WireFilters(layer);
        WireAmplifiers(layer);
        WireLfos(layer);
        WireFilterEnvelopes(layer);
        WireAmpEnvelopes(layer);
        WireDispersedEnvelope(layer);
        WireDispersedEnvelope(layer + 2);
    }
    for (uint32_t k = 1; k <= 3; ++k)
        WireFunction(k);
    WireSingleModules();

    mMixSmoother.mSampleRate = static_cast<double>(sampleRate);
    mMixSmoother.UpdateCoefficients();
    // The bend moves once per block.
    mPitchBendSmoother.mSampleRate = sampleRate;
    mPitchBendSmoother.mSamplesPerUpdate = std::max<uint32_t>(blockSize, 1);
    mPitchBendSmoother.UpdateCoefficients();
    GetLimiter().SetCostScale(static_cast<double>(sampleRate), blockSize);
    PrepareExpression(sampleRate, blockSize);
    PointEditorCells();
}

void TarsynVProcessor::OnResetState(bool)
{
    // Every started voice is stopped and freed before the manager forgets it, so no LED, matrix
    // voice or expression mark outlives it.
    StopAndForgetVoices();
    mKeyDown.fill(0);
    mHeldCount = 0;
    // No key is held any more: the next note takes every unison voice again.
    SetAutoUnison(*this, IsUnisonEnabled());
    ResetExpressionState();

    // New start phases for every oscillator copy, layer 1 then layer 2 of each voice.
    dsp::XorShift32 phases(mSeedRandom);
    VcoBank& layer1 = GetChild<kVco1>();
    VcoBank& layer2 = GetChild<kVco2>();
    for (uint32_t voice = 0; voice < VcoBank::kCopyCount; ++voice)
    {
        layer1.GetClone(voice)->SetPhase(static_cast<float>(phases.Next()) * 0x1p-32f);
        layer2.GetClone(voice)->SetPhase(static_cast<float>(phases.Next()) * 0x1p-32f);
    }
    mSeedRandom = phases.GetState();

    mMixSmoother.SetValue(OwnPlain(kMix));

    // After a panic or a preset load the pitch is unbent: the wheel and the per-channel bends go
    // to their centre, 0 semitones in course mode and a factor of 1 (0 + 1) in linear mode, so
    // that the next control update does not bring a stale bend back. The plug-in owns these
    // values: each one moved here is reported to it.
    mPitchBendLinear = OwnPlain(kPitchBendCourse) == 0.0f;
    auto centre = [this](uint32_t id) {
        constexpr float kCentre = 0.5f;
        if (mParams[id - kFirstOwnId].GetNormalizedValue() != kCentre)
            SetAndReport(id, kCentre);
    };
    centre(kPitchBend);
    for (uint32_t c = 0; c < kMidiChannels; ++c)
        centre(kMpePitchBend0 + c);
    mPitchBendSmoother.SetValue(0.0f);
    mHeldBend.fill(0.0f);
}

void TarsynVProcessor::SetAndReport(uint32_t id, float normalized)
{
    SetParameterValue(id, normalized);
    if (!IsPresetLoading())
        ValuePackets().Push(id, normalized);
}

bool TarsynVProcessor::ProductQueryA()
{
    return true;
}

namespace {

template <typename Copy>
void SetPlain(Copy& copy, uint32_t index, float plain)
{
    dsp::ForwardPlainValue(copy, index, plain);
}

template <typename Copy>
float PlainOf(Copy& copy, uint32_t index)
{
    ModuleParam* record = dsp::ParameterRecordOf(copy, index);
    return record != nullptr ? record->GetPlainValue() : 0.0f;
}

// A fresh start for a voice's copy: its state cleared and every parameter applied again.
template <typename Copy>
void Restart(Copy& copy)
{
    copy.ResetState(false);
    copy.SetDirty(true);
}

constexpr uint32_t kEnvGateIn = dsp::ADSR::kGateIn;
// Read-back parameters of the function generators shown for the displayed voice.
constexpr uint32_t kFunctionShownFirst = 18;
constexpr uint32_t kFunctionShownLast = 19;
// Matrix sources whose routes a finished preset load clears: the mixer's two inputs.
constexpr uint32_t kMixerInputSources[] = { kSrcMixerInput1, kSrcMixerInput2 };

} // namespace

void TarsynVProcessor::SetFunctionGates(uint32_t voice, float gate, bool sharedToo)
{
    auto apply = [&](auto& bank) {
        if (bank.mIsPoly)
            SetPlain(*bank.GetClone(voice), kGenGateIn, gate);
        else if (sharedToo)
            SetPlain(*bank.GetClone(0), kGenGateIn, gate);
    };
    apply(GetChild<kFunction1>());
    apply(GetChild<kFunction2>());
    apply(GetChild<kFunction3>());
}

void TarsynVProcessor::SetEnvelopeGates(uint32_t voice, float gate)
{
    SetPlain(*GetChild<kVcfEnv1>().GetClone(voice), TarsynVcfEnv::kGateIn, gate);
    SetPlain(*GetChild<kVcfEnv2>().GetClone(voice), TarsynVcfEnv::kGateIn, gate);
    SetPlain(*GetChild<kVcaEnv1>().GetClone(voice), TarsynVcaEnv::kGateIn, gate);
    SetPlain(*GetChild<kVcaEnv2>().GetClone(voice), TarsynVcaEnv::kGateIn, gate);
}

TarsynVProcessor::SLostNotes TarsynVProcessor::TakeLostNotes()
{
    const engine::Arpeggiator::NoteListLosses losses = GetChild<kArp>().TakeNoteListLosses();
    return { losses.refusedKeys, losses.heldTrims };
}

void TarsynVProcessor::SetDispersedEnvelopeGates(uint32_t voice, float gate)
{
    SetPlain(*GetChild<kInitialLevelEnv1>().GetClone(voice), kEnvGateIn, gate);
    SetPlain(*GetChild<kInitialLevelEnv2>().GetClone(voice), kEnvGateIn, gate);
    SetPlain(*GetChild<kInitialBrillianceEnv1>().GetClone(voice), kEnvGateIn, gate);
    SetPlain(*GetChild<kInitialBrillianceEnv2>().GetClone(voice), kEnvGateIn, gate);
}

void TarsynVProcessor::SetOwnNormalized(uint32_t id, float normalized)
{
    ModuleParam& record = mParams[id - kFirstOwnId];
    record.SetNormalizedValue(normalized);
}

void TarsynVProcessor::OnVoiceStart(uint32_t voice, const engine::NoteInfo& note, bool legato)
{
    if (voice >= kVoices)
        return;
    engine::CpuUsageLimiter& limiter = GetLimiter();
    limiter.StartMeasure(engine::CpuUsageLimiter::kStartVoice);
    SetOwnNormalized(kDispersionLed1 + voice, 1.0f);
    VcoBank& vco1 = GetChild<kVco1>();
    VcoBank& vco2 = GetChild<kVco2>();
    SetPlain(*vco1.GetClone(voice), VCO::kGenerateOutput, 1.0f);
    SetPlain(*vco2.GetClone(voice), VCO::kGenerateOutput, 1.0f);
    if (!legato)
    {
        Restart(*GetChild<kVcf1>().GetClone(voice));
        Restart(*GetChild<kVcf2>().GetClone(voice));
        Restart(*GetChild<kVca1>().GetClone(voice));
        Restart(*GetChild<kVca2>().GetClone(voice));
        Restart(*GetChild<kInitialLevelEnv1>().GetClone(voice));
        Restart(*GetChild<kInitialLevelEnv2>().GetClone(voice));
        Restart(*GetChild<kInitialBrillianceEnv1>().GetClone(voice));
        Restart(*GetChild<kInitialBrillianceEnv2>().GetClone(voice));
    }

    TarsynVcaEnv& ampEnvelope = *GetChild<kVcaEnv1>().GetClone(voice);
    const uint32_t held = KeysHeld();
    // A voice taken while sounding closes its gates first, so that its envelopes start again.
    const bool sounding = PlainOf(ampEnvelope, TarsynVcaEnv::kGateIn) > 0.5f;
    if (sounding && mPlayMode != 1)
    {
        SetEnvelopeGates(voice, 0.0f);
        SetFunctionGates(voice, 0.0f, true);
    }
    else if (!sounding)
    {
        // The function gates are built open: a silent voice's first note must still see its
        // gate rise (the shared copy only for the first key, as on release).
        SetFunctionGates(voice, 0.0f, held <= 1);
    }
    if (!(mPlayMode == 1 && PlainOf(ampEnvelope, TarsynVcaEnv::kGateIn) > 0.5f && held > 1))
        SetDispersedEnvelopeGates(voice, 0.0f);
    SetEnvelopeGates(voice, 1.0f);
    SetDispersedEnvelopeGates(voice, 1.0f);
    SetFunctionGates(voice, 1.0f, true);
    if (held <= 1)
    {
        TarsynVcaEnv& sweep = GetChild<kRingMod>().SweepEnvelope();
        SetPlain(sweep, TarsynVcaEnv::kGateIn, 0.0f);
        SetPlain(sweep, TarsynVcaEnv::kGateIn, 1.0f);
    }

    // Automatic unison: the level may have risen with this note, and the voices of this very
    // block already play at the new level's detune.
    if (mControls.unisonActive && OwnPlain(kUnisonVoiceNb) == 1.0f)
        RebuildUnisonDetune();

    ModulationsManager& matrix = GetChild<kModulationsHandler>().Matrix();
    if (matrix.ActivateVoice(voice))
        matrix.ComputeVoiceDestinations(voice, ModulationsManager::DestinationMask::All());
    matrix.ApplyVoiceSources(static_cast<int32_t>(voice));

    const float key = static_cast<float>(note.note) / 127.0f;
    const float velocity = static_cast<float>(note.velocity) / 127.0f;
    if (matrix.IsPrepared())
    {
        *matrix.GetVoiceSource(voice, kSrcKeyCurve) = GetChild<kKbdCurve>().Evaluate(key);
        *matrix.GetVoiceSource(voice, kSrcVelocityCurve) = GetChild<kVelocityCurve>().Evaluate(velocity);
        matrix.MarkSourcesChanged((uint64_t { 1 } << kSrcKeyCurve) | (uint64_t { 1 } << kSrcVelocityCurve));
    }
    SetPlain(*GetChild<kVca1>().GetClone(voice), VCA::kKeyFollowNote, key);
    SetPlain(*GetChild<kVca2>().GetClone(voice), VCA::kKeyFollowNote, key);
    SetPlain(*GetChild<kVcf1>().GetClone(voice), VCF::kKeyFollowNote, key);
    SetPlain(*GetChild<kVcf2>().GetClone(voice), VCF::kKeyFollowNote, key);
    SetPlain(*GetChild<kVca1>().GetClone(voice), VCA::kVelocity, velocity);
    SetPlain(*GetChild<kVca2>().GetClone(voice), VCA::kVelocity, velocity);
    SetPlain(*GetChild<kVcf1>().GetClone(voice), VCF::kVelocity, velocity);
    SetPlain(*GetChild<kVcf2>().GetClone(voice), VCF::kVelocity, velocity);

    // Initial pitch bend: the note starts below its pitch, more so the harder it is struck, and
    // the first glider takes it up to the note.
    const float pitch = static_cast<float>(note.note);
    const float strength = velocity < 0.7f ? static_cast<float>(note.velocity) * 0.0011248594f
                                           : static_cast<float>(note.velocity) * 0.023622045f - 1.9999999f;
    const float start = pitch + (std::max(pitch, 2.0f) - 2.0f - pitch) * OwnPlain(kInitialPitchBend) * strength;
    mBendStartPitch[voice] = start;
    PitchGlider& bendGlider = GetChild<kGliderInitialBend>();
    bendGlider.smoothers[voice].SetValue(start);
    // The glide starts where the jump put the voice, not at the previous voice's pitch.
    bendGlider.SetStartPitch(start);
    bendGlider.StartGlide(pitch, voice, nullptr, note.channel);

    PitchGlider& glider = GetChild<kGlider>();
    const engine::ITuningSource* tuning = mMtsClient.get();
    if (OwnPlain(kReleaseMode) > 0.5f)
    {
        // Voices in their release follow the new note.
        for (uint32_t other = 0; other < kVoices; ++other)
        {
            const VoiceInfo& info = mVoices[other];
            if (info.active != 0 && info.released != 0)
                glider.StartGlide(pitch, other, tuning, note.channel);
        }
    }
    glider.StartGlide(pitch, voice, tuning, note.channel);

    for (uint32_t layer = 0; layer < 2; ++layer)
    {
        TarsynLfo& lfo = *(layer == 0 ? GetChild<kLfo1>() : GetChild<kLfo2>()).GetClone(voice);
        if (OwnPlain(kLfoModeOf[layer]) == 1.0f)
        {
            SetPlain(lfo, kGenPhaseInit, 0.0f);
            SetPlain(lfo, kGenGateIn, 0.0f);
        }
        SetPlain(lfo, kGenGateIn, 1.0f);
    }

    PointEditorCells();

    const uint32_t channel = note.channel & 15u;
    StartVoiceExpression(voice, channel, OwnPlain(kMpePitchBend0 + channel) * OwnPlain(kMpePitchRange),
        OwnPlain(kMpeAftertouch0 + channel), OwnPlain(kMpeBrightness0 + channel), mVoiceBend);

    limiter.StopMeasure(engine::CpuUsageLimiter::kStartVoice);
}

void TarsynVProcessor::PointEditorCells()
{
    ModulationsHandler& handler = GetChild<kModulationsHandler>();
    ModulationsManager& matrix = handler.Matrix();
    const int32_t shown = matrix.GetDisplayedVoice();
    auto cell = [&](uint32_t source, bool shared) -> const float* {
        if (source >= ModulationsHandler::kNoSource || !matrix.IsPrepared())
            return &handler.mZero;
        if (shared || shown < 0 || shown >= static_cast<int32_t>(kVoices))
            return matrix.GetMonoSource(source);
        return matrix.GetVoiceSource(static_cast<uint32_t>(shown), source);
    };
    handler.mDisplaySrc1 = cell(handler.mSrc1, handler.mSrc1Mono);
    handler.mDisplaySrc2 = cell(handler.mSrc2, handler.mSrc2Mono);
    mEditorCells = { handler.mDisplaySrc1, handler.mDisplaySrc2 };
}

bool TarsynVProcessor::IsVoiceFinished(uint32_t voice)
{
    if (voice >= kVoices)
        return true;
    auto closed = [&](auto& copy, uint32_t gate, uint32_t state) {
        return PlainOf(copy, gate) < 0.5f && PlainOf(copy, state) == 0.0f;
    };
    return closed(*GetChild<kVcaEnv1>().GetClone(voice), TarsynVcaEnv::kGateIn, TarsynVcaEnv::kOutState)
        && closed(*GetChild<kVcaEnv2>().GetClone(voice), TarsynVcaEnv::kGateIn, TarsynVcaEnv::kOutState)
        && closed(*GetChild<kVcfEnv1>().GetClone(voice), TarsynVcfEnv::kGateIn, TarsynVcfEnv::kOutState)
        && closed(*GetChild<kVcfEnv2>().GetClone(voice), TarsynVcfEnv::kGateIn, TarsynVcfEnv::kOutState);
}

void TarsynVProcessor::OnVoiceRelease(uint32_t voice)
{
    if (voice >= kVoices)
        return;
    SetEnvelopeGates(voice, 0.0f);
    const uint32_t held = KeysHeld();
    SetFunctionGates(voice, 0.0f, held == 0);
    if (held == 0)
        SetPlain(GetChild<kRingMod>().SweepEnvelope(), TarsynVcaEnv::kGateIn, 0.0f);
}

void TarsynVProcessor::OnVoiceKill(uint32_t voice)
{
    if (voice >= kVoices)
        return;
    if (!IsVoiceFinished(voice))
        OnVoiceFinished(voice);
    Restart(*GetChild<kVcaEnv1>().GetClone(voice));
    Restart(*GetChild<kVcaEnv2>().GetClone(voice));
    // The filter envelopes close too: a stopped voice whose key is still held must read as
    // finished, or the voice manager would keep it taken for good.
    Restart(*GetChild<kVcfEnv1>().GetClone(voice));
    Restart(*GetChild<kVcfEnv2>().GetClone(voice));
    SetPlain(*GetChild<kVco1>().GetClone(voice), VCO::kGenerateOutput, 0.0f);
    SetPlain(*GetChild<kVco2>().GetClone(voice), VCO::kGenerateOutput, 0.0f);
    Restart(*GetChild<kVcf1>().GetClone(voice));
    Restart(*GetChild<kVcf2>().GetClone(voice));
    Restart(*GetChild<kVca1>().GetClone(voice));
    Restart(*GetChild<kVca2>().GetClone(voice));
}

void TarsynVProcessor::OnVoiceFinished(uint32_t voice)
{
    if (voice >= kVoices)
        return;
    FreeVoiceExpression(voice);
    SetPlain(*GetChild<kVco1>().GetClone(voice), VCO::kGenerateOutput, 0.0f);
    SetPlain(*GetChild<kVco2>().GetClone(voice), VCO::kGenerateOutput, 0.0f);
    ModulationsManager& matrix = GetChild<kModulationsHandler>().Matrix();
    if (matrix.DeactivateVoice(voice) && matrix.IsPrepared())
    {
        // A freed voice leaves no stale modulation for the voice that takes its place.
        for (uint32_t s = 0; s < kMatrixSourceCount; ++s)
            *matrix.GetVoiceSource(voice, s) = 0.0f;
        for (uint32_t d = 0; d < kMatrixDestinationCount; ++d)
            *matrix.GetVoiceDestination(voice, d) = 0.0f;
    }
    SetPlain(*GetChild<kLfo1>().GetClone(voice), kGenGateIn, 0.0f);
    SetPlain(*GetChild<kLfo2>().GetClone(voice), kGenGateIn, 0.0f);
    SetOwnNormalized(kDispersionLed1 + voice, 0.0f);
}

uint32_t TarsynVProcessor::GetUnchargedVoiceCount()
{
    return 0;
}

uint32_t TarsynVProcessor::CountVoicesWithNote(uint32_t note) const
{
    uint32_t count = 0;
    for (const VoiceInfo& info : mVoices)
        count += info.active != 0 && info.noteInfo.note == note ? 1u : 0u;
    return count;
}

float TarsynVProcessor::GetParameterValue(uint32_t index)
{
    const int32_t shown = GetChild<kModulationsHandler>().Matrix().GetDisplayedVoice();
    float value = 0.0f;
    auto fromShownCopy = [&](auto& bank, EModule module) {
        const uint32_t local = index - kFirstIndex[module];
        if (index < kFirstIndex[module] || local < kFunctionShownFirst || local > kFunctionShownLast)
            return false;
        const bool perVoice = bank.mIsPoly && shown >= 0 && shown < static_cast<int32_t>(kVoices);
        value = bank.GetClone(perVoice ? static_cast<uint32_t>(shown) : 0u)->GetParameterValue(local);
        return true;
    };
    if (fromShownCopy(GetChild<kFunction1>(), kFunction1) || fromShownCopy(GetChild<kFunction2>(), kFunction2)
        || fromShownCopy(GetChild<kFunction3>(), kFunction3))
        return value;
    return Base::GetParameterValue(index);
}

void TarsynVProcessor::OnPresetLoading(bool loading)
{
    // Only a change counts: a repeated write must neither stop voices again nor repeat packets.
    if (loading == mPresetLoadingSeen)
        return;
    mPresetLoadingSeen = loading;
    if (loading)
    {
        StopVoices();
        return;
    }
    engine::CpuUsageLimiter& limiter = GetLimiter();
    if (limiter.IsEnabled())
        limiter.ResetHistory();
    ModulationsManager& matrix = GetChild<kModulationsHandler>().Matrix();
    for (uint32_t source : kMixerInputSources)
    {
        for (uint32_t destination = 0; destination < kMatrixDestinationCount; ++destination)
            matrix.SetParameterPlainValue(ModulationsManager::RouteIndex(source, destination), 0.0f);
    }
    // The plug-in's pedal and hardware preset channels follow the engine after a load.
    SetAndReport(kSustainPedal, 0.0f);
    SetAndReport(kHardwarePresetChannel1, 1.0f);
    SetAndReport(kHardwarePresetChannel2, 1.0f);
}

} // namespace Orvessa::Processor
