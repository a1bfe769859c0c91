// The shipped contents description read without the engine: every parameter of the host, the
// instrument and its modules, the modulation generators, the matrix, the curves and the effects
// rack's slots has the kind and range its module defines for it, in plain units, checked against
// the mapping formulas computed here.

#include "ContentDocumentSupport.h"

#include "wrapperlib/src/Params/ParamDescriptor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

using namespace Orvessa::WrapperLib;

namespace {

enum class EKind
{
    kRaw,         // plain = normalised
    kLinear,      // a + (b - a) x
    kReverse,     // a + (b - a)(1 - x)
    kExponential, // a + (b - a)(e^(kx) - 1)/(e^k - 1)
    kExpReversed, // a + (b - a)(e^(k(1 - x)) - 1)/(e^k - 1)
    kPolynomial,  // a + (b - a) x^k
    kStepped,     // `steps` values from `first` on
};

struct SPartRange
{
    std::string name;
    EKind kind;
    double a = 0.0; // linear, reverse, exponential: the range; stepped: the step count
    double b = 0.0; // stepped: the first value
    double k = 0.0; // exponential: the coefficient
};

constexpr EKind kRaw = EKind::kRaw, kLinear = EKind::kLinear, kReverse = EKind::kReverse, kExp = EKind::kExponential,
                kExpReversed = EKind::kExpReversed, kPoly = EKind::kPolynomial, kStepped = EKind::kStepped;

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

using Rows = std::vector<SPartRange>;

// `stem`1 to `stem``count`, all of one kind.
Rows Numbered(const std::string& stem, int count, SPartRange kind)
{
    Rows rows;
    for (int i = 1; i <= count; ++i)
    {
        kind.name = stem + std::to_string(i);
        rows.push_back(kind);
    }
    return rows;
}

Rows Join(std::initializer_list<Rows> parts)
{
    Rows rows;
    for (const Rows& part : parts)
        rows.insert(rows.end(), part.begin(), part.end());
    return rows;
}

// `base` with the rows an owner re-ranges put in place of the base's rows of the same name.
Rows Reranged(Rows base, const Rows& changes)
{
    for (const SPartRange& change : changes)
    {
        const auto row = std::find_if(base.begin(), base.end(), [&](const SPartRange& r) { return r.name == change.name; });
        if (row == base.end())
            ADD_FAILURE() << "no row " << change.name << " to re-range";
        else
            *row = change;
    }
    return base;
}

// The fourteen parameters of every modulation generator.
const Rows kGenerator = {
    { "Mode", kStepped, 3, 0 },
    { "MidiSync", kRaw },
    { "RateUnSynced", kRaw },
    { "RateSynced", kStepped, 9, 0 },
    { "AllRateSynced", kStepped, 27, 0 },
    { "RateSyncedType", kStepped, 3, 0 },
    { "PhaseInit", kLinear, 0, 360 },
    { "KbTracking", kRaw },
    { "KbTrackingAmount", kRaw },
    { "KbTrackingFreq", kLinear, 1, 40000 },
    { "GateIn", kRaw },
    { "ControlRate", kRaw },
    { "SppHardFollow", kRaw },
    { "Swing", kLinear, 50, 75 },
};

const Rows kVoiceLfo = Join({ kGenerator, { { "Waveform", kStepped, 6, 0 } } });

// A drawn curve of `points` points.
Rows Curve(int points)
{
    return Join({
        {
            { "LastActivePointIndex", kStepped, static_cast<double>(points), 0 },
            { "RandomAmount", kRaw },
            { "Bipolar", kStepped, 2, 0 },
            { "Scale", kLinear, -1, 1 },
            { "FeedbackNextPoint", kStepped, static_cast<double>(points), 0 },
            { "FeedbackPositionInSegment", kRaw },
            { "TensionMode", kStepped, 2, 0 },
        },
        Numbered("PointX", points, { "", kRaw }),
        Numbered("PointY", points, { "", kRaw }),
        Numbered("Tension", points - 1, { "", kLinear, -1000, 1000 }),
        Numbered("RandomX", points, { "", kRaw }),
        Numbered("RandomY", points, { "", kRaw }),
    });
}

// The amplifier envelope as the ring modulator holds it: its own time ranges, the mode left at 2.
const Rows kRingModEnvelope = {
    { "Attack", kExpReversed, 0.003, 3, 7 },
    { "Decay", kExpReversed, 0.007, 4.5, 8 },
    { "Sustain", kRaw },
    { "Release", kExp, 0.0025, 11.5, 6 },
    { "ReleaseOffset", kPoly, 0, 9, 2.3 },
    { "ADRMode", kRaw },
    { "HardRetrig", kRaw },
    { "GateIn", kRaw },
    { "ControlRate", kRaw },
    { "OutState", kStepped, 5, 0 },
    { "OutStatePhase", kRaw },
    { "EnvelopeMode", kStepped, 3, 0 },
    { "EnvTimeDispersionAmount", kRaw },
    { "__EnvAttackDispersion", kLinear, -1, 1 },
    { "__EnvDecayDispersion", kLinear, -1, 1 },
    { "__EnvReleaseDispersion", kLinear, -1, 1 },
};

// Matrix destinations whose route amounts run from 1 down to -1.
bool IsInvertedDestination(int d)
{
    return d == 1 || (d >= 3 && d <= 8) || (d >= 66 && d <= 70);
}

Rows Matrix()
{
    Rows amounts;
    Rows activations;
    for (int d = 0; d < 87; ++d)
        for (int s = 0; s < 22; ++s)
        {
            const std::string stem = "Modulations_Dst" + std::to_string(d + 1) + "_Src" + std::to_string(s + 1);
            amounts.push_back({ stem + "_Amount", IsInvertedDestination(d) ? kReverse : kLinear, -1, 1 });
            // On above one half: the switch's two steps.
            activations.push_back({ stem + "_Activated", kStepped, 2, 0 });
        }
    return Join({ amounts, activations });
}

Rows Prefixed(const std::string& prefix, Rows rows)
{
    for (SPartRange& row : rows)
        row.name = prefix + row.name;
    return rows;
}

struct SModule
{
    std::vector<std::string> names;
    Rows rows;
};

// Modules whose parameters appear under each of several names: "name_parameter".
const std::vector<SModule>& Modules()
{
    static const std::vector<SModule> modules = {
        // "MelodicPattern" is left out: the arpeggiator has 16 patterns, the engine's stand-in 2,
        // and the description follows the engine.
        { { "Arp" },
          Join({ Reranged(kGenerator,
                          {
                              { "RateUnSynced", kExpReversed, 0.1, 50, 5 },
                              { "RateSynced", kStepped, 7, 0 },
                              { "AllRateSynced", kStepped, 7, 0 },
                          }),
                 {
                     { "OffOn", kStepped, 2, 0 },
                     { "Spread", kStepped, 4, 1 },
                     { "Hold", kStepped, 2, 0 },
                     { "HoldMode", kStepped, 2, 0 },
                     { "AllowDuplicatedNotes", kStepped, 3, 0 },
                     { "RepeatNote", kStepped, 4, 1 },
                     { "Gate", kRaw },
                     { "RetrigMode", kStepped, 4, 0 },
                     { "BarRetrigRates", kStepped, 15, 0 },
                     { "StepRetrigRates", kStepped, 16, 0 },
                     { "Transpose", kStepped, 73, -36 },
                     { "VelocityAmount", kLinear, -1, 1 },
                     { "RandomAmount", kRaw },
                     { "StartOffset", kStepped, 8, 0 },
                     { "ProgressMode", kStepped, 4, 0 },
                     { "OctaveMode", kStepped, 3, 0 },
                     { "PatternRepeat", kStepped, 33, 0 },
                     { "PitchScale", kStepped, 15, 0 },
                     { "UserScale", kStepped, 4096, 0 },
                     { "ScaleRootNote", kStepped, 12, 0 },
                     { "CurrentStepPhaseInRhythmicPattern", kLinear, 0, 16 },
                     { "CurrentMIDINote", kStepped, 129, 0 },
                     { "Pattern", kStepped, 7, 0 },
                 } }) },
        { { "TarsynLFO1", "TarsynLFO2" }, Reranged(kVoiceLfo, { { "RateUnSynced", kExp, 0.1, 127, 9 } }) },
        { { "SubOsc" },
          Reranged(kVoiceLfo,
                   {
                       { "RateUnSynced", kExpReversed, 0.5, 100, 4.8 },
                       { "RateSynced", kStepped, 10, 0 },
                       { "AllRateSynced", kStepped, 10, 0 },
                   }) },
        { { "RingMod_Lfo" }, Reranged(kVoiceLfo, { { "RateUnSynced", kReverse, 0.25, 2900 } }) },
        { { "RingMod" },
          Join({ { { "RingModLeft_", kLinear, 0, 1 }, { "RingModRight_", kLinear, 0, 1 } },
                 kRingModEnvelope,
                 {
                     { "DCBlockerL_ConfCutoff", kLinear, 1, 20 },
                     { "DCBlockerR_ConfCutoff", kLinear, 1, 20 },
                     { "Depth", kReverse, 0, 1 },
                     { "Amount", kReverse, 0, 1 },
                     { "Speed", kExpReversed, 0.25, 205, 7.8 },
                 } }) },
        { { "TarsynChorus_SlowLFO", "TarsynChorus_FastLFO" }, Reranged(kVoiceLfo, { { "RateUnSynced", kLinear, 0.001, 20 } }) },
        { { "TarsynChorus" },
          {
              { "Speed", kRaw },
              { "Depth", kRaw },
              { "Chorus", kStepped, 2, 0 },
              { "Tremolo", kStepped, 2, 0 },
          } },
        // The glider's other parameters have no declared kind to check.
        { { "Glider" }, { { "Time", kLinear, 0, 2 } } },
        { { "VCO1", "VCO2", "VCF1", "VCF2" }, Numbered("DispersionSeed", 4, { "", kStepped, 100, 0 }) },
        { { "VcfEnv1", "VcfEnv2", "VcaEnv1", "VcaEnv2" }, Numbered("DispersionSeed", 3, { "", kStepped, 100, 0 }) },
        { { "InitialLevelEnv1", "InitialLevelEnv2", "InitialBrillianceEnv1", "InitialBrillianceEnv2" },
          Join({ Prefixed("ADSRDisp_",
                          {
                              { "Attack", kRaw },
                              { "AttackCurve", kLinear, -20, 20 },
                              { "Decay", kExp, 0.002, 24.6, 6 },
                              { "DecayCurve", kLinear, -20, 20 },
                              { "Sustain", kRaw },
                              { "Release", kRaw },
                              { "ReleaseCurve", kLinear, -20, 20 },
                              { "ReleaseLink", kStepped, 2, 0 },
                              { "ADRMode", kRaw },
                              { "HardRetrig", kRaw },
                              { "GateIn", kRaw },
                              { "ControlRate", kRaw },
                              { "OutState", kStepped, 5, 0 },
                              { "OutStatePhase", kRaw },
                              { "_DispersionAttack", kLinear, -1, 1 },
                              { "_DispersionDecay", kLinear, -1, 1 },
                              { "_DispersionRelease", kLinear, -1, 1 },
                              { "DispersionAmount", kRaw },
                          }),
                 { { "DispersionSeed1", kStepped, 100, 0 } } }) },
        { { "VelocityCurve", "AfterTouchCurve", "ModWheelCurve", "KbdCurve" }, Curve(4) },
        { { "Function1", "Function2", "Function3" },
          Prefixed("MultiPointEnvelope_",
                   Join({ Reranged(kGenerator, { { "RateUnSynced", kExp, 0.1, 50, 3 } }),
                          Curve(64),
                          {
                              { "CntrlSrc", kRaw },
                              { "OutputValue", kLinear, -1, 1 },
                              { "Smooth", kLinear, 0.00001, 1 },
                              { "Destination", kRaw },
                              { "Amount", kLinear, -1, 1 },
                              { "GateOut", kRaw },
                              { "ConfResetToLastAfterOneIsFinished", kRaw },
                              { "LoopOn", kStepped, 2, 0 },
                              { "SustainPoint", kStepped, 64, 1 },
                              { "LoopStartPoint", kStepped, 64, 1 },
                              { "EnvMode", kStepped, 2, 0 },
                          } })) },
        { { "ModulationsHandler" },
          Join({ Matrix(),
                 Prefixed("ModMixer_Combinate_MapFunction_", Curve(12)),
                 {
                     { "ModMixer_Combinate_Operation", kStepped, 9, 0 },
                     { "ModMixer_Combinate_Amount", kRaw },
                     { "ModMixer_Combinate_BipolarRemap", kStepped, 2, 0 },
                     { "ModMixer_Operator", kStepped, 7, 0 },
                     { "ModAfterTouchCutoffVcf1", kExp, 0, 0.5, 1.1 },
                     { "ModAfterTouchCutoffVcf2", kExp, 0, 0.5, 1.1 },
                     { "ModAfterTouchVcaLevel1", kLinear, 0, 1.21 },
                     { "ModAfterTouchVcaLevel2", kLinear, 0, 1.21 },
                     { "ModSubOscVcoCoarse", kReverse, 0, 0.0425 },
                     { "ModSubOscVcfCutoff", kReverse, 0, 0.1175 },
                     { "ModSubOscVcaLevel", kExpReversed, 0, 0.54220194, 1.75 },
                     { "ModSubOscChannelPanning", kReverse, 0, 0.5 },
                     { "ModAfterTouchSubOscSpeed", kLinear, -0.575, 0 },
                     { "ModAfterTouchSubOscVco", kReverse, 0, 0.0425 },
                     { "ModAfterTouchSubOscVcf", kReverse, 0, 0.1075 },
                     { "ModAfterTouchSubOscChannelPanning", kReverse, 0, 0.5 },
                     { "AfterTouchMaster", kRaw },
                     { "ModWheel", kRaw },
                     { "ModWheelSubOscSpeed", kLinear, -0.5, 0 },
                     { "ModWheelSubOscVco", kReverse, 0, 0.0425 },
                     { "ModWheelSubOscVcf", kReverse, 0, 0.1425 },
                     { "ModWheelSubOscVca", kExpReversed, 0, 0.5985, 1.75 },
                     { "ModWheelSubOscPan", kReverse, 0, 0.5 },
                     { "ModMixer_Src1", kStepped, 15, 0 },
                     { "ModMixer_Src2", kStepped, 15, 0 },
                     { "ModMixer_MMOperator", kStepped, 7, 0 },
                     { "ModMixer_Dest1", kStepped, 88, 0 },
                     { "ModMixer_Dest2", kStepped, 88, 0 },
                     { "ModMixer_Dest3", kStepped, 88, 0 },
                     { "ModMixer_Amt1", kLinear, -1, 1 },
                     { "ModMixer_Amt2", kLinear, -1, 1 },
                     { "ModMixer_Amt3", kLinear, -1, 1 },
                     { "ModDispAmt1", kRaw },
                     { "ModDispAmt2", kRaw },
                     { "ModulationsEnable", kStepped, 2, 0 },
                     { "KeyboardEnable", kStepped, 2, 0 },
                 } }) },
        // The effect slots' own parameters.
        { { "FX1", "FX2", "FX3" },
          {
              { "ModuleType", kStepped, 17, 0 },
              { "Bypass", kStepped, 2, 0 },
              { "CopyOnBypass", kStepped, 2, 0 },
              { "CrossfadeOnBypass", kStepped, 2, 0 },
              { "FadeOnModuleChange", kStepped, 2, 0 },
              { "Dry_Wet", kRaw },
              { "StereoPan_LFOSimple_RateType", kStepped, 4, 0 },
              { "OctaverDelay_RateType", kStepped, 4, 0 },
              { "BrennicChorus_RateType", kStepped, 4, 0 },
              { "Delay_RateType", kStepped, 4, 0 },
              { "Phaser_RateType", kStepped, 4, 0 },
              { "FlangerVantreLite_RateType", kStepped, 4, 0 },
              { "Flanger_RateType", kStepped, 4, 0 },
              { "TranceGate_RateType", kStepped, 4, 0 },
              { "RoutingMode", kStepped, 2, 0 },
              { "SendLevel", kExp, -70, 0, -1.5 },
              { "Dry_Wet_Internal", kRaw },
          } },
        { { "FX4" }, { { "BypassUselessParam", kRaw } } },
    };
    return modules;
}

double Expected(const SPartRange& part, double x)
{
    switch (part.kind)
    {
    case EKind::kRaw: return x;
    case EKind::kLinear: return part.a + (part.b - part.a) * x;
    case EKind::kReverse: return part.a + (part.b - part.a) * (1.0 - x);
    case EKind::kExponential: return part.a + (part.b - part.a) * std::expm1(part.k * x) / std::expm1(part.k);
    case EKind::kExpReversed: return part.a + (part.b - part.a) * std::expm1(part.k * (1.0 - x)) / std::expm1(part.k);
    case EKind::kPolynomial: return part.a + (part.b - part.a) * std::pow(x, part.k);
    case EKind::kStepped: break;
    }
    return 0.0;
}

class TarsynDocumentRanges : public WrapperTest::ContentDocument
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Read(TestSupport::ReadWholeFile(std::string(TARSYN_RESOURCES_DIR) + "/Tarsyn V4.xml"), true, "Tarsyn V4.xml"), 1);
    }

    void ExpectRange(const std::string& name, const SPartRange& part)
    {
        const std::optional<uint32_t> id = Descriptors().FindParamId(name);
        ASSERT_TRUE(id) << name;
        const ParamDescriptor& d = Descriptors().GetDescriptor(*id);
        if (part.kind == EKind::kStepped)
        {
            ASSERT_TRUE(d.mDiscrete && d.mItems != nullptr) << name;
            ASSERT_EQ(d.mItems->mTexts.size(), static_cast<std::size_t>(part.a)) << name;
            // Numbered items carry the step's own value.
            for (std::size_t i = 0; i < d.mItems->mTexts.size(); ++i)
            {
                const std::string& text = d.mItems->mTexts[i];
                char* end = nullptr;
                const double number = std::strtod(text.c_str(), &end);
                if (end != text.c_str() && *end == '\0')
                {
                    EXPECT_EQ(number, part.b + static_cast<double>(i)) << name << " item " << i;
                }
            }
            return;
        }
        ASSERT_FALSE(d.mDiscrete) << name;
        for (const double x : { 0.0, 0.25, 0.5, 0.9, 1.0 })
        {
            const Orvessa::MappingTools::PotardMappingValue& m = d.mMapping;
            const float position = m.mFlipped ? 1.0f - static_cast<float>(x) : static_cast<float>(x);
            const float shaped = m.mActiveMapping->Map(position);
            const double plain = m.mIsAbsolute ? shaped : m.mMin + shaped * (m.mMax - m.mMin);
            const double expected = Expected(part, x);
            EXPECT_NEAR(plain, expected, 1e-4 * std::max(1.0, std::fabs(expected))) << name << " at " << x;
        }
    }
};

} // namespace

TEST_F(TarsynDocumentRanges, ParametersHaveTheInstrumentsKindsAndRanges)
{
    for (const SPartRange& part : kParameters)
        ExpectRange(part.name, part);
}

TEST_F(TarsynDocumentRanges, GeneratorsMatrixCurvesAndEffectSlotsHaveTheirModulesKindsAndRanges)
{
    for (const SModule& module : Modules())
        for (const std::string& name : module.names)
            for (const SPartRange& part : module.rows)
                ExpectRange(name + "_" + part.name, part);
}
