#pragma once
// The product's instrument: the synth base over its 34 modules in their fixed order, the eight-voice
// unison voice manager and the instrument's own parameters, numbered and named as the plug-in binds
// them.

#include "engine/Glider.h"
#include "engine/framework/AlignedFloatVector.h"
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
#include "engine/instrument/InstrumentBanks.h"
#include "engine/instrument/TarsynStereoRingMod.h"
#include "engine/modulation/FunctionTool.h"
#include "engine/modulation/ModulationsHandler.h"
#include "engine/product/StandInModule.h"
#include "engine/product/TarsynVChannelRecords.h"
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
using Arpeggiator = StandInArpeggiator;
using VcoBank = Processor::VcoBank;
using NoiseBank = Processor::NoiseBank;
using LfoBank = Processor::LfoBank;
using VcfBank = Processor::VcfBank;
using VcaBank = Processor::VcaBank;
using VcfEnvBank = Processor::VcfEnvBank;
using VcaEnvBank = Processor::VcaEnvBank;
using EnvelopeBank = engine::ModuleCloner<StandInCopy<&StandIns::DispersedEnvelope>, 8, ClonerMode::PolyOnly, 1>;
using PitchGlider = engine::Glider<8, dsp::SmootherSRL>;
using RingModulator = TarsynStereoRingMod;
using WahBank = Processor::WahBank;
using ModulationRouting = ModulationsHandler;
using CurveTool = dsp::FunctionTool<4, false>;
using FunctionBank = engine::ModuleCloner<StandInCopy<&StandIns::MultiPointEnvelope>, 8, ClonerMode::MonoOrPoly, 0>;
using EffectsRack = StandInModule;

using Base = SynthProcessor<64, 64, true, Arpeggiator, VcoBank, VcoBank, NoiseBank, LfoBank, LfoBank, VcfBank, VcfBank,
    VcaBank, VcaBank, VcfEnvBank, VcfEnvBank, VcaEnvBank, VcaEnvBank, EnvelopeBank, EnvelopeBank, EnvelopeBank,
    EnvelopeBank, TarsynLfo, PitchGlider, PitchGlider, RingModulator, WahBank, TarsynHWOutput, TarsynChorus,
    ModulationRouting, CurveTool, CurveTool, CurveTool, CurveTool, FunctionBank, FunctionBank, FunctionBank, EffectsRack>;

} // namespace TarsynVModules

class TarsynVProcessor final : public TarsynVModules::Base, public engine::IUniformUnisonVoiceManager,
                               public engine::IAftertouchAndMPEManager<8>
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

    // First engine index of each module, and the end of the module parameters.
    static constexpr std::array<uint32_t, kModuleCount + 1> kFirstIndex = { 0, 38, 58, 78, 78, 93, 108, 132, 156, 166,
        176, 200, 224, 243, 262, 281, 300, 319, 338, 353, 359, 365, 403, 405, 408, 442, 4372, 4398, 4424, 4450, 4476,
        4827, 5178, 5529, 7102 };

    static constexpr uint32_t kFirstOwnId = 7102;
    // The synth base's 17, the 48 per-channel expression parameters and the product's 100.
    static constexpr uint32_t kOwnParameterCount = 165;
    static constexpr uint32_t kSynthParameterCount = 17;
    static constexpr uint32_t kMidiChannels = 16;

    // Engine indices of the own parameters this class reads or links.
    enum EOwnId : uint32_t
    {
        kPitchBend = 7102,
        kCtrlModWheel = 7103,
        kPanicId = 7107,
        kPresetLoadingId = 7108,
        kMasterVolume = 7110,
        kMtsRetuningMode = 7116,
        kMpePitchBend0 = 7119,
        kMpeAftertouch0 = 7135,
        kMpeBrightness0 = 7151,
        kPlayMode = 7167,
        kPan = 7172,
        kMix = 7177,
        kBrilliance = 7178,
        kResonance = 7179,
        kKeyFollowLowBrill = 7180,
        kKeyFollowHighBrill = 7181,
        kKeyFollowLowLevel = 7182,
        kKeyFollowHighLevel = 7183,
        kPitchBendCourse = 7186,
        kExpPedal = 7188,
        kEnvelopeMode = 7198,
        kEnvTimeDispAmt1 = 7200,
        kEnvTimeDispAmt2 = 7201,
        kModDispAmt1 = 7202,
        kModDispAmt2 = 7203,
        kFunction1Mode = 7204,
        kLimitedPolyphonyDisplay = 7266,
    };

    // The scratch buffers, in the order they are handed out; a name marks the first of a run of
    // eight (one per voice) where the run is per voice.
    enum EScratch : uint32_t
    {
        kNoiseMain1 = 0,
        kNoiseMain2 = 1,
        kNoiseSecond1 = 2,
        kNoiseSecond2 = 3,
        kLfoVoice1 = 4,
        kLfoVoice2 = 12,
        kLfoShared1 = 20,
        kLfoShared2 = 21,
        kVcoMain1 = 22,
        kVcoMain2 = 30,
        kVcoSine1 = 38,
        kVcoSine2 = 46,
        kVcfOut1 = 54,
        kVcfOut2 = 62,
        kVcaOut0Layer1 = 70,
        kVcaOut0Layer2 = 78,
        kVcaOut1Layer1 = 86,
        kVcaOut1Layer2 = 94,
        kVcfEnvOut1 = 102,
        kVcfEnvOut2 = 110,
        kVcaEnvOut1 = 118,
        kVcaEnvOut2 = 126,
        kMixRamp = 134,
        kVoiceSumLeft = 135,
        kVoiceSumRight = 136,
        kInitialLevelOut1 = 137,
        kInitialLevelOut2 = 145,
        kInitialBrillianceOut1 = 153,
        kInitialBrillianceOut2 = 161,
        kRingModLeft = 169,
        kRingModRight = 170,
        kWahLeft = 171,
        kWahRight = 172,
        kHwOutputLeft = 173,
        kHwOutputRight = 174,
        kChorusLeft = 175,
        kChorusRight = 176,
        kEffectsLeft = 177,
        kEffectsRight = 178,
        kScratchBufferCount = 179
    };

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
    float* ScratchBuffer(uint32_t k) { return mScratchPool.data() + kScratchLead + k * mScratchStride; }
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

    // --- per-block control state (written by UpdateControls, read by voice rendering) -----------

    bool mUnisonActive = false;
    std::array<int32_t, 2> mLfoMode {};
    // Second layer's detune, semitones.
    float mDetune = 0.0f;
    // Frequency factor.
    float mMasterTune = 1.0f;
    // Transposition of layer 1 and layer 2, semitones.
    std::array<float, 2> mFeetSemitones {};
    std::array<bool, 3> mFunctionPoly {};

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
    uint32_t CountVoicesWithNote(uint32_t note) const;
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
    Processor::IMtsClient* GetTuningClient() override { return mMtsClient.get(); }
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

} // namespace Orvessa::Processor
