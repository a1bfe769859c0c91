// The circuit-modelled flanger rendered offline: its parameters and the LFO it sets up, the dry
// path, the equal-power mix, the bucket delay that the clock gives for manual and swept control
// voltages (free and synced, mirrored on the right), regeneration, the sample rates the circuit's
// filters must survive, and silence at rest and at the end of a tail.

#include "engine/effects/FlangerVantreLite.h"

#include "EffectRig.h"
#include "support/ModuleHarness.h"
#include "support/ParameterNames.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using Orvessa::BlockSpec;
using Orvessa::dsp::FlangerVantreLite;
using Orvessa::dsp::LFO;
using Orvessa::Test::ModuleHarness;

TARSYN_REGISTER_MODULE_SWEEP(FlangerVantreLite,
    { "FlangerVantreLite", [] { return std::make_unique<FlangerVantreLite>(); }, FlangerVantreLite::kParamCount, 2 });

namespace {

using VantreRig = Orvessa::Test::EffectRig<FlangerVantreLite>;
constexpr double kVantreRate = VantreRig::kRate;
// What the dry path gives at "MixWet" 0: the input scaled by 1.07, and the output stage's 0.64
// and 1.4579438.
// The 0.5 Hz high-pass at the output lets a tail fade for some 25 seconds before it reaches exact zeros.
constexpr double kVantreTailSeconds = 30.0;
constexpr double kVantreDryGain = 1.07 * 0.64 * 1.4579438;

// The clock the circuit runs at for a control voltage, in double precision.
double VantreModelClock(double voltage)
{
    const double v = std::clamp(voltage, -0.625, 8.0);
    const double z = 0.47320858 * v - 1.5199747;
    const double w = std::clamp(z * (z * z + 27.0) / (9.0 * z * z + 27.0), -1.0, 1.0);
    return std::exp(1.822222 * w + 12.49773);
}

// Where `out` best matches `in` delayed, in samples with a parabolic fraction, over `length`
// samples from `from`, searching lags 0..maxLag.
double VantreDelayOf(const std::vector<float>& in, const std::vector<float>& out, size_t from, size_t length, int maxLag)
{
    std::vector<double> c(static_cast<size_t>(maxLag) + 1, 0.0);
    for (int lag = 0; lag <= maxLag; ++lag)
    {
        double sum = 0.0;
        for (size_t n = from; n < from + length; ++n)
            sum += static_cast<double>(out[n]) * in[n - static_cast<size_t>(lag)];
        c[static_cast<size_t>(lag)] = std::fabs(sum);
    }
    const size_t best = static_cast<size_t>(std::max_element(c.begin(), c.end()) - c.begin());
    if (best == 0 || best == c.size() - 1)
        return static_cast<double>(best);
    const double a = c[best - 1];
    const double b = c[best];
    const double d = c[best + 1];
    return static_cast<double>(best) + 0.5 * (a - d) / (a - 2.0 * b + d);
}

// The wet delay every `step` samples, each measured over a window of `window` samples.
std::vector<double> VantreTrackDelay(const std::vector<float>& in, const std::vector<float>& out, size_t from, size_t step,
    size_t window, int maxLag)
{
    std::vector<double> track;
    for (size_t start = from; start + window <= out.size(); start += step)
        track.push_back(VantreDelayOf(in, out, start, window, maxLag));
    return track;
}

double VantreCorrelation(const std::vector<double>& a, const std::vector<double>& b)
{
    const size_t n = std::min(a.size(), b.size());
    double ma = 0.0, mb = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        ma += a[i];
        mb += b[i];
    }
    ma /= static_cast<double>(n);
    mb /= static_cast<double>(n);
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return ab / std::sqrt(aa * bb);
}

std::vector<float> VantreScaled(std::vector<float> x, float gain)
{
    for (float& v : x)
        v *= gain;
    return x;
}

} // namespace

