#include "engine/product/StandInModule.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/modulation/IGenerator.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace Orvessa::Processor {

using dsp::ModuleParam;

StandInModule::StandInModule(StandInLayout layout)
    : UnitModule(std::move(layout.name), layout.inputs, layout.outputs, std::move(layout.parameters))
{
}

StandInModule::StandInModule(std::string name, uint32_t inputs, uint32_t outputs, const std::vector<std::string>& names)
    : UnitModule(std::move(name), inputs, outputs, names)
{
}

void StandInModule::PrepareToPlay(uint32_t, float)
{
}

void StandInModule::ResetState(bool)
{
}

bool StandInModule::PrepareBlock(BlockSpec&)
{
    return true;
}

bool StandInModule::ProcessBlock(BlockSpec& block)
{
    if (block.outputs == nullptr)
        return true;
    for (uint32_t channel = 0; channel < block.outputCount; ++channel)
    {
        if (block.outputs[channel] != nullptr)
            std::fill_n(block.outputs[channel], block.frameCount, 0.0f);
    }
    return true;
}

namespace StandIns {

namespace {

using Records = std::vector<ModuleParam>;
using Names = std::initializer_list<const char*>;

ModuleParam Raw(std::string name, float normalized = 0.0f)
{
    ModuleParam record = ModuleParam::InitLinear(std::move(name));
    record.SetBothValues(normalized, normalized);
    return record;
}

ModuleParam Stepped(std::string name, uint32_t count, float first = 0.0f)
{
    return ModuleParam::InitStepped(std::move(name), count, first, 1.0f);
}

ModuleParam Mapped(std::string name, int32_t code, float min, float max, float curve = 1.0f)
{
    return ModuleParam::InitContinuous(std::move(name), code, false, min, max, curve, 0.5f);
}

ModuleParam Linear(std::string name, float min, float max)
{
    return Mapped(std::move(name), MappingTools::kCodeLinear, min, max);
}

ModuleParam Exponential(std::string name, float curve, float min, float max)
{
    return Mapped(std::move(name), MappingTools::kCodeExp, min, max, curve);
}

// The record then holds plain as its newer value; the normalised one follows on the next read.
ModuleParam WithPlain(ModuleParam record, float plain)
{
    record.SetPlainValue(plain);
    return record;
}

ModuleParam Prefixed(ModuleParam record, const std::string& prefix)
{
    record.mName = prefix + record.mName;
    return record;
}

void AppendRaw(Records& out, const std::string& prefix, Names names)
{
    for (const char* name : names)
        out.push_back(Raw(prefix + name));
}

void AppendAll(Records& out, const Records& records, const std::string& prefix)
{
    for (const ModuleParam& record : records)
        out.push_back(Prefixed(record, prefix));
}

// The generator base alone, with no shape of its own.
class BareGenerator final : public dsp::IGenerator
{
public:
    BareGenerator() : IGenerator(std::string(), 0, 0, std::vector<std::string> {}) {}
    void Generate(BlockSpec&) override {}
};

// The fourteen parameters of the generator base, as the base itself declares them.
Records GeneratorParameters()
{
    const BareGenerator generator;
    return Records(generator.mParams.begin(), generator.mParams.begin() + dsp::IGenerator::kBaseParamCount);
}

// The effects' low-frequency oscillator: the generator's 14 and its own 11.
void AppendEffectLfo(Records& out, const std::string& prefix)
{
    AppendAll(out, GeneratorParameters(), prefix);
    AppendRaw(out, prefix,
        { "Waveform", "Amp", "Smooth", "SmoothRateLinked", "Fade", "Stereo", "StereoSpread", "SnHStereoMode",
            "Unipolar", "CurrentPhaseFeedback", "CurrentValueLFeedback" });
}

void AppendChorus(Records& out, const std::string& prefix)
{
    AppendRaw(out, prefix,
        { "DryWet", "Delay", "Depth", "Freq", "Feedback", "FBPolarity", "StereoMode", "Voices", "LFOShape", "MidiSync",
            "RateSyncedType", "RateSynced", "LPFfc", "HPFfc", "LPFOn", "HPFOn" });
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

void AppendUpDownCompressor(Records& out, const std::string& prefix)
{
    AppendRaw(out, prefix,
        { "ConfOnlyComputeGain", "InputGain", "OutputGain", "AttackGR", "ReleaseGR", "EnvFollowerAttack",
            "EnvFollowerRelease", "ThresholdBelow", "ThresholdAbove", "RatioBelow", "RatioAbove", "KneeWidth",
            "StereoMode", "RMS", "Amount", "Time", "OutInputLevelL", "OutInputLevelR", "OutOutputLevelL",
            "OutOutputLevelR", "LinkedInputGains", "Attack", "Release", "BelowEnabled" });
}

// The 506 parameters of one slot's seventeen alternatives, in alternative order, then the
// slot's 17 own.
void AppendEffectSlot(Records& out, const std::string& slot)
{
    const std::string p = slot + "_";
    AppendRaw(out, p, { "BypassUselessParam" });

    const std::string reverb = p + "Reverb_";
    AppendRaw(out, reverb,
        { "Predelay", "E_Id1", "E_Id2", "Decay", "E_Dd1", "E_Dd2", "Damping", "E_Excursion", "E_MKFosc", "E_MDFosc",
            "E_Size", "SmoothTimeDelay", "Freeze", "LPBandWith", "HPBandWith", "Wet", "OutputGain", "MSMix" });

    AppendRaw(out, p + "Delay_",
        { "DelayTimeMs", "Feedback", "Wet", "HPFreq", "LPFreq", "StereoWidth", "StereoWidthPP", "StereoMode", "MidiSync",
            "RateSyncedType", "DelayTimeSynced", "DelayFineMs", "VibratoMaxAmount" });

    AppendRaw(out, p + "TapeEcho_",
        { "InputVolume", "DelayTime", "DelayTimeFine", "Intensity", "DryWet", "DelayTimeType", "DelayTimeSynced",
            "DelayType", "StereoWidth", "StereoWidthPP", "LPFreq", "HPFreq", "PeakMeter", "ConfInGainCompensated" });

    const std::string octaver = p + "OctaverDelay_";
    AppendPitchShiftDelay(out, octaver + "PitchShiftDelay1_");
    AppendPitchShiftDelay(out, octaver + "PitchShiftDelay2_");
    AppendRaw(out, octaver,
        { "Mode", "Stereo", "DryWet", "DelayTimeMs", "DelayTimeSynced", "Feedback", "PitchShift", "Window", "Spray",
            "HPFreq", "LPFreq", "MidiSync", "RateSyncedType", "DelayOffset", "Detune" });

    AppendChorus(out, p + "Chorus_");

    const std::string brennic = p + "BrennicChorus_";
    AppendEffectLfo(out, brennic + "LFO_");
    AppendRaw(out, brennic,
        { "ModeSelector", "WetMix", "RateHz", "MidiSync", "RateSync", "DepthMs", "ManLFOPhase", "NoiseGaindB",
            "WetMixKnobOn", "DistA", "DistB", "OutputGainLin" });

    const std::string flanger = p + "Flanger_";
    AppendChorus(out, flanger + "Chorus_");
    AppendRaw(out, flanger, { "MinDelay", "DepthFlanger" });

    const std::string phaser = p + "Phaser_";
    AppendEffectLfo(out, phaser + "LFO_");
    AppendRaw(out, phaser, { "Gain", "Freq", "NPoles", "Feedback", "LFOAmount", "Stereo", "LFOWaveform" });

    AppendRaw(out, p + "Compressor_",
        { "ConfOnlyComputeGain", "Wet", "InGainCompensated", "InputGain", "OutputGain", "Attack", "Release",
            "Threshold", "Ratio", "RatioInfinite", "KneeWidth", "Makeup", "StereoMode", "OutGainReduction",
            "LevelMeasureSmoothAR", "LevelMeasureAtMs", "LevelMeasureReMs", "LookaheadEnable", "LookaheadTimeMs",
            "ConfStereo", "SideChain", "GRLimitEnable", "GRLimit" });

    const std::string multiband = p + "MultibandCompressor_";
    AppendBandSplitter(out, multiband + "MultibandSplitter_");
    AppendUpDownCompressor(out, multiband + "CompressorLow_");
    AppendUpDownCompressor(out, multiband + "CompressorMid_");
    AppendUpDownCompressor(out, multiband + "CompressorHigh_");
    AppendRaw(out, multiband,
        { "LowOnOff", "HighOnOff", "RMS", "KneeWidth", "StereoLinked", "Output", "Time", "Amount", "Stereo", "Attack",
            "Release", "Input", "Mode", "ConfInGainCompensated" });

    AppendRaw(out, p + "BitCrusher_",
        { "Wet", "Bitdepth", "Downsample", "Frequency", "StereoBC", "Aliasing", "Jitter", "JitterRate", "JitterMode",
            "Mode", "Scale", "ConfDownSample", "ConfAliasing", "ConfScale", "ConfFeedbackOn", "InGainCompensated" });

    const std::string filter = p + "MultiModeFilter_";
    AppendMultiModeFilter(out, filter + "MultiModeFilter_");
    AppendRaw(out, filter, { "Wet", "Mode", "Freq", "Q", "Slope", "CombFreq" });

    const std::string eq = p + "ParamEq_";
    AppendRaw(out, eq, { "Stereo", "Scale", "SmoothOn" });
    for (const char* word : { "On", "Mode", "Gain", "Cutoff", "Q" })
    {
        for (int band = 1; band <= 5; ++band)
            out.push_back(Raw(eq + word + std::to_string(band)));
    }

    const std::string pan = p + "StereoPan_";
    AppendEffectLfo(out, pan + "LFO_");
    AppendBandSplitter(out, pan + "MultibandSplitter_");
    AppendRaw(out, pan, { "Amount", "LoMono", "LoMonoCutoff", "Pan", "PanMode", "Invert" });

    const std::string disto = p + "Distortion_";
    AppendRaw(out, disto + "Waveshaper_", { "Drive", "OutGain", "Wet", "Overload", "Stereo", "AutoComp" });
    AppendRaw(out, disto + "Grindle_",
        { "DryWet", "Drive", "Tone", "Level", "Stereo", "InGainCompensated", "ClippingLED" });
    AppendRaw(out, disto + "Wavefolder_",
        { "Type", "Wet", "Drive", "OutputGain", "Overload", "Stereo", "Upsmp", "AntiAl", "AutoComp", "eConfFeedbackOn",
            "ConfGainStagingIn", "ConfGainStagingOut" });
    AppendRaw(out, disto + "MultiDist_",
        { "Stereo", "DistType", "Drive", "OutputGain", "AutoComp", "ConfFeedbackOn", "ConfGainStagingIn",
            "ConfGainStagingOut", "ConfAntiAl", "ConfUpsamp" });
    AppendRaw(out, disto,
        { "ModuleType", "Bypass", "CopyOnBypass", "CrossfadeOnBypass", "FadeOnModuleChange", "InternalDistoType",
            "Drive", "AutoGain", "OutputGain" });
    AppendMultiModeFilter(out, disto + "Filter_");
    AppendRaw(out, disto,
        { "DryWet", "Type", "Filter_Routing", "Filter_OnOff", "Filter_Type", "Filter_Slope", "Filter_DarkOn",
            "__InGainCompensated" });

    const std::string vantre = p + "FlangerVantreLite_";
    AppendEffectLfo(out, vantre + "LFO_");
    AppendRaw(out, vantre,
        { "MixWet", "Regen", "AutoRateUnSync", "AutoRateSync", "AutoSync", "AutoDepth", "ManualRange", "ReverseMod",
            "Stereo Input Mix" });

    // The slot's own: the switch's five, then the twelve of the slot.
    out.push_back(Stepped(p + "ModuleType", 17));
    out.push_back(Stepped(p + "Bypass", 2));
    out.push_back(WithPlain(Stepped(p + "CopyOnBypass", 2), 1.0f));
    out.push_back(WithPlain(Stepped(p + "CrossfadeOnBypass", 2), 1.0f));
    out.push_back(Stepped(p + "FadeOnModuleChange", 2));
    out.push_back(Raw(p + "Dry_Wet"));
    for (const char* rateType : { "StereoPan_LFOSimple_RateType", "OctaverDelay_RateType", "BrennicChorus_RateType",
             "Delay_RateType", "Phaser_RateType", "FlangerVantreLite_RateType", "Flanger_RateType",
             "TranceGate_RateType" })
        out.push_back(Stepped(p + rateType, 4));
    out.push_back(Stepped(p + "RoutingMode", 2));
    out.push_back(Exponential(p + "SendLevel", -1.5f, -70.0f, 0.0f));
    out.push_back(Raw(p + "Dry_Wet_Internal"));
}

} // namespace

}

StandInLayout EffectsRack()
{
    Records out;
    out.reserve(1573);
    for (const char* slot : { "FX1", "FX2", "FX3" })
        AppendEffectSlot(out, slot);
    out.push_back(Raw("FX4_BypassUselessParam"));
    out.push_back(Stepped("FX_Routing", 2));
    out.push_back(Stepped("FX_Enable", 2));
    out.push_back(Linear("__FX_InGainCompensated", -40.0f, 40.0f));
    return { "", 8, 2, std::move(out) };
}

} // namespace StandIns

} // namespace Orvessa::Processor
