// The shipped contents description read without the engine: the host, instrument and voice
// module parameters have the kinds and ranges the instrument defines for them, in plain units,
// checked against the mapping formulas computed here.

#include "ContentDocumentSupport.h"

#include "wrapperlib/src/Params/ParamDescriptor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace Orvessa::WrapperLib;

namespace {

enum class EKind
{
    kRaw,         // plain = normalised
    kLinear,      // a + (b - a) x
    kReverse,     // a + (b - a)(1 - x)
    kExponential, // a + (b - a)(e^(kx) - 1)/(e^k - 1)
    kPolynomial,  // a + (b - a) x^k
    kStepped,     // `steps` values from `first` on
};

struct SPartRange
{
    const char* name;
    EKind kind;
    double a = 0.0; // linear, reverse, exponential: the range; stepped: the step count
    double b = 0.0; // stepped: the first value
    double k = 0.0; // exponential: the coefficient
};

constexpr EKind kRaw = EKind::kRaw, kLinear = EKind::kLinear, kReverse = EKind::kReverse, kExp = EKind::kExponential,
                kPoly = EKind::kPolynomial, kStepped = EKind::kStepped;

// The host, master and product parameters, as the instrument defines them; the loader's own
// (MPE, "GUI Visible", "PolyMaxAllowedCPU") and "Panic", declared as "VST3_CtrlAllSoundsOff",
// are left out.
const SPartRange kParameters[] = {
    { "VST3_PitchBend", kLinear, -1, 1 },
    { "VST3_CtrlModWheel", kRaw },
    { "VST3_CtrlSustainOnOff", kRaw },
    { "VST3_CtrlAllNotesOff", kRaw },
    { "VST3_AfterTouch", kRaw },
    { "VST3_CtrlAllSoundsOff", kStepped, 2, 0 },
    { "PresetLoading", kStepped, 2, 0 },
    { "Synth_Master_Volume", kExp, -60, 0, -3 },
    { "MPE_Enabled", kStepped, 2, 0 },
    { "MPE_PitchRange", kLinear, 2, 96 },
    { "MPE_SlideMode", kStepped, 3, 0 },
    { "MTS_HasMaster", kStepped, 2, 0 },
    { "MTS_Retuning_Mode", kStepped, 2, 0 },
    { "VU_LevelLeft", kRaw },
    { "VU_LevelRight", kRaw },
    { "FX_Routing", kStepped, 2, 0 },
    { "FX_Enable", kStepped, 2, 0 },
    { "__FX_InGainCompensated", kLinear, -40, 40 },
    { "PlayMode", kStepped, 9, 0 },
    { "LfoMode1", kStepped, 3, 0 },
    { "LfoMode2", kStepped, 3, 0 },
    { "LfoRateType1", kStepped, 4, 0 },
    { "LfoRateType2", kStepped, 4, 0 },
    { "Pan", kRaw },
    { "Detune", kReverse, -0.52, 0.52 },
    { "SubOscRateType", kStepped, 4, 0 },
    { "Feet1", kStepped, 6, 0 },
    { "Feet2", kStepped, 6, 0 },
    { "Mix", kLinear, 0, 2 },
    { "Brilliance", kRaw },
    { "Resonance", kRaw },
    { "KeyFollowLowBrill", kLinear, -1, 1 },
    { "KeyFollowHighBrill", kLinear, -1, 1 },
    { "KeyFollowLowLevel", kLinear, -1, 1 },
    { "KeyFollowHighLevel", kLinear, -1, 1 },
    { "InitialPitchBend", kReverse, 0, 1 },
    { "ArpRateType", kStepped, 4, 0 },
    { "PitchBendCourse", kStepped, 25, 0 },
    { "MasterTune", kLinear, 10.0 / 11.0, 12.0 / 11.0 },
    { "ExpPedal", kRaw },
    { "ReleaseOffset", kExp, 0, 9, 3.1 },
    { "GlideTime", kExp, 0, 2, 6.3333 },
    { "SustainSwitch", kStepped, 2, 0 },
    { "ReleaseMode", kStepped, 2, 0 },
    { "PortaGlissSwitch", kStepped, 2, 0 },
    { "GlissSwitch", kStepped, 2, 0 },
    { "UnisonOn", kStepped, 2, 0 },
    { "UnisonVoiceNb", kStepped, 8, 1 },
    { "UnisonDetune", kLinear, 0, 0.5 },
    { "EnvelopeMode", kStepped, 2, 0 },
    { "NoiseMode", kStepped, 2, 0 },
    { "EnvTimeDispAmt1", kRaw },
    { "EnvTimeDispAmt2", kRaw },
    { "ModDispAmt1", kRaw },
    { "ModDispAmt2", kRaw },
    { "Function1_Mode", kStepped, 3, 0 },
    { "Function2_Mode", kStepped, 3, 0 },
    { "Function3_Mode", kStepped, 3, 0 },
    { "Function1_RateType", kStepped, 4, 0 },
    { "Function2_RateType", kStepped, 4, 0 },
    { "Function3_RateType", kStepped, 4, 0 },
    { "Function1_IsPoly", kStepped, 2, 0 },
    { "Function2_IsPoly", kStepped, 2, 0 },
    { "Function3_IsPoly", kStepped, 2, 0 },
    { "Dispersion_Pitch1", kRaw },
    { "Dispersion_ModSubOscVCA2", kRaw },
    { "DispersionLed1", kRaw },
    { "DispersionLed8", kRaw },
    { "Hardware Preset Channel 1", kRaw },
    { "Hardware Preset Channel 2", kRaw },
    { "LimitedPolyphonyDisplay", kStepped, 8, 1 },
    // The voice modules of both layers, the wah and the output amplifier. The envelope modes are
    // the two-state switches the instrument makes of them; the filter envelope's release has the
    // exponent the voices play with once their first block has applied the mode.
    { "VcfEnv1_Release", kExp, 0.0025, 11, 6 },
    { "VcfEnv2_Release", kExp, 0.0025, 11, 6 },
    { "VcaEnv1_EnvelopeMode", kStepped, 2, 0 },
    { "VcaEnv2_EnvelopeMode", kStepped, 2, 0 },
    { "VcfEnv1_EnvelopeMode", kStepped, 2, 0 },
    { "VcfEnv2_EnvelopeMode", kStepped, 2, 0 },
    { "VCO1_Freq", kLinear, 0.01, 40000 },
    { "VCO2_Freq", kLinear, 0.01, 40000 },
    { "VCO1_GenerateOutput", kStepped, 2, 0 },
    { "VCO2_GenerateOutput", kStepped, 2, 0 },
    { "VCO1_PWM", kRaw },
    { "VCO2_PWM", kRaw },
    { "VCO1_PW", kPoly, 0, 1, 1.5 },
    { "VCO2_PW", kPoly, 0, 1, 1.5 },
    { "VCO1_SquareOn", kStepped, 2, 0 },
    { "VCO2_SquareOn", kStepped, 2, 0 },
    { "VCO1_TriOn", kStepped, 2, 0 },
    { "VCO2_TriOn", kStepped, 2, 0 },
    { "VCO1_SawOn", kStepped, 2, 0 },
    { "VCO2_SawOn", kStepped, 2, 0 },
    { "VCO1_NoiseLevel", kLinear, 0, 1 },
    { "VCO2_NoiseLevel", kLinear, 0, 1 },
    { "VCO1___PitchDisp", kLinear, -1, 1 },
    { "VCO2___PitchDisp", kLinear, -1, 1 },
    { "VCO1___PWDisp", kLinear, -1, 1 },
    { "VCO2___PWDisp", kLinear, -1, 1 },
    { "VCO1___SineDisp", kLinear, -1, 1 },
    { "VCO2___SineDisp", kLinear, -1, 1 },
    { "VCO1___PWMDisp", kLinear, -1, 1 },
    { "VCO2___PWMDisp", kLinear, -1, 1 },
    { "VCO1_PitchDispAmt", kExp, 0, 1, 4.74 },
    { "VCO2_PitchDispAmt", kExp, 0, 1, 4.74 },
    { "VCO1_PWDispAmt", kRaw },
    { "VCO2_PWDispAmt", kRaw },
    { "VCO1_SineDispAmt", kRaw },
    { "VCO2_SineDispAmt", kRaw },
    { "VCO1_ModDispAmt", kRaw },
    { "VCO2_ModDispAmt", kRaw },
    { "VCF1_LpfOn", kStepped, 2, 0 },
    { "VCF2_LpfOn", kStepped, 2, 0 },
    { "VCF1_HpfOn", kStepped, 2, 0 },
    { "VCF2_HpfOn", kStepped, 2, 0 },
    { "VCF1_LpfCutoffFreq", kExp, 1, 40000, 5.2 },
    { "VCF2_LpfCutoffFreq", kExp, 1, 40000, 5.2 },
    { "VCF1_HpfCutoffFreq", kExp, 1, 40000, 5.2 },
    { "VCF2_HpfCutoffFreq", kExp, 1, 40000, 5.2 },
    { "VCF1_LpfResonance", kRaw },
    { "VCF2_LpfResonance", kRaw },
    { "VCF1_HpfResonance", kRaw },
    { "VCF2_HpfResonance", kRaw },
    { "VCF1_Brilliance", kRaw },
    { "VCF2_Brilliance", kRaw },
    { "VCF1_Resonance", kRaw },
    { "VCF2_Resonance", kRaw },
    { "VCF1_KeytrackFreq", kLinear, 0, 40000 },
    { "VCF2_KeytrackFreq", kLinear, 0, 40000 },
    { "VCF1_KeyFollowLow", kLinear, -1, 1 },
    { "VCF2_KeyFollowLow", kLinear, -1, 1 },
    { "VCF1_KeyFollowHigh", kLinear, -1, 1 },
    { "VCF2_KeyFollowHigh", kLinear, -1, 1 },
    { "VCF1_KeyFollowNote", kRaw },
    { "VCF2_KeyFollowNote", kRaw },
    { "VCF1_InitialBrilliance", kExp, 0, 0.5, 1.85 },
    { "VCF2_InitialBrilliance", kExp, 0, 0.5, 1.85 },
    { "VCF1_Velocity", kExp, 0, 1, 9 },
    { "VCF2_Velocity", kExp, 0, 1, 9 },
    { "VCF1_CutoffDispAmt", kRaw },
    { "VCF2_CutoffDispAmt", kRaw },
    { "VCF1_ResonanceDispAmt", kRaw },
    { "VCF2_ResonanceDispAmt", kRaw },
    { "VCF1___LPCutoffDisp", kLinear, -1, 1 },
    { "VCF2___LPCutoffDisp", kLinear, -1, 1 },
    { "VCF1___LPResonanceDisp", kLinear, -1, 1 },
    { "VCF2___LPResonanceDisp", kLinear, -1, 1 },
    { "VCF1___HPCutoffDisp", kLinear, -1, 1 },
    { "VCF2___HPCutoffDisp", kLinear, -1, 1 },
    { "VCF1___HPResonanceDisp", kLinear, -1, 1 },
    { "VCF2___HPResonanceDisp", kLinear, -1, 1 },
    { "VCA1_VcfLevel", kRaw },
    { "VCA2_VcfLevel", kRaw },
    { "VCA1_SineLevel", kRaw },
    { "VCA2_SineLevel", kRaw },
    { "VCA1_VcaLevel", kRaw },
    { "VCA2_VcaLevel", kRaw },
    { "VCA1_Panning", kRaw },
    { "VCA2_Panning", kRaw },
    { "VCA1_KeyFollowLow", kLinear, -1, 1 },
    { "VCA2_KeyFollowLow", kLinear, -1, 1 },
    { "VCA1_KeyFollowHigh", kLinear, -1, 1 },
    { "VCA2_KeyFollowHigh", kLinear, -1, 1 },
    { "VCA1_KeyFollowNote", kRaw },
    { "VCA2_KeyFollowNote", kRaw },
    { "VCA1_InitialLevel", kExp, 0, 1, 2.88 },
    { "VCA2_InitialLevel", kExp, 0, 1, 2.88 },
    { "VCA1_Velocity", kExp, 0, 1, 9 },
    { "VCA2_Velocity", kExp, 0, 1, 9 },
    { "VCA1_Channel", kStepped, 2, 0 },
    { "VCA2_Channel", kStepped, 2, 0 },
    { "Wah_Cutoff", kRaw },
    { "Wah_Bypass", kStepped, 2, 0 },
    { "HWOutput_Volume", kRaw },
    { "HWOutput_FootPedal", kRaw },
    { "HWOutput_On", kStepped, 2, 0 },
    { "VcaEnv1_Attack", kExp, 0.0025, 0.885, 5 },
    { "VcaEnv2_Attack", kExp, 0.0025, 0.885, 5 },
    { "VcaEnv1_Decay", kExp, 0.0025, 7.35, 6 },
    { "VcaEnv2_Decay", kExp, 0.0025, 7.35, 6 },
    { "VcaEnv1_Sustain", kRaw },
    { "VcaEnv2_Sustain", kRaw },
    { "VcaEnv1_Release", kExp, 0.0025, 11.5, 6 },
    { "VcaEnv2_Release", kExp, 0.0025, 11.5, 6 },
    { "VcaEnv1_ReleaseOffset", kPoly, 0, 9, 2.3 },
    { "VcaEnv2_ReleaseOffset", kPoly, 0, 9, 2.3 },
    { "VcaEnv1_ADRMode", kRaw },
    { "VcaEnv2_ADRMode", kRaw },
    { "VcaEnv1_HardRetrig", kRaw },
    { "VcaEnv2_HardRetrig", kRaw },
    { "VcaEnv1_GateIn", kRaw },
    { "VcaEnv2_GateIn", kRaw },
    { "VcaEnv1_ControlRate", kRaw },
    { "VcaEnv2_ControlRate", kRaw },
    { "VcaEnv1_OutState", kStepped, 5, 0 },
    { "VcaEnv2_OutState", kStepped, 5, 0 },
    { "VcaEnv1_OutStatePhase", kRaw },
    { "VcaEnv2_OutStatePhase", kRaw },
    { "VcaEnv1_EnvTimeDispersionAmount", kRaw },
    { "VcaEnv2_EnvTimeDispersionAmount", kRaw },
    { "VcaEnv1___EnvAttackDispersion", kLinear, -1, 1 },
    { "VcaEnv2___EnvAttackDispersion", kLinear, -1, 1 },
    { "VcaEnv1___EnvDecayDispersion", kLinear, -1, 1 },
    { "VcaEnv2___EnvDecayDispersion", kLinear, -1, 1 },
    { "VcaEnv1___EnvReleaseDispersion", kLinear, -1, 1 },
    { "VcaEnv2___EnvReleaseDispersion", kLinear, -1, 1 },
    { "VcfEnv1_InitialLevel", kLinear, 0, -0.5686719 },
    { "VcfEnv2_InitialLevel", kLinear, 0, -0.5686719 },
    { "VcfEnv1_AttackLevel", kExp, 0, 1, 1.5 },
    { "VcfEnv2_AttackLevel", kExp, 0, 1, 1.5 },
    { "VcfEnv1_Attack", kExp, 0.0025, 0.58, 5 },
    { "VcfEnv2_Attack", kExp, 0.0025, 0.58, 5 },
    { "VcfEnv1_AttackCurve", kLinear, -20, 20 },
    { "VcfEnv2_AttackCurve", kLinear, -20, 20 },
    { "VcfEnv1_Decay", kExp, 0.0025, 8.75, 6 },
    { "VcfEnv2_Decay", kExp, 0.0025, 8.75, 6 },
    { "VcfEnv1_DecayCurve", kLinear, -20, 20 },
    { "VcfEnv2_DecayCurve", kLinear, -20, 20 },
    { "VcfEnv1_Sustain", kRaw },
    { "VcfEnv2_Sustain", kRaw },
    { "VcfEnv1_ReleaseOffset", kPoly, 0, 9, 2.3 },
    { "VcfEnv2_ReleaseOffset", kPoly, 0, 9, 2.3 },
    { "VcfEnv1_ReleaseCurve", kLinear, -20, 20 },
    { "VcfEnv2_ReleaseCurve", kLinear, -20, 20 },
    { "VcfEnv1_ADRMode", kRaw },
    { "VcfEnv2_ADRMode", kRaw },
    { "VcfEnv1_HardRetrig", kRaw },
    { "VcfEnv2_HardRetrig", kRaw },
    { "VcfEnv1_GateIn", kRaw },
    { "VcfEnv2_GateIn", kRaw },
    { "VcfEnv1_ControlRate", kRaw },
    { "VcfEnv2_ControlRate", kRaw },
    { "VcfEnv1_OutState", kStepped, 5, 0 },
    { "VcfEnv2_OutState", kStepped, 5, 0 },
    { "VcfEnv1_OutStatePhase", kRaw },
    { "VcfEnv2_OutStatePhase", kRaw },
    { "VcfEnv1_EnvTimeDispersionAmount", kRaw },
    { "VcfEnv2_EnvTimeDispersionAmount", kRaw },
    { "VcfEnv1___EnvAttackDispersion", kLinear, -1, 1 },
    { "VcfEnv2___EnvAttackDispersion", kLinear, -1, 1 },
    { "VcfEnv1___EnvDecayDispersion", kLinear, -1, 1 },
    { "VcfEnv2___EnvDecayDispersion", kLinear, -1, 1 },
    { "VcfEnv1___EnvReleaseDispersion", kLinear, -1, 1 },
    { "VcfEnv2___EnvReleaseDispersion", kLinear, -1, 1 },
};

double Expected(const SPartRange& part, double x)
{
    switch (part.kind)
    {
    case EKind::kRaw: return x;
    case EKind::kLinear: return part.a + (part.b - part.a) * x;
    case EKind::kReverse: return part.a + (part.b - part.a) * (1.0 - x);
    case EKind::kExponential: return part.a + (part.b - part.a) * std::expm1(part.k * x) / std::expm1(part.k);
    case EKind::kPolynomial: return part.a + (part.b - part.a) * std::pow(x, part.k);
    case EKind::kStepped: break;
    }
    return 0.0;
}

class TarsynDocumentRanges : public WrapperTest::ContentDocument
{
};

} // namespace

