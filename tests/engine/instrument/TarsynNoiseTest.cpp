// The noise source measured from rendered buffers: its spectrum against the filter chain it is
// designed from (computed here again in double precision), the lowpassed second output, the
// sample-rate independent level and its limit, and the generator's seeding.

#include "engine/instrument/TarsynNoise.h"

#include "support/SignalMeasure.h"
#include "support/AllocationCounter.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>

using Orvessa::Processor::TarsynNoise;
using Orvessa::Test::Decibels;
using Orvessa::Test::ModuleHarness;
using Orvessa::Test::Spectrum;

TARSYN_REGISTER_MODULE_SWEEP(TarsynNoise, { "TarsynNoise", [] { return std::make_unique<TarsynNoise>(); }, 1, 0 });

namespace {

constexpr uint32_t kNoiseFrames = 64;

struct Coefficients
{
    double b0, b1, b2, a1, a2;

    double PowerAt(double hertz, double sampleRate) const
    {
        const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * hertz / sampleRate);
        const std::complex<double> z2 = z1 * z1;
        return std::norm((b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2));
    }
};

Coefficients Lowpass(double f, double q, double fs)
{
    const double w = 2.0 * M_PI * f / fs;
    const double alpha = std::sin(w) / (2.0 * q);
    const double n = 1.0 / (1.0 + alpha);
    return { (1 - std::cos(w)) * n / 2, (1 - std::cos(w)) * n, (1 - std::cos(w)) * n / 2, -2 * std::cos(w) * n,
        (1 - alpha) * n };
}

Coefficients LowShelf(double f, double q, double gainDb, double fs)
{
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w = 2.0 * M_PI * f / fs;
    const double c = std::cos(w);
    const double beta = 2.0 * std::sqrt(a) * std::sin(w) / (2.0 * q);
    const double n = 1.0 / ((a + 1) + (a - 1) * c + beta);
    return { a * ((a + 1) - (a - 1) * c + beta) * n, 2 * a * ((a - 1) - (a + 1) * c) * n,
        a * ((a + 1) - (a - 1) * c - beta) * n, -2 * ((a - 1) + (a + 1) * c) * n, ((a + 1) + (a - 1) * c - beta) * n };
}

// Density of output 0 per hertz without the limiter: uniform white noise (variance 1/3) through
// the four sections, times (2 x sqrt(fs / 96000))^2.
double TheoryOut0(double hertz, double fs)
{
    const Coefficients chain[] = { Lowpass(3000, 0.8, fs), LowShelf(175, 0.45, 10.49, fs), Lowpass(21950, 0.72, fs),
        LowShelf(40, 0.7, -20.49, fs) };
    double power = (1.0 / 3.0) / fs * 4.0 * (fs / 96000.0);
    for (const Coefficients& c : chain)
        power *= c.PowerAt(hertz, fs);
    return power;
}

// The one-pole of output 1: pole e^(-2 pi 69.5 / fs), zero at -0.12, unit gain at 0 Hz.
double TheoryOnePole(double hertz, double fs)
{
    const double k = std::exp(-2.0 * M_PI * 69.5 / fs);
    const double l = (1.0 - k) / 1.12;
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * hertz / fs);
    return std::norm((l + 0.12 * l * z1) / (1.0 - k * z1));
}

double TheoryBand(double low, double high, double fs, size_t size, bool onePole)
{
    const double binWidth = fs / static_cast<double>(size);
    double sum = 0.0;
    size_t count = 0;
    for (size_t k = static_cast<size_t>(std::ceil(low / binWidth)); k <= static_cast<size_t>(high / binWidth); ++k)
    {
        const double f = static_cast<double>(k) * binWidth;
        sum += TheoryOut0(f, fs) * (onePole ? TheoryOnePole(f, fs) : 1.0);
        ++count;
    }
    return sum / static_cast<double>(count);
}

struct Render
{
    std::vector<float> out0;
    std::vector<float> out1;
};

