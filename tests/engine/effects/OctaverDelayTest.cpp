// The octaver delay rendered offline: its dry/wet law, the octave that each pass of the loop
// adds (or takes away), how it drives its two delays, the right channel with stereo off, and a
// mode change that silences the tails at once.

#include "engine/effects/OctaverDelay.h"

#include "EffectRig.h"
#include "support/ModuleHarness.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using Orvessa::dsp::OctaverDelay;
using Orvessa::dsp::PitchShiftDelay;

TARSYN_REGISTER_MODULE_SWEEP(OctaverDelay,
    { "OctaverDelay", [] { return std::make_unique<OctaverDelay>(); }, OctaverDelay::kParamCount, 2 });

namespace OctaverDelayTests {

constexpr double kRate = 48000.0;

// Single mode, free 50 ms delay without shift, feedback or spray, filters open, fully wet.
struct OctaverRig : Orvessa::Test::EffectRig<OctaverDelay>
{
    OctaverRig()
    {
        effect.GetFirst().SeedRandom(1);
        effect.GetSecond().SeedRandom(2);
        Set(OctaverDelay::kMidiSync, 0.0f);
        Set(OctaverDelay::kDelayTimeMs, 50.0f);
        Set(OctaverDelay::kFeedback, 0.0f);
        Set(OctaverDelay::kPitchShift, 0.0f);
        Set(OctaverDelay::kDetune, 0.0f);
        Set(OctaverDelay::kSpray, 0.0f);
        Set(OctaverDelay::kDelayOffset, 0.0f);
        Set(OctaverDelay::kHPFreq, 20.0f);
        Set(OctaverDelay::kLPFreq, 20000.0f);
        Set(OctaverDelay::kDryWet, 1.0f);
    }
    void Set(uint32_t id, float plain) { effect.SetParameterPlainValue(id, plain); }
};

double Energy(const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t n = from; n < to; ++n)
        sum += static_cast<double>(x[n]) * x[n];
    return sum;
}

double PeakFrequency(const std::vector<float>& signal, double low, double high)
{
    double best = low;
    double bestLevel = -1.0;
    for (double hz = low; hz <= high; hz *= 1.005)
        if (const double level = Orvessa::Test::Magnitude(signal, kRate, hz); level > bestLevel)
        {
            bestLevel = level;
            best = hz;
        }
    return best;
}

std::vector<float> Window(const std::vector<float>& x, double fromSeconds, double toSeconds)
{
    return Orvessa::Test::Slice(x, kRate, fromSeconds, toSeconds);
}


TEST(OctaverDelay, DryAndWetFollowTheSharedMixLaw)
{
    const std::vector<float> impulse = Orvessa::Test::Impulse(4096);
    OctaverRig reference;
    reference.Start();
    reference.Run(impulse);
    const double wetEnergy = Energy(reference.left, 2300, 2500);
    ASSERT_GT(wetEnergy, 0.5);
    struct Case
    {
        float dryWet;
        double dry;
        double wet;
    };
    for (const Case& c : { Case { 0.0f, 1.0, 0.0 }, Case { 0.25f, 1.0, 0.5 }, Case { 0.5f, 1.0, 1.0 }, Case { 0.75f, 0.5, 1.0 } })
    {
        OctaverRig rig;
        rig.Set(OctaverDelay::kDryWet, c.dryWet);
        rig.Start();
        rig.Run(impulse);
        EXPECT_NEAR(rig.left[0], c.dry, 1e-6) << c.dryWet;
        EXPECT_NEAR(rig.right[0], c.dry, 1e-6) << c.dryWet;
        EXPECT_NEAR(std::sqrt(Energy(rig.left, 2300, 2500) / wetEnergy), c.wet, 1e-4) << c.dryWet;
    }
}

TEST(OctaverDelay, EachPassOfTheLoopMovesTheRepeatsAnOctave)
{
    const std::vector<float> burst = [] {
        std::vector<float> x = Orvessa::Test::Sine(440.0, kRate, 4800, 0.5);
        x.resize(48000 * 2, 0.0f);
        return x;
    }();
    struct Case
    {
        float mode;
        // Expected pitch, in octaves from the input, of the repeats heard after 0.2, 0.4 and
        // 0.8 seconds: the first delay's, the second's, the second's again after a full loop.
        double octaves[3];
    };
    for (const Case& c : { Case { 1.0f, { 0.0, 1.0, 2.0 } }, Case { 2.0f, { 0.0, -1.0, -2.0 } } })
    {
        OctaverRig rig;
        rig.Set(OctaverDelay::kMode, c.mode);
        rig.Set(OctaverDelay::kDelayTimeMs, 200.0f);
        rig.Set(OctaverDelay::kFeedback, 0.9f);
        rig.Start();
        rig.Run(burst);
        const double starts[3] = { 0.2, 0.4, 0.8 };
        for (int k = 0; k < 3; ++k)
        {
            const std::vector<float> heard = Window(rig.left, starts[k] + 0.01, starts[k] + 0.09);
            const double expected = 440.0 * std::pow(2.0, c.octaves[k]);
            const double measured = PeakFrequency(heard, expected / 1.5, expected * 1.5);
            EXPECT_NEAR(Orvessa::Test::Semitones(measured, expected), 0.0, 0.5)
                << "mode " << c.mode << ", repeat at " << starts[k] << " s: " << measured << " Hz";
        }
    }
}

