#pragma once
// The product's own parameters, one row each in engine index order from kFirstOwnId: the synth
// base's 17, the 48 per-channel expression parameters and the product's 100. The id enum and the
// records the processor builds both come from this table, so an id is written nowhere else.

#include <cstdint>
#include <string_view>

namespace Orvessa::Processor {

// How a row's record is shaped: the mapping, its range, and a plain value to start from where
// the row gives one (otherwise the record starts at its low end).
struct OwnParameterShape
{
    enum EKind : uint8_t
    {
        kRaw,
        kStepped,
        kLinear,
        kExponential,
        kReverse
    };
    EKind kind = kRaw;
    // Stepped: the step count and the first value. Mapped: the range and the curve.
    uint32_t steps = 0;
    float first = 0.0f;
    float min = 0.0f;
    float max = 1.0f;
    float curve = 1.0f;
    bool hasPlain = false;
    float plain = 0.0f;

    constexpr OwnParameterShape StartingAt(float value) const
    {
        OwnParameterShape shape = *this;
        shape.hasPlain = true;
        shape.plain = value;
        return shape;
    }
};

namespace OwnShape {

// Stored as given, 0..1.
constexpr OwnParameterShape Raw() { return {}; }
constexpr OwnParameterShape Stepped(uint32_t steps, float first = 0.0f)
{
    return { OwnParameterShape::kStepped, steps, first };
}
constexpr OwnParameterShape Linear(float min, float max)
{
    return { OwnParameterShape::kLinear, 0, 0.0f, min, max };
}
constexpr OwnParameterShape Exponential(float curve, float min, float max)
{
    return { OwnParameterShape::kExponential, 0, 0.0f, min, max, curve };
}
constexpr OwnParameterShape Reverse(float min, float max)
{
    return { OwnParameterShape::kReverse, 0, 0.0f, min, max };
}

} // namespace OwnShape

// P(id, count, first suffix, name, shape): a row of count > 1 is a run of parameters, one per MIDI
// channel or voice, named name + suffix, the suffix counting up from the first one. Ids carry an "Id" suffix only where
// the synth base names the same parameter by its position.
#define TARSYN_OWN_PARAMETERS(P) \
    P(kPitchBend, 1, 0, "VST3_PitchBend", Linear(-1.0f, 1.0f)) \
    P(kCtrlModWheel, 1, 0, "VST3_CtrlModWheel", Raw()) \
    P(kSustainPedal, 1, 0, "VST3_CtrlSustainOnOff", Raw()) \
    P(kAllNotesOff, 1, 0, "VST3_CtrlAllNotesOff", Raw()) \
    P(kAfterTouch, 1, 0, "VST3_AfterTouch", Raw()) \
    P(kPanicId, 1, 0, "Panic", Stepped(2)) \
    P(kPresetLoadingId, 1, 0, "PresetLoading", Stepped(2)) \
    P(kGuiVisibleId, 1, 0, "GUI Visible", Raw()) \
    P(kMasterVolumeId, 1, 0, "Synth_Master_Volume", Exponential(-3.0f, -60.0f, 0.0f).StartingAt(0.0f)) \
    P(kMpeEnabled, 1, 0, "MPE_Enabled", Stepped(2)) \
    P(kMpePitchRange, 1, 0, "MPE_PitchRange", Linear(2.0f, 96.0f)) \
    P(kMpeSlideMode, 1, 0, "MPE_SlideMode", Stepped(3)) \
    P(kMpeGlobalBrightness, 1, 0, "MPE_GlobalBrightness", Raw()) \
    P(kMtsHasMasterId, 1, 0, "MTS_HasMaster", Stepped(2)) \
    P(kMtsRetuningMode, 1, 0, "MTS_Retuning_Mode", Stepped(2)) \
    P(kVuLevelLeftId, 1, 0, "VU_LevelLeft", Raw()) \
    P(kVuLevelRightId, 1, 0, "VU_LevelRight", Raw()) \
    P(kMpePitchBend0, 16, 0, "MPE_PitchBend_", Linear(-1.0f, 1.0f).StartingAt(0.0f)) \
    P(kMpeAftertouch0, 16, 0, "MPE_Aftertouch_", Raw()) \
    P(kMpeBrightness0, 16, 0, "MPE_Brightness_", Raw()) \
    P(kPlayMode, 1, 0, "PlayMode", Stepped(9)) \
    P(kLfoMode1, 1, 0, "LfoMode1", Stepped(3)) \
    P(kLfoMode2, 1, 0, "LfoMode2", Stepped(3)) \
    P(kLfoRateType1, 1, 0, "LfoRateType1", Stepped(4)) \
    P(kLfoRateType2, 1, 0, "LfoRateType2", Stepped(4)) \
    P(kPan, 1, 0, "Pan", Raw()) \
    P(kDetune, 1, 0, "Detune", Reverse(-0.52f, 0.52f)) \
    P(kSubOscRateType, 1, 0, "SubOscRateType", Stepped(4)) \
    P(kFeet1, 1, 0, "Feet1", Stepped(6)) \
    P(kFeet2, 1, 0, "Feet2", Stepped(6)) \
    P(kMix, 1, 0, "Mix", Linear(0.0f, 2.0f)) \
    P(kBrilliance, 1, 0, "Brilliance", Raw()) \
    P(kResonance, 1, 0, "Resonance", Raw()) \
    P(kKeyFollowLowBrill, 1, 0, "KeyFollowLowBrill", Linear(-1.0f, 1.0f)) \
    P(kKeyFollowHighBrill, 1, 0, "KeyFollowHighBrill", Linear(-1.0f, 1.0f)) \
    P(kKeyFollowLowLevel, 1, 0, "KeyFollowLowLevel", Linear(-1.0f, 1.0f)) \
    P(kKeyFollowHighLevel, 1, 0, "KeyFollowHighLevel", Linear(-1.0f, 1.0f)) \
    P(kInitialPitchBend, 1, 0, "InitialPitchBend", Reverse(0.0f, 1.0f)) \
    P(kArpRateType, 1, 0, "ArpRateType", Stepped(4)) \
    P(kPitchBendCourse, 1, 0, "PitchBendCourse", Stepped(25)) \
    P(kMasterTune, 1, 0, "MasterTune", Linear(10.0f / 11.0f, 12.0f / 11.0f)) \
    P(kExpPedal, 1, 0, "ExpPedal", Raw()) \
    P(kReleaseOffset, 1, 0, "ReleaseOffset", Exponential(3.1f, 0.0f, 9.0f)) \
    P(kGlideTime, 1, 0, "GlideTime", Exponential(6.3333f, 0.0f, 2.0f)) \
    P(kSustainSwitch, 1, 0, "SustainSwitch", Stepped(2)) \
    P(kReleaseMode, 1, 0, "ReleaseMode", Stepped(2)) \
    P(kPortaGlissSwitch, 1, 0, "PortaGlissSwitch", Stepped(2)) \
    P(kGlissSwitch, 1, 0, "GlissSwitch", Stepped(2)) \
    P(kUnisonOn, 1, 0, "UnisonOn", Stepped(2)) \
    P(kUnisonVoiceNb, 1, 0, "UnisonVoiceNb", Stepped(8, 1.0f)) \
    P(kUnisonDetune, 1, 0, "UnisonDetune", Linear(0.0f, 0.5f)) \
    P(kEnvelopeMode, 1, 0, "EnvelopeMode", Stepped(2)) \
    P(kNoiseMode, 1, 0, "NoiseMode", Stepped(2)) \
    P(kEnvTimeDispAmt1, 1, 0, "EnvTimeDispAmt1", Raw()) \
    P(kEnvTimeDispAmt2, 1, 0, "EnvTimeDispAmt2", Raw()) \
    P(kModDispAmt1, 1, 0, "ModDispAmt1", Raw()) \
    P(kModDispAmt2, 1, 0, "ModDispAmt2", Raw()) \
    P(kFunction1Mode, 1, 0, "Function1_Mode", Stepped(3)) \
    P(kFunction2Mode, 1, 0, "Function2_Mode", Stepped(3)) \
    P(kFunction3Mode, 1, 0, "Function3_Mode", Stepped(3)) \
    P(kFunction1RateType, 1, 0, "Function1_RateType", Stepped(4)) \
    P(kFunction2RateType, 1, 0, "Function2_RateType", Stepped(4)) \
    P(kFunction3RateType, 1, 0, "Function3_RateType", Stepped(4)) \
    P(kFunction1IsPoly, 1, 0, "Function1_IsPoly", Stepped(2)) \
    P(kFunction2IsPoly, 1, 0, "Function2_IsPoly", Stepped(2)) \
    P(kFunction3IsPoly, 1, 0, "Function3_IsPoly", Stepped(2)) \
    P(kDispersionPitch1, 1, 0, "Dispersion_Pitch1", Raw()) \
    P(kDispersionPW1, 1, 0, "Dispersion_PW1", Raw()) \
    P(kDispersionHPCutoff1, 1, 0, "Dispersion_HPCutoff1", Raw()) \
    P(kDispersionHPRes1, 1, 0, "Dispersion_HPRes1", Raw()) \
    P(kDispersionLPCutoff1, 1, 0, "Dispersion_LPCutoff1", Raw()) \
    P(kDispersionLPRes1, 1, 0, "Dispersion_LPRes1", Raw()) \
    P(kDispersionVcfEnv1Attack, 1, 0, "Dispersion_VcfEnv1Attack", Raw()) \
    P(kDispersionVcfEnv1Decay, 1, 0, "Dispersion_VcfEnv1Decay", Raw()) \
    P(kDispersionVcfEnv1Release, 1, 0, "Dispersion_VcfEnv1Release", Raw()) \
    P(kDispersionVcaEnv1Attack, 1, 0, "Dispersion_VcaEnv1Attack", Raw()) \
    P(kDispersionVcaEnv1Decay, 1, 0, "Dispersion_VcaEnv1Decay", Raw()) \
    P(kDispersionVcaEnv1Release, 1, 0, "Dispersion_VcaEnv1Release", Raw()) \
    P(kDispersionSine1, 1, 0, "Dispersion_Sine1", Raw()) \
    P(kDispersionInitialBrilliance1, 1, 0, "Dispersion_InitialBrilliance1", Raw()) \
    P(kDispersionInitialLevel1, 1, 0, "Dispersion_InitialLevel1", Raw()) \
    P(kDispersionPitch2, 1, 0, "Dispersion_Pitch2", Raw()) \
    P(kDispersionPW2, 1, 0, "Dispersion_PW2", Raw()) \
    P(kDispersionHPCutoff2, 1, 0, "Dispersion_HPCutoff2", Raw()) \
    P(kDispersionHPRes2, 1, 0, "Dispersion_HPRes2", Raw()) \
    P(kDispersionLPCutoff2, 1, 0, "Dispersion_LPCutoff2", Raw()) \
    P(kDispersionLPRes2, 1, 0, "Dispersion_LPRes2", Raw()) \
    P(kDispersionVcfEnv2Attack, 1, 0, "Dispersion_VcfEnv2Attack", Raw()) \
    P(kDispersionVcfEnv2Decay, 1, 0, "Dispersion_VcfEnv2Decay", Raw()) \
    P(kDispersionVcfEnv2Release, 1, 0, "Dispersion_VcfEnv2Release", Raw()) \
    P(kDispersionVcaEnv2Attack, 1, 0, "Dispersion_VcaEnv2Attack", Raw()) \
    P(kDispersionVcaEnv2Decay, 1, 0, "Dispersion_VcaEnv2Decay", Raw()) \
    P(kDispersionVcaEnv2Release, 1, 0, "Dispersion_VcaEnv2Release", Raw()) \
    P(kDispersionSine2, 1, 0, "Dispersion_Sine2", Raw()) \
    P(kDispersionModLfoPW1, 1, 0, "Dispersion_ModLfoPW1", Raw()) \
    P(kDispersionModLfoPW2, 1, 0, "Dispersion_ModLfoPW2", Raw()) \
    P(kDispersionInitialBrilliance2, 1, 0, "Dispersion_InitialBrilliance2", Raw()) \
    P(kDispersionInitialLevel2, 1, 0, "Dispersion_InitialLevel2", Raw()) \
    P(kDispersionModAfterTouchVcaLevel1, 1, 0, "Dispersion_ModAfterTouchVcaLevel1", Raw()) \
    P(kDispersionModAfterTouchVcaLevel2, 1, 0, "Dispersion_ModAfterTouchVcaLevel2", Raw()) \
    P(kDispersionModAfterTouchCutoff1, 1, 0, "Dispersion_ModAfterTouchCutoff1", Raw()) \
    P(kDispersionModAfterTouchCutoff2, 1, 0, "Dispersion_ModAfterTouchCutoff2", Raw()) \
    P(kDispersionModSubOscVCO1, 1, 0, "Dispersion_ModSubOscVCO1", Raw()) \
    P(kDispersionModSubOscVCO2, 1, 0, "Dispersion_ModSubOscVCO2", Raw()) \
    P(kDispersionModSubOscVCF1, 1, 0, "Dispersion_ModSubOscVCF1", Raw()) \
    P(kDispersionModSubOscVCF2, 1, 0, "Dispersion_ModSubOscVCF2", Raw()) \
    P(kDispersionModSubOscVCA1, 1, 0, "Dispersion_ModSubOscVCA1", Raw()) \
    P(kDispersionModSubOscVCA2, 1, 0, "Dispersion_ModSubOscVCA2", Raw()) \
    P(kDispersionLed1, 8, 1, "DispersionLed", Raw()) \
    P(kHardwarePresetChannel1, 1, 0, "Hardware Preset Channel 1", Raw()) \
    P(kHardwarePresetChannel2, 1, 0, "Hardware Preset Channel 2", Raw()) \
    P(kPolyMaxAllowedCpu, 1, 0, "PolyMaxAllowedCPU", Linear(0.0f, 100.0f)) \
    P(kLimitedPolyphonyDisplay, 1, 0, "LimitedPolyphonyDisplay", Stepped(8, 1.0f))

// The first own parameter's engine index: every module parameter comes before it.
inline constexpr uint32_t kFirstOwnId = 7102;

// Engine indices of the own parameters. A run's id is its first member's; k<Id>_Last its last.
enum EOwnId : uint32_t
{
    kOwnIdsBefore = kFirstOwnId - 1,
#define TARSYN_OWN_ID(id, count, first, name, shape) id, id##_Last = id + (count) - 1,
    TARSYN_OWN_PARAMETERS(TARSYN_OWN_ID)
#undef TARSYN_OWN_ID
    kOwnIdsEnd
};

// The ids of each layer (0, 1) and of each function generator (0 to 2).
inline constexpr EOwnId kLfoModeOf[2] = { kLfoMode1, kLfoMode2 };
inline constexpr EOwnId kLfoRateTypeOf[2] = { kLfoRateType1, kLfoRateType2 };
inline constexpr EOwnId kFunctionModeOf[3] = { kFunction1Mode, kFunction2Mode, kFunction3Mode };
inline constexpr EOwnId kFunctionRateTypeOf[3] = { kFunction1RateType, kFunction2RateType, kFunction3RateType };
inline constexpr EOwnId kFunctionIsPolyOf[3] = { kFunction1IsPoly, kFunction2IsPoly, kFunction3IsPoly };

struct OwnParameterRow
{
    uint32_t id;
    uint32_t count;
    uint32_t firstSuffix;
    std::string_view name;
    OwnParameterShape shape;
};

inline constexpr OwnParameterRow kOwnParameterRows[] = {
#define TARSYN_OWN_ROW(id, count, first, name, shape) { id, count, first, name, OwnShape::shape },
    TARSYN_OWN_PARAMETERS(TARSYN_OWN_ROW)
#undef TARSYN_OWN_ROW
};

inline constexpr uint32_t kOwnParameterCount = kOwnIdsEnd - kFirstOwnId;
static_assert(kOwnParameterCount == 165, "the plug-in binds 165 own parameters");

} // namespace Orvessa::Processor