TEST(FlangerVantreLite, NumbersItsParametersAfterTheLfoWithTheirRangesAndDefaults)
{
    FlangerVantreLite flanger;
    EXPECT_EQ(flanger.GetParameterCount(), 34u);
    EXPECT_EQ(TestSupport::ParameterNameOf(flanger, 24), "FlangerVantreLite_LFO_CurrentValueLFeedback");
    // Exponential mappings put the middle at (e^(c/2) - 1) / (e^c - 1) of the range.
    const auto exponentialMiddle = [](double low, double high, double c) {
        return low + (high - low) * (std::exp(c / 2.0) - 1.0) / (std::exp(c) - 1.0);
    };
    struct Row
    {
        uint32_t index;
        const char* name;
        double low;
        double high;
        double middle;
        double initial;
    };
    const Row rows[] = {
        { FlangerVantreLite::kMixWet, "MixWet", 0.0, 1.0, exponentialMiddle(0.0, 1.0, -1.87), 0.0 },
        { FlangerVantreLite::kRegen, "Regen", 0.0, 1.0, exponentialMiddle(0.0, 1.0, 2.0), 0.0 },
        { FlangerVantreLite::kAutoRateUnSync, "AutoRateUnSync", 0.016835, 5.0, exponentialMiddle(0.016835, 5.0, 6.0),
            0.016835 },
        { FlangerVantreLite::kAutoRateSync, "AutoRateSync", 0.0, 27.0, 14.0, 0.0 },
        { FlangerVantreLite::kAutoSync, "AutoSync", 0.0, 1.0, 0.5, 0.0 },
        { FlangerVantreLite::kAutoDepth, "AutoDepth", 0.0, 5.45, 2.725, 0.0 },
        { FlangerVantreLite::kManualRange, "ManualRange", 0.0, 5.264, 2.632, 0.0 },
        { FlangerVantreLite::kReverseMod, "ReverseMod", 0.0, 1.0, 1.0, 0.0 },
        { FlangerVantreLite::kStereoInputMix, "Stereo Input Mix", 0.0, 1.0, 1.0, 0.0 },
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(TestSupport::ParameterNameOf(flanger, row.index), std::string("FlangerVantreLite_") + row.name);
        Orvessa::dsp::ModuleParam& record = *flanger.GetParameterRecord(row.index);
        EXPECT_NEAR(record.NormalizedToPlain(0.0f), row.low, 1e-5 * (1.0 + row.high)) << row.name;
        EXPECT_NEAR(record.NormalizedToPlain(1.0f), row.high, 1e-5 * (1.0 + row.high)) << row.name;
        EXPECT_NEAR(record.NormalizedToPlain(0.5f), row.middle, 1e-4 * (1.0 + row.high)) << row.name;
        EXPECT_NEAR(record.GetPlainValue(), row.initial, 1e-6) << row.name;
    }

    LFO& lfo = flanger.GetLfo();
    EXPECT_EQ(lfo.GetParameterPlainValue(LFO::kWaveform), 1.0f);
    EXPECT_EQ(lfo.GetParameterPlainValue(LFO::kStereo), 1.0f);
    EXPECT_EQ(lfo.GetParameterPlainValue(LFO::kStereoSpread), 0.0f);
    EXPECT_NEAR(lfo.GetParameterPlainValue(LFO::kRateUnSynced), 0.5f, 1e-6);
    EXPECT_NEAR(lfo.mParams[LFO::kRateUnSynced].NormalizedToPlain(1.0f), 10.0f, 1e-5);
    EXPECT_NEAR(lfo.mParams[LFO::kRateUnSynced].NormalizedToPlain(0.5f), 5.0f, 1e-5);
    const std::vector<float> times = { 8.0f, 6.0f, 16.0f / 3.0f, 4.0f, 3.0f, 8.0f / 3.0f, 2.0f, 1.5f, 4.0f / 3.0f, 1.0f,
        0.75f, 2.0f / 3.0f, 0.5f, 0.375f, 1.0f / 3.0f, 0.25f, 0.1875f, 1.0f / 6.0f, 0.125f, 0.09375f, 1.0f / 12.0f,
        0.0625f, 0.046875f, 1.0f / 24.0f, 0.03125f, 0.0234375f, 1.0f / 48.0f, 0.015625f };
    EXPECT_EQ(lfo.GetSyncedRates(), times);
    EXPECT_EQ(lfo.mParams[LFO::kRateSynced].NormalizedToPlain(1.0f), 27.0f);
}

