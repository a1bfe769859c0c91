// The voice oscillator measured from its rendered outputs: pitch, wave shapes and levels, pulse
// width, noise, silence and its free-running phase.

#include "engine/instrument/VCO.h"
#include "support/ModuleHarness.h"
#include "support/SignalMeasure.h"
#include "VcoTestRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using Orvessa::Processor::VCO;
using Orvessa::Test::CrossingFrequency;
using Orvessa::Test::Mean;
using Orvessa::Test::IdealCore;
using Orvessa::Test::VcoRig;

TARSYN_REGISTER_MODULE_SWEEP(VCO, { "VCO", [] { return std::make_unique<VCO>(); }, VCO::kParamCount, 2 });

namespace {

// The oscillator core and shapers as the circuit model states them, for naive reference waves.
double TriangleCore(double core)
{
    return std::max(std::min(2.2609115 * core + 0.72353685, -2.3517177 * core + 2.8806033), -1.7588559);
}

double TriangleShaper(double e)
{
    return -0.013624239 * std::pow(e, 5) - 0.005327305 * std::pow(e, 4) + 0.025406053 * std::pow(e, 3)
        + 0.000642184 * e * e + 0.9811233 * e + 0.035635427;
}

double SineShaper(double v)
{
    return 0.028382009 * std::pow(v, 5) + 0.0039155525 * std::pow(v, 4) - 0.32367057 * std::pow(v, 3)
        - 0.004008982 * v * v + 1.615619 * v - 0.004137259;
}

// Distance in cycles from phase to the nearest of the given event phases, around the circle.
double DistanceToEvents(double phase, std::initializer_list<double> events)
{
    double nearest = 1.0;
    for (double event : events)
    {
        double d = std::fabs(phase - event);
        d = std::min(d, 1.0 - d);
        nearest = std::min(nearest, d);
    }
    return nearest;
}

} // namespace

