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
            levels.push_back(Magnitude(signal, kSampleRate, NoteHz(note)));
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
    for (uint8_t note : { 33, 52, 69, 81 })
    {
        SCOPED_TRACE(static_cast<int>(note));
        engine.NoteOn(note, 100);
        const SRendered held = engine.RenderSeconds(0.3);
        const std::vector<float> steady = Slice(held.left, kSampleRate, 0.1);
        EXPECT_GT(Rms(steady), 0.01);
        EXPECT_GT(Rms(Slice(held.right, kSampleRate, 0.1)), 0.01);
        EXPECT_NEAR(Semitones(Pitch(steady, kSampleRate, 30.0, 2000.0), NoteHz(note)), 0.0, 0.1);

        // Down by 60 dB within 0.7 s of a 0.05 s release, and still falling.
        engine.NoteOff(note);
        const SRendered released = engine.RenderSeconds(0.8);
        const double loud = Peak(steady);
        EXPECT_LT(Peak(Slice(released.left, kSampleRate, 0.7)), 1e-3 * loud);
        EXPECT_LT(Peak(Slice(released.right, kSampleRate, 0.7)), 1e-3 * loud);
        EXPECT_LT(Peak(Slice(released.left, kSampleRate, 0.7)),
            0.5 * Peak(Slice(released.left, kSampleRate, 0.4, 0.5)));
        EXPECT_TRUE(IsClean(released.left, 4.0f) && IsClean(released.right, 4.0f));
    }
}

// A released voice is busy until the longest of its four envelope releases ends, and free at
// once then. What the output still carries afterwards is the output stage's own memory running
// down, about 54 dB a second until it reaches the smallest float.
TEST_F(EndToEndNotes, AReleasedVoiceIsFreeWhenItsLongestReleaseEnds)
{
    engine.SetPlain("VcaEnv1_Release", 0.2);
    engine.SetPlain("VcaEnv2_Release", 0.3);
    engine.SetPlain("VcfEnv1_Release", 0.1);
    engine.SetPlain("VcfEnv2_Release", 0.4);
    engine.NoteOn(57);
    const double loud = Peak(engine.RenderSeconds(0.3).left);
    ASSERT_EQ(engine.Normalised("DispersionLed1"), 1.0f);
    engine.NoteOff(57);
    engine.RenderSeconds(0.38);
    EXPECT_EQ(engine.Normalised("DispersionLed1"), 1.0f) << "freed before its filter envelope ended";
    engine.RenderSeconds(0.04);
    EXPECT_EQ(engine.Normalised("DispersionLed1"), 0.0f) << "still busy after every release ended";
    const std::vector<float> tail = engine.RenderSeconds(0.6).left;
    const double early = Peak(Slice(tail, kSampleRate, 0.0, 0.1));
    EXPECT_LT(early, 0.01 * loud);
    EXPECT_LT(Peak(Slice(tail, kSampleRate, 0.5)), 0.1 * early);
}

struct SLayerCase
{
    const char* what;
    double mix;  // 0 layer 2 alone, 2 layer 1 alone
    int feet1;   // foot positions: 24, 19, 12, 7, 0, -12 semitones
    int feet2;
    double detune; // layer 2, semitones
    double semitones;
};