TEST(FlangerVantreLite, NoWetPassesTheInputAndTheStereoInputMixSumsIt)
{
    const std::vector<float> l = Orvessa::Test::Noise(4800, 21);
    const std::vector<float> r = Orvessa::Test::Noise(4800, 22);
    for (const float mix : { 0.0f, 1.0f })
    {
        VantreRig rig;
        rig.effect.SetParameterPlainValue(FlangerVantreLite::kStereoInputMix, mix);
        rig.effect.SetParameterPlainValue(FlangerVantreLite::kAutoDepth, 3.0f);
        rig.effect.SetParameterPlainValue(FlangerVantreLite::kRegen, 1.0f);
        rig.Start();
        rig.Run(l, r);
        for (size_t n = 0; n < l.size(); ++n)
        {
            const double inLeft = mix > 0.5f ? 0.5 * (l[n] + r[n]) : l[n];
            const double inRight = mix > 0.5f ? 0.5 * (l[n] + r[n]) : r[n];
            ASSERT_NEAR(rig.left[n], kVantreDryGain * inLeft, 1e-6) << "mix " << mix << " frame " << n;
            ASSERT_NEAR(rig.right[n], kVantreDryGain * inRight, 1e-6) << "mix " << mix << " frame " << n;
        }
    }
}

TEST(FlangerVantreLite, MixesDryAndWetAtEqualPower)
{
    // The wet path does not depend on the mix: each mix is the fully wet and the fully dry
    // renders weighted by w and sqrt(1 - w^2).
    const std::vector<float> noise = VantreScaled(Orvessa::Test::Noise(9600, 23), 0.5f);
    const auto render = [&noise](float wet, float* plain) {
        VantreRig rig;
        rig.effect.SetParameterPlainValue(FlangerVantreLite::kMixWet, wet);
        rig.effect.SetParameterPlainValue(FlangerVantreLite::kManualRange, 3.0f);
        rig.effect.SetParameterPlainValue(FlangerVantreLite::kRegen, 0.5f);
        rig.Start();
        rig.Run(noise);
        if (plain != nullptr)
            *plain = rig.effect.GetParameterRecord(FlangerVantreLite::kMixWet)->GetPlainValue();
        return rig.left;
    };
    const std::vector<float> dry = render(0.0f, nullptr);
    const std::vector<float> wet = render(1.0f, nullptr);
    EXPECT_GT(Orvessa::Test::Rms(wet), 0.1);
    for (const float w : { 0.3f, 0.6f, 0.9f })
    {
        float plain = 0.0f;
        const std::vector<float> mixed = render(w, &plain);
        const double dryShare = std::sqrt(1.0 - static_cast<double>(plain) * plain);
        double worst = 0.0;
        for (size_t n = 0; n < noise.size(); ++n)
            worst = std::max(worst, std::fabs(mixed[n] - (plain * wet[n] + dryShare * dry[n])));
        EXPECT_LT(worst, 1e-5) << w;
    }
}