TEST(OctaverDelay, DrivesItsDelaysFromItsOwnParameters)
{
    struct Case
    {
        float mode;
        float shift;
        float secondShift;
        float firstFeedback;
    };
    for (const Case& c : { Case { 0.0f, 5.0f, 5.0f, 0.6f }, Case { 1.0f, 5.0f, 7.0f, 0.0f }, Case { 2.0f, 5.0f, -17.0f, 0.0f } })
    {
        OctaverRig rig;
        rig.Set(OctaverDelay::kMode, c.mode);
        rig.Set(OctaverDelay::kPitchShift, c.shift);
        rig.Set(OctaverDelay::kFeedback, 0.6f);
        rig.Set(OctaverDelay::kDetune, 10.0f);
        rig.Set(OctaverDelay::kSpray, 20.0f);
        rig.Start();
        rig.Run(std::vector<float>(64, 0.0f));
        PitchShiftDelay& first = rig.effect.GetFirst();
        PitchShiftDelay& second = rig.effect.GetSecond();
        EXPECT_FLOAT_EQ(first.GetParameterPlainValue(PitchShiftDelay::kPitchShift), c.shift);
        EXPECT_FLOAT_EQ(second.GetParameterPlainValue(PitchShiftDelay::kPitchShift), c.secondShift);
        EXPECT_FLOAT_EQ(first.GetParameterPlainValue(PitchShiftDelay::kDetune), 10.0f);
        EXPECT_FLOAT_EQ(second.GetParameterPlainValue(PitchShiftDelay::kDetune), -10.0f);
        EXPECT_NEAR(first.GetParameterPlainValue(PitchShiftDelay::kSpray), 20.0f, 1e-3f);
        EXPECT_NEAR(second.GetParameterPlainValue(PitchShiftDelay::kSpray), 20.0f, 1e-3f);
        EXPECT_FLOAT_EQ(first.GetParameterPlainValue(PitchShiftDelay::kFeedback), c.firstFeedback);
        EXPECT_EQ(second.GetParameterPlainValue(PitchShiftDelay::kFeedback), 0.0f);
    }
    // Stereo, sync and sync type reach both delays through their links.
    OctaverRig rig;
    rig.effect.SetParameterValue(OctaverDelay::kStereo, 0.0f);
    rig.effect.SetParameterValue(OctaverDelay::kMidiSync, 1.0f);
    rig.effect.SetParameterPlainValue(OctaverDelay::kRateSyncedType, 2.0f);
    for (PitchShiftDelay* delay : { &rig.effect.GetFirst(), &rig.effect.GetSecond() })
    {
        EXPECT_EQ(delay->GetParameterPlainValue(PitchShiftDelay::kStereo), 0.0f);
        EXPECT_EQ(delay->GetParameterPlainValue(PitchShiftDelay::kMidiSync), 1.0f);
        EXPECT_EQ(delay->GetParameterPlainValue(PitchShiftDelay::kRateSyncedType), 2.0f);
    }
}

TEST(OctaverDelay, StereoOffMirrorsTheWetLeftToTheRight)
{
    for (const float mode : { 0.0f, 1.0f })
    {
        OctaverRig rig;
        rig.Set(OctaverDelay::kMode, mode);
        rig.Set(OctaverDelay::kFeedback, 0.5f);
        rig.Set(OctaverDelay::kPitchShift, 3.0f);
        rig.Start();
        // A stereo signal first, so that stale right content would show.
        rig.Run(Orvessa::Test::Noise(4800, 5), Orvessa::Test::Noise(4800, 6));
        rig.effect.SetParameterValue(OctaverDelay::kStereo, 0.0f);
        rig.left.clear();
        rig.right.clear();
        rig.Run(Orvessa::Test::Noise(9600, 7), std::vector<float>(9600, 0.0f));
        EXPECT_EQ(rig.effect.GetFirst().GetChannelCount(), 1u);
        EXPECT_EQ(rig.right, rig.left) << "mode " << mode;
        EXPECT_GT(Orvessa::Test::Rms(rig.left, 4800), 0.01);
    }
}

TEST(OctaverDelay, ChangingTheModeSilencesTheTailsAtOnce)
{
    OctaverRig rig;
    rig.Set(OctaverDelay::kMode, 1.0f);
    rig.Set(OctaverDelay::kFeedback, 0.9f);
    rig.Set(OctaverDelay::kDelayTimeMs, 50.0f);
    rig.Start();
    rig.Run(Orvessa::Test::Noise(9600, 9));
    ASSERT_GT(Orvessa::Test::Rms(rig.left, 4800), 0.01);
    rig.Set(OctaverDelay::kMode, 0.0f);
    rig.left.clear();
    rig.right.clear();
    rig.Run(std::vector<float>(48000, 0.0f));
    EXPECT_EQ(Orvessa::Test::Peak(rig.left), 0.0);
    EXPECT_EQ(Orvessa::Test::Peak(rig.right), 0.0);
}

} // namespace OctaverDelayTests
