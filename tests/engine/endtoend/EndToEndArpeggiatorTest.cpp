// The arpeggiator through the engine library with a scripted host transport: which notes it plays,
// when, and for how long, measured on the rendered output only.

#include "EndToEndTest.h"

#include <algorithm>
#include <cmath>
#include <string>

#if defined(TARSYN_ENGINE_LIBRARY)

namespace EndToEnd {
namespace {

using Orvessa::Test::Describe;
using Orvessa::Test::HeardNotes;
using Orvessa::Test::SHeardNote;

class EndToEndArpeggiator : public EndToEndTest
{
protected:
    void SetUp() override
    {
        EndToEndTest::SetUp();
        engine.SetPlain("VcaEnv1_Attack", 0.0025);
        engine.SetPlain("VcaEnv1_Release", 0.01);
        engine.SetPlain("Arp_OffOn", 1.0);
        engine.SetPlain("ArpRateType", 1.0); // follow the host's tempo, straight lengths
        engine.SetPlain("Arp_RateSynced", 6.0); // an eighth note
        engine.SetPlain("Arp_Gate", 0.5);
        engine.RenderSeconds(0.05);
    }
};

TEST_F(EndToEndArpeggiator, PlaysTheHeldChordInEighthsOnTheHostsBeatAndFollowsItsTempo)
{
    engine.SetTransport(120.0f, true, 0.0);
    for (const uint8_t key : { 67, 60, 64 })
        engine.NoteOn(key);
    std::vector<float> heard = engine.RenderSeconds(2.0).left;
    // The host speeds up: an eighth at 150 beats per minute lasts 0.2 s.
    engine.SetTransport(150.0f, true, engine.PositionBeats());
    const std::vector<float> faster = engine.RenderSeconds(1.0).left;
    heard.insert(heard.end(), faster.begin(), faster.end());

    const std::vector<SHeardNote> notes = HeardNotes(heard, kSampleRate);
    const double expectedNotes[] = { 60, 64, 67, 60, 64, 67, 60, 64, 67, 60, 64, 67, 60 };
    ASSERT_EQ(notes.size(), std::size(expectedNotes)) << Describe(notes);
    for (size_t i = 0; i < notes.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(notes[i].note, expectedNotes[i], 0.15);
        const double onset = i < 8 ? 0.25 * static_cast<double>(i) : 2.0 + 0.2 * static_cast<double>(i - 8);
        const double step = i < 8 ? 0.25 : 0.2;
        // Each step starts within an engine block of its beat and sounds for half the step, then
        // its short release.
        EXPECT_NEAR(notes[i].onset, onset, 0.003);
        EXPECT_NEAR(notes[i].duration, 0.5 * step, 0.012);
    }
}

TEST_F(EndToEndArpeggiator, ModeSpreadTransposeAndScaleChooseThePitches)
{
    const std::pair<const char*, double> kArpDefaults[] = { { "Arp_Pattern", 0 }, { "Arp_Spread", 1 },
        { "Arp_Transpose", 0 }, { "Arp_PitchScale", 0 }, { "Arp_ScaleRootNote", 0 } };
    const struct
    {
        const char* what;
        std::vector<std::pair<const char*, double>> settings;
        std::vector<double> expected;
    } cases[] = {
        { "down over two octaves", { { "Arp_Pattern", 1 }, { "Arp_Spread", 2 } }, { 79, 76, 72, 67, 64, 60 } },
        { "as played", { { "Arp_Pattern", 2 } }, { 67, 60, 64, 67 } },
        { "an octave up in E minor pentatonic",
            { { "Arp_Transpose", 12 }, { "Arp_PitchScale", 11 }, { "Arp_ScaleRootNote", 4 } }, { 71, 76, 79, 71 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (const auto& [name, value] : c.settings)
            engine.SetPlain(name, value);
        engine.RenderSeconds(0.01);
        engine.SetTransport(120.0f, true, 0.0);
        for (const uint8_t key : { 67, 60, 64 })
            engine.NoteOn(key);
        const std::vector<SHeardNote> notes = HeardNotes(engine.RenderSeconds(0.25 * c.expected.size() - 0.05).left, kSampleRate);
        ASSERT_EQ(notes.size(), c.expected.size()) << Describe(notes);
        for (size_t i = 0; i < notes.size(); ++i)
            EXPECT_NEAR(notes[i].note, c.expected[i], 0.15) << i;
        for (const uint8_t key : { 67, 60, 64 })
            engine.NoteOff(key);
        engine.RenderSeconds(0.3);
        for (const auto& [name, value] : kArpDefaults)
            engine.SetPlain(name, value);
    }
}

// Keys past the arpeggiator's list of 128 are lost; the host hears how many at the next set-up
// call, once, and nothing while blocks run.
TEST_F(EndToEndArpeggiator, KeysAFullKeyListRefusedReachTheHostsReportOfDroppedEvents)
{
    for (uint32_t i = 0; i < 130; ++i)
    {
        engine.NoteOn(static_cast<uint8_t>(i % 128), 100, static_cast<uint8_t>(i / 128));
        if (i % 64 == 63)
            engine.Render(engine.BlockSize());
    }
    engine.Render(engine.BlockSize());
    const auto lines = [&](const std::string& start) {
        return std::count_if(engine.HostLog().begin(), engine.HostLog().end(),
            [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    };
    EXPECT_EQ(lines("Arpeggiator"), 0);
    ASSERT_TRUE(engine.Processor().Reset());
    EXPECT_EQ(lines("Arpeggiator key list full : 2 keys dropped"), 1);
    EXPECT_EQ(lines("Arpeggiator held notes full : oldest quarter dropped 1 times"), 1);
    ASSERT_TRUE(engine.Processor().Reset());
    EXPECT_EQ(lines("Arpeggiator"), 2);
}

} // namespace
} // namespace EndToEnd

#endif
