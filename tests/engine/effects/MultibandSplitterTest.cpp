// The band splitter rendered offline: the crossovers' slopes against the closed form of a
// prewarped fourth-order Linkwitz-Riley pair, the flatness of the summed bands, the switches,
// mono processing and stable sections across the crossover ranges.

#include "engine/effects/MultibandSplitter.h"

#include "support/ModuleHarness.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <array>
#include <complex>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

using Orvessa::dsp::MultibandSplitter;
using Orvessa::Test::ModuleHarness;

TARSYN_REGISTER_MODULE_SWEEP(MultibandSplitter,
    { "MultibandSplitter", [] { return std::make_unique<MultibandSplitter>(); }, MultibandSplitter::kParamCount, 2 });

namespace SplitterTests {

constexpr uint32_t kBlock = 64;

using Bands = std::array<std::vector<float>, MultibandSplitter::kOutputCount>;

struct SplitterRig
{
    explicit SplitterRig(float rate = 48000.0f) : sampleRate(rate) {}

    void Configure(float lowHz, float highHz, bool lowOn, bool highOn)
    {
        splitter.SetParameterPlainValue(MultibandSplitter::kLowMidCrossover, lowHz);
        splitter.SetParameterPlainValue(MultibandSplitter::kMidHighCrossover, highHz);
        splitter.SetParameterPlainValue(MultibandSplitter::kLowOnOff, lowOn ? 1.0f : 0.0f);
        splitter.SetParameterPlainValue(MultibandSplitter::kHighOnOff, highOn ? 1.0f : 0.0f);
    }
    void Start() { splitter.SetSampleRate(kBlock, sampleRate); }

    // Both inputs carry the signal unless a right one is given; outputs are pre-filled with
    // `fill` each block so that unwritten samples show.
    Bands Run(const std::vector<float>& left, const std::vector<float>& right = {}, float fill = 0.0f)
    {
        Bands bands;
        for (size_t start = 0; start < left.size(); start += kBlock)
        {
            for (uint32_t i = 0; i < kBlock; ++i)
            {
                const size_t n = start + i;
                harness.Input(0)[i] = n < left.size() ? left[n] : 0.0f;
                harness.Input(1)[i] = right.empty() ? harness.Input(0)[i] : (n < right.size() ? right[n] : 0.0f);
            }
            for (uint32_t o = 0; o < MultibandSplitter::kOutputCount; ++o)
                std::fill(harness.Output(o), harness.Output(o) + kBlock, fill);
            harness.Block(kBlock);
            harness.Render(splitter, kBlock);
            for (uint32_t o = 0; o < MultibandSplitter::kOutputCount; ++o)
                bands[o].insert(bands[o].end(), harness.Output(o), harness.Output(o) + kBlock);
        }
        return bands;
    }