TEST(FlangerVantreLite, AMixChangeGlidesAndThenStaysWhereItSettled)
{
    // The change glides over short host blocks (settling within 0.3 s); once settled, every later block, long ones too,
    // is mixed exactly as by a flanger that was set there from the start (the wet path does not
    // depend on the mix).
    const std::vector<float> noise = VantreScaled(Orvessa::Test::Noise(38400, 24), 0.5f);
    constexpr uint32_t kShort = 48;
    const auto render = [&noise](bool change) {
        VantreRig rig;
        rig.effect.SetParameterPlainValue(FlangerVantreLite::kMixWet, change ? 0.7f : 0.2f);
        rig.effect.SetParameterPlainValue(FlangerVantreLite::kManualRange, 2.0f);
        rig.Start();
        rig.Run(std::vector<float>(noise.begin(), noise.begin() + 4800));
        rig.effect.SetParameterPlainValue(FlangerVantreLite::kMixWet, 0.2f);
        std::vector<float> out;
        size_t n = 4800;
        for (; n < 28800; n += kShort)
        {
            const auto from = noise.begin() + static_cast<std::ptrdiff_t>(n);
            std::copy(from, from + kShort, rig.harness.Input(0));
            std::copy(from, from + kShort, rig.harness.Input(1));
            rig.harness.Render(rig.effect, kShort);
            out.insert(out.end(), rig.harness.Output(0), rig.harness.Output(0) + kShort);
        }
        rig.left.clear();
        rig.Run(std::vector<float>(noise.begin() + static_cast<std::ptrdiff_t>(n), noise.end()));
        out.insert(out.end(), rig.left.begin(), rig.left.end());
        return out;
    };
    const std::vector<float> changed = render(true);
    const std::vector<float> steady = render(false);
    double early = 0.0;
    for (size_t n = 0; n < kShort; ++n)
        early = std::max(early, static_cast<double>(std::fabs(changed[n] - steady[n])));
    EXPECT_GT(early, 0.01);
    for (size_t n = 19200; n < changed.size(); ++n)
        ASSERT_EQ(changed[n], steady[n]) << n;
}

TEST(FlangerVantreLite, TheManualVoltageSetsTheClockOfTheBucketLine)
{
    // The wet path is the input delayed by 256 clock ticks, plus the filters' fixed delay: two
    // settings' delays differ by 256 times the difference of their clock periods.
    EXPECT_NEAR(VantreModelClock(5.45), 1.16e6, 0.01e6);
    EXPECT_NEAR(VantreModelClock(5.45 - 5.264), 50.5e3, 0.5e3);
    const std::vector<float> noise = VantreScaled(Orvessa::Test::Noise(14400, 25), 0.5f);
    const auto delayAt = [&noise](float manual) {
        VantreRig rig;
        rig.effect.SetParameterPlainValue(FlangerVantreLite::kMixWet, 1.0f);
        rig.effect.SetParameterPlainValue(FlangerVantreLite::kManualRange, manual);
        rig.Start();
        rig.Run(noise);
        return VantreDelayOf(noise, rig.left, 4800, 9600, 320);
    };
    const double shortest = delayAt(0.0f);
    // The filters add a little delay of their own, never take any away.
    const double fixed = shortest - 256.0 / VantreModelClock(5.45) * kVantreRate;
    EXPECT_GT(fixed, 0.0);
    EXPECT_LT(fixed, 3.0);
    for (const float manual : { 1.5f, 3.5f, 4.5f, 5.264f })
    {
        const double periods = kVantreRate * (1.0 / VantreModelClock(5.45 - manual) - 1.0 / VantreModelClock(5.45));
        const double buckets = (delayAt(manual) - shortest) / periods;
        EXPECT_NEAR(buckets, 256.0, 1.5) << manual;
    }
}

