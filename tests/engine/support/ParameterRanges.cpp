#include "support/ParameterRanges.h"

#include "basictools/CException.h"
#include "basictools/math/mapping/PotardMappingUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <vector>

namespace Orvessa::Test {

namespace {

using EKind = SParameterRange::EKind;
using namespace Orvessa::MappingTools;

SParameterRange Raw()
{
    return {};
}

SParameterRange Mapped(int32_t code, float min, float max, float order = 0.0f)
{
    SParameterRange range;
    range.kind = EKind::kMapped;
    range.mappingCode = code;
    range.min = min;
    range.max = max;
    range.order = order;
    return range;
}

SParameterRange Linear(float min, float max)
{
    return Mapped(kCodeLinear, min, max);
}

SParameterRange Exponential(float k, float min, float max)
{
    return Mapped(kCodeExp, min, max, k);
}

SParameterRange Stepped(uint32_t steps, float first = 0.0f)
{
    SParameterRange range;
    range.kind = EKind::kStepped;
    range.steps = steps;
    range.first = first;
    range.min = first;
    range.max = first + static_cast<float>(steps - 1);
    return range;
}

SParameterRange Switch()
{
    return Stepped(2);
}

using RangeTable = std::unordered_map<std::string, SParameterRange>;

void AddInstrumentParameters(RangeTable& table)
{
    const std::pair<const char*, SParameterRange> entries[] = {
        { "VST3_PitchBend", Linear(-1.0f, 1.0f) },
        { "VST3_CtrlModWheel", Raw() },
        { "VST3_CtrlSustainOnOff", Raw() },
        { "VST3_CtrlAllNotesOff", Raw() },
        { "VST3_AfterTouch", Raw() },
        { "Panic", Switch() },
        { "PresetLoading", Switch() },
        { "GUI Visible", Raw() },
        { "Synth_Master_Volume", Exponential(-3.0f, -60.0f, 0.0f) },
        { "MPE_Enabled", Switch() },
        { "MPE_PitchRange", Linear(2.0f, 96.0f) },
        { "MPE_SlideMode", Stepped(3) },
        { "MPE_GlobalBrightness", Raw() },
        { "MTS_HasMaster", Switch() },
        { "MTS_Retuning_Mode", Switch() },
        { "VU_LevelLeft", Raw() },
        { "VU_LevelRight", Raw() },
        { "FX_Routing", Switch() },
        { "FX_Enable", Switch() },
        { "__FX_InGainCompensated", Linear(-40.0f, 40.0f) },
        { "PlayMode", Stepped(9) },
        { "LfoMode1", Stepped(3) },
        { "LfoMode2", Stepped(3) },
        { "LfoRateType1", Stepped(4) },
        { "LfoRateType2", Stepped(4) },
        { "Pan", Raw() },
        { "Detune", Mapped(kCodeReverse, -0.52f, 0.52f) },
        { "SubOscRateType", Stepped(4) },
        { "Feet1", Stepped(6) },
        { "Feet2", Stepped(6) },
        { "Mix", Linear(0.0f, 2.0f) },
        { "Brilliance", Raw() },
        { "Resonance", Raw() },
        { "KeyFollowLowBrill", Linear(-1.0f, 1.0f) },
        { "KeyFollowHighBrill", Linear(-1.0f, 1.0f) },
        { "KeyFollowLowLevel", Linear(-1.0f, 1.0f) },
        { "KeyFollowHighLevel", Linear(-1.0f, 1.0f) },
        { "InitialPitchBend", Mapped(kCodeReverse, 0.0f, 1.0f) },
        { "ArpRateType", Stepped(4) },
        { "PitchBendCourse", Stepped(25) },
        { "MasterTune", Linear(0.9090909f, 1.0909091f) },
        { "ExpPedal", Raw() },
        // The range with "EnvelopeMode" off; on, the engine stretches it to 30 s.
        { "ReleaseOffset", Exponential(3.1f, 0.0f, 9.0f) },
        { "GlideTime", Exponential(6.3333f, 0.0f, 2.0f) },
        { "SustainSwitch", Switch() },
        { "ReleaseMode", Switch() },
        { "PortaGlissSwitch", Switch() },
        { "GlissSwitch", Switch() },
        { "UnisonOn", Switch() },
        { "UnisonVoiceNb", Stepped(8, 1.0f) },
        { "UnisonDetune", Linear(0.0f, 0.5f) },
        { "EnvelopeMode", Switch() },
        { "NoiseMode", Switch() },
        { "EnvTimeDispAmt1", Raw() },
        { "EnvTimeDispAmt2", Raw() },
        { "ModDispAmt1", Raw() },
        { "ModDispAmt2", Raw() },
        { "PolyMaxAllowedCPU", Linear(0.0f, 100.0f) },
        { "LimitedPolyphonyDisplay", Stepped(8, 1.0f) },
    };
    for (const auto& [name, range] : entries)
        table.emplace(name, range);
    for (int channel = 0; channel < 16; ++channel)
    {
        const std::string suffix = std::to_string(channel);
        table.emplace("MPE_PitchBend_" + suffix, Linear(-1.0f, 1.0f));
        table.emplace("MPE_Aftertouch_" + suffix, Raw());
        table.emplace("MPE_Brightness_" + suffix, Raw());
    }
    for (int function = 1; function <= 3; ++function)
    {
        const std::string prefix = "Function" + std::to_string(function);
        table.emplace(prefix + "_Mode", Stepped(3));
        table.emplace(prefix + "_RateType", Stepped(4));
        table.emplace(prefix + "_IsPoly", Switch());
    }
    for (const auto& [name, range] : std::initializer_list<std::pair<const char*, SParameterRange>> {
             { "Arp_OffOn", Switch() }, { "Arp_RateSynced", Stepped(7) }, { "Arp_Spread", Stepped(4, 1.0f) },
             { "Arp_Gate", Raw() }, { "Arp_Transpose", Stepped(73, -36.0f) }, { "Arp_PitchScale", Stepped(15) },
             { "Arp_ScaleRootNote", Stepped(12) }, { "Arp_Pattern", Stepped(7) } })
        table.emplace(name, range);
}

// The parameters of one voice module, under the names of both layers' banks.
void AddModule(RangeTable& table, std::initializer_list<const char*> banks,
    std::initializer_list<std::pair<const char*, SParameterRange>> parameters)
{
    for (const char* bank : banks)
    {
        for (const auto& [name, range] : parameters)
            table.emplace(std::string(bank) + "_" + name, range);
    }
}

// A mapping over a knob that runs from the top of its range down.
SParameterRange Reversed(SParameterRange range)
{
    range.reversed = true;
    return range;
}

void AddVoiceModules(RangeTable& table)
{
    // The panel's sub-oscillator routes: depths that start at full with the knob at 0.
    AddModule(table, { "ModulationsHandler" },
        {
            { "ModSubOscVcoCoarse", Mapped(kCodeReverse, 0.0f, 0.0425f) },
            { "ModSubOscVcfCutoff", Mapped(kCodeReverse, 0.0f, 0.1175f) },
            { "ModSubOscVcaLevel", Reversed(Exponential(1.75f, 0.0f, 0.54220194f)) },
            { "ModSubOscChannelPanning", Mapped(kCodeReverse, 0.0f, 0.5f) },
            { "ModAfterTouchSubOscVco", Mapped(kCodeReverse, 0.0f, 0.0425f) },
            { "ModAfterTouchSubOscVcf", Mapped(kCodeReverse, 0.0f, 0.1075f) },
            { "ModAfterTouchSubOscChannelPanning", Mapped(kCodeReverse, 0.0f, 0.5f) },
            { "ModWheelSubOscVco", Mapped(kCodeReverse, 0.0f, 0.0425f) },
            { "ModWheelSubOscVcf", Mapped(kCodeReverse, 0.0f, 0.1425f) },
            { "ModWheelSubOscVca", Reversed(Exponential(1.75f, 0.0f, 0.5985f)) },
            { "ModWheelSubOscPan", Mapped(kCodeReverse, 0.0f, 0.5f) },
        });

    // The ring modulator's mix: full with the knob at 0.
    AddModule(table, { "RingMod" }, { { "Amount", Mapped(kCodeReverse, 0.0f, 1.0f) } });
    // The initial level and brilliance envelopes: raw seconds but for the ranged decay.
    AddModule(table, { "InitialLevelEnv1", "InitialLevelEnv2", "InitialBrillianceEnv1", "InitialBrillianceEnv2" },
        {
            { "ADSRDisp_Attack", Raw() },
            { "ADSRDisp_Decay", Exponential(6.0f, 0.002f, 24.6f) },
            { "ADSRDisp_DecayCurve", Linear(-20.0f, 20.0f) },
            { "ADSRDisp_Sustain", Raw() },
            { "ADSRDisp_DispersionAmount", Raw() },
        });

    AddModule(table, { "VCO1", "VCO2" },
        {
            { "GenerateOutput", Switch() },
            { "PWM", Raw() },
            { "PW", Mapped(kCodeX, 0.0f, 1.0f, 1.5f) },
            { "SquareOn", Switch() },
            { "TriOn", Switch() },
            { "SawOn", Switch() },
            { "NoiseLevel", Linear(0.0f, 1.0f) },
            { "PitchDispAmt", Exponential(4.74f, 0.0f, 1.0f) },
            { "PWDispAmt", Raw() },
            { "SineDispAmt", Raw() },
            { "ModDispAmt", Raw() },
        });
    AddModule(table, { "VCF1", "VCF2" },
        {
            { "LpfOn", Switch() },
            { "HpfOn", Switch() },
            { "LpfCutoffFreq", Exponential(5.2f, 1.0f, 40000.0f) },
            { "HpfCutoffFreq", Exponential(5.2f, 1.0f, 40000.0f) },
            { "LpfResonance", Raw() },
            { "HpfResonance", Raw() },
            { "Brilliance", Raw() },
            { "Resonance", Raw() },
            { "KeyFollowLow", Linear(-1.0f, 1.0f) },
            { "KeyFollowHigh", Linear(-1.0f, 1.0f) },
            { "InitialBrilliance", Exponential(1.85f, 0.0f, 0.5f) },
            { "CutoffDispAmt", Raw() },
            { "ResonanceDispAmt", Raw() },
        });
    AddModule(table, { "VCA1", "VCA2" },
        {
            { "VcfLevel", Raw() },
            { "SineLevel", Raw() },
            { "VcaLevel", Raw() },
            { "Panning", Raw() },
            { "KeyFollowLow", Linear(-1.0f, 1.0f) },
            { "KeyFollowHigh", Linear(-1.0f, 1.0f) },
            { "InitialLevel", Exponential(2.88f, 0.0f, 1.0f) },
            { "Channel", Switch() },
        });
    // Envelope times in their short ranges ("EnvelopeMode" off).
    AddModule(table, { "VcaEnv1", "VcaEnv2" },
        {
            { "Attack", Exponential(5.0f, 0.0025f, 0.885f) },
            { "Decay", Exponential(6.0f, 0.0025f, 7.35f) },
            { "Sustain", Raw() },
            { "Release", Exponential(6.0f, 0.0025f, 11.5f) },
            { "ADRMode", Raw() },
            { "HardRetrig", Raw() },
            { "EnvTimeDispersionAmount", Raw() },
        });
    AddModule(table, { "VcfEnv1", "VcfEnv2" },
        {
            { "AttackLevel", Exponential(1.5f, 0.0f, 1.0f) },
            { "Attack", Exponential(5.0f, 0.0025f, 0.58f) },
            { "Decay", Exponential(6.0f, 0.0025f, 8.75f) },
            { "Sustain", Raw() },
            { "Release", Exponential(6.0f, 0.0025f, 11.0f) },
            { "ADRMode", Raw() },
            { "HardRetrig", Raw() },
            { "EnvTimeDispersionAmount", Raw() },
        });
}

const RangeTable& Table()
{
    static const RangeTable table = [] {
        RangeTable built;
        AddInstrumentParameters(built);
        AddVoiceModules(built);
        return built;
    }();
    return table;
}

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

} // namespace

const SParameterRange* ParameterRanges::Find(std::string_view name)
{
    const RangeTable& table = Table();
    const auto found = table.find(std::string(name));
    return found == table.end() ? nullptr : &found->second;
}

std::string ParameterRanges::Describe(const SParameterRange& range)
{
    if (range.kind == EKind::kStepped)
        return "one of " + Number(range.min) + " to " + Number(range.max);
    return Number(range.min) + " to " + Number(range.max);
}

float ParameterRanges::ToNormalised(std::string_view name, const SParameterRange& range, double plain)
{
    const double low = std::min(range.min, range.max);
    const double high = std::max(range.min, range.max);
    // Values printed with fewer digits than a float holds still count as the range's ends.
    const double slack = (high - low) * 1e-6;
    if (!(plain >= low - slack && plain <= high + slack))
        ORV_THROW(std::string(name) + " = " + Number(plain) + " is outside its range, " + Describe(range));
    plain = std::clamp(plain, low, high);

    switch (range.kind)
    {
    case EKind::kRaw: return static_cast<float>(plain);
    case EKind::kStepped:
    {
        const double step = plain - range.first;
        if (std::abs(step - std::round(step)) > 1e-6)
            ORV_THROW(std::string(name) + " = " + Number(plain) + " is not one of its steps, " + Describe(range));
        // The middle of the step's share of 0..1 selects it whatever the rounding.
        return static_cast<float>((std::round(step) + 0.5) / range.steps);
    }
    case EKind::kMapped: break;
    }
    const PotardMappingValue mapping = CreatePotardMapping(range.mappingCode, -1, range.min, range.max, range.order, 0.0f);
    const double position = (plain - range.min) / (static_cast<double>(range.max) - range.min);
    float normalised = mapping.mActiveMapping->Unmap(static_cast<float>(position));
    if (range.reversed)
        normalised = 1.0f - normalised;
    return std::clamp(normalised, 0.0f, 1.0f);
}

} // namespace Orvessa::Test