Render RenderNoise(TarsynNoise& noise, float sampleRate, size_t samples, bool prepare = true)
{
    if (prepare)
        noise.SetSampleRate(kNoiseFrames, sampleRate);
    ModuleHarness harness(0, 2, kNoiseFrames);
    Render r;
    for (size_t done = 0; done < samples; done += kNoiseFrames)
    {
        harness.Render(noise, kNoiseFrames);
        r.out0.insert(r.out0.end(), harness.Output(0), harness.Output(0) + kNoiseFrames);
        r.out1.insert(r.out1.end(), harness.Output(1), harness.Output(1) + kNoiseFrames);
    }
    return r;
}

} // namespace

TEST(TarsynNoise, SpectrumIsWhiteNoiseThroughTheCircuitFilters)
{
    struct Band
    {
        double low, high;
    };
    const Band bands[] = { { 20, 35 }, { 60, 100 }, { 150, 250 }, { 400, 800 }, { 1000, 2000 }, { 2500, 3500 },
        { 4000, 5000 } };
    for (float fs : { 44100.0f, 96000.0f })
    {
        SCOPED_TRACE(fs);
        const size_t size = fs < 50000.0f ? 16384 : 32768;
        TarsynNoise noise;
        noise.SetRandomSeed(2024);
        const Render r = RenderNoise(noise, fs, size * 16);
        const Spectrum s0(r.out0, size, fs);

        // Measured over expected, band by band: the same everywhere (the source is white), and
        // close to 0 dB (the level is the designed one; the limiter takes a little off).
        std::vector<double> deviation;
        for (const Band& b : bands)
            deviation.push_back(Decibels(s0.Band(b.low, b.high) / TheoryBand(b.low, b.high, fs, size, false)));
        const auto [lowest, highest] = std::minmax_element(deviation.begin(), deviation.end());
        EXPECT_LT(*highest - *lowest, 1.0) << "not flat after removing the colouring";
        for (double d : deviation)
            EXPECT_NEAR(d, 0.0, 1.0);

        // The colouring itself (about 5.4, -7.6 and -10 dB by design): the low shelf lifts
        // 60-100 Hz above 1-2 kHz, the 3 kHz lowpass drops 4-5 kHz below it, the 40 Hz shelf
        // cuts 20-35 Hz.
        EXPECT_GT(Decibels(s0.Band(60, 100) / s0.Band(1000, 2000)), 4.0);
        EXPECT_LT(Decibels(s0.Band(4000, 5000) / s0.Band(1000, 2000)), -6.0);
        EXPECT_LT(Decibels(s0.Band(20, 35) / s0.Band(60, 100)), -8.0);

        // Output 1 is output 0 through the one-pole near 69.5 Hz, unit gain at the bottom.
        const Spectrum s1(r.out1, size, fs);
        for (const Band& b : { Band { 5, 15 }, Band { 60, 80 }, Band { 400, 800 } })
        {
            const double measured = Decibels(s1.Band(b.low, b.high) / s0.Band(b.low, b.high));
            const double expected
                = Decibels(TheoryBand(b.low, b.high, fs, size, true) / TheoryBand(b.low, b.high, fs, size, false));
            EXPECT_NEAR(measured, expected, 0.5) << b.low << " Hz";
        }
        EXPECT_NEAR(Decibels(s1.Band(5, 15) / s0.Band(5, 15)), 0.0, 0.5);
    }
}

TEST(TarsynNoise, LevelIsLimitedAndIndependentOfTheSampleRate)
{
    double density44 = 0.0;
    for (float fs : { 44100.0f, 96000.0f, 384000.0f })
    {
        SCOPED_TRACE(fs);
        TarsynNoise noise;
        noise.SetRandomSeed(77);
        const Render r = RenderNoise(noise, fs, static_cast<size_t>(fs));
        const float bound = std::sqrt(fs * 1.0416667e-05f);
        float peak = 0.0f;
        for (float v : r.out0)
            peak = std::max(peak, std::fabs(v));
        // The limiter at +-0.5, doubled and scaled: the peak never passes the bound, and reaches
        // it where the noise is loud enough per sample to hit the limiter in a second.
        EXPECT_LE(peak, bound);
        if (fs < 100000.0f)
        {
            EXPECT_FLOAT_EQ(peak, bound);
        }
        if (fs == 44100.0f)
        {
            EXPECT_NEAR(bound, 0.6778, 1e-4);
        }
        if (fs == 96000.0f)
        {
            EXPECT_FLOAT_EQ(bound, 1.0f);
        }

        // The same density per hertz in the same band whatever the rate.
        const Spectrum s(r.out0, 8192, fs);
        const double density = s.Band(500, 1500);
        if (fs == 44100.0f)
        {
            density44 = density;
        }
        else
        {
            EXPECT_NEAR(Decibels(density / density44), 0.0, 1.0);
        }
    }
}