TEST(FlangerVantreLite, TheSweepSpansTheDepthAtItsFreeOrSyncedRate)
{
    // The triangle LFO lowers the voltage from 5.45 - manual by up to the depth: the delay swings
    // between the clock periods of the two ends (plus the filters' 0 to 3 samples), at the free
    // rate or at the synced note length: entry 13, a dotted quarter, is 1 Hz at 90 BPM.
    const std::vector<float> noise = VantreScaled(Orvessa::Test::Noise(2 * 48000, 26), 0.5f);
    struct Case
    {
        bool synced;
        double hz;
    };
    for (const Case& c : { Case { false, 0.7 }, Case { true, 1.0 } })
    {
        VantreRig rig;
        rig.effect.SetParameterPlainValue(FlangerVantreLite::kMixWet, 1.0f);
        rig.effect.SetParameterPlainValue(FlangerVantreLite::kManualRange, 1.0f);
        rig.effect.SetParameterPlainValue(FlangerVantreLite::kAutoDepth, 4.0f);
        rig.effect.SetParameterPlainValue(FlangerVantreLite::kAutoRateUnSync, 0.7f);
        rig.effect.SetParameterPlainValue(FlangerVantreLite::kAutoRateSync, 13.0f);
        rig.effect.SetParameterValue(FlangerVantreLite::kAutoSync, c.synced ? 1.0f : 0.0f);
        rig.tempo = 90.0f;
        rig.playing = c.synced;
        rig.Start();
        rig.Run(noise);
        const std::vector<double> track = VantreTrackDelay(noise, rig.left, 480, 240, 256, 260);
        const auto [low, high] = std::minmax_element(track.begin(), track.end());
        EXPECT_NEAR(*low, 256.0 / VantreModelClock(4.45) * kVantreRate + 1.5, 2.5) << c.synced;
        EXPECT_NEAR(*high, 256.0 / VantreModelClock(0.45) * kVantreRate + 1.5, 2.5) << c.synced;
        std::vector<float> centred;
        for (double d : track)
            centred.push_back(static_cast<float>(d - 0.5 * (*low + *high)));
        EXPECT_NEAR(Orvessa::Test::CrossingFrequency(centred, kVantreRate / 240.0), c.hz, 0.03 * c.hz) << c.synced;
    }
}

TEST(FlangerVantreLite, ReverseModulationMirrorsTheRightChannelsSweep)
{
    const std::vector<float> noise = VantreScaled(Orvessa::Test::Noise(2 * 48000, 27), 0.5f);
    for (const float reverse : { 0.0f, 1.0f })
    {
        VantreRig rig;
        rig.effect.SetParameterPlainValue(FlangerVantreLite::kMixWet, 1.0f);
        rig.effect.SetParameterPlainValue(FlangerVantreLite::kAutoDepth, 4.5f);
        rig.effect.SetParameterPlainValue(FlangerVantreLite::kAutoRateUnSync, 0.7f);
        rig.effect.SetParameterPlainValue(FlangerVantreLite::kReverseMod, reverse);
        rig.Start();
        rig.Run(noise);
        if (reverse < 0.5f)
        {
            EXPECT_EQ(rig.left, rig.right);
            continue;
        }
        const std::vector<double> left = VantreTrackDelay(noise, rig.left, 480, 240, 256, 260);
        const std::vector<double> right = VantreTrackDelay(noise, rig.right, 480, 240, 256, 260);
        // The right delay is shortest where the left one is longest.
        EXPECT_LT(VantreCorrelation(left, right), -0.8);
        const size_t leftLongest = static_cast<size_t>(std::max_element(left.begin(), left.end()) - left.begin());
        EXPECT_LT(right[leftLongest], *std::min_element(right.begin(), right.end()) + 2.0);
    }
}

