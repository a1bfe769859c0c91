#include "engine/effects/EffectStandIn.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/effects/PassInput.h"
#include "engine/modulation/LFO.h"

#include <initializer_list>
#include <utility>

namespace Orvessa::Processor {

using dsp::ModuleParam;

EffectStandIn::EffectStandIn(EffectLayout layout)
    : UnitModule(std::move(layout.name), layout.inputs, 2, std::move(layout.parameters))
{
}

void EffectStandIn::PrepareToPlay(uint32_t, float) {}

void EffectStandIn::ResetState(bool) {}

bool EffectStandIn::PrepareBlock(BlockSpec&)
{
    return true;
}

bool EffectStandIn::ProcessBlock(BlockSpec& block)
{
    dsp::PassInput(block, 2);
    return true;
}

namespace EffectStandIns {

namespace {

using Records = std::vector<ModuleParam>;
using Names = std::initializer_list<const char*>;

ModuleParam Raw(std::string name)
{
    return ModuleParam::InitLinear(std::move(name));
}

ModuleParam Stepped(std::string name, uint32_t count)
{
    return ModuleParam::InitStepped(std::move(name), count, 0.0f, 1.0f);
}

ModuleParam Linear(std::string name, float min, float max)
{
    return ModuleParam::InitContinuous(std::move(name), MappingTools::kCodeLinear, false, min, max, 1.0f, 0.5f);
}

void AppendRaw(Records& out, const std::string& prefix, Names names)
{
    for (const char* name : names)
        out.push_back(Raw(prefix + name));
}

// The effects' oscillator's records as the oscillator itself declares them, under a prefix.
void AppendLfo(Records& out, const std::string& prefix)
{
    const dsp::LFO lfo;
    for (const ModuleParam& record : lfo.mParams)
    {
        out.push_back(record);
        out.back().mName = prefix + record.mName;
    }
}

void AppendPitchShiftDelay(Records& out, const std::string& prefix)
{
    AppendRaw(out, prefix,
        { "Stereo", "DelayTimeMs", "DelayTimeSynced", "Feedback", "PitchShift", "Window", "Spray", "HPFreq", "LPFreq",
            "MidiSync", "RateSyncedType", "DelayOffset", "Detune", "ModDelayConnected", "ModOffsetConnected",
            "ModPitchShiftConnected" });
}

void AppendBandSplitter(Records& out, const std::string& prefix)
{
    AppendRaw(out, prefix, { "LowMidCrossover", "MidHighCrossover", "LowOnOff", "HighOnOff", "Stereo" });
}

void AppendMultiModeFilter(Records& out, const std::string& prefix)
{
    AppendRaw(out, prefix,
        { "Stereo", "Mode", "Freq", "CombFreq", "Q", "Gain", "FMAmount", "ConfBypassOnOpen", "ConfFadeOnModeChange",
            "ConfGainCompensationOn", "BassComp", "ConfFMAudioRate" });
}

// The few records whose values the slot sets in plain units carry their effect's range already.
void Reshape(Records& out, const std::string& name, ModuleParam record)
{
    for (ModuleParam& existing : out)
    {
        if (existing.mName == name)
        {
            record.mName = name;
            existing = std::move(record);
            return;
        }
    }
}

EffectLayout Make(std::string name, uint32_t inputs, Records&& records)
{
    return { std::move(name), inputs, std::move(records) };
}

} // namespace

EffectLayout Reverb()
{
    Records out;
    AppendRaw(out, "",
        { "Predelay", "E_Id1", "E_Id2", "Decay", "E_Dd1", "E_Dd2", "Damping", "E_Excursion", "E_MKFosc", "E_MDFosc",
            "E_Size", "SmoothTimeDelay", "Freeze", "LPBandWith", "HPBandWith", "Wet", "OutputGain", "MSMix" });
    return Make("Reverb", 11, std::move(out));
}

EffectLayout Delay()
{
    Records out;
    AppendRaw(out, "",
        { "DelayTimeMs", "Feedback", "Wet", "HPFreq", "LPFreq", "StereoWidth", "StereoWidthPP", "StereoMode", "MidiSync",
            "RateSyncedType", "DelayTimeSynced", "DelayFineMs", "VibratoMaxAmount" });
    Reshape(out, "VibratoMaxAmount", Linear("", 0.0f, 100.0f));
    return Make("Delay", 10, std::move(out));
}

EffectLayout TapeEcho()
{
    Records out;
    AppendRaw(out, "",
        { "InputVolume", "DelayTime", "DelayTimeFine", "Intensity", "DryWet", "DelayTimeType", "DelayTimeSynced",
            "DelayType", "StereoWidth", "StereoWidthPP", "LPFreq", "HPFreq", "PeakMeter", "ConfInGainCompensated" });
    Reshape(out, "ConfInGainCompensated", Linear("", -36.0f, 36.0f));
    return Make("TapeEcho", 10, std::move(out));
}

EffectLayout OctaverDelay()
{
    Records out;
    AppendPitchShiftDelay(out, "PitchShiftDelay1_");
    AppendPitchShiftDelay(out, "PitchShiftDelay2_");
    AppendRaw(out, "",
        { "Mode", "Stereo", "DryWet", "DelayTimeMs", "DelayTimeSynced", "Feedback", "PitchShift", "Window", "Spray",
            "HPFreq", "LPFreq", "MidiSync", "RateSyncedType", "DelayOffset", "Detune" });
    return Make("OctaverDelay", 11, std::move(out));
}

EffectLayout BrennicChorus()
{
    Records out;
    AppendLfo(out, "LFO_");
    AppendRaw(out, "",
        { "ModeSelector", "WetMix", "RateHz", "MidiSync", "RateSync", "DepthMs", "ManLFOPhase", "NoiseGaindB",
            "WetMixKnobOn", "DistA", "DistB", "OutputGainLin" });
    Reshape(out, "ModeSelector", Stepped("", 4));
    return Make("BrennicChorus", 4, std::move(out));
}

EffectLayout BitCrusher()
{
    Records out;
    AppendRaw(out, "",
        { "Wet", "Bitdepth", "Downsample", "Frequency", "StereoBC", "Aliasing", "Jitter", "JitterRate", "JitterMode",
            "Mode", "Scale", "ConfDownSample", "ConfAliasing", "ConfScale", "ConfFeedbackOn", "InGainCompensated" });
    Reshape(out, "InGainCompensated", Linear("", -40.0f, 40.0f));
    return Make("BitCrusher", 10, std::move(out));
}

EffectLayout MultiModeFilterPreset()
{
    Records out;
    AppendMultiModeFilter(out, "MultiModeFilter_");
    AppendRaw(out, "", { "Wet", "Mode", "Freq", "Q", "Slope", "CombFreq" });
    return Make("MultiModeFilter", 5, std::move(out));
}

// The equaliser as the slot builds it: the three general settings, then per band all "On",
// "Mode", "Gain", "Cutoff" and "Q".
EffectLayout ParamEq()
{
    Records out;
    out.push_back(Stepped("Stereo", 2));
    out.push_back(Raw("Scale"));
    out.push_back(Raw("SmoothOn"));
    for (int band = 1; band <= 5; ++band)
        out.push_back(Stepped("On" + std::to_string(band), 2));
    for (int band = 1; band <= 5; ++band)
        out.push_back(Stepped("Mode" + std::to_string(band), 6));
    for (int band = 1; band <= 5; ++band)
        out.push_back(Linear("Gain" + std::to_string(band), -20.0f, 20.0f));
    for (int band = 1; band <= 5; ++band)
        out.push_back(Linear("Cutoff" + std::to_string(band), 20.0f, 20000.0f));
    for (int band = 1; band <= 5; ++band)
        out.push_back(Linear("Q" + std::to_string(band), 0.1f, 20.0f));
    return Make("ParamEq", 18, std::move(out));
}

EffectLayout StereoPan()
{
    Records out;
    AppendLfo(out, "LFO_");
    AppendBandSplitter(out, "MultibandSplitter_");
    AppendRaw(out, "", { "Amount", "LoMono", "LoMonoCutoff", "Pan", "PanMode", "Invert" });
    return Make("StereoPan", 5, std::move(out));
}

// The distortion container as the slot builds it: the distortion variant (no name of its own),
// the "Filter", then the container's eight.
EffectLayout Distortion()
{
    Records out;
    AppendRaw(out, "Waveshaper_", { "Drive", "OutGain", "Wet", "Overload", "Stereo", "AutoComp" });
    AppendRaw(out, "Grindle_", { "DryWet", "Drive", "Tone", "Level", "Stereo", "InGainCompensated", "ClippingLED" });
    AppendRaw(out, "Wavefolder_",
        { "Type", "Wet", "Drive", "OutputGain", "Overload", "Stereo", "Upsmp", "AntiAl", "AutoComp", "eConfFeedbackOn",
            "ConfGainStagingIn", "ConfGainStagingOut" });
    AppendRaw(out, "MultiDist_",
        { "Stereo", "DistType", "Drive", "OutputGain", "AutoComp", "ConfFeedbackOn", "ConfGainStagingIn",
            "ConfGainStagingOut", "ConfAntiAl", "ConfUpsamp" });
    out.push_back(Stepped("ModuleType", 4));
    for (const char* name : { "Bypass", "CopyOnBypass", "CrossfadeOnBypass", "FadeOnModuleChange" })
        out.push_back(Stepped(name, 2));
    out.push_back(Stepped("InternalDistoType", 16));
    AppendRaw(out, "", { "Drive", "AutoGain", "OutputGain" });
    AppendMultiModeFilter(out, "Filter_");
    out.push_back(Raw("DryWet"));
    out.push_back(Stepped("Type", 16));
    out.push_back(Stepped("Filter_Routing", 2));
    out.push_back(Stepped("Filter_OnOff", 2));
    out.push_back(Stepped("Filter_Type", 3));
    out.push_back(Stepped("Filter_Slope", 3));
    out.push_back(Stepped("Filter_DarkOn", 2));
    out.push_back(Linear("__InGainCompensated", -40.0f, 40.0f));
    out.back().SetPlainValue(0.0f);
    return Make("Distortion", 8, std::move(out));
}

} // namespace EffectStandIns

} // namespace Orvessa::Processor
