// The pitch wheel, MPE per-note bends and what a reset does to them, heard through the engine
// library.

#include "EndToEndTest.h"

#include <algorithm>
#include <cmath>

#if defined(TARSYN_ENGINE_LIBRARY)

namespace EndToEnd {
namespace {

class EndToEndExpression : public EndToEndTest
{
protected:
    double PitchOfNote(uint8_t note, uint8_t channel = 0)
    {
        const std::vector<float> sound = Slice(PlayNote(note, 0.3, 100, channel), kSampleRate, 0.1);
        engine.NoteOff(note, channel);
        engine.RenderSeconds(0.2);
        return Semitones(Pitch(sound, kSampleRate, 30.0, 3000.0), NoteHz(note));
    }
};

struct SBendCase
{
    double wheel;
    int course;
    double semitones;
};

TEST_F(EndToEndExpression, WheelBendsByTheCourse)
{
    const SBendCase cases[] = {
        { 0.0, 2, 0.0 },
        { 1.0, 2, 2.0 },
        { -1.0, 12, -12.0 },
        { 0.5, 7, 3.5 },
        { -0.25, 24, -6.0 },
        // Course 0 bends linearly: the frequency is multiplied by 1 + wheel.
        { 0.5, 0, 12.0 * std::log2(1.5) },
        { -0.25, 0, 12.0 * std::log2(0.75) },
    };
    for (const SBendCase& bend : cases)
    {
        SCOPED_TRACE(testing::Message() << "wheel " << bend.wheel << ", course " << bend.course);
        engine.SetPlain("PitchBendCourse", bend.course);
        engine.SetPlain("VST3_PitchBend", bend.wheel);
        EXPECT_NEAR(PitchOfNote(69), bend.semitones, 0.1);
    }
}

TEST_F(EndToEndExpression, WheelMovesAHeldNote)
{
    engine.SetPlain("PitchBendCourse", 2);
    engine.NoteOn(57);
    EXPECT_NEAR(
        Semitones(Pitch(Slice(engine.RenderSeconds(0.3).left, kSampleRate, 0.1), kSampleRate), NoteHz(57)), 0.0, 0.1);
    engine.SetPlain("VST3_PitchBend", -1.0);
    EXPECT_NEAR(
        Semitones(Pitch(Slice(engine.RenderSeconds(0.3).left, kSampleRate, 0.1), kSampleRate), NoteHz(57)), -2.0, 0.1);
    engine.SetPlain("VST3_PitchBend", 0.0);
    EXPECT_NEAR(
        Semitones(Pitch(Slice(engine.RenderSeconds(0.3).left, kSampleRate, 0.1), kSampleRate), NoteHz(57)), 0.0, 0.1);
}

// Each MPE channel bends only its own notes, by its bend times "MPE_PitchRange".
TEST_F(EndToEndExpression, MpeBendsEachNoteByItsChannel)
{
    engine.SetPlain("MPE_Enabled", 1);
    engine.SetPlain("MPE_PitchRange", 24);
    engine.SetPlain("MPE_PitchBend_1", 0.25); // +6 semitones, set before the note
    engine.NoteOn(60, 100, 1);
    engine.NoteOn(70, 100, 2);
    engine.RenderSeconds(0.05);
    engine.SetPlain("MPE_PitchBend_2", -0.125); // -3 semitones, set while the note sounds
    const std::vector<float> sound = Slice(engine.RenderSeconds(0.6).left, kSampleRate, 0.2);

    // 66 and 67 sound; neither 60 nor 70 is a harmonic of them.
    const double bentFirst = Magnitude(sound, kSampleRate, NoteHz(66));
    const double bentSecond = Magnitude(sound, kSampleRate, NoteHz(67));
    ASSERT_GT(bentFirst, 1e-3);
    EXPECT_GT(bentSecond, 0.3 * bentFirst);
    EXPECT_LT(Magnitude(sound, kSampleRate, NoteHz(60)), 0.05 * bentFirst);
    EXPECT_LT(Magnitude(sound, kSampleRate, NoteHz(70)), 0.05 * bentFirst);

    engine.NoteOff(60, 1);
    engine.NoteOff(70, 2);
    engine.RenderSeconds(0.3);
    EXPECT_NEAR(PitchOfNote(64, 3), 0.0, 0.1) << "a channel that was never bent";
}

TEST_F(EndToEndExpression, MpeChannelBendsAreIgnoredWhileMpeIsOff)
{
    engine.SetPlain("MPE_PitchRange", 24);
    engine.SetPlain("MPE_PitchBend_1", 0.5);
    engine.RenderSeconds(0.05);
    EXPECT_NEAR(PitchOfNote(64, 1), 0.0, 0.1);
}

// After a panic or a preset load the wheel and the per-channel bends stand at their centre,
// whatever they were before and in either bend mode, so the next note is not bent by a stale
// wheel. The plug-in owns these values: it is told each one the engine moved, so that it shows
// what the engine plays.
TEST_F(EndToEndExpression, ResetCentresTheWheelAndTellsThePlugin)
{
    engine.SetPlain("MPE_Enabled", 1);
    engine.SetPlain("MPE_PitchRange", 24);
    for (int course : { 2, 0 })
    {
        for (bool panic : { true, false })
        {
            SCOPED_TRACE(testing::Message() << "course " << course << (panic ? ", panic" : ", preset load"));
            engine.SetPlain("PitchBendCourse", course);
            engine.SetPlain("VST3_PitchBend", 0.75);
            engine.SetPlain("MPE_PitchBend_1", 0.25);
            engine.RenderSeconds(0.1);
            SRendered reset;
            if (panic)
            {
                engine.SetNormalised("Panic", 1.0f);
                reset = engine.RenderSeconds(0.02);
                engine.SetNormalised("Panic", 0.0f);
            }
            else
            {
                engine.LoadPreset();
                reset = engine.RenderSeconds(0.02);
            }
            for (const char* name : { "VST3_PitchBend", "MPE_PitchBend_1" })
            {
                SCOPED_TRACE(name);
                const uint32_t id = engine.Id(name);
                const auto told = std::find_if(reset.packets.rbegin(), reset.packets.rend(),
                    [id](const Orvessa::Processor::ParameterPacket& packet) { return packet.id == id; });
                ASSERT_NE(told, reset.packets.rend()) << "the plug-in is not told";
                EXPECT_FLOAT_EQ(told->value, 0.5f);
                EXPECT_FLOAT_EQ(engine.Normalised(name), told->value);
            }
            // A bend that was at its centre already is not reported again.
            const uint32_t unmoved = engine.Id("MPE_PitchBend_2");
            EXPECT_TRUE(std::none_of(reset.packets.begin(), reset.packets.end(),
                [unmoved](const Orvessa::Processor::ParameterPacket& packet) { return packet.id == unmoved; }));
            EXPECT_NEAR(PitchOfNote(69), 0.0, 0.1);
            EXPECT_NEAR(PitchOfNote(64, 1), 0.0, 0.1);
        }
    }
}

} // namespace
} // namespace EndToEnd

#endif