TEST(FlangerVantreLite, AnLfoSetToOneValuePerBlockOrOneChannelStillSweepsBothSides)
{
    // The LFO's parameters are the host's too: at control rate it renders one value per block
    // and in mono one channel, which must reach every frame and both sides.
    const std::vector<float> noise = VantreScaled(Orvessa::Test::Noise(2 * 48000, 30), 0.5f);
    VantreRig rig;
    rig.effect.SetParameterPlainValue(FlangerVantreLite::kMixWet, 1.0f);
    rig.effect.SetParameterPlainValue(FlangerVantreLite::kManualRange, 1.0f);
    rig.effect.SetParameterPlainValue(FlangerVantreLite::kAutoDepth, 4.0f);
    rig.effect.SetParameterPlainValue(FlangerVantreLite::kAutoRateUnSync, 0.7f);
    rig.effect.SetParameterValue(LFO::kControlRate, 1.0f);
    rig.effect.SetParameterValue(LFO::kStereo, 0.0f);
    rig.Start();
    rig.Run(noise);
    EXPECT_EQ(rig.left, rig.right);
    const std::vector<double> track = VantreTrackDelay(noise, rig.left, 480, 240, 256, 260);
    const auto [low, high] = std::minmax_element(track.begin(), track.end());
    EXPECT_NEAR(*low, 256.0 / VantreModelClock(4.45) * kVantreRate + 1.5, 2.5);
    EXPECT_NEAR(*high, 256.0 / VantreModelClock(0.45) * kVantreRate + 1.5, 2.5);
}

TEST(FlangerVantreLite, RegenerationRepeatsTheEchoAtTheLineDelay)
{
    // A click through the longest delay: without regeneration one echo, with it further echoes a
    // line delay apart, of the same polarity, each weaker than the one before, more of them the
    // more regeneration.
    std::vector<float> click(48000, 0.0f);
    click[100] = 1.0f;
    const double delay = 256.0 / VantreModelClock(5.45 - 5.264) * kVantreRate;
    const auto echo = [&](const std::vector<float>& out, int k) {
        const size_t centre = 100 + static_cast<size_t>(std::lround(k * delay));
        double extreme = 0.0;
        for (size_t n = centre - 12; n <= centre + 12; ++n)
            extreme = std::fabs(out[n]) > std::fabs(extreme) ? out[n] : extreme;
        return extreme;
    };
    double previousRatio = -1.0;
    for (const float regen : { 0.0f, 0.5f, 1.0f })
    {
        VantreRig rig;
        rig.effect.SetParameterPlainValue(FlangerVantreLite::kMixWet, 1.0f);
        rig.effect.SetParameterPlainValue(FlangerVantreLite::kManualRange, 5.264f);
        rig.effect.SetParameterPlainValue(FlangerVantreLite::kRegen, regen);
        rig.Start();
        rig.Run(click);
        const double first = echo(rig.left, 1);
        const double second = echo(rig.left, 2);
        const double third = echo(rig.left, 3);
        EXPECT_GT(std::fabs(first), 0.1) << regen;
        const double ratio = second / first;
        if (regen == 0.0f)
        {
            EXPECT_LT(std::fabs(ratio), 0.01);
            EXPECT_LT(std::fabs(third / first), 0.01);
        }
        else
        {
            EXPECT_GT(ratio, previousRatio + 0.1) << regen;
            EXPECT_LT(ratio, 1.0) << regen;
            EXPECT_GT(third / second, 0.0) << regen;
            EXPECT_LT(third / second, 1.0) << regen;
        }
        previousRatio = ratio;
    }
}

TEST(FlangerVantreLite, RestsInExactZerosAndItsTailEndsInThem)
{
    // A fresh circuit at rest outputs nothing at all; after sound, with regeneration and a sweep,
    // the tail falls to exact zeros.
    VantreRig rig;
    rig.effect.SetParameterPlainValue(FlangerVantreLite::kMixWet, 1.0f);
    rig.effect.SetParameterPlainValue(FlangerVantreLite::kRegen, 1.0f);
    rig.effect.SetParameterPlainValue(FlangerVantreLite::kManualRange, 3.0f);
    rig.effect.SetParameterPlainValue(FlangerVantreLite::kAutoDepth, 2.2f);
    rig.effect.SetParameterPlainValue(FlangerVantreLite::kAutoRateUnSync, 0.5f);
    rig.Start();
    rig.Run(std::vector<float>(4800, 0.0f));
    for (float v : rig.left)
        ASSERT_EQ(v, 0.0f);
    rig.Run(Orvessa::Test::Noise(9600, 28));
    rig.left.clear();
    rig.Run(std::vector<float>(static_cast<size_t>(kVantreTailSeconds * kVantreRate), 0.0f));
    EXPECT_TRUE(Orvessa::Test::IsClean(rig.left, 10.0f));
    size_t lastSound = 0;
    for (size_t n = 0; n < rig.left.size(); ++n)
        if (rig.left[n] != 0.0f || rig.right[n] != 0.0f)
            lastSound = n;
    EXPECT_LT(lastSound, rig.left.size() - 4800);
}

