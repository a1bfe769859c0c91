#pragma once
// The product's instrument: the synth base over its 34 modules in their fixed order, the eight-voice
// unison voice manager and the instrument's own parameters, numbered and named as the plug-in binds
// them.

#include "engine/Glider.h"
#include "engine/effects/FX9Container.h"
#include "engine/framework/AlignedFloatVector.h"
#include "engine/framework/Contract.h"
#include "engine/framework/MidiEventQueue.h"
#include "engine/framework/ModuleCloner.h"
#include "engine/framework/SmootherLPF.h"
#include "engine/framework/SmootherSRL.h"
#include "engine/instrument/TarsynChorus.h"
#include "engine/instrument/TarsynHWOutput.h"
#include "engine/instrument/TarsynLfo.h"
#include "engine/instrument/TarsynVcaEnv.h"
#include "engine/instrument/TarsynVcfEnv.h"
#include "engine/instrument/TarsynWah.h"
#include "engine/instrument/VCA.h"
#include "engine/instrument/VCF.h"
#include "engine/instrument/VCO.h"
#include "engine/processor/SynthProcessor.h"
#include "engine/product/InstrumentBanks.h"
#include "engine/instrument/TarsynStereoRingMod.h"
#include "engine/modulation/FunctionTool.h"
#include "engine/modulation/LegacyArpeggiatorAdapter.h"
#include "engine/modulation/ModulationsHandler.h"
#include "engine/modulation/MultiPointEnvelope.h"
#include "engine/product/TarsynVChannelRecords.h"
#include "engine/product/TarsynVControlState.h"
#include "engine/product/TarsynVParameters.h"
#include "engine/product/TarsynVScratch.h"
#include "engine/voices/IUniformUnisonVoiceManager.h"
#include "engine/voices/IAftertouchAndMPEManager.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Orvessa::Processor {

namespace TarsynVModules {

using engine::ClonerMode;

// Module types, in the order of the module list. Stand-ins hold the places of modules still to
// come; each is replaced by the real type on its own.
using Arpeggiator = engine::LegacyArpeggiatorAdapter;
using VcoBank = Processor::VcoBank;
using NoiseBank = Processor::NoiseBank;
using LfoBank = Processor::LfoBank;
using VcfBank = Processor::VcfBank;
using VcaBank = Processor::VcaBank;
using VcfEnvBank = Processor::VcfEnvBank;
using VcaEnvBank = Processor::VcaEnvBank;
using EnvelopeBank = Processor::DispersedEnvBank;
using PitchGlider = engine::Glider<8, dsp::SmootherSRL>;
using RingModulator = TarsynStereoRingMod;
using WahBank = Processor::WahBank;
using ModulationRouting = ModulationsHandler;
using CurveTool = dsp::FunctionTool<4, false>;
using FunctionBank = engine::ModuleCloner<dsp::MultiPointEnvelope<64>, 8, ClonerMode::MonoOrPoly, 0>;
using EffectsRack = FX9Container<FX9ContainerMode::kDefault, false>;

using Base = SynthProcessor<Arpeggiator, VcoBank, VcoBank, NoiseBank, LfoBank, LfoBank, VcfBank, VcfBank,
    VcaBank, VcaBank, VcfEnvBank, VcfEnvBank, VcaEnvBank, VcaEnvBank, EnvelopeBank, EnvelopeBank, EnvelopeBank,
    EnvelopeBank, TarsynLfo, PitchGlider, PitchGlider, RingModulator, WahBank, TarsynHWOutput, TarsynChorus,
    ModulationRouting, CurveTool, CurveTool, CurveTool, CurveTool, FunctionBank, FunctionBank, FunctionBank, EffectsRack>;

} // namespace TarsynVModules