TEST(TarsynNoise, GeneratorNeverRepeatsOrSticks)
{
    TarsynNoise noise;
    const Render first = RenderNoise(noise, 48000.0f, kNoiseFrames);
    // Neither a reset nor a new preparation reseeds the generator.
    noise.ResetState(true);
    const Render afterReset = RenderNoise(noise, 48000.0f, kNoiseFrames, false);
    const Render afterPrepare = RenderNoise(noise, 48000.0f, kNoiseFrames);
    EXPECT_NE(first.out0, afterReset.out0);
    EXPECT_NE(first.out0, afterPrepare.out0);

    // Two sources built together differ.
    TarsynNoise a;
    TarsynNoise b;
    EXPECT_NE(RenderNoise(a, 48000.0f, kNoiseFrames).out0, RenderNoise(b, 48000.0f, kNoiseFrames).out0);

    // A zero seed cannot freeze the xorshift state into a constant output.
    TarsynNoise zero;
    zero.SetRandomSeed(0);
    const Render z = RenderNoise(zero, 48000.0f, 4096);
    const auto [lowest, highest] = std::minmax_element(z.out0.begin() + 1024, z.out0.end());
    EXPECT_GT(*highest - *lowest, 0.1f);
}

TEST(TarsynNoise, UnpreparedRendersSilenceAndBlocksDoNotAllocate)
{
    TarsynNoise noise;
    ModuleHarness harness(0, 2, kNoiseFrames);
    std::fill(harness.Output(0), harness.Output(0) + kNoiseFrames, 2.0f);
    std::fill(harness.Output(1), harness.Output(1) + kNoiseFrames, 2.0f);
    EXPECT_FALSE(harness.Render(noise, kNoiseFrames));
    for (uint32_t f = 0; f < kNoiseFrames; ++f)
    {
        ASSERT_EQ(harness.Output(0)[f], 0.0f);
        ASSERT_EQ(harness.Output(1)[f], 0.0f);
    }
    EXPECT_EQ(noise.mParams.size(), 1u);
    EXPECT_EQ(noise.mNumInputs, 0u);
    EXPECT_EQ(noise.mNumOutputs, 2u);

    noise.SetSampleRate(kNoiseFrames, 44100.0f);
    EXPECT_NO_ALLOCATION(for (int b = 0; b < 50; ++b) harness.Render(noise, kNoiseFrames));
}

TEST(TarsynNoise, TheSamplesDoNotDependOnHowTheBlocksSplitThem)
{
    // The filters run as a pipeline that fills and drains at every block's ends: any split of
    // the same stretch must give the same samples, to the bit.
    constexpr uint32_t kTotal = 240;
    const auto render = [](std::initializer_list<uint32_t> pattern) {
        TarsynNoise noise;
        noise.SetRandomSeed(99);
        noise.SetSampleRate(kTotal, 48000.0f);
        ModuleHarness harness(0, 2, kTotal);
        Render r;
        uint32_t done = 0;
        for (size_t i = 0; done < kTotal; ++i)
        {
            const uint32_t frames = std::min(*(pattern.begin() + i % pattern.size()), kTotal - done);
            harness.Render(noise, frames);
            r.out0.insert(r.out0.end(), harness.Output(0), harness.Output(0) + frames);
            r.out1.insert(r.out1.end(), harness.Output(1), harness.Output(1) + frames);
            done += frames;
        }
        return r;
    };
    const Render whole = render({ kTotal });
    for (const auto& pattern : { std::initializer_list<uint32_t> { 1 }, { 2, 3 }, { 5, 0, 7 }, { 48 }, { 64, 1 } })
    {
        const Render split = render(pattern);
        EXPECT_EQ(split.out0, whole.out0);
        EXPECT_EQ(split.out1, whole.out1);
    }
}