TEST_F(EndToEndNotes, EachLayerSoundsAtItsFootAndDetune)
{
    const SLayerCase cases[] = {
        { "layer 1 at 16'", 2.0, 5, 4, 0.0, -12.0 },
        { "layer 1 at 4'", 2.0, 2, 4, 0.5, 12.0 },
        { "layer 1 a fifth up", 2.0, 3, 4, 0.0, 7.0 },
        { "layer 2 at 8'", 0.0, 2, 4, 0.0, 0.0 },
        { "layer 2 detuned", 0.0, 4, 4, 0.5, 0.5 },
        { "layer 2 detuned down", 0.0, 4, 4, -0.25, -0.25 },
        { "layer 2 at 2'", 0.0, 4, 0, 0.0, 24.0 },
        { "layer 2 a twelfth up", 0.0, 4, 1, 0.0, 19.0 },
    };
    for (const SLayerCase& layer : cases)
    {
        SCOPED_TRACE(layer.what);
        engine.SetPlain("Mix", layer.mix);
        engine.SetPlain("Feet1", layer.feet1);
        engine.SetPlain("Feet2", layer.feet2);
        engine.SetPlain("Detune", layer.detune);
        const std::vector<float> sound = Slice(PlayNote(57, 0.3), kSampleRate, 0.1);
        engine.NoteOff(57);
        engine.RenderSeconds(0.3);
        EXPECT_NEAR(Semitones(Pitch(sound, kSampleRate, 30.0, 4000.0), NoteHz(57)), layer.semitones, 0.05);
    }
}

// Eight neighbouring semitones: no fundamental is a harmonic of another, so each one's presence
// shows that its voice sounds.
TEST_F(EndToEndNotes, EightVoiceChordSoundsEveryPitch)
{
    const std::vector<int> chord = { 60, 61, 62, 63, 64, 65, 66, 67 };
    for (int note : chord)
        engine.NoteOn(static_cast<uint8_t>(note), 100);
    const std::vector<float> sound = Slice(engine.RenderSeconds(0.8).left, kSampleRate, 0.3);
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
    const std::vector<float> sound = Slice(engine.RenderSeconds(0.8).left, kSampleRate, 0.3);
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
        std::vector<float> sound = Slice(engine.RenderSeconds(0.4).left, kSampleRate, 0.15);
        EXPECT_NEAR(Semitones(Pitch(sound, kSampleRate), NoteHz(67)), 0.0, 0.1);
        EXPECT_LT(Magnitude(sound, kSampleRate, NoteHz(60)), 0.05 * Magnitude(sound, kSampleRate, NoteHz(67)));

        // Releasing the newest key goes back to the one still held.
        engine.NoteOff(67);
        sound = Slice(engine.RenderSeconds(0.4).left, kSampleRate, 0.15);
        EXPECT_NEAR(Semitones(Pitch(sound, kSampleRate), NoteHz(60)), 0.0, 0.1);
        EXPECT_LT(Magnitude(sound, kSampleRate, NoteHz(67)), 0.05 * Magnitude(sound, kSampleRate, NoteHz(60)));

        engine.NoteOff(60);
        EXPECT_LT(Peak(Slice(engine.RenderSeconds(0.6).left, kSampleRate, 0.5)), 1e-5);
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
        const double settled = Rms(Slice(engine.RenderSeconds(0.5).left, kSampleRate, 0.4));
        engine.NoteOn(64);
        const double after = Rms(Slice(engine.RenderSeconds(0.1).left, kSampleRate, 0.0, 0.05));
        engine.NoteOff(64);
        engine.NoteOff(60);
        engine.RenderSeconds(0.5);
        return after / std::max(settled, 1e-9);
    };
    const double legato = jumpAtSecondKey(1);
    const double retriggered = jumpAtSecondKey(0);
    EXPECT_LT(legato, 1.5);
    EXPECT_GT(retriggered, 2.5);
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
        const std::vector<float> sound = Slice(engine.RenderSeconds(0.7).left, kSampleRate, 0.2);
        engine.NoteOff(69);
        engine.RenderSeconds(0.3);
        EXPECT_GT(Rms(sound), 0.01);
        // The third partial, 1320 Hz: the unison voices sit 5 to 38 Hz away from it.
        return SpreadAround(sound, kSampleRate, 3.0 * NoteHz(69), 5.0, 45.0);
    };
    const double single = spreadOfNote(false, 1);
    EXPECT_LT(single, 0.05);
    EXPECT_GT(spreadOfNote(true, 8), 0.3) << "a stack of eight voices";
    EXPECT_GT(spreadOfNote(true, 1), 0.3) << "automatic unison, one key";
}

} // namespace
} // namespace EndToEnd

#endif
