#pragma once
// The instrument's modulation routing, module "ModulationsHandler": owns the modulation matrix
// and the modulation mixer bank, routes the mixer into the matrix, runs both once per block and
// then adds the panel's fixed routes (sub-oscillator and aftertouch to pitch, cutoff, level and
// panning, with per-voice dispersion) into the voice destinations.

#include "engine/framework/ModuleContainer.h"
#include "engine/framework/TableDisperser.h"
#include "engine/modulation/TarsynLfoListener.h"
#include "engine/modulation/ModulationsManager.h"
#include "engine/modulation/MatrixSlots.h"
#include "engine/modulation/ModMixers.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Orvessa::Processor {

// The mixer bank the handler is built on.
using ModulationsHandlerMixers = ModMixers;

class ModulationsHandler final : public dsp::ModuleContainer<ModulationsManager, ModulationsHandlerMixers>,
                                 public TarsynLfoListener
{
public:
    // Handler indices: the matrix's, the mixer bank's, then the own parameters.
    static constexpr uint32_t kMatrixFirst = 0;
    static constexpr uint32_t kMixerFirst = ModulationsManager::kParameterCount;
    static constexpr uint32_t kMixerParamCount = 70;
    static constexpr uint32_t kOwnFirst = kMixerFirst + kMixerParamCount;
    static constexpr uint32_t kOwnCount = 32;
    static constexpr uint32_t kParamCount = kOwnFirst + kOwnCount;
    // The bank's "Operator", which follows "ModMixer_MMOperator".
    static constexpr uint32_t kMixerOperator = kMixerFirst + 69;

    // Own parameters (handler index kOwnFirst + k).
    enum EOwnParam : uint32_t
    {
        kModAfterTouchCutoffVcf1 = 0,
        kModAfterTouchCutoffVcf2,
        kModAfterTouchVcaLevel1,
        kModAfterTouchVcaLevel2,
        kModSubOscVcoCoarse,
        kModSubOscVcfCutoff,
        kModSubOscVcaLevel,
        kModSubOscChannelPanning,
        kModAfterTouchSubOscSpeed,
        kModAfterTouchSubOscVco,
        kModAfterTouchSubOscVcf,
        kModAfterTouchSubOscChannelPanning,
        kAfterTouchMaster,
        kModWheel,
        kModWheelSubOscSpeed,
        kModWheelSubOscVco,
        kModWheelSubOscVcf,
        kModWheelSubOscVca,
        kModWheelSubOscPan,
        kModMixerSrc1,
        kModMixerSrc2,
        kModMixerMMOperator,
        kModMixerDest1,
        kModMixerDest2,
        kModMixerDest3,
        kModMixerAmt1,
        kModMixerAmt2,
        kModMixerAmt3,
        kModDispAmt1,
        kModDispAmt2,
        kModulationsEnable,
        kKeyboardEnable,
    };

    // Matrix sources and destinations the handler itself reads or writes.
    static constexpr uint32_t kNoSource = kMatrixSourceCount;
    static constexpr uint32_t kNoDestination = kMatrixDestinationCount;
    static constexpr uint32_t kSubOscSource = kSrcSubOsc;
    static constexpr uint32_t kVelocitySource = kSrcVelocityCurve;
    static constexpr uint32_t kAfterTouchCurveSource = kSrcAfterTouchCurve;
    static constexpr uint32_t kAfterTouchSource = kSrcAfterTouch;
    static constexpr uint32_t kMixerSource = kSrcMixer;
    static constexpr uint32_t kMixerCopy2Source = kSrcMixerCopy2;
    static constexpr uint32_t kMixerCopy3Source = kSrcMixerCopy3;
    static constexpr uint32_t kMixerInput1Source = kSrcMixerInput1;
    static constexpr uint32_t kMixerInput2Source = kSrcMixerInput2;
    static constexpr uint32_t kMixerAmountDestination = kDstMixerAmount;
    static constexpr std::array<uint32_t, 9> kFixedRouteDestinations { kDstVco1Pitch, kDstVco2Pitch,
        kDstVcf1HpCutoff, kDstVcf2HpCutoff, kDstVcf1LpCutoff, kDstVcf2LpCutoff, kDstVca1Level, kDstVca2Level, kDstPan };
    static constexpr float kLevelLimit = 0.54220194f;
    static constexpr float kPanLimit = 0.5f;

    explicit ModulationsHandler(std::string name = "ModulationsHandler");
    ~ModulationsHandler() override;

    ModulationsManager& Matrix() { return GetChild<0>(); }
    ModulationsHandlerMixers& Mixers() { return GetChild<1>(); }

    // The voices rendered this block, in render order; the processor owns the list and keeps
    // room for 8 entries so the address stays valid. Null or empty: no voice.
    void SetVoiceList(const std::vector<uint32_t>* voices) { mVoiceList = voices; }

    // Indexes past the last parameter do nothing (and still answer true).
    bool SetParameterValue(uint32_t index, float normalized) override;
    bool SetParameterPlainValue(uint32_t index, float plain) override;

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;

    void WaveformChanged(bool shapeIsOne) override;

    // Re-reads the mixer's inputs and their scopes and re-points the mixer channels; the
    // processor calls it whenever it changes the scope of a matrix source.
    void UpdateMixerRouting(bool forceSecondNone);

    // The mixer runs once per voice (true) or once for the instrument.
    bool mMixerPerVoice = true;
    // The cell a mixer input of "none" reads.
    float mZero = 0.0f;
    // The mixer's two inputs as the displayed voice sees them, for the editor.
    const float* mDisplaySrc1 = &mZero;
    const float* mDisplaySrc2 = &mZero;
    const std::vector<uint32_t>* mVoiceList = nullptr;
    // Per copy v: first input, second input, amount modulation at 3v .. 3v + 2; the shared copy at 24-26.
    std::array<float*, 27> mMixerInputs {};
    // Copy v at v, the shared copy at 8.
    std::array<float*, 9> mMixerOutputs {};
    uint32_t mSrc1 = kNoSource;
    uint32_t mSrc2 = kNoSource;
    uint32_t mDest1 = kNoDestination;
    uint32_t mDest2 = kNoDestination;
    uint32_t mDest3 = kNoDestination;
    // The operator is 6: the mixer's two inputs are routed on their own instead of combined.
    bool mSplitMode = false;
    bool mSrc1Mono = false;
    bool mSrc2Mono = false;
    // Per-voice deviations of the fixed routes, lists T0 .. T9.
    std::array<engine::TableDisperser, 10> mDispersers;
    float mPanScale = 1.0f;

private:
    bool Changed(EOwnParam k) const { return mDirty[k] != 0; }
    float Plain(EOwnParam k) { return mParams[k].GetPlainValue(); }
    // A depth knob moved by the instrument-wide value of its modulation destination.
    float Depth(EOwnParam k, uint32_t destination);
    // 1 + 0.5 x depth x the list's value for the voice.
    float Dispersion(uint32_t list, float depth, uint32_t voice) const;

    // A mixer route's amount into the matrix (negated for inverted destinations); nothing for
    // the destination "none".
    void WriteRoute(uint32_t destination, uint32_t source, float amount);
    void ClearRoute(uint32_t destination, uint32_t source);
    void SetRouteGroupActive(const uint32_t* sources, uint32_t count, float value);

    void RunMixers(BlockSpec& block);
    void CopyMixerSources();
    void RunMatrix(BlockSpec& block);
    void RebuildFixedRouteDestinations(uint32_t voice);
    void AddSubOscillatorRoutes(uint32_t voice);
    void AddAfterTouchRoutes(uint32_t voice);
    // The cell a mixer input reads for a voice (-1: the shared copy).
    float* MixerInputCell(uint32_t source, bool sourceMono, int32_t voice);
};

} // namespace Orvessa::Processor