TEST(VCO, ParametersHaveTheirNamesRangesAndLaws)
{
    VCO vco;
    ASSERT_EQ(vco.mParams.size(), 16u);
    EXPECT_EQ(vco.mNumInputs, 10u);
    EXPECT_EQ(vco.mNumOutputs, 2u);
    const double expK = std::exp(4.74);
    const struct
    {
        uint32_t index;
        const char* name;
        float normalized;
        double plain;
    } cases[] = {
        { VCO::kFreq, "Freq", 0.0f, 0.01 },
        { VCO::kFreq, "Freq", 0.25f, 0.01 + (40000.0 - 0.01) * 0.25 },
        { VCO::kGenerateOutput, "GenerateOutput", 0.49f, 0.0 },
        { VCO::kGenerateOutput, "GenerateOutput", 0.5f, 1.0 },
        { VCO::kPWM, "PWM", 0.3f, 0.3 },
        { VCO::kPW, "PW", 0.5f, std::pow(0.5, 1.5) },
        { VCO::kSquareOn, "SquareOn", 0.7f, 1.0 },
        { VCO::kTriOn, "TriOn", 0.2f, 0.0 },
        { VCO::kSawOn, "SawOn", 1.0f, 1.0 },
        { VCO::kNoiseLevel, "NoiseLevel", 0.6f, 0.6 },
        { VCO::kPitchDisp, "__PitchDisp", 0.0f, -1.0 },
        { VCO::kPWDisp, "__PWDisp", 0.75f, 0.5 },
        { VCO::kSineDisp, "__SineDisp", 1.0f, 1.0 },
        { VCO::kPWMDisp, "__PWMDisp", 0.5f, 0.0 },
        { VCO::kPitchDispAmt, "PitchDispAmt", 0.5f, (std::exp(4.74 * 0.5) - 1.0) / (expK - 1.0) },
        { VCO::kPitchDispAmt, "PitchDispAmt", 1.0f, 1.0 },
        { VCO::kPWDispAmt, "PWDispAmt", 0.4f, 0.4 },
        { VCO::kSineDispAmt, "SineDispAmt", 0.8f, 0.8 },
        { VCO::kModDispAmt, "ModDispAmt", 0.1f, 0.1 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(vco.mParams[c.index].mName, c.name);
        vco.SetParameterValue(c.index, c.normalized);
        EXPECT_NEAR(vco.GetParameterPlainValue(c.index), c.plain, 1e-6 * std::max(1.0, std::fabs(c.plain)))
            << c.name << " at " << c.normalized;
    }
    // Every parameter starts at normalized 0.
    VCO fresh;
    for (uint32_t p = 0; p < VCO::kParamCount; ++p)
        EXPECT_EQ(fresh.GetParameterValue(p), 0.0f) << p;
}

TEST(VCO, OversamplesBelowEightyEightPointTwoKilohertz)
{
    const struct
    {
        float rate;
        int32_t factor;
    } cases[] = { { 44100.0f, 2 }, { 48000.0f, 2 }, { 88199.0f, 2 }, { 88200.0f, 1 }, { 96000.0f, 1 },
        { 192000.0f, 1 } };
    for (const auto& c : cases)
    {
        VCO vco;
        vco.SetSampleRate(64, c.rate);
        EXPECT_EQ(vco.GetOversamplingFactor(), c.factor) << c.rate;
    }
}

TEST(VCO, PitchMatchesTheNoteAtEverySampleRate)
{
    for (float rate : { 44100.0f, 48000.0f, 96000.0f, 192000.0f })
    {
        for (float note : { 55.0f, 440.0f, 1975.5f, 7040.0f })
        {
            VcoRig rig(rate);
            rig.Set(VCO::kFreq, note);
            rig.Set(VCO::kSawOn, 1.0f);
            std::vector<float> saw;
            std::vector<float> sine;
            rig.Render(static_cast<uint32_t>(rate * 0.25f), &saw, &sine);
            EXPECT_NEAR(CrossingFrequency(sine, rate, Mean(sine)), note, note * 5e-4) << rate << " Hz, note " << note;
            // The sawtooth has the same period (one rising crossing per cycle, at the reset).
            EXPECT_NEAR(CrossingFrequency(saw, rate, Mean(saw)), note, note * 5e-4) << rate << " Hz, note " << note;
        }
    }
}

TEST(VCO, PitchFollowsInputsSpreadAndLimits)
{
    const struct
    {
        const char* what;
        float rate;
        float freq;
        float pitch1;
        float pitch2;
        float spread;
        float spreadAmount;
        double expected;
    } cases[] = {
        { "a quarter up is an octave", 48000.0f, 440.0f, 0.25f, 0.0f, -1.0f, 0.0f, 880.0 },
        { "the two pitch inputs add", 48000.0f, 440.0f, 0.25f, -0.5f, -1.0f, 0.0f, 220.0 },
        { "full spread is ten percent", 48000.0f, 440.0f, 0.0f, 0.0f, 1.0f, 1.0f, 484.0 },
        { "spread scaled by its amount", 48000.0f, 440.0f, 0.0f, 0.0f, -0.5f, 0.5f, 429.0 },
        { "Freq above 20 kHz", 96000.0f, 30000.0f, 0.0f, 0.0f, -1.0f, 0.0f, 20000.0 },
        { "pitch input above 20 kHz", 96000.0f, 12000.0f, 0.25f, 0.0f, -1.0f, 0.0f, 20000.0 },
    };
    for (const auto& c : cases)
    {
        VcoRig rig(c.rate);
        rig.Set(VCO::kFreq, c.freq);
        rig.Set(VCO::kPitchDisp, c.spread);
        rig.Set(VCO::kPitchDispAmt, c.spreadAmount);
        rig.Modulate(VCO::kInPitch1, c.pitch1);
        rig.Modulate(VCO::kInPitch2, c.pitch2);
        std::vector<float> sine;
        rig.Render(static_cast<uint32_t>(c.rate * 0.2f), nullptr, &sine);
        EXPECT_NEAR(CrossingFrequency(sine, c.rate, Mean(sine)), c.expected, c.expected * 5e-4) << c.what;
    }
}

// The once-per-block inputs are read at their first sample whatever the float before it says,
// as the filter and the amplifier read theirs: the fixed modulation routes write into them
// without marking them.
TEST(VCO, OncePerBlockInputsAreReadWithoutTheirActivationMarker)
{
    for (uint32_t input : { VCO::kInPitch1, VCO::kInPitch2 })
    {
        VcoRig rig(48000.0f);
        rig.Set(VCO::kFreq, 440.0f);
        rig.Harness().SetInputActive(input, false);
        rig.Harness().FillInput(input, 0.25f);
        std::vector<float> sine;
        rig.Render(9600, nullptr, &sine);
        EXPECT_NEAR(CrossingFrequency(sine, 48000.0, Mean(sine)), 880.0, 0.5) << "input " << input;
    }
}

TEST(VCO, BelowZeroHertzThePhaseStands)
{
    VcoRig rig(96000.0f);
    rig.Vco().SetPhase(0.3f);
    rig.Set(VCO::kFreq, 440.0f);
    rig.Set(VCO::kSawOn, 1.0f);
    rig.Set(VCO::kTriOn, 1.0f);
    rig.Modulate(VCO::kInPitch1, -300.0f); // 2^-1200 is 0 Hz
    std::vector<float> out0;
    std::vector<float> out1;
    rig.Render(512, &out0, &out1);
    // A standing phase: no correction applies and the shapers use their derivative form.
    const double core = IdealCore(0.3, 0.0);
    const double triangle = TriangleShaper(TriangleCore(core));
    const double expected0 = -(core + triangle);
    const double expected1 = -SineShaper(triangle);
    // (The shapers need two samples to forget their cleared memories.)
    for (size_t n = 2; n < out0.size(); ++n)
    {
        ASSERT_NEAR(out0[n], expected0, 1e-5) << n;
        ASSERT_NEAR(out1[n], expected1, 1e-5) << n;
    }
    EXPECT_EQ(rig.Vco().GetPhase(), 0.3f);
}

TEST(VCO, WaveShapesAndLevels)
{
    // 187.5 Hz at 96 kHz is 2^-9 cycles per sample, so the phase of sample n is exact.
    constexpr double kRate = 96000.0;
    constexpr double kFreq = 187.5;
    constexpr double kDelta = kFreq / kRate;
    constexpr double kK1 = kFreq * 0.00003;
    const struct
    {
        const char* what;
        uint32_t wave;
        float sineSpread;
    } cases[] = {
        { "sawtooth", VCO::kSawOn, 0.0f },
        { "triangle", VCO::kTriOn, 0.0f },
        { "triangle, spread sine", VCO::kTriOn, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        VcoRig rig(static_cast<float>(kRate));
        rig.Set(VCO::kFreq, static_cast<float>(kFreq));
        rig.Set(c.wave, 1.0f);
        rig.Set(VCO::kSineDisp, c.sineSpread);
        rig.Set(VCO::kSineDispAmt, 1.0f);
        std::vector<float> out0;
        std::vector<float> out1;
        rig.Render(2048, &out0, &out1);
        const double a = 0.2 * c.sineSpread;
        const double b = 1.7808377 * a;
        int compared = 0;
        for (size_t n = 4; n < out0.size(); ++n)
        {
            const double phase = std::fmod((n + 1) * kDelta, 1.0);
            // Away from every corrected event (wrap, end of reset, the triangle's floor and peak).
            if (DistanceToEvents(phase, { 0.0, kK1, 0.01257539, 0.5182394 }) < 4 * kDelta)
                continue;
            ++compared;
            // The shapers average over the last step: they lag half a sample each.
            const double tri = TriangleShaper(TriangleCore(IdealCore(phase - kDelta / 2, kK1)));
            const double triLate = TriangleShaper(TriangleCore(IdealCore(phase - kDelta, kK1)));
            const double sine = SineShaper(triLate - a * triLate + b);
            if (c.wave == VCO::kSawOn)
                ASSERT_NEAR(out0[n], -IdealCore(phase, kK1), 1e-5) << n;
            else
                ASSERT_NEAR(out0[n], -tri, 1e-4) << n;
            ASSERT_NEAR(out1[n], -sine, 2e-3) << n;
        }
        EXPECT_GT(compared, 1500);
    }
}

namespace {

// Fraction of a whole number of cycles at 50 Hz (1920 samples at 96 kHz) that the inverted
// pulse spends high, after the width modulation has settled.
double MeasureDuty(VcoRig& rig, double* high = nullptr, double* low = nullptr)
{
    std::vector<float> out0;
    rig.Render(9600, nullptr);
    rig.Render(7680, &out0);
    int above = 0;
    for (float v : out0)
        above += v > 0.0f ? 1 : 0;
    if (high != nullptr)
        *high = *std::max_element(out0.begin(), out0.end());
    if (low != nullptr)
        *low = *std::min_element(out0.begin(), out0.end());
    return static_cast<double>(above) / static_cast<double>(out0.size());
}

} // namespace

TEST(VCO, PulseLevelsAndWidth)
{
    const struct
    {
        const char* what;
        float pw;
        float pwm;
        float pwmSignal;
        float width1;
        float width2;
        float depthInput;
        float pwSpread;
        float pwSpreadAmount;
        float modSpread;
        float modSpreadAmount;
        double duty;
    } cases[] = {
        { "knob at 0", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.48 },
        { "knob at 1", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.90 },
        { "knob at 0.5", 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.69 },
        { "width input", 0.0f, 0.0f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.585 },
        { "both width inputs", 0.0f, 0.0f, 0.0f, 0.1f, 0.15f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.585 },
        { "depth 0.2", 0.0f, 0.2f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.50 },
        { "depth 0.6", 0.0f, 0.6f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.655 },
        { "depth 0.8", 0.0f, 0.8f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.715 },
        { "depth 1", 0.0f, 1.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.826 },
        { "depth input adds", 0.0f, 0.4f, 0.5f, 0.0f, 0.0f, 0.4f, 0.0f, 0.0f, 0.0f, 0.0f, 0.715 },
        { "depth limited to 1", 0.0f, 0.8f, 0.5f, 0.0f, 0.0f, 0.7f, 0.0f, 0.0f, 0.0f, 0.0f, 0.826 },
        { "narrowest", 0.0f, 1.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.05 },
        { "widest", 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.94 },
        { "width spread up", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.0f, 0.0f, 0.94 },
        { "width spread down", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.5f, 0.0f, 0.0f, 0.20 },
        { "depth spread narrows the ceiling", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.5f, 0.47 },
        { "depth spread deepens", 0.0f, 1.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.99 },
    };
    for (const auto& c : cases)
    {
        VcoRig rig(96000.0f);
        rig.Set(VCO::kFreq, 50.0f);
        rig.Set(VCO::kSquareOn, 1.0f);
        rig.Set(VCO::kPW, c.pw);
        rig.Set(VCO::kPWM, c.pwm);
        rig.Harness().FillInput(VCO::kInPwmSignal, c.pwmSignal);
        rig.Modulate(VCO::kInPulseWidth1, c.width1);
        rig.Modulate(VCO::kInPulseWidth2, c.width2);
        rig.Modulate(VCO::kInPwmDepth, c.depthInput);
        rig.Set(VCO::kPWDisp, c.pwSpread);
        rig.Set(VCO::kPWDispAmt, c.pwSpreadAmount);
        rig.Set(VCO::kPWMDisp, c.modSpread);
        rig.Set(VCO::kModDispAmt, c.modSpreadAmount);
        double high = 0.0;
        double low = 0.0;
        EXPECT_NEAR(MeasureDuty(rig, &high, &low), c.duty, 2e-3) << c.what;
        EXPECT_FLOAT_EQ(high, 1.65f) << c.what;
        EXPECT_FLOAT_EQ(low, -1.54f) << c.what;
    }
}

TEST(VCO, NoiseIsScaledByItsLevelAndAddedToTheMainOutput)
{
    const struct
    {
        const char* what;
        float level;
        float levelInput;
        double gain;
    } cases[] = {
        { "level alone", 0.4f, 0.0f, 0.4 },
        { "input adds", 0.4f, 0.3f, 0.7 },
        { "no upper limit", 1.0f, 0.5f, 1.5 },
        { "never negative", 0.0f, -0.5f, 0.0 },
    };
    for (const auto& c : cases)
    {
        // All three waves off: output 0 is the inverted noise alone, output 1 still sounds.
        VcoRig rig(48000.0f);
        rig.Set(VCO::kFreq, 440.0f);
        rig.Set(VCO::kNoiseLevel, c.level);
        rig.Modulate(VCO::kInNoiseLevel, c.levelInput);
        std::vector<float> noise(1024);
        for (size_t n = 0; n < noise.size(); ++n)
            noise[n] = std::sin(0.37f * static_cast<float>(n * n % 1013));
        std::vector<float> out0;
        std::vector<float> out1;
        rig.Render(1024, &out0, &out1, &noise);
        for (size_t n = 0; n < out0.size(); ++n)
            ASSERT_NEAR(out0[n], -noise[n] * c.gain, 1e-6) << c.what << " frame " << n;
        EXPECT_GT(*std::max_element(out1.begin(), out1.end()), 1.0f) << c.what;
    }
}

TEST(VCO, SilentWhileNotGeneratingButThePhaseRunsOn)
{
    for (float rate : { 48000.0f, 96000.0f })
    {
        SCOPED_TRACE(rate);
        // Two oscillators from the same phase; one is silent for a while.
        VcoRig playing(rate);
        VcoRig paused(rate);
        for (VcoRig* rig : { &playing, &paused })
        {
            rig->Set(VCO::kFreq, 1500.0f); // a power-of-two increment: both ways of advancing agree
            rig->Set(VCO::kSawOn, 1.0f);
        }
        paused.Set(VCO::kGenerateOutput, 0.0f);
        std::vector<float> a0;
        std::vector<float> a1;
        std::vector<float> b0;
        std::vector<float> b1;
        playing.Render(2048, &a0);
        paused.Render(2048, &b0, &b1);
        for (size_t n = 0; n < b0.size(); ++n)
        {
            ASSERT_EQ(b0[n], 0.0f) << n;
            ASSERT_EQ(b1[n], 0.0f) << n;
        }
        EXPECT_EQ(paused.Vco().GetPhase(), playing.Vco().GetPhase());
        // Back on: the same waveform as the one that never stopped, once the decimation filter
        // has refilled.
        paused.Set(VCO::kGenerateOutput, 1.0f);
        a0.clear();
        b0.clear();
        playing.Render(1024, &a0);
        paused.Render(1024, &b0);
        for (size_t n = 128; n < a0.size(); ++n)
            ASSERT_NEAR(a0[n], b0[n], 1e-4) << n;
    }
}

TEST(VCO, ResetKeepsThePhase)
{
    VcoRig rig(96000.0f);
    rig.Set(VCO::kFreq, 300.0f);
    rig.Set(VCO::kSawOn, 1.0f);
    std::vector<float> out0;
    rig.Render(1024, &out0);
    const float phase = rig.Vco().GetPhase();
    rig.Vco().SetActive(true);
    rig.Vco().SetActive(false);
    rig.Vco().ResetState(true);
    EXPECT_EQ(rig.Vco().GetPhase(), phase);
    // The sawtooth carries on from where it was: the next sample is one step further down.
    out0.clear();
    rig.Render(256, &out0);
    EXPECT_NEAR(out0[0], -IdealCore(phase + 300.0 / 96000.0, 300.0 * 0.00003), 1e-4);
}

TEST(VCO, SetPhaseWrapsIntoOneCycle)
{
    VCO vco;
    const struct
    {
        float in;
        float out;
    } cases[] = { { 0.25f, 0.25f }, { 1.25f, 0.25f }, { -0.25f, 0.75f }, { 1.0f, 0.0f },
        { std::nanf(""), 0.0f }, { INFINITY, 0.0f } };
    for (const auto& c : cases)
    {
        vco.SetPhase(c.in);
        EXPECT_EQ(vco.GetPhase(), c.out) << c.in;
    }
}

TEST(VCO, UnpreparedOscillatorRendersSilence)
{
    VCO vco;
    Orvessa::Test::ModuleHarness harness(VCO::kInputCount, VCO::kOutputCount, 64);
    vco.SetParameterPlainValue(VCO::kGenerateOutput, 1.0f);
    vco.SetParameterPlainValue(VCO::kSawOn, 1.0f);
    vco.SetParameterPlainValue(VCO::kFreq, 440.0f);
    harness.FillInput(VCO::kInNoise, 1.0f);
    vco.SetParameterPlainValue(VCO::kNoiseLevel, 1.0f);
    for (uint32_t c = 0; c < 2; ++c)
        for (uint32_t n = 0; n < 64; ++n)
            harness.Output(c)[n] = 7.0f;
    EXPECT_TRUE(harness.Render(vco, 64));
    for (uint32_t c = 0; c < 2; ++c)
        for (uint32_t n = 0; n < 64; ++n)
            ASSERT_EQ(harness.Output(c)[n], 0.0f) << c << " " << n;
    // A refused rate leaves it unprepared again.
    vco.SetSampleRate(64, 48000.0f);
    harness.Render(vco, 64);
    EXPECT_NE(harness.Output(0)[63], 0.0f);
    vco.SetSampleRate(64, 0.0f);
    EXPECT_TRUE(harness.Render(vco, 64));
    for (uint32_t c = 0; c < 2; ++c)
        for (uint32_t n = 0; n < 64; ++n)
            ASSERT_EQ(harness.Output(c)[n], 0.0f) << c << " " << n;
}

TEST(VCO, NotANumberOnThePitchInputDoesNotStopTheOscillatorForGood)
{
    VcoRig rig(48000.0f);
    rig.Set(VCO::kFreq, 440.0f);
    rig.Set(VCO::kSawOn, 1.0f);
    rig.Modulate(VCO::kInPitch1, std::nanf(""));
    std::vector<float> out0;
    rig.Render(256, &out0);
    rig.Modulate(VCO::kInPitch1, 0.0f);
    out0.clear();
    std::vector<float> sine;
    rig.Render(9600, &out0, &sine);
    for (float v : out0)
        ASSERT_TRUE(std::isfinite(v));
    EXPECT_NEAR(CrossingFrequency(sine, 48000.0, Mean(sine)), 440.0, 0.25);
}

TEST(VCO, WritesOnlyTheOutputsItIsGiven)
{
    VCO vco;
    vco.SetSampleRate(64, 48000.0f);
    vco.SetParameterPlainValue(VCO::kGenerateOutput, 1.0f);
    vco.SetParameterPlainValue(VCO::kFreq, 440.0f);
    Orvessa::Test::ModuleHarness harness(VCO::kInputCount, 1, 64);
    Orvessa::BlockSpec& block = harness.Block(64);
    block.inputCount = 2; // noise and modulation signal only
    EXPECT_TRUE(vco.PrepareBlock(block));
    EXPECT_TRUE(vco.ProcessBlock(block));
    EXPECT_TRUE(std::isfinite(harness.Output(0)[63]));
}