TEST(FlangerVantreLite, LowSampleRatesKeepTheFiltersStable)
{
    // The circuit's input and reconstruction filters are prewarped at 12 and 14 kHz, above the
    // Nyquist frequency of these rates.
    for (const float rate : { 16000.0f, 22050.0f, 32000.0f })
    {
        FlangerVantreLite flanger;
        ModuleHarness harness(FlangerVantreLite::kInputCount, 2, 64);
        flanger.SetParameterPlainValue(FlangerVantreLite::kMixWet, 1.0f);
        flanger.SetParameterPlainValue(FlangerVantreLite::kManualRange, 2.0f);
        flanger.SetSampleRate(64, rate);
        const std::vector<float> noise = VantreScaled(Orvessa::Test::Noise(static_cast<uint32_t>(rate), 29), 0.5f);
        const std::vector<float> out = Orvessa::Test::RenderThrough(flanger, harness, 0, 0, noise);
        EXPECT_TRUE(Orvessa::Test::IsClean(out, 2.0f)) << rate;
        EXPECT_GT(Orvessa::Test::Rms(out, out.size() / 2), 0.05) << rate;
    }
}

TEST(FlangerVantreLite, BlocksItCannotServePassTheInputAndOddBlocksAreWhole)
{
    VantreRig rig;
    rig.Start();
    const uint32_t frames = VantreRig::kBlock;
    for (uint32_t i = 0; i < frames; ++i)
    {
        rig.harness.Input(0)[i] = 0.25f;
        rig.harness.Input(1)[i] = -0.5f;
    }
    // Longer than prepared: the input passes unchanged.
    ModuleHarness large(FlangerVantreLite::kInputCount, 2, 2 * frames);
    for (uint32_t i = 0; i < 2 * frames; ++i)
    {
        large.Input(0)[i] = 0.25f;
        large.Input(1)[i] = -0.5f;
    }
    large.Render(rig.effect, 2 * frames);
    for (uint32_t i = 0; i < 2 * frames; ++i)
    {
        ASSERT_EQ(large.Output(0)[i], 0.25f);
        ASSERT_EQ(large.Output(1)[i], -0.5f);
    }
    // Without inputs: silence.
    BlockSpec& none = rig.harness.Block(frames);
    none.inputCount = 0;
    rig.harness.Output(0)[0] = std::numeric_limits<float>::quiet_NaN();
    rig.effect.PrepareBlock(none);
    EXPECT_FALSE(rig.effect.ProcessBlock(none));
    for (uint32_t i = 0; i < frames; ++i)
        ASSERT_EQ(rig.harness.Output(0)[i], 0.0f);
    // A block of 30 frames renders all 30.
    none.inputCount = FlangerVantreLite::kInputCount;
    std::fill(rig.harness.Output(0), rig.harness.Output(0) + frames, std::numeric_limits<float>::quiet_NaN());
    rig.harness.Render(rig.effect, 30);
    for (uint32_t i = 0; i < 30; ++i)
        ASSERT_NEAR(rig.harness.Output(0)[i], kVantreDryGain * 0.25, 1e-6) << i;
}
