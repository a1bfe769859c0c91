#include "engine/effects/EffectStandIn.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/effects/PassInput.h"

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

void AppendMultiModeFilter(Records& out, const std::string& prefix)
{
    AppendRaw(out, prefix,
        { "Stereo", "Mode", "Freq", "CombFreq", "Q", "Gain", "FMAmount", "ConfBypassOnOpen", "ConfFadeOnModeChange",
            "ConfGainCompensationOn", "BassComp", "ConfFMAudioRate" });
}

EffectLayout Make(std::string name, uint32_t inputs, Records&& records)
{
    return { std::move(name), inputs, std::move(records) };
}

} // namespace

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
