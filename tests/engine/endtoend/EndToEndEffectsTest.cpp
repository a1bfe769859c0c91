// The effects rack heard through the engine library: its parameters keep the numbers and names
// the plug-in binds, each modulation effect in a slot keeps the note at its level and clean, and
// switching a slot's effect while a note plays fades without a click.

#include "EndToEndTest.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

#if defined(TARSYN_ENGINE_LIBRARY)

namespace EndToEnd {
namespace {

using EndToEndEffects = EndToEndTest;

constexpr uint32_t kFirstRackId = 5529;

float TypeValue(int alternative)
{
    return (static_cast<float>(alternative) + 0.5f) / 17.0f;
}

// The largest step between neighbouring samples.
float LargestStep(const std::vector<float>& sound, size_t from, size_t to)
{
    float largest = 0.0f;
    for (size_t i = std::max<size_t>(from, 1); i < to && i < sound.size(); ++i)
        largest = std::max(largest, std::fabs(sound[i] - sound[i - 1]));
    return largest;
}

TEST_F(EndToEndEffects, RackParametersKeepTheirNumbersAndNames)
{
    std::ifstream file(std::string(TARSYN_TEST_DATA_DIR) + "/effects-rack-parameter-names.txt");
    ASSERT_TRUE(file.good());
    std::string expected;
    uint32_t id = kFirstRackId;
    while (std::getline(file, expected))
    {
        ASSERT_LT(id, engine.Names().size());
        EXPECT_EQ(engine.Names()[id], expected) << id;
        ++id;
    }
    EXPECT_EQ(id, 7102u);
    EXPECT_EQ(engine.Names()[7102], "VST3_PitchBend");
}

TEST_F(EndToEndEffects, EachModulationEffectKeepsTheNoteAtItsLevelAndClean)
{
    struct Case
    {
        const char* what;
        int alternative;
    };
    const Case cases[] = { { "chorus", 5 }, { "flanger", 7 }, { "phaser", 8 }, { "circuit-modelled flanger", 16 } };
    engine.SetNormalised("FX_Enable", 1.0f);
    engine.SetNormalised("FX1_Dry_Wet", 1.0f);
    engine.SetNormalised("FX1_Chorus_Depth", 1.0f);
    engine.SetNormalised("FX1_Flanger_DepthFlanger", 1.0f);
    engine.SetNormalised("FX1_Phaser_LFOAmount", 1.0f);
    engine.NoteOn(57);
    const std::vector<float> dry = engine.RenderSeconds(0.4).left;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        engine.SetNormalised("FX1_ModuleType", TypeValue(c.alternative));
        const std::vector<float> wet = engine.RenderSeconds(0.4).left;
        EXPECT_TRUE(IsClean(wet, 4.0f));
        // Heard, and at about the dry level: neither lost nor blown up by the slot.
        const double level = Rms(wet, wet.size() / 2);
        const double dryLevel = Rms(dry, dry.size() / 2);
        EXPECT_GT(level, dryLevel / 4.0);
        EXPECT_LT(level, dryLevel * 4.0);
    }
    engine.NoteOff(57);
    engine.SetNormalised("FX1_ModuleType", TypeValue(0));
    EXPECT_TRUE(IsClean(engine.RenderSeconds(0.5).left, 4.0f));
}

TEST_F(EndToEndEffects, SwitchingTheEffectMidNoteFadesWithoutAClick)
{
    engine.SetNormalised("FX_Enable", 1.0f);
    engine.SetNormalised("FX1_Dry_Wet", 1.0f);
    engine.SetNormalised("FX1_FadeOnModuleChange", 1.0f);
    engine.SetNormalised("FX1_Chorus_Delay", 1.0f); // 20 ms
    engine.NoteOn(45);
    const std::vector<float> before = engine.RenderSeconds(0.3).left;
    const float steady = LargestStep(before, 0, before.size());
    ASSERT_GT(steady, 0.0f);

    // Pass-through to a fully wet 20 ms chorus: without a fade the output would jump to a copy
    // 20 ms old; with it, down to silence over 25 ms and back up.
    engine.SetNormalised("FX1_ModuleType", TypeValue(5));
    const std::vector<float> around = engine.RenderSeconds(0.2).left;
    // The note's own steps before the switch and once the chorus runs at full level bound every
    // step of the switch (the voices' free phases make them vary a little from run to run).
    const float after = LargestStep(around, around.size() / 2, around.size());
    EXPECT_LE(LargestStep(around, 0, around.size() / 2), 1.5f * std::max(steady, after));
    EXPECT_LT(Rms(Slice(around, kSampleRate, 0.02, 0.03)), 0.5 * Rms(Slice(before, kSampleRate, 0.2, 0.3)))
        << "the fade reaches silence at the switch";
    EXPECT_GT(Rms(Slice(around, kSampleRate, 0.1, 0.2)), 0.5 * Rms(Slice(before, kSampleRate, 0.2, 0.3)));
}

} // namespace
} // namespace EndToEnd

#endif
