// Notes through the engine library: pitch, release, chords, stealing, mono, legato and unison,
// measured on the rendered output only.

#include "EndToEndTest.h"

#include <algorithm>

#if defined(TARSYN_ENGINE_LIBRARY)

namespace EndToEnd {
namespace {

class EndToEndNotes : public EndToEndTest
{
protected:
    // Amplitudes of the components at the given notes' fundamentals.
    static std::vector<double> Levels(const std::vector<float>& signal, const std::vector<int>& notes)
    {
        std::vector<double> levels;
        for (int note : notes)
            levels.push_back(Magnitude(signal, NoteHz(note)));
        return levels;
    }
};

TEST_F(EndToEndNotes, SilentUntilANoteArrives)
{
    const SRendered idle = engine.RenderSeconds(0.1);
    EXPECT_TRUE(IsClean(idle.left, 0.0f));
    EXPECT_TRUE(IsClean(idle.right, 0.0f));
}

TEST_F(EndToEndNotes, NoteSoundsAtItsPitchAndStopsAfterRelease)
{
    for (uint8_t note : { 33, 45, 57, 69, 81 })
    {
        SCOPED_TRACE(static_cast<int>(note));
        engine.NoteOn(note, 100);
        const SRendered held = engine.RenderSeconds(0.3);
        const std::vector<float> steady = Slice(held.left, 0.1);
        EXPECT_GT(Rms(steady), 0.01);
        EXPECT_GT(Rms(Slice(held.right, 0.1)), 0.01);
        EXPECT_NEAR(Semitones(Pitch(steady, 30.0, 2000.0), NoteHz(note)), 0.0, 0.1);

        engine.NoteOff(note);
        const SRendered released = engine.RenderSeconds(0.6);
        EXPECT_LT(Peak(Slice(released.left, 0.5)), 1e-4 * std::max(Peak(steady), 1e-3));
        EXPECT_LT(Peak(Slice(released.right, 0.5)), 1e-4 * std::max(Peak(steady), 1e-3));
        EXPECT_TRUE(IsClean(released.left, 4.0f) && IsClean(released.right, 4.0f));
    }
}

// Eight neighbouring semitones: no fundamental is a harmonic of another, so each one's presence
// shows that its voice sounds.
TEST_F(EndToEndNotes, EightVoiceChordSoundsEveryPitch)
{
    const std::vector<int> chord = { 60, 61, 62, 63, 64, 65, 66, 67 };
    for (int note : chord)
        engine.NoteOn(static_cast<uint8_t>(note), 100);
    const std::vector<float> sound = Slice(engine.RenderSeconds(0.8).left, 0.3);
    const std::vector<double> present = Levels(sound, chord);
    const double loudest = *std::max_element(present.begin(), present.end());
    ASSERT_GT(loudest, 1e-3);
    for (size_t k = 0; k < chord.size(); ++k)
        EXPECT_GT(present[k], 0.25 * loudest) << "note " << chord[k];
    for (double absent : Levels(sound, { 58, 59, 68, 69 }))
        EXPECT_LT(absent, 0.05 * loudest);
}

TEST_F(EndToEndNotes, NinthNoteTakesTheOldestVoice)
{
    const std::vector<int> chord = { 60, 61, 62, 63, 64, 65, 66, 67 };
    for (int note : chord)
    {
        engine.NoteOn(static_cast<uint8_t>(note), 100);
        engine.RenderSeconds(0.02);
    }
    engine.NoteOn(68, 100);
    const std::vector<float> sound = Slice(engine.RenderSeconds(0.8).left, 0.3);
    const std::vector<double> levels = Levels(sound, { 60, 61, 62, 63, 64, 65, 66, 67, 68 });
    const double loudest = *std::max_element(levels.begin(), levels.end());
    ASSERT_GT(loudest, 1e-3);
    EXPECT_LT(levels[0], 0.05 * loudest) << "the oldest note still sounds";
    for (size_t k = 1; k < levels.size(); ++k)
        EXPECT_GT(levels[k], 0.25 * loudest) << "note " << 60 + k;
}

TEST_F(EndToEndNotes, MonoPlaysTheNewestHeldKey)
{
    for (int playMode : { 0, 1 })
    {
        SCOPED_TRACE(playMode);
        engine.SetPlain("PlayMode", playMode);
        engine.NoteOn(60);
        engine.RenderSeconds(0.2);
        engine.NoteOn(67);
        std::vector<float> sound = Slice(engine.RenderSeconds(0.4).left, 0.15);
        EXPECT_NEAR(Semitones(Pitch(sound), NoteHz(67)), 0.0, 0.1);
        EXPECT_LT(Magnitude(sound, NoteHz(60)), 0.05 * Magnitude(sound, NoteHz(67)));

        // Releasing the newest key goes back to the one still held.
        engine.NoteOff(67);
        sound = Slice(engine.RenderSeconds(0.4).left, 0.15);
        EXPECT_NEAR(Semitones(Pitch(sound), NoteHz(60)), 0.0, 0.1);
        EXPECT_LT(Magnitude(sound, NoteHz(67)), 0.05 * Magnitude(sound, NoteHz(60)));

        engine.NoteOff(60);
        EXPECT_LT(Peak(Slice(engine.RenderSeconds(0.6).left, 0.5)), 1e-5);
    }
}

// With a percussive envelope a retriggered note starts loud again; a legato note goes on at the
// level the first note had decayed to.
TEST_F(EndToEndNotes, MonoLegatoKeepsTheEnvelopeGoing)
{
    for (const char* layer : { "VcaEnv1_", "VcaEnv2_" })
    {
        engine.SetPlain(std::string(layer) + "Decay", 0.05);
        engine.SetPlain(std::string(layer) + "Sustain", 0.1);
    }
    auto jumpAtSecondKey = [this](int playMode) {
        engine.SetPlain("PlayMode", playMode);
        engine.NoteOn(60);
        const double settled = Rms(Slice(engine.RenderSeconds(0.5).left, 0.4));
        engine.NoteOn(64);
        const double after = Peak(Slice(engine.RenderSeconds(0.1).left, 0.0, 0.05));
        engine.NoteOff(64);
        engine.NoteOff(60);
        engine.RenderSeconds(0.5);
        return after / std::max(settled, 1e-9);
    };
    const double legato = jumpAtSecondKey(1);
    const double retriggered = jumpAtSecondKey(0);
    EXPECT_LT(legato, 2.5);
    EXPECT_GT(retriggered, 2.0 * legato);
}

// Detuned unison voices spread every partial over a band; a single voice keeps it sharp.
TEST_F(EndToEndNotes, UnisonWidensTheSpectrum)
{
    engine.SetPlain("Detune", 0.0);
    auto spreadOfNote = [this](bool unison, int voicesPerNote) {
        engine.SetPlain("UnisonOn", unison ? 1 : 0);
        engine.SetPlain("UnisonVoiceNb", voicesPerNote);
        engine.SetPlain("UnisonDetune", 0.5);
        engine.NoteOn(69);
        const std::vector<float> sound = Slice(engine.RenderSeconds(1.2).left, 0.2);
        engine.NoteOff(69);
        engine.RenderSeconds(0.5);
        EXPECT_GT(Rms(sound), 0.01);
        // The third partial, 1320 Hz: the widest unison voices sit 38 Hz away.
        return SpreadAround(sound, 3.0 * NoteHz(69), 3.0, 45.0);
    };
    const double single = spreadOfNote(false, 1);
    EXPECT_LT(single, 0.05);
    EXPECT_GT(spreadOfNote(true, 8), 0.3) << "a stack of eight voices";
    EXPECT_GT(spreadOfNote(true, 1), 0.3) << "automatic unison, one key";
}

} // namespace
} // namespace EndToEnd

#endif
