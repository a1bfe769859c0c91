// What the plug-in sees of the engine besides the notes: the level meter and the output packets,
// panic and preset loads, and output that stays clean whatever the parameters.

#include "EndToEndTest.h"
#include "support/AllocationCounter.h"

#include <algorithm>
#include <random>

#if defined(TARSYN_ENGINE_LIBRARY)

namespace EndToEnd {
namespace {

using namespace Orvessa::Processor;

using EndToEndHost = EndToEndTest;

TEST_F(EndToEndHost, MeterFollowsTheOutputWhileTheEditorIsShown)
{
    EXPECT_FLOAT_EQ(engine.Normalised("VU_LevelLeft"), 0.0f);
    engine.NoteOn(57, 127);
    const SRendered held = engine.RenderSeconds(0.3);
    const float left = engine.Normalised("VU_LevelLeft");
    const float right = engine.Normalised("VU_LevelRight");
    // A peak meter: at least the recent peak, never above the block's true peak.
    EXPECT_GE(left, 0.8 * Peak(Slice(held.left, kSampleRate, 0.25)));
    EXPECT_LE(left, Peak(held.left) * 1.001 + 1e-6);
    EXPECT_GE(right, 0.8 * Peak(Slice(held.right, kSampleRate, 0.25)));
    EXPECT_LE(right, Peak(held.right) * 1.001 + 1e-6);
    EXPECT_GT(left, 0.01f);

    // Editor hidden: the levels hold while the sound stops.
    engine.SetNormalised("GUI Visible", 0.0f);
    engine.NoteOff(57);
    engine.RenderSeconds(1.0);
    EXPECT_FLOAT_EQ(engine.Normalised("VU_LevelLeft"), left);
    EXPECT_FLOAT_EQ(engine.Normalised("VU_LevelRight"), right);

    // Shown again: the meter falls from there, 20 dB in 1.7 s.
    engine.SetNormalised("GUI Visible", 1.0f);
    engine.RenderSeconds(1.7);
    EXPECT_NEAR(engine.Normalised("VU_LevelLeft"), 0.1f * left, 0.02f * left);
    EXPECT_NEAR(engine.Normalised("VU_LevelRight"), 0.1f * right, 0.02f * right);
}

TEST_F(EndToEndHost, MeterWaitsForTheFirstPresetLoad)
{
    EndToEndEngine fresh;
    ASSERT_TRUE(fresh.Ready());
    ASSERT_TRUE(fresh.Prepare());
    fresh.ApplyDefaultPatch(false);
    fresh.NoteOn(57, 127);
    ASSERT_GT(Peak(fresh.RenderSeconds(0.2).left), 0.01);
    EXPECT_FLOAT_EQ(fresh.Normalised("VU_LevelLeft"), 0.0f);
    EXPECT_FLOAT_EQ(fresh.Normalised("VU_LevelRight"), 0.0f);
}

// When a load ends the plug-in is told: sustain pedal up, both hardware preset channels set.
TEST_F(EndToEndHost, PresetLoadSendsItsPackets)
{
    engine.SetNormalised("VST3_CtrlSustainOnOff", 1.0f);
    engine.RenderSeconds(0.01);
    engine.LoadPreset();
    const SRendered after = engine.Render(engine.BlockSize());
    auto packetValue = [&](const char* name) {
        const uint32_t id = engine.Id(name);
        const auto found = std::find_if(after.packets.begin(), after.packets.end(),
            [id](const ParameterPacket& packet) { return packet.id == id; });
        return found == after.packets.end() ? -1.0f : found->value;
    };
    EXPECT_FLOAT_EQ(packetValue("VST3_CtrlSustainOnOff"), 0.0f);
    EXPECT_FLOAT_EQ(packetValue("Hardware Preset Channel 1"), 1.0f);
    EXPECT_FLOAT_EQ(packetValue("Hardware Preset Channel 2"), 1.0f);
    EXPECT_FLOAT_EQ(engine.Normalised("VST3_CtrlSustainOnOff"), 0.0f);
    for (const ParameterPacket& packet : after.packets)
    {
        EXPECT_LT(packet.id, engine.Processor().GetParameterCount());
        EXPECT_TRUE(packet.value >= 0.0f && packet.value <= 1.0f) << packet.id;
    }
}

// Sounding notes, then a panic or a preset load. A panic silences the very next block; a load
// stops the voices, and only what the effects still hold of them rings on while it lasts. After
// either, silence until a new note.
TEST_F(EndToEndHost, PanicAndPresetLoadClearTheOutput)
{
    const std::vector<int> chord = { 48, 55, 60, 64 };
    for (bool panic : { true, false })
    {
        SCOPED_TRACE(panic ? "panic" : "preset load");
        for (int note : chord)
            engine.NoteOn(static_cast<uint8_t>(note), 110);
        const std::vector<float> held = engine.RenderSeconds(0.2).left;
        ASSERT_GT(Peak(held), 0.01);

        if (panic)
            engine.SetNormalised("Panic", 1.0f);
        else
            engine.SetNormalised("PresetLoading", 1.0f);
        const SRendered during = engine.RenderSeconds(0.3);
        if (panic)
        {
            EXPECT_TRUE(IsClean(during.left, 0.0f) && IsClean(during.right, 0.0f));
        }
        EXPECT_TRUE(IsClean(during.left, 4.0f) && IsClean(during.right, 4.0f));
        for (int note : chord)
            EXPECT_LT(Magnitude(Slice(during.left, kSampleRate, 0.1), kSampleRate, NoteHz(note)),
                1e-3 * Magnitude(Slice(held, kSampleRate, 0.1), kSampleRate, NoteHz(note)))
                << "note " << note << " still sounds";
        engine.SetNormalised(panic ? "Panic" : "PresetLoading", 0.0f);
        const SRendered after = engine.RenderSeconds(0.2);
        EXPECT_TRUE(IsClean(after.left, 0.0f) && IsClean(after.right, 0.0f));

        // The instrument plays again.
        engine.NoteOn(69);
        EXPECT_GT(Rms(Slice(engine.RenderSeconds(0.2).left, kSampleRate, 0.1)), 0.01);
        engine.NoteOff(69);
        engine.RenderSeconds(0.3);
    }
}

// The chorus still holds a few milliseconds of the voices when a load stops them: its delayed
// sound goes on into the load's first block instead of breaking off.
TEST_F(EndToEndHost, APresetLoadLetsTheEffectsRingOut)
{
    engine.SetNormalised("TarsynChorus_Chorus", 1.0f);
    for (uint8_t note : { 48, 55, 60, 64 })
        engine.NoteOn(note, 110);
    const double loud = Peak(Slice(engine.RenderSeconds(0.3).left, kSampleRate, 0.2));
    ASSERT_GT(loud, 0.01);
    engine.SetNormalised("PresetLoading", 1.0f);
    const std::vector<float> during = engine.RenderSeconds(0.1).left;
    EXPECT_GT(Peak(Slice(during, kSampleRate, 0.0, 0.005)), 0.25 * loud);
    EXPECT_LT(Peak(Slice(during, kSampleRate, 0.05)), 0.05 * loud);
    engine.SetNormalised("PresetLoading", 0.0f);
}

// Random values for random parameters (ends of the range, the middle, anything between) while
// notes come and go: the output stays finite, free of denormals and bounded.
TEST_F(EndToEndHost, FuzzedParametersKeepTheOutputClean)
{
    const uint32_t count = engine.Processor().GetParameterCount();
    std::vector<uint32_t> ids;
    for (uint32_t id = 0; id < count; ++id)
    {
        const std::string& name = engine.Names()[id];
        // A panic or a preset load would silence the rest of the run; the tool tip is no sound.
        if (name != "Panic" && name != "PresetLoading" && name.rfind("ToolTip", 0) != 0)
            ids.push_back(id);
    }
    std::mt19937 random(20261216);
    std::uniform_int_distribution<size_t> pickId(0, ids.size() - 1);
    std::uniform_real_distribution<float> anywhere(0.0f, 1.0f);
    const float extremes[] = { 0.0f, 1.0f, 0.5f, 1e-7f, 1.0f - 1e-7f };
    auto value = [&]() {
        const uint32_t kind = random() % 3;
        return kind == 2 ? anywhere(random) : extremes[random() % std::size(extremes)];
    };

    IProcessor_V9& processor = engine.Processor();
    for (uint8_t note : { 36, 48, 55, 60, 64, 67, 72, 84 })
        engine.NoteOn(note, 100);
    double loudest = 0.0;
    for (int round = 0; round < 300; ++round)
    {
        for (int k = 0; k < 40; ++k)
            processor.SetParameterValue(static_cast<uint32_t>(ids[pickId(random)]), value());
        if (round % 10 == 0)
        {
            const auto note = static_cast<uint8_t>(24 + random() % 84);
            engine.NoteOn(note, static_cast<uint8_t>(1 + random() % 127), static_cast<uint8_t>(random() % 16));
            engine.NoteOff(static_cast<uint8_t>(24 + random() % 84), static_cast<uint8_t>(random() % 16));
        }
        // Pressure, controllers and wheels, on any channel.
        static constexpr uint8_t kStatuses[] = { 0xA0, 0xB0, 0xD0, 0xE0 };
        engine.Midi(static_cast<uint8_t>(kStatuses[random() % 4] | random() % 16), static_cast<uint8_t>(random() % 128),
            static_cast<uint8_t>(random() % 128));
        const SRendered block = engine.Render(engine.BlockSize() * 2);
        ASSERT_TRUE(IsClean(block.left, 1000.0f) && IsClean(block.right, 1000.0f)) << "round " << round;
        for (const auto& feedback : engine.Feedback())
            ASSERT_TRUE(IsClean(feedback, 1e6f)) << "editor feedback, round " << round;
        loudest = std::max({ loudest, Peak(block.left), Peak(block.right) });
    }
    EXPECT_GT(loudest, 1e-3) << "the run should have made some sound";
    EXPECT_LT(loudest, 64.0);
}

// Eight voices sounding, then notes, parameter changes and blocks as the plug-in sends them: the
// engine's block allocates nothing, whatever it renders.
TEST_F(EndToEndHost, PlayingBlocksDoNotAllocate)
{
    for (uint8_t note : { 48, 52, 55, 60, 64, 67, 71, 74 })
        engine.NoteOn(note, 100);
    engine.RenderSeconds(0.1);
    IProcessor_V9& processor = engine.Processor();
    const uint32_t cutoff = engine.Id("VCF1_LpfCutoffFreq");
    const uint32_t wheel = engine.Id("VST3_CtrlModWheel");
    for (int block = 0; block < 50; ++block)
    {
        if (block % 10 == 5)
        {
            engine.NoteOff(static_cast<uint8_t>(48 + block / 10));
            engine.NoteOn(static_cast<uint8_t>(76 + block / 10), 90);
        }
        bool ok = false;
        EXPECT_NO_ALLOCATION(processor.SetParameterValue(cutoff, static_cast<float>(block) / 50.0f),
            processor.SetParameterValue(wheel, static_cast<float>(block % 7) / 7.0f), ok = engine.ProcessBlock());
        ASSERT_TRUE(ok);
        ParameterPacket* packets = nullptr;
        int32_t count = 0;
        EXPECT_NO_ALLOCATION(processor.TakeOutputEvents(packets, count));
    }
    EXPECT_GT(Peak(engine.Output(0)), 0.001);
}

} // namespace
} // namespace EndToEnd

#endif
