// Plain values by name: the engine tests' ranges give the normalised value that the engine maps back
// to the plain value, checked against the mapping formulas computed here.

#include "basictools/CException.h"
#include "support/ParameterRanges.h"
#include "tools/render/ParameterFile.h"

#include <gtest/gtest.h>

#include <cmath>

using Orvessa::CException;
using Orvessa::RenderTool::ParameterFile;
using Orvessa::Test::ParameterRanges;
using Orvessa::Test::SParameterRange;

namespace {

float Normalised(const char* name, double plain)
{
    const SParameterRange* range = ParameterRanges::Find(name);
    if (range == nullptr)
        throw std::runtime_error(std::string("no range for ") + name);
    return ParameterRanges::ToNormalised(name, *range, plain);
}

// The inverse of min + (max - min)(e^(kx) - 1)/(e^k - 1).
double InverseExponential(double plain, double k, double min, double max)
{
    return std::log1p((plain - min) / (max - min) * std::expm1(k)) / k;
}

TEST(ParameterRanges, ContinuousValuesMatchTheirMappings)
{
    const struct
    {
        const char* name;
        double plain;
        double normalised;
    } cases[] = {
        { "VST3_PitchBend", 0.0, 0.5 },
        { "VST3_PitchBend", -1.0, 0.0 },
        { "MPE_PitchBend_15", 0.5, 0.75 },
        { "Mix", 1.0, 0.5 },
        { "MasterTune", 1.0, 0.5 },
        { "KeyFollowLowLevel", 0.0, 0.5 },
        { "Pan", 0.3, 0.3 },
        { "VCA2_VcaLevel", 0.8, 0.8 },
        { "Detune", 0.52, 0.0 }, // reverse: normalised 0 is the top of the range
        { "Detune", 0.0, 0.5 },
        { "Detune", -0.26, 0.75 },
        { "Synth_Master_Volume", 0.0, 1.0 },
        { "Synth_Master_Volume", -6.0, InverseExponential(-6.0, -3.0, -60.0, 0.0) },
        { "Synth_Master_Volume", -60.0, 0.0 },
        { "VCF1_LpfCutoffFreq", 2500.0, InverseExponential(2500.0, 5.2, 1.0, 40000.0) },
        { "VcaEnv2_Release", 0.45, InverseExponential(0.45, 6.0, 0.0025, 11.5) },
        { "VCO2_PW", 0.35, std::pow(0.35, 1.0 / 1.5) },
        { "ModulationsHandler_ModSubOscVcoCoarse", 0.0, 1.0 }, // reverse: the knob's top is no depth
        { "ModulationsHandler_ModSubOscVcaLevel", 0.0, 1.0 },   // exponential over a reversed knob
        { "ModulationsHandler_ModSubOscVcaLevel", 0.54220194, 0.0 },
        { "ModulationsHandler_ModWheelSubOscVca", 0.3, 1.0 - InverseExponential(0.3, 1.75, 0.0, 0.5985) },
    };
    for (const auto& test : cases)
        EXPECT_NEAR(Normalised(test.name, test.plain), test.normalised, 2e-6) << test.name << " = " << test.plain;
    // Synth_Master_Volume at normalised 0.5 is -10.95 dB.
    EXPECT_NEAR(Normalised("Synth_Master_Volume", -10.95), 0.5, 1e-3);
}

TEST(ParameterRanges, SteppedValuesSelectTheirStepInTheEngine)
{
    // The engine selects step min(floor(s x), s - 1) of a normalised x.
    const struct
    {
        const char* name;
        uint32_t steps;
        int first;
    } cases[] = { { "PlayMode", 9, 0 }, { "Feet1", 6, 0 }, { "UnisonVoiceNb", 8, 1 }, { "PitchBendCourse", 25, 0 },
        { "VCO1_SawOn", 2, 0 }, { "Function3_Mode", 3, 0 } };
    for (const auto& test : cases)
    {
        for (uint32_t step = 0; step < test.steps; ++step)
        {
            const float x = Normalised(test.name, test.first + static_cast<double>(step));
            const auto selected = std::min(static_cast<uint32_t>(std::floor(test.steps * x)), test.steps - 1);
            EXPECT_EQ(selected, step) << test.name;
        }
    }
}

TEST(ParameterRanges, RefusesValuesOutsideTheRangeOrBetweenSteps)
{
    const struct
    {
        const char* name;
        double plain;
        const char* message;
    } cases[] = {
        { "Synth_Master_Volume", 3.0, "Synth_Master_Volume = 3 is outside its range, -60 to 0" },
        { "VST3_PitchBend", -1.5, "outside its range, -1 to 1" },
        { "Pan", 1.01, "outside its range, 0 to 1" },
        { "PlayMode", 9.0, "PlayMode = 9 is outside its range, one of 0 to 8" },
        { "UnisonVoiceNb", 0.0, "one of 1 to 8" },
        { "Feet1", 2.5, "Feet1 = 2.5 is not one of its steps" },
    };
    for (const auto& test : cases)
    {
        try
        {
            Normalised(test.name, test.plain);
            ADD_FAILURE() << test.name << " = " << test.plain << " accepted";
        }
        catch (const CException& e)
        {
            EXPECT_NE(std::string(e.what()).find(test.message), std::string::npos) << e.what();
        }
    }
    // The printed ends of a range count as inside it.
    EXPECT_NEAR(Normalised("MasterTune", 1.0909091), 1.0, 1e-6);
    EXPECT_EQ(ParameterRanges::Find("ModulationsHandler_Modulations_Dst1_Src1_Amount"), nullptr);
    EXPECT_EQ(ParameterRanges::Find("VCO3_SawOn"), nullptr);
}

TEST(ParameterRanges, TheShippedDefaultPatchHasOnlyKnownRangesAndValuesWithinThem)
{
    const auto patch = ParameterFile::Load(TARSYN_RESOURCES_DIR "/patches/default.params");
    ASSERT_GT(patch.size(), 20u);
    for (const auto& assignment : patch)
    {
        const SParameterRange* range = ParameterRanges::Find(assignment.name);
        ASSERT_NE(range, nullptr) << assignment.origin << ": " << assignment.name;
        EXPECT_NO_THROW(ParameterRanges::ToNormalised(assignment.name, *range, assignment.value)) << assignment.origin;
    }
}

} // namespace
