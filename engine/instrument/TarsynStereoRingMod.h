#pragma once
// The instrument's ring modulator on the stereo voice mix: each channel multiplied by a
// sine-like carrier in the modelled multiplier circuit, DC-blocked, crossfaded with the dry
// signal by "Amount" and raised by 4. The carrier runs at "Speed" plus an upward sweep that the
// module's own envelope, scaled by "Depth", adds after a key is struck.

#include "engine/framework/AlignedFloatVector.h"
#include "engine/framework/ModuleContainer.h"
#include "engine/framework/SmootherLPF.h"
#include "engine/instrument/DCBlockerN.h"
#include "engine/instrument/TarsynLfo.h"
#include "engine/instrument/TarsynRingModMultiplier.h"
#include "engine/instrument/TarsynVcaEnv.h"

#include <cstdint>
#include <string>

namespace Orvessa::Processor {

class TarsynStereoRingMod
    : public dsp::ModuleContainer<TarsynRingModMultiplier, TarsynRingModMultiplier, TarsynLfo, TarsynVcaEnv,
          dsp::DCBlockerN<1>, dsp::DCBlockerN<1>>
{
public:
    // Container indices.
    static constexpr uint32_t kLeftMultiplier = 0;
    static constexpr uint32_t kRightMultiplier = 1;
    static constexpr uint32_t kLfoFirst = 2;
    static constexpr uint32_t kEnvelopeFirst = kLfoFirst + TarsynLfo::kParamCount;
    static constexpr uint32_t kEnvelopeGate = kEnvelopeFirst + TarsynVcaEnv::kGateIn;
    static constexpr uint32_t kLeftCutoff = kEnvelopeFirst + TarsynVcaEnv::kParamCount;
    static constexpr uint32_t kRightCutoff = kLeftCutoff + 1;
    static constexpr uint32_t kDepth = kRightCutoff + 1;
    static constexpr uint32_t kAmount = kDepth + 1;
    static constexpr uint32_t kSpeed = kDepth + 2;
    static constexpr uint32_t kParamCount = kDepth + 3;

    // Input channels: the voice sums, then the modulation of the envelope's attack and decay,
    // of "Depth", of "Speed" and of "Amount".
    static constexpr uint32_t kLeftInput = 0;
    static constexpr uint32_t kRightInput = 1;
    static constexpr uint32_t kAttackInput = 2;
    static constexpr uint32_t kDecayInput = 3;
    static constexpr uint32_t kDepthInput = 4;
    static constexpr uint32_t kSpeedInput = 5;
    static constexpr uint32_t kAmountInput = 6;
    static constexpr uint32_t kInputCount = 7;

    static constexpr float kOutputGain = 4.0f;
    static constexpr float kMinCarrier = 0.25f;
    static constexpr float kMaxCarrier = 2240.0f;

    explicit TarsynStereoRingMod(std::string name = "RingMod");

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;

    TarsynRingModMultiplier& LeftMultiplier() { return GetChild<0>(); }
    TarsynRingModMultiplier& RightMultiplier() { return GetChild<1>(); }
    TarsynLfo& Carrier() { return GetChild<2>(); }
    TarsynVcaEnv& SweepEnvelope() { return GetChild<3>(); }
    dsp::DCBlockerN<1>& LeftBlocker() { return GetChild<4>(); }
    dsp::DCBlockerN<1>& RightBlocker() { return GetChild<5>(); }

    // The carrier frequency of the last rendered block, in hertz.
    float GetCarrierFrequency() const { return mCarrierFrequency; }

private:
    // Own parameters by their place in the own list.
    static constexpr uint32_t kOwnDepth = 0;
    static constexpr uint32_t kOwnAmount = 1;
    static constexpr uint32_t kOwnSpeed = 2;

    // Runs one child on the channel lists given, as a parent runs a child.
    template <typename Child>
    static void RunChild(Child& child, const BlockSpec& block, float** inputs, uint32_t inputCount, float** outputs,
        uint32_t outputCount);
    static float* InputChannel(const BlockSpec& block, uint32_t input);
    static float* OutputChannel(const BlockSpec& block, uint32_t output);
    static void WriteSilence(BlockSpec& block);
    // Outputs the crossfade of each dry input with the ring-modulated signal already in its
    // output, times 4; without a crossfade, the dry inputs alone.
    static void MixOutputs(const BlockSpec& block, float* outLeft, float* outRight, const float* mix);
    // The plain values the smoothers follow, kept inside their ranges whatever was written.
    float DepthValue(const BlockSpec* block);
    float SpeedValue(const BlockSpec* block);
    float AmountValue(const BlockSpec* block);
    float SpeedPosition(const BlockSpec* block);

    // The carrier's two inputs: both absent.
    float* mLfoInputs[2] = { nullptr, nullptr };
    // Three buffers of mBufferStride floats: carrier, envelope and crossfade.
    AlignedFloatVector mWork;
    uint32_t mBufferStride = 0;
    float* mCarrierBuffer = nullptr;
    float* mEnvelopeBuffer = nullptr;
    float* mCrossfadeBuffer = nullptr;
    dsp::SmootherLPF mDepthSmoother { 0.005 };
    dsp::SmootherLPF mSpeedSmoother { 0.015 };
    dsp::SmootherLPF mSpeedPositionSmoother { 0.015 };
    dsp::SmootherLPF mAmountSmoother { 0.2 };
    // Top of the sweep span (Hz), 1 / (e^4.2 - 1) and 1 / (e^2 - 1).
    static constexpr float kSpanScale = 2893.68f;
    static constexpr float kSpanNormaliser = 0.015223871f;
    static constexpr float kDepthNormaliser = 0.15651764f;
    float mCarrierFrequency = kMinCarrier;
    // The multipliers and blockers skipped at least one block and hold stale state.
    bool mWetResting = false;
};

} // namespace Orvessa::Processor