TEST_F(TarsynDocumentRanges, ParametersHaveTheInstrumentsKindsAndRanges)
{
    ASSERT_EQ(Read(TestSupport::ReadWholeFile(std::string(TARSYN_RESOURCES_DIR) + "/Tarsyn V4.xml"), true, "Tarsyn V4.xml"), 1);
    for (const SPartRange& part : kParameters)
    {
        const ParamDescriptor& d = Param(part.name);
        if (part.kind == EKind::kStepped)
        {
            ASSERT_TRUE(d.mDiscrete && d.mItems != nullptr) << part.name;
            ASSERT_EQ(d.mItems->mTexts.size(), static_cast<std::size_t>(part.a)) << part.name;
            // Numbered items carry the step's own value.
            for (std::size_t i = 0; i < d.mItems->mTexts.size(); ++i)
            {
                const std::string& text = d.mItems->mTexts[i];
                char* end = nullptr;
                const double number = std::strtod(text.c_str(), &end);
                if (end != text.c_str() && *end == '\0')
                {
                    EXPECT_EQ(number, part.b + static_cast<double>(i)) << part.name << " item " << i;
                }
            }
            continue;
        }
        ASSERT_FALSE(d.mDiscrete) << part.name;
        for (const double x : { 0.0, 0.25, 0.5, 0.9, 1.0 })
        {
            const Orvessa::MappingTools::PotardMappingValue& m = d.mMapping;
            const float position = m.mFlipped ? 1.0f - static_cast<float>(x) : static_cast<float>(x);
            const float shaped = m.mActiveMapping->Map(position);
            const double plain = m.mIsAbsolute ? shaped : m.mMin + shaped * (m.mMax - m.mMin);
            const double expected = Expected(part, x);
            EXPECT_NEAR(plain, expected, 1e-4 * std::max(1.0, std::fabs(expected))) << part.name << " at " << x;
        }
    }
}
