// Modulation routes and controller curves heard through the engine library: a matrix route set
// by its parameters changes what it targets, and stops when switched off.

#include "EndToEndTest.h"

#include <string>

#if defined(TARSYN_ENGINE_LIBRARY)

namespace EndToEnd {
namespace {

// Matrix route parameters by their numbers as the engine names them (sources 1-22,
// destinations 1-87).
std::string Route(int destination, int source, const char* what)
{
    return "ModulationsHandler_Modulations_Dst" + std::to_string(destination) + "_Src" + std::to_string(source) + "_"
        + what;
}

constexpr int kModWheelSource = 16;   // the wheel, 0 to 1
constexpr int kVelocitySource = 9;    // velocity through "VelocityCurve"
constexpr int kFootageDestination = 13; // footage of both layers, 5 positions per unit, negated
constexpr int kBothPitchesDestination = 12; // pitch of both oscillators, 4 octaves per unit
constexpr int kLevelDestination1 = 56;  // amplifier level, layer 1
constexpr int kLevelDestination2 = 66;  // amplifier level, layer 2

using EndToEndModulation = EndToEndTest;

double PitchOf(const std::vector<float>& sound, int note)
{
    return Semitones(Pitch(sound, kSampleRate, 30.0, 3000.0), NoteHz(note));
}

// Wheel to footage at 0.1: half a foot position down the table, 0' to the 7 semitones above.
TEST_F(EndToEndModulation, WheelRouteTransposesUntilSwitchedOff)
{
    const std::string amount = Route(kFootageDestination, kModWheelSource, "Amount");
    const std::string activated = Route(kFootageDestination, kModWheelSource, "Activated");
    engine.SetNormalised(amount, 0.55f); // -1 to 1: 0.1
    engine.SetNormalised("VST3_CtrlModWheel", 1.0f);
    engine.NoteOn(57);
    EXPECT_NEAR(PitchOf(Slice(engine.RenderSeconds(0.3).left, kSampleRate, 0.1), 57), 0.0, 0.1) << "an inactive route";

    engine.SetNormalised(activated, 1.0f);
    EXPECT_NEAR(PitchOf(Slice(engine.RenderSeconds(0.3).left, kSampleRate, 0.1), 57), 7.0, 0.1);

    engine.SetNormalised("VST3_CtrlModWheel", 0.0f);
    EXPECT_NEAR(PitchOf(Slice(engine.RenderSeconds(0.3).left, kSampleRate, 0.1), 57), 0.0, 0.1)
        << "the wheel back at 0";

    engine.SetNormalised("VST3_CtrlModWheel", 1.0f);
    EXPECT_NEAR(PitchOf(Slice(engine.RenderSeconds(0.3).left, kSampleRate, 0.1), 57), 7.0, 0.1);

    // Switched off, the transposition goes and does not come back over many blocks.
    engine.SetNormalised(activated, 0.0f);
    EXPECT_NEAR(PitchOf(Slice(engine.RenderSeconds(0.3).left, kSampleRate, 0.1), 57), 0.0, 0.1);
    EXPECT_NEAR(PitchOf(Slice(engine.RenderSeconds(0.5).left, kSampleRate, 0.3), 57), 0.0, 0.1);
    EXPECT_FLOAT_EQ(engine.Normalised(activated), 0.0f);
}

// Each per-voice source routed to the pitch of both oscillators moves it by 48 x amount x the
// source's value in semitones, the value held steady: a slow square wave that has just restarted,
// or an envelope resting at its sustain level.
TEST_F(EndToEndModulation, EveryVoiceSourceMovesThePitchThroughARoute)
{
    struct SSetting
    {
        std::string name;
        double value;
        bool plain;
    };
    struct SSourceCase
    {
        const char* what;
        int source;
        std::vector<SSetting> settings;
        double value;
    };
    auto slowSquare = [](const std::string& lfo, const char* mode) {
        // Mode 1: per voice, restarted at each note; below half a cycle the square reads -0.85.
        return std::vector<SSetting> { { mode, 1.0, true }, { lfo + "_Waveform", 0.4, false },
            { lfo + "_RateUnSynced", 0.0, false } };
    };
    auto atSustain = [](const std::string& envelope, bool attackLevel) {
        // Short stages into a sustain of 0.5, which the filter envelope's attack also stops at.
        std::vector<SSetting> settings { { envelope + "_Attack", 0.0025, true }, { envelope + "_Decay", 0.0025, true },
            { envelope + "_Sustain", 0.5, true } };
        if (attackLevel)
            settings.push_back({ envelope + "_AttackLevel", 0.5, true });
        return settings;
    };
    const SSourceCase cases[] = {
        { "layer 1 LFO", 1, slowSquare("TarsynLFO1", "LfoMode1"), -0.85 },
        { "layer 2 LFO", 2, slowSquare("TarsynLFO2", "LfoMode2"), -0.85 },
        { "layer 1 filter envelope", 3, atSustain("VcfEnv1", true), 0.5 },
        { "layer 2 filter envelope", 4, atSustain("VcfEnv2", true), 0.5 },
        { "layer 1 amplifier envelope", 5, atSustain("VcaEnv1", false), 0.5 },
        { "layer 2 amplifier envelope", 6, atSustain("VcaEnv2", false), 0.5 },
    };
    constexpr double kAmount = 1.0 / 12.0;
    for (const SSourceCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (const SSetting& setting : c.settings)
        {
            if (setting.plain)
                engine.SetPlain(setting.name, setting.value);
            else
                engine.SetNormalised(setting.name, static_cast<float>(setting.value));
        }
        const std::string amount = Route(kBothPitchesDestination, c.source, "Amount");
        const std::string activated = Route(kBothPitchesDestination, c.source, "Activated");
        engine.SetNormalised(amount, static_cast<float>((kAmount + 1.0) / 2.0));
        engine.SetNormalised(activated, 1.0f);
        engine.NoteOn(57);
        const double moved = PitchOf(Slice(engine.RenderSeconds(0.45).left, kSampleRate, 0.2), 57);
        engine.NoteOff(57);
        engine.SetNormalised(activated, 0.0f);
        engine.RenderSeconds(0.3);
        EXPECT_NEAR(moved, 48.0 * kAmount * c.value, 0.15);
    }
}

// Velocity reaches the amplifier level only through a route, and only as its response curve
// shapes it: a rising curve makes hard notes louder, a falling one soft notes.
TEST_F(EndToEndModulation, VelocityCurveShapesTheLevel)
{
    // Layer 1 alone, its level set low, so the route's part stays below the amplifier's limit.
    engine.SetPlain("Mix", 2.0);
    engine.SetPlain("VCA1_VcaLevel", 0.05);
    engine.SetPlain("VCA1_InitialLevel", 0.0);
    engine.SetPlain("VCF1_InitialBrilliance", 0.0);
    engine.SetNormalised("ModulationsHandler_KeyboardEnable", 1.0f);
    for (int destination : { kLevelDestination1, kLevelDestination2 })
    {
        engine.SetNormalised(Route(destination, kVelocitySource, "Amount"), 0.6f); // 0.2
        engine.SetNormalised(Route(destination, kVelocitySource, "Activated"), 1.0f);
    }
    // Two points, a straight segment from (0, start) to (1, end).
    auto setCurve = [this](float start, float end) {
        engine.SetNormalised("VelocityCurve_LastActivePointIndex", 0.375f); // point index 1
        engine.SetNormalised("VelocityCurve_Bipolar", 0.0f);
        engine.SetNormalised("VelocityCurve_Scale", 1.0f);
        engine.SetNormalised("VelocityCurve_TensionMode", 0.0f);
        engine.SetNormalised("VelocityCurve_Tension1", 0.5f); // no tension
        engine.SetNormalised("VelocityCurve_PointX1", 0.0f);
        engine.SetNormalised("VelocityCurve_PointX2", 1.0f);
        engine.SetNormalised("VelocityCurve_PointY1", start);
        engine.SetNormalised("VelocityCurve_PointY2", end);
        engine.RenderSeconds(0.02);
    };
    auto level = [this](uint8_t velocity) {
        const double rms = Rms(Slice(PlayNote(60, 0.4, velocity), kSampleRate, 0.2));
        engine.NoteOff(60);
        engine.RenderSeconds(0.3);
        return rms;
    };

    setCurve(0.0f, 1.0f);
    const double hardRising = level(127);
    const double softRising = level(32);
    ASSERT_GT(hardRising, 1e-3);
    EXPECT_GT(hardRising, 2.0 * softRising);

    setCurve(1.0f, 0.0f);
    const double hardFalling = level(127);
    const double softFalling = level(32);
    ASSERT_GT(softFalling, 1e-3);
    EXPECT_GT(softFalling, 2.5 * hardFalling);

    setCurve(0.5f, 0.5f);
    EXPECT_NEAR(level(127) / level(32), 1.0, 0.05) << "a flat curve";

    // Without the route velocity leaves the level alone, whatever the curve.
    setCurve(0.0f, 1.0f);
    for (int destination : { kLevelDestination1, kLevelDestination2 })
        engine.SetNormalised(Route(destination, kVelocitySource, "Activated"), 0.0f);
    EXPECT_NEAR(level(127) / level(32), 1.0, 0.05) << "no route";
}

// The panel's fixed routes (aftertouch to level and cutoff here) add to what the matrix computes
// each block; held steady, they give a steady sound rather than one that grows block by block.
TEST_F(EndToEndModulation, FixedRoutesHoldSteady)
{
    engine.SetPlain("VCA1_VcaLevel", 0.05);
    engine.SetPlain("VCF1_LpfCutoffFreq", 600);
    // Envelopes that settle at once, so that nothing else changes the held sound.
    engine.SetPlain("VcaEnv1_Sustain", 1.0);
    engine.SetPlain("VcfEnv1_AttackLevel", 0.0);
    engine.SetPlain("VcfEnv1_Sustain", 0.0);
    engine.SetNormalised("ModulationsHandler_ModAfterTouchVcaLevel1", 0.15f);
    engine.SetNormalised("ModulationsHandler_ModAfterTouchCutoffVcf1", 0.3f);
    engine.SetNormalised("VST3_AfterTouch", 1.0f);
    engine.NoteOn(57);
    const std::vector<float> sound = engine.RenderSeconds(3.0).left;
    const std::vector<float> early = Slice(sound, kSampleRate, 0.5, 0.8);
    const std::vector<float> late = Slice(sound, kSampleRate, 2.7, 3.0);
    ASSERT_GT(Rms(early), 1e-3);
    EXPECT_NEAR(Rms(late) / Rms(early), 1.0, 0.02);
    // Brightness: the fourth partial against the fundamental.
    const auto brightness = [](const std::vector<float>& part) {
        return Magnitude(part, kSampleRate, 4.0 * NoteHz(57)) / Magnitude(part, kSampleRate, NoteHz(57));
    };
    EXPECT_NEAR(brightness(late) / brightness(early), 1.0, 0.05);

    // The routes do change the sound: without aftertouch it is quieter and darker.
    engine.SetNormalised("VST3_AfterTouch", 0.0f);
    const std::vector<float> released = Slice(engine.RenderSeconds(0.5).left, kSampleRate, 0.2);
    EXPECT_LT(Rms(released), 0.9 * Rms(late));
    EXPECT_LT(brightness(released), 0.9 * brightness(late));
}

// Function1 drawn from level 0.5 up to 1 over the first half of its cycle and down to 0.5 again,
// straight, sustaining on the second point; bipolar (as the instrument builds it), so it reads 0
// at the start and 1 at the sustain point. rate: "RateUnSynced" normalised, 0.1 to 50 Hz.
void DrawRisingFunction(EndToEndEngine& engine, float rate)
{
    const std::string envelope = "Function1_MultiPointEnvelope_";
    const struct
    {
        const char* name;
        float value;
    } drawn[] = { { "PointX1", 0.0f }, { "PointY1", 0.5f }, { "PointX2", 0.5f }, { "PointY2", 1.0f },
        { "PointX3", 1.0f }, { "PointY3", 0.5f }, { "Tension1", 0.5f }, { "Tension2", 0.5f },
        { "SustainPoint", 1.0f / 63.0f }, { "RateUnSynced", rate } };
    for (const auto& d : drawn)
        engine.SetNormalised(envelope + d.name, d.value);
}

// A function generator drawn to rise from its middle level to the top in 10 ms and hold there:
// routed to both pitches it transposes every note of a chord by 48 x amount, per voice or shared,
// from the first note on; the route switched off, the pitch goes back.
TEST_F(EndToEndModulation, AFunctionGeneratorRouteIsHeardFromTheFirstNote)
{
    constexpr int kFunction1Source = 12;
    const std::string amount = Route(kBothPitchesDestination, kFunction1Source, "Amount");
    const std::string activated = Route(kBothPitchesDestination, kFunction1Source, "Activated");
    DrawRisingFunction(engine, 1.0f);
    engine.SetNormalised(amount, static_cast<float>((1.0 / 12.0 + 1.0) / 2.0));
    engine.SetNormalised(activated, 1.0f);
    engine.SetPlain("Function1_Mode", 0.0);

    for (const double poly : { 1.0, 0.0 })
    {
        SCOPED_TRACE(poly);
        engine.SetPlain("Function1_IsPoly", poly);
        engine.NoteOn(57);
        EXPECT_NEAR(PitchOf(Slice(engine.RenderSeconds(0.45).left, kSampleRate, 0.2), 57), 4.0, 0.15);
        engine.NoteOff(57);
        engine.RenderSeconds(0.5);
    }

    engine.SetNormalised(activated, 0.0f);
    engine.NoteOn(57);
    EXPECT_NEAR(PitchOf(Slice(engine.RenderSeconds(0.45).left, kSampleRate, 0.2), 57), 0.0, 0.15);
}

// The instrument builds its function gates open; a voice's first note must still start its
// envelope from the beginning: a rise over 5 s (0.1 Hz, half the cycle) has hardly begun 0.2 s
// into a note that comes after two seconds of silence.
TEST_F(EndToEndModulation, AFunctionEnvelopeStartsWithTheFirstNoteNotWithTheEngine)
{
    constexpr int kFunction1Source = 12;
    DrawRisingFunction(engine, 0.0f);
    engine.SetNormalised(Route(kBothPitchesDestination, kFunction1Source, "Amount"),
        static_cast<float>((1.0 / 12.0 + 1.0) / 2.0));
    engine.SetNormalised(Route(kBothPitchesDestination, kFunction1Source, "Activated"), 1.0f);
    engine.SetPlain("Function1_Mode", 0.0);
    engine.SetPlain("Function1_IsPoly", 1.0);
    engine.RenderSeconds(2.0);
    engine.NoteOn(57);
    EXPECT_NEAR(PitchOf(Slice(engine.RenderSeconds(0.25).left, kSampleRate, 0.05), 57), 0.1, 0.1);
}

} // namespace
} // namespace EndToEnd

#endif
