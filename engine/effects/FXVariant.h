#pragma once
// One slot of the effects rack: the switch over the seventeen slot effects, with the slot's dry/
// wet amount that reaches whichever effect runs, the tempo rate-type selectors of the effects'
// oscillators, and send routing, in which a reverb, delay, tape echo or octaver delay receives
// the input scaled by the send level and runs fully wet.

#include "engine/effects/BitCrusher.h"
#include "engine/effects/BrennicChorus.h"
#include "engine/effects/BypassedModule.h"
#include "engine/effects/Chorus.h"
#include "engine/effects/Compressor.h"
#include "engine/effects/Delay.h"
#include "engine/effects/DistoContainer.h"
#include "engine/effects/Flanger.h"
#include "engine/effects/FlangerVantreLite.h"
#include "engine/effects/IOSubset.h"
#include "engine/effects/ModuleVariant.h"
#include "engine/effects/MultiModeFilterPresetLumenarFX.h"
#include "engine/effects/MultibandCompressor.h"
#include "engine/effects/OctaverDelay.h"
#include "engine/effects/ParamEq.h"
#include "engine/effects/Phaser.h"
#include "engine/effects/Reverb.h"
#include "engine/effects/SpindralLite.h"
#include "engine/effects/StereoPan.h"
#include "engine/framework/AlignedFloatVector.h"
#include "engine/framework/Decibels.h"
#include "engine/framework/SmootherInterpLPF.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Orvessa::Processor {

namespace SlotEffects {
using Reverb = dsp::Reverb;
using Delay = dsp::Delay;
// The tape echo under the module name the rack gives it.
class TapeEcho : public dsp::SpindralLite
{
public:
    TapeEcho() : SpindralLite("TapeEcho") {}
};
using OctaverDelay = dsp::OctaverDelay;
using BrennicChorus = dsp::BrennicChorus;
using Compressor = dsp::Compressor;
using MultibandCompressor = dsp::MultibandCompressor;
using BitCrusher = dsp::IOSubset<dsp::BitCrusher, 10, 2>;
using MultiModeFilterPreset = dsp::MultiModeFilterPresetLumenarFX;
using ParamEq = dsp::ParamEq<5>;
using StereoPan = dsp::StereoPan;
using Distortion = DistoContainer<DistoDefaultFilterModes>;
} // namespace SlotEffects

using FXVariantBase = engine::ModuleVariant<2, 2, BypassedModule, SlotEffects::Reverb, SlotEffects::Delay,
    SlotEffects::TapeEcho, SlotEffects::OctaverDelay, dsp::Chorus, SlotEffects::BrennicChorus, dsp::Flanger,
    dsp::Phaser, SlotEffects::Compressor, SlotEffects::MultibandCompressor, SlotEffects::BitCrusher,
    SlotEffects::MultiModeFilterPreset, SlotEffects::ParamEq, SlotEffects::StereoPan, SlotEffects::Distortion,
    dsp::FlangerVantreLite>;

class FXVariant : public FXVariantBase
{
public:
    // "ModuleType" values.
    enum EAlternative : uint32_t
    {
        kBypassed = 0,
        kReverb,
        kDelay,
        kTapeEcho,
        kOctaverDelay,
        kChorus,
        kBrennicChorus,
        kFlanger,
        kPhaser,
        kCompressor,
        kMultibandCompressor,
        kBitCrusher,
        kMultiModeFilter,
        kParamEq,
        kStereoPan,
        kDistortion,
        kFlangerVantreLite,
    };

    // Own parameters after the switch's five, as own indices.
    enum ESlotParam : uint32_t
    {
        kDryWet = kVariantParamCount,
        kStereoPanRateType,
        kOctaverDelayRateType,
        kBrennicChorusRateType,
        kDelayRateType,
        kPhaserRateType,
        kFlangerVantreLiteRateType,
        kFlangerRateType,
        kTranceGateRateType,
        kRoutingMode,
        kSendLevel,
        kDryWetInternal,
        kOwnParamCount
    };

    // Slot parameter ids.
    static constexpr uint32_t kAlternativeParamCount = 506;
    static constexpr uint32_t kParamCount = kAlternativeParamCount + kOwnParamCount;
    static constexpr uint32_t StaticParameterCount() { return kParamCount; }
    static constexpr uint32_t kInputCount = 102;
    // The input channel that carries the send level's modulation.
    static constexpr uint32_t kSendLevelInput = 101;
    static constexpr float kSendGainSeconds = 0.02f;

    explicit FXVariant(std::string name);

    bool SetParameterValue(uint32_t index, float normalized) override;
    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;

    // The slot's output belongs to the send path: a send-capable effect runs with "RoutingMode"
    // send, and it is heard (not bypassed, or its bypass crossfade still moving).
    bool IsSendRouted();
    // The selection rule applied, then the alternative that runs.
    uint64_t RunningAlternative();

    bool IsSendRoutedFlag() const { return mSendRouted; }
    const dsp::SmootherInterpLPF& GetSendGain() const { return mSendGain; }

private:
    static bool IsSendCapable(uint64_t alternative) { return alternative >= kReverb && alternative <= kOctaverDelay; }
    float Normalized(uint32_t ownIndex) { return mParams[ownIndex].GetNormalizedValue(); }
    bool Dirty(uint32_t ownIndex) const { return mDirty[ownIndex] != 0; }
    bool RoutingModeIsSend() { return static_cast<int32_t>(Plain(kRoutingMode)) == 1; }
    bool BypassAtRestAtZero() const { return mBypassGain.mCurrent == 0.0f && mBypassGain.mTarget == 0.0f; }
    bool BypassHeard() { return Normalized(kBypass) <= 0.5f || (Normalized(kCrossfadeOnBypass) > 0.5f && !BypassAtRestAtZero()); }
    // 10^(dB / 20) of the send level, modulated by the block's channel 101.
    float SendGain(const BlockSpec& block);
    void JumpSendGain(float gain);
    void AdjustAlternatives();

    AlignedFloatVector mSendBuffers;
    size_t mSendStride = 0;
    bool mSendRouted = false;
    dsp::SmootherInterpLPF mSendGain { kSendGainSeconds };
    std::vector<float*> mForwardInputs;
    bool mBypassEngaged = false;
};

} // namespace Orvessa::Processor