    float sampleRate;
    MultibandSplitter splitter;
    ModuleHarness harness { 2, MultibandSplitter::kOutputCount, kBlock };
};

std::vector<float> Sum(const std::vector<float>& a, const std::vector<float>& b)
{
    std::vector<float> s(a.size());
    for (size_t n = 0; n < a.size(); ++n)
        s[n] = a[n] + b[n];
    return s;
}

// A bilinear design prewarped at the crossover puts frequency f at the analogue ratio
// tan(pi f / fs) / tan(pi fc / fs), where the fourth-order pair has the magnitudes
// 1 / (1 + r^4) and r^4 / (1 + r^4).
double WarpedRatio(double hz, double crossoverHz, double rate)
{
    return std::tan(std::numbers::pi * hz / rate) / std::tan(std::numbers::pi * crossoverHz / rate);
}
double LowPassDb(double hz, double crossoverHz, double rate)
{
    const double r4 = std::pow(WarpedRatio(hz, crossoverHz, rate), 4.0);
    return 20.0 * std::log10(1.0 / (1.0 + r4));
}
double HighPassDb(double hz, double crossoverHz, double rate)
{
    const double r4 = std::pow(WarpedRatio(hz, crossoverHz, rate), 4.0);
    return 20.0 * std::log10(r4 / (1.0 + r4));
}

// The complex responses of the same pair, for sums of bands.
std::complex<double> Butterworth(double hz, double crossoverHz, double rate, bool highPass)
{
    const std::complex<double> s(0.0, WarpedRatio(hz, crossoverHz, rate));
    return (highPass ? s * s : 1.0) / (s * s + std::sqrt(2.0) * s + 1.0);
}
std::complex<double> LowPass(double hz, double crossoverHz, double rate)
{
    const std::complex<double> h = Butterworth(hz, crossoverHz, rate, false);
    return h * h;
}
std::complex<double> HighPass(double hz, double crossoverHz, double rate)
{
    const std::complex<double> h = Butterworth(hz, crossoverHz, rate, true);
    return h * h;
}

// Single-precision sections follow the closed form within hundredths of a dB in the pass band
// and within a percent of the level down to -60 dB.
double Tolerance(double expectedDb)
{
    return 0.02 + 0.01 * std::abs(expectedDb);
}

const std::vector<double> kProbeHz = { 20, 50, 100, 150, 200, 300, 500, 800, 1000, 1500, 2000, 2500, 4000, 8000, 16000, 22000 };

TEST(MultibandSplitter, EachCrossoverFallsAsAFourthOrderLinkwitzRileyPair)
{
    struct Case
    {
        bool lowOn;
        bool highOn;
        double crossover;
        uint32_t lowBand;
        uint32_t highBand;
    };
    // One split at a time: the low split's pair lands on low and mid, the high split's on mid
    // and high.
    for (const Case& c : { Case { true, false, 200.0, MultibandSplitter::kLowLeft, MultibandSplitter::kMidLeft },
             Case { false, true, 2000.0, MultibandSplitter::kMidLeft, MultibandSplitter::kHighLeft } })
    {
        SplitterRig rig;
        rig.Configure(200.0f, 2000.0f, c.lowOn, c.highOn);
        rig.Start();
        const Bands bands = rig.Run(Orvessa::Test::Impulse(16384));
        for (double hz : kProbeHz)
        {
            const double low = Orvessa::Test::MagnitudeDb(bands[c.lowBand], 48000.0, hz);
            const double high = Orvessa::Test::MagnitudeDb(bands[c.highBand], 48000.0, hz);
            const double expectedLow = LowPassDb(hz, c.crossover, 48000.0);
            const double expectedHigh = HighPassDb(hz, c.crossover, 48000.0);
            if (expectedLow > -60.0)
            {
                EXPECT_NEAR(low, expectedLow, Tolerance(expectedLow)) << c.crossover << " Hz split, low at " << hz;
            }
            if (expectedHigh > -60.0)
            {
                EXPECT_NEAR(high, expectedHigh, Tolerance(expectedHigh)) << c.crossover << " Hz split, high at " << hz;
            }
        }
        EXPECT_NEAR(Orvessa::Test::MagnitudeDb(bands[c.lowBand], 48000.0, c.crossover), -6.02, 0.02);
        EXPECT_NEAR(Orvessa::Test::MagnitudeDb(bands[c.highBand], 48000.0, c.crossover), -6.02, 0.02);
        // The pair sums to an all-pass.
        const std::vector<float> sum = Sum(bands[c.lowBand], bands[c.highBand]);
        for (double hz : kProbeHz)
            EXPECT_NEAR(Orvessa::Test::MagnitudeDb(sum, 48000.0, hz), 0.0, 0.01) << c.crossover << " Hz pair sum at " << hz;
    }
}

TEST(MultibandSplitter, ThreeBandsSumWithinAnEighthDecibelAndEachBandIsItsFilters)
{
    SplitterRig rig;
    rig.Configure(200.0f, 2000.0f, true, true);
    rig.Start();
    const Bands bands = rig.Run(Orvessa::Test::Impulse(16384));
    const std::vector<float> sum = Sum(Sum(bands[MultibandSplitter::kLowLeft], bands[MultibandSplitter::kMidLeft]),
        bands[MultibandSplitter::kHighLeft]);
    // Without an all-pass on the low band the sum dips by up to 0.12 dB, near each crossover.
    for (double hz = 10.0; hz < 23900.0; hz *= 1.05)
    {
        const double expected = 20.0 * std::log10(std::abs(
            LowPass(hz, 200.0, 48000.0) + HighPass(hz, 200.0, 48000.0) * LowPass(hz, 2000.0, 48000.0) + HighPass(hz, 2000.0, 48000.0)));
        const double measured = Orvessa::Test::MagnitudeDb(sum, 48000.0, hz);
        EXPECT_NEAR(measured, expected, 0.01) << hz << " Hz";
        EXPECT_NEAR(measured, 0.0, 0.125) << hz << " Hz";
    }
    for (double hz : kProbeHz)
    {
        // The high band is the high crossover's high-pass, the low band the low crossover's
        // low-pass, the mid band both filters in series.
        const struct
        {
            uint32_t band;
            double expected;
        } responses[] = {
            { MultibandSplitter::kHighLeft, HighPassDb(hz, 2000.0, 48000.0) },
            { MultibandSplitter::kLowLeft, LowPassDb(hz, 200.0, 48000.0) },
            { MultibandSplitter::kMidLeft, HighPassDb(hz, 200.0, 48000.0) + LowPassDb(hz, 2000.0, 48000.0) },
        };
        for (const auto& response : responses)
        {
            if (response.expected > -60.0)
            {
                EXPECT_NEAR(Orvessa::Test::MagnitudeDb(bands[response.band], 48000.0, hz), response.expected,
                    Tolerance(response.expected))
                    << "output " << response.band << " at " << hz << " Hz";
            }
        }
    }
}

TEST(MultibandSplitter, BothSplitsOffPassTheInputOnTheMidOutputs)
{
    SplitterRig rig;
    rig.Configure(200.0f, 2000.0f, false, false);
    rig.Start();
    const std::vector<float> left = Orvessa::Test::Noise(1024, 7);
    const std::vector<float> right = Orvessa::Test::Noise(1024, 8);
    const Bands bands = rig.Run(left, right, 9.0f);
    EXPECT_EQ(bands[MultibandSplitter::kMidLeft], left);
    EXPECT_EQ(bands[MultibandSplitter::kMidRight], right);
    for (uint32_t o : { 0u, 1u, 4u, 5u })
        EXPECT_EQ(Orvessa::Test::Peak(bands[o]), 0.0) << "output " << o;
}

TEST(MultibandSplitter, MonoWritesOnlyTheLeftBandsAndSplitsThemAsStereoDoes)
{
    SplitterRig stereo;
    stereo.Configure(300.0f, 3000.0f, true, true);
    stereo.Start();
    SplitterRig mono;
    mono.Configure(300.0f, 3000.0f, true, true);
    mono.splitter.SetParameterValue(MultibandSplitter::kStereo, 0.0f);
    mono.Start();
    const std::vector<float> left = Orvessa::Test::Noise(1024, 3);
    const std::vector<float> right = Orvessa::Test::Noise(1024, 4);
    const Bands expected = stereo.Run(left, right);
    const Bands got = mono.Run(left, right, 9.0f);
    EXPECT_EQ(mono.splitter.GetChannelCount(), 1u);
    for (uint32_t o = 0; o < MultibandSplitter::kOutputCount; o += 2)
    {
        EXPECT_EQ(got[o], expected[o]) << "output " << o;
        EXPECT_EQ(got[o + 1], std::vector<float>(1024, 9.0f)) << "output " << o + 1;
    }
}

TEST(MultibandSplitter, SectionsStayStableAtBothEndsOfTheCrossoverRanges)
{
    for (const auto& [low, high] : { std::pair { 30.0f, 300.0f }, std::pair { 3000.0f, 15000.0f }, std::pair { 3000.0f, 300.0f } })
    {
        SplitterRig rig(44100.0f);
        rig.Configure(low, high, true, true);
        rig.Start();
        const Bands bands = rig.Run(Orvessa::Test::Impulse(44100));
        for (uint32_t o = 0; o < MultibandSplitter::kOutputCount; ++o)
        {
            ASSERT_TRUE(Orvessa::Test::IsClean(bands[o], 4.0f)) << low << "/" << high << " output " << o;
            const std::vector<float> tail(bands[o].end() - 4410, bands[o].end());
            EXPECT_LT(Orvessa::Test::Peak(tail), 1e-6) << low << "/" << high << " output " << o;
        }
    }
}

TEST(MultibandSplitter, SwitchingASplitOnStartsItsFiltersFromSilence)
{
    const std::vector<float> noise = Orvessa::Test::Noise(2048, 11);
    const std::vector<float> later(noise.begin() + 1024, noise.end());
    SplitterRig fresh;
    fresh.Configure(500.0f, 5000.0f, true, true);
    fresh.Start();
    const Bands expected = fresh.Run(later);

    // Both splits run, go off (their states hold the noise), then come back on.
    SplitterRig rig;
    rig.Configure(500.0f, 5000.0f, true, true);
    rig.Start();
    rig.Run(std::vector<float>(noise.begin(), noise.begin() + 1024));
    rig.Configure(500.0f, 5000.0f, false, false);
    rig.Run(std::vector<float>(64, 0.5f));
    rig.Configure(500.0f, 5000.0f, true, true);
    const Bands got = rig.Run(later);
    for (uint32_t o = 0; o < MultibandSplitter::kOutputCount; ++o)
        EXPECT_EQ(got[o], expected[o]) << "output " << o;
}

} // namespace SplitterTests