class TarsynVProcessor final : public TarsynVModules::Base, public engine::IUniformUnisonVoiceManager,
                               public engine::IAftertouchAndMPEManager<8>, public engine::Arpeggiator::INoteHelper
{
public:
    using Base = TarsynVModules::Base;

    // Places of the modules in the module list.
    enum EModule : uint32_t
    {
        kArp = 0,
        kVco1,
        kVco2,
        kNoise,
        kLfo1,
        kLfo2,
        kVcf1,
        kVcf2,
        kVca1,
        kVca2,
        kVcfEnv1,
        kVcfEnv2,
        kVcaEnv1,
        kVcaEnv2,
        kInitialLevelEnv1,
        kInitialLevelEnv2,
        kInitialBrillianceEnv1,
        kInitialBrillianceEnv2,
        kSubOsc,
        kGliderInitialBend,
        kGlider,
        kRingMod,
        kWah,
        kHwOutput,
        kChorus,
        kModulationsHandler,
        kVelocityCurve,
        kAfterTouchCurve,
        kModWheelCurve,
        kKbdCurve,
        kFunction1,
        kFunction2,
        kFunction3,
        kEffectsRack,
        kModuleCount
    };

    // Parameters of each module, in module order, as each module's type fixes them. The
    // constructor checks every one against the built module.
    static constexpr std::array<uint32_t, kModuleCount> kParameterCounts = [] {
        using namespace TarsynVModules;
        return std::array<uint32_t, kModuleCount> { dsp::StaticParameterCountOf<Arpeggiator>(), dsp::StaticParameterCountOf<VcoBank>(),
            dsp::StaticParameterCountOf<VcoBank>(), dsp::StaticParameterCountOf<NoiseBank>(),
            dsp::StaticParameterCountOf<LfoBank>(), dsp::StaticParameterCountOf<LfoBank>(),
            dsp::StaticParameterCountOf<VcfBank>(), dsp::StaticParameterCountOf<VcfBank>(),
            dsp::StaticParameterCountOf<VcaBank>(), dsp::StaticParameterCountOf<VcaBank>(),
            dsp::StaticParameterCountOf<VcfEnvBank>(), dsp::StaticParameterCountOf<VcfEnvBank>(),
            dsp::StaticParameterCountOf<VcaEnvBank>(), dsp::StaticParameterCountOf<VcaEnvBank>(), dsp::StaticParameterCountOf<EnvelopeBank>(),
            dsp::StaticParameterCountOf<EnvelopeBank>(), dsp::StaticParameterCountOf<EnvelopeBank>(),
            dsp::StaticParameterCountOf<EnvelopeBank>(), dsp::StaticParameterCountOf<TarsynLfo>(),
            dsp::StaticParameterCountOf<PitchGlider>(), dsp::StaticParameterCountOf<PitchGlider>(),
            dsp::StaticParameterCountOf<RingModulator>(), dsp::StaticParameterCountOf<WahBank>(),
            dsp::StaticParameterCountOf<TarsynHWOutput>(), dsp::StaticParameterCountOf<TarsynChorus>(),
            dsp::StaticParameterCountOf<ModulationRouting>(), dsp::StaticParameterCountOf<CurveTool>(),
            dsp::StaticParameterCountOf<CurveTool>(), dsp::StaticParameterCountOf<CurveTool>(),
            dsp::StaticParameterCountOf<CurveTool>(), dsp::StaticParameterCountOf<FunctionBank>(),
            dsp::StaticParameterCountOf<FunctionBank>(), dsp::StaticParameterCountOf<FunctionBank>(),
            dsp::StaticParameterCountOf<EffectsRack>() };
    }();

    // First engine index of each module, and the end of the module parameters.
    static constexpr std::array<uint32_t, kModuleCount + 1> kFirstIndex = [] {
        std::array<uint32_t, kModuleCount + 1> first {};
        for (uint32_t m = 0; m < kModuleCount; ++m)
            first[m + 1] = first[m] + kParameterCounts[m];
        return first;
    }();
    static_assert(kFirstIndex[kModuleCount] == Processor::kFirstOwnId, "the own parameters follow the modules'");

    static constexpr uint32_t kMidiChannels = 16;

    // Engine indices of the own parameters, from the parameter table.
    using enum EOwnId;
    static constexpr uint32_t kFirstOwnId = Processor::kFirstOwnId;
    static constexpr uint32_t kOwnParameterCount = Processor::kOwnParameterCount;

    // The scratch buffers, from the wiring's list.
    using enum EScratch;

    // Floats kept before the first scratch buffer: a module reads the float before a channel as
    // its activation value, and the first buffer must have one too.
    static constexpr uint32_t kScratchLead = 4;

    TarsynVProcessor();
    ~TarsynVProcessor() override;

    // The plain value of the parameter at a global index; value is left alone when nothing
    // holds the index (callers start it at 0).
    void GetParameterPlainValue(uint32_t index, float& value);

    // Makes the parameter at a global index, and the parameters its links reach, two-state switches.
    void MakeSwitchParameter(uint32_t index);

    // The noise seed a state of the seed generator gives: 0 to 1000, with 2023 in place of 0.
    static uint32_t NoiseSeedOf(uint32_t state);

    // --- synth hooks ----------------------------------------------------------------------------

    void OnPrepareToPlay(uint32_t blockSize, float sampleRate) override;
    void OnResetState(bool flag) override;
    uint32_t RenderVoices(BlockSpec& block) override;
    bool UpdateControls(BlockSpec& block) override;
    bool ProductQueryA() override;
    // What the arpeggiator's full note lists lost.
    SLostNotes TakeLostNotes() override;

    // --- the patch ---------------------------------------------------------------------------

    // Fill the oscillator records of a layer (0 or 1), the noise read from copy 0 or 1.
    void WireOscillators(uint32_t layer, uint32_t noiseCopy);
    void WireFilters(uint32_t layer);
    void WireAmplifiers(uint32_t layer);
    void WireLfos(uint32_t layer);
    void WireFilterEnvelopes(uint32_t layer);
    void WireAmpEnvelopes(uint32_t layer);
    // The dispersed envelope bank 0 to 3: initial level 1, 2, initial brilliance 1, 2.
    void WireDispersedEnvelope(uint32_t bank);
    // Function generator k, 1 to 3.
    void WireFunction(uint32_t k);
    void WireSingleModules();

    // Scratch buffer k, valid from the first OnPrepareToPlay until the next.
    float* ScratchBuffer(uint32_t k)
    {
        ORV_ASSERT(k < kScratchBufferCount);
        return mScratchPool.data() + kScratchLead + k * mScratchStride;
    }
    // Floats per scratch buffer: the block size rounded up to a multiple of 4.
    uint32_t GetScratchStride() const { return mScratchStride; }
    const TarsynVChannelRecords& GetChannelRecords() const { return mIO; }

    // --- voice manager hooks --------------------------------------------------------------------

    void OnVoiceStart(uint32_t voice, const engine::NoteInfo& note, bool retrigger) override;
    bool IsVoiceFinished(uint32_t voice) override;
    void OnVoiceRelease(uint32_t voice) override;
    void OnVoiceKill(uint32_t voice) override;
    void OnVoiceFinished(uint32_t voice) override;
    uint32_t GetUnchargedVoiceCount() override;

    // --- state for the control update and voice rendering ---------------------------------------

    const dsp::SmootherSRL& PitchBendSmoother() const { return mPitchBendSmoother; }
    const dsp::SmootherLPF& MixSmoother() const { return mMixSmoother; }
    bool IsPitchBendLinear() const { return mPitchBendLinear; }
    uint32_t GetSeedRandom() const { return mSeedRandom; }
    uint32_t GetLfoPhaseRandom() const { return mLfoPhaseRandom; }
    int32_t GetPlayMode() const { return mPlayMode; }
    const std::vector<uint32_t>& GetRenderList() const { return mRenderList; }
    // The events the arpeggiator handed on in the last block: the voices' notes.
    const MidiEventQueue& GetArpeggiatorEvents() const { return mArpeggiatorEvents; }

    // --- expression (pressure, brightness, per-note bend); defined with the expression handling ---

    // Resets pressure, brightness and bend state and the per-channel voice lists.
    void ResetExpressionState();
    // The expression parameters of the block ("MPE_*", "VST3_AfterTouch"), from the control update.
    void UpdateExpressionControls();
    // Key pressure events of the block and one smoothing step of every expression value.
    void ProcessExpression(BlockSpec& block);

    // The controls UpdateControls wrote for this block.
    const TarsynVControlState& GetControlState() const { return mControls; }

    // --- control update helpers (UpdateControls) ------------------------------------------------
    // Lays out mUnisonDetune for the unison settings and the voice manager's unison level.
    void RebuildUnisonDetune();
    // Limits the manager to voices 0 .. count - 1, stopping the sounding voices above.
    static void SetUsableVoiceCount(engine::IUniformUnisonVoiceManager& manager, uint32_t count);
    // Switches automatic unison; a change of mode forgets every voice.
    static void SetAutoUnison(engine::IUniformUnisonVoiceManager& manager, bool on);
    // Puts the voice LFO bank of layer 1 or 2 into LFO mode 0 (shared), 1 or 2 (per voice, 2 with
    // random start phases) and moves its matrix source, destinations and oscillator inputs along.
    void ApplyLfoMode(uint32_t layer, int32_t mode);
    // Puts function generator k (1 to 3) per voice or shared by its mode and poly switch.
    void ApplyFunctionMode(uint32_t k, TarsynVModules::FunctionBank& bank, uint32_t source, uint32_t destination1,
        uint32_t destination2);
    const std::array<float, 8>& GetUnisonDetune() const { return mUnisonDetune; }
    bool IsNoiseShared() const { return mSharedNoise; }
    // (end of control update helpers)

    // --- voice rendering state (RenderVoices) -----------------------------------------------------

    // Per voice: key frequency (Hz), the bend it holds, its own (per-note) bend in semitones and
    // the pitch its initial bend starts from.
    std::array<float, 8> mKeyFrequency {};
    std::array<float, 8> mHeldBend {};
    std::array<float, 8> mVoiceBend {};
    std::array<float, 8> mBendStartPitch {};
    // The two values the editor shows, pointed at matrix cells when a voice starts.
    std::array<const float*, 2> mEditorCells { nullptr, nullptr };

    // Blocks the polyphony display waits, after the last start or shed, before it shows what fits.
    static constexpr uint32_t kPolyDisplayDelay = 10;
    uint32_t mPolyDisplayCountdown = 0;
    // The CPU limiter shed voices in the last block.
    bool mCpuLimiting = false;

    // Steps of RenderVoices.
    void HandleBlockNotes(const MidiEventQueue* events);
    void RecomputeCurveSources();
    void WriteVoiceSources(uint32_t frames);
    void UpdateVoicePitches();
    void FillMixRamp(float* out, uint32_t frames);
    void MixVoices(uint32_t frames);
    void WriteEditorFeedback(const BlockSpec& block);
    void LimitPolyphony();
    void RunSubOscillator(const BlockSpec& block);
    void SelectOscillatorSines(uint32_t frames);
    // (end of voice rendering state)

    // --- voice hooks and expression state ---------------------------------------------------------

    using ExpressionManager = engine::IAftertouchAndMPEManager<8>;

    // The expression operations: pressure and brightness into the modulation matrix.
    void CollectVoicesForNote(uint32_t note, uint32_t channel, ExpressionManager::VoiceList& voices) override;
    void SetVoicePressure(uint32_t voice, float pressure) override;
    void SetGlobalPressure(float pressure) override;
    void SetVoiceBrightness(uint32_t voice, float brightness) override;
    void SetPressureSourcesShared(bool shared) override;

    // Sounding voices that play the note (for the arpeggiator).
    uint32_t CountVoicesWithNote(uint32_t note) const override;
    // The function generators' read-back values come from the copy of the voice the editor shows.
    float GetParameterValue(uint32_t index) override;
    // Loading stops every voice; its end clears stale state and resets the pedal and the
    // hardware preset channels in the plug-in.
    void OnPresetLoading(bool loading) override;
    // Points the two editor value cells at the mixer inputs as the displayed voice sees them.
    void PointEditorCells();
    // The loading state the last preset-loading hook saw: the base calls it on every write.
    bool mPresetLoadingSeen = false;
    // The tuning client the note filter and the gliders ask; null without one.
    engine::ITuningSource* GetTuningClient() override { return mMtsClient.get(); }
    // (end of voice hooks and expression state)

private:
    void BuildOwnParameters();
    void LinkAndAdjust();
    float OwnPlain(uint32_t id);
    void SetOwnPlain(uint32_t id, float plain);
    void SetOwnNormalized(uint32_t id, float normalized);
    // Sets a parameter the plug-in owns and reports the new value to it, unless a preset loads.
    void SetAndReport(uint32_t id, float normalized);
    // Gates of copy voice: of both filter and both amplifier envelopes; of the four dispersed
    // envelopes; of the three function generators (copy 0 of a shared one only with sharedToo).
    void SetEnvelopeGates(uint32_t voice, float gate);
    void SetDispersedEnvelopeGates(uint32_t voice, float gate);
    void SetFunctionGates(uint32_t voice, float gate, bool sharedToo);

    TarsynVControlState mControls;
    int32_t mPlayMode = 1;
    std::array<float, 8> mUnisonDetune {};
    std::array<float, 8> mUnisonScratch {};
    uint32_t mLfoPhaseRandom = 0;
    bool mSharedNoise = false;
    bool mPitchBendLinear = true;
    dsp::SmootherLPF mMixSmoother { 0.005 };
    dsp::SmootherSRL mPitchBendSmoother { 0.04f };
    uint32_t mSeedRandom = 0;
    std::vector<uint32_t> mRenderList;
    MidiEventQueue mArpeggiatorEvents;
    AlignedFloatVector mScratchPool;
    uint32_t mScratchStride = 0;
    TarsynVChannelRecords mIO;
};

// The synth base reads its own parameters by position: the table puts them there.
static_assert(TarsynVProcessor::kPanicId - kFirstOwnId == TarsynVProcessor::Base::kPanic
    && TarsynVProcessor::kPresetLoadingId - kFirstOwnId == TarsynVProcessor::Base::kPresetLoading
    && TarsynVProcessor::kGuiVisibleId - kFirstOwnId == TarsynVProcessor::Base::kGuiVisible
    && TarsynVProcessor::kMasterVolumeId - kFirstOwnId == TarsynVProcessor::Base::kMasterVolume
    && TarsynVProcessor::kMtsHasMasterId - kFirstOwnId == TarsynVProcessor::Base::kMtsHasMaster
    && TarsynVProcessor::kVuLevelLeftId - kFirstOwnId == TarsynVProcessor::Base::kVuLevelLeft
    && TarsynVProcessor::kVuLevelRightId - kFirstOwnId == TarsynVProcessor::Base::kVuLevelRight);

} // namespace Orvessa::Processor
