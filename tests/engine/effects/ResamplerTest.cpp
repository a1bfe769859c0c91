#include "engine/effects/OversamplingTables.h"
#include "engine/effects/Resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <numeric>
#include <vector>

namespace Orvessa::dsp {
namespace ResamplerTests {

constexpr double kPi = 3.14159265358979323846;

// The factor-2 cascade as designed: b1, a1, a2 per section.
constexpr double kFactor2Sections[8][3] = {
    { 1.973124, 0.34268466, 0.034826297 },
    { 1.7759712, 0.30661562, 0.07150598 },
    { 1.4588346, 0.24039252, 0.14177981 },
    { 1.1168094, 0.15409894, 0.2408242 },
    { 0.8154649, 0.05949486, 0.36413756 },
    { 0.58459824, -0.032006964, 0.509602 },
    { 0.43196863, -0.11019264, 0.6793095 },
    { 0.35665116, -0.16560659, 0.8815815 },
};

// |H| of a stored design at a frequency in cycles per oversampled sample, in double precision.
double DesignMagnitude(const IirFilterDesign& design, double frequency)
{
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * frequency);
    std::complex<double> h = design.gain;
    for (int32_t s = 0; s < design.sectionCount; ++s)
        h *= (1.0 + static_cast<double>(design.numerators[s]) * z1 + z1 * z1)
            / (1.0 + static_cast<double>(design.denominators[2 * s]) * z1 + static_cast<double>(design.denominators[2 * s + 1]) * z1 * z1);
    return std::abs(h);
}

std::vector<float> Tone(double frequency, size_t count, double amplitude = 1.0)
{
    std::vector<float> x(count);
    for (size_t i = 0; i < count; ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2.0 * kPi * frequency * static_cast<double>(i)));
    return x;
}

// Amplitude of the component at frequency (cycles per sample) over count samples from start;
// frequency * count must be a whole number, so other whole-bin components do not leak into it.
double ToneLevel(const std::vector<float>& x, size_t start, size_t count, double frequency)
{
    std::complex<double> sum = 0.0;
    for (size_t i = 0; i < count; ++i)
        sum += static_cast<double>(x[start + i]) * std::polar(1.0, -2.0 * kPi * frequency * static_cast<double>(i));
    return 2.0 * std::abs(sum) / static_cast<double>(count);
}

std::vector<float> Up(Resampler& resampler, const std::vector<float>& in, uint32_t block = 64)
{
    std::vector<float> out(in.size() * resampler.GetFactor());
    for (size_t i = 0; i < in.size(); i += block)
        resampler.Upsample(in.data() + i, block, out.data() + i * resampler.GetFactor());
    return out;
}

std::vector<float> Down(Resampler& resampler, const std::vector<float>& in, uint32_t block = 64)
{
    std::vector<float> out(in.size() / resampler.GetFactor());
    for (size_t i = 0; i < out.size(); i += block)
        resampler.Downsample(in.data() + i * resampler.GetFactor(), block, out.data() + i);
    return out;
}

double Decibels(double ratio)
{
    return 20.0 * std::log10(ratio);
}

} // namespace ResamplerTests

using namespace ResamplerTests;

TEST(OversamplingTables, RecursiveDesignsHaveUnityGainAtDcAndTheirListedGainsAndLatencies)
{
    const struct
    {
        int32_t factor;
        double gain;
        int32_t latency;
    } listed[] = { { 2, 0.0030733873, 4 }, { 4, 0.000114154296, 5 }, { 6, 3.9815746e-05, 5 }, { 8, 2.3654547e-05, 5 },
        { 16, 1.11843365e-05, 5 }, { 32, 8.651072e-06, 5 } };
    const IirDesignTable& designs = OversamplingIirDesigns();
    EXPECT_EQ(designs.size(), std::size(listed));
    EXPECT_EQ(designs.max_load_factor(), 1.0f);
    for (const auto& entry : listed)
    {
        ASSERT_EQ(designs.count(entry.factor), 1u) << entry.factor;
        const IirFilterDesign& design = *designs.at(entry.factor);
        EXPECT_EQ(design.sectionCount, 8);
        EXPECT_EQ(design.numerators.size(), 8u);
        EXPECT_EQ(design.denominators.size(), 16u);
        EXPECT_EQ(design.latency, entry.latency);
        EXPECT_NEAR(design.gain / entry.gain, 1.0, 1e-6) << entry.factor;
        EXPECT_NEAR(DesignMagnitude(design, 0.0), 1.0, 1e-5) << entry.factor;
    }
    EXPECT_EQ(designs.count(3), 0u);
    EXPECT_EQ(&OversamplingIirDesigns(), &designs);
}

TEST(OversamplingTables, FactorTwoCascadeMatchesItsSectionsAndStopsOneHundredDecibels)
{
    const IirFilterDesign& design = *OversamplingIirDesigns().at(2);
    for (int s = 0; s < 8; ++s)
    {
        EXPECT_NEAR(design.numerators[s], kFactor2Sections[s][0], 2e-6) << s;
        EXPECT_NEAR(design.denominators[2 * s], kFactor2Sections[s][1], 2e-6) << s;
        EXPECT_NEAR(design.denominators[2 * s + 1], kFactor2Sections[s][2], 2e-6) << s;
    }
    // Stop band from 5/18 of the oversampled rate (24.5 kHz at 44.1 kHz) to Nyquist.
    for (double f = 0.2778; f <= 0.5; f += 0.0005)
        EXPECT_LT(Decibels(DesignMagnitude(design, f)), -99.0) << f;
    // Monotonic pass band, about -3 dB at 0.47 of the base rate.
    double previous = 1.0;
    for (double f = 0.0; f <= 0.235; f += 0.005)
    {
        const double magnitude = DesignMagnitude(design, f);
        EXPECT_LE(magnitude, previous + 1e-6) << f;
        previous = magnitude;
    }
    EXPECT_NEAR(Decibels(DesignMagnitude(design, 0.235)), -3.0, 0.5);
    for (int32_t factor : { 4, 32 })
    {
        const IirFilterDesign& other = *OversamplingIirDesigns().at(factor);
        EXPECT_LT(Decibels(DesignMagnitude(other, 5.0 / 9.0 / factor + 1e-4)), -99.0) << factor;
    }
}

TEST(OversamplingTables, KernelsAreSymmetricSumToOneAndFitTheirLengths)
{
    const FirKernelTable& kernels = OversamplingFirKernels();
    EXPECT_EQ(kernels.size(), 6u);
    EXPECT_EQ(kernels.count(3), 0u);
    for (int32_t factor : { 2, 4, 6, 8, 16, 32 })
    {
        ASSERT_EQ(kernels.count(factor), 1u);
        const std::vector<float>& h = *kernels.at(factor);
        ASSERT_EQ(h.size(), static_cast<size_t>(48 * factor + 1));
        for (size_t i = 0; i < h.size() / 2; ++i)
            ASSERT_NEAR(h[i], h[h.size() - 1 - i], 1e-9) << factor << " tap " << i;
        EXPECT_NEAR(std::accumulate(h.begin(), h.end(), 0.0), 1.0, 4e-4) << factor;
    }
    const std::vector<float>& two = *kernels.at(2);
    EXPECT_NEAR(two[0], 0.00010720708, 1e-9);
    EXPECT_NEAR(two[3], -0.00020526854, 1e-9);
    EXPECT_NEAR(two[48], 0.4736638, 1e-6);
    EXPECT_EQ(IdentityFirKernel(), std::vector<float> { 1.0f });
    EXPECT_EQ(DefaultIirDesign().gain, 0.0f);
    EXPECT_EQ(DefaultIirDesign().sectionCount, 1);
}

TEST(Resampler, ReportsFactorAndLatencyForEachMode)
{
    Resampler resampler;
    resampler.Init(40, Resampler::kRecursive, 0);
    EXPECT_EQ(resampler.GetFactor(), 32u);
    EXPECT_EQ(resampler.GetLatency(), 5);
    resampler.Init(2, Resampler::kRecursive, 0);
    EXPECT_EQ(resampler.GetLatency(), 4);
    for (uint32_t factor : { 2u, 4u, 6u, 8u, 16u, 32u })
    {
        resampler.Init(factor, Resampler::kPolyphase, 16);
        EXPECT_EQ(resampler.GetLatency(), 48) << factor;
    }
    resampler.Init(3, Resampler::kPolyphase, 16);
    EXPECT_EQ(resampler.GetLatency(), 0);
    resampler.Init(0, Resampler::kRecursive, 0);
    EXPECT_EQ(resampler.GetFactor(), 1u);
}

TEST(Resampler, RecursiveModeKeepsAConstantLevelBothWays)
{
    Resampler resampler;
    resampler.Init(2, Resampler::kRecursive, 0);
    const std::vector<float> constant(4096, 0.25f);
    const std::vector<float> up = Up(resampler, constant);
    const std::vector<float> down = Down(resampler, up);
    for (size_t i = up.size() - 64; i < up.size(); ++i)
        EXPECT_NEAR(up[i], 0.25f, 1e-5) << i;
    for (size_t i = down.size() - 64; i < down.size(); ++i)
        EXPECT_NEAR(down[i], 0.25f, 1e-5) << i;
}

TEST(Resampler, RecursiveDownsamplingKeepsTheFilteredFirstSampleOfEachGroup)
{
    // The cascade run in double precision on the same input: output i is its sample 2i.
    std::vector<float> input(512);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<float>(std::sin(0.37 * static_cast<double>(i)) + (i == 5 ? 1.0 : 0.0));
    std::vector<double> reference(input.size());
    double states[8][2] = {};
    for (size_t i = 0; i < input.size(); ++i)
    {
        double x = 0.0030733873 * input[i];
        for (int s = 0; s < 8; ++s)
        {
            const double y = x + states[s][0];
            states[s][0] = kFactor2Sections[s][0] * x + states[s][1] - kFactor2Sections[s][1] * y;
            states[s][1] = x - kFactor2Sections[s][2] * y;
            x = y;
        }
        reference[i] = x;
    }
    Resampler resampler;
    resampler.Init(2, Resampler::kRecursive, 0);
    const std::vector<float> down = Down(resampler, input, 32);
    for (size_t i = 0; i < down.size(); ++i)
        ASSERT_NEAR(down[i], reference[2 * i], 1e-5) << i;
    double separation = 0.0;
    for (size_t i = 0; i < down.size(); ++i)
        separation = std::max(separation, std::fabs(reference[2 * i + 1] - reference[2 * i]));
    EXPECT_GT(separation, 1e-3); // the test tells the first sample from the second
}

TEST(Resampler, RecursiveModeSuppressesImagesAndAliasesByOneHundredDecibels)
{
    // Base rate 48 kHz: 9600 oversampled samples are 10 Hz bins, so every tone sits on a bin.
    constexpr size_t kBase = 16384;
    const struct
    {
        double hertz;
    } tones[] = { { 1000.0 }, { 5000.0 }, { 12000.0 }, { 19000.0 } };
    for (const auto& tone : tones)
    {
        Resampler resampler;
        resampler.Init(2, Resampler::kRecursive, 0);
        const std::vector<float> up = Up(resampler, Tone(tone.hertz / 48000.0, kBase));
        const double wanted = ToneLevel(up, 8192, 9600, tone.hertz / 96000.0);
        const double image = ToneLevel(up, 8192, 9600, (48000.0 - tone.hertz) / 96000.0);
        const double expected = DesignMagnitude(*OversamplingIirDesigns().at(2), tone.hertz / 96000.0);
        EXPECT_NEAR(wanted, expected, 1e-4) << tone.hertz;
        EXPECT_LT(Decibels(image / wanted), -95.0) << tone.hertz;
    }
    // Oversampled tones in the stop band (from 5/9 of the base rate, 26.7 kHz) fold down to the
    // base band attenuated.
    for (double hertz : { 27000.0, 30000.0, 40000.0, 47000.0 })
    {
        Resampler resampler;
        resampler.Init(2, Resampler::kRecursive, 0);
        const std::vector<float> down = Down(resampler, Tone(hertz / 96000.0, 2 * kBase));
        const double alias = ToneLevel(down, 8192, 4800, (48000.0 - hertz) / 48000.0);
        EXPECT_LT(Decibels(alias), -95.0) << hertz;
    }
}

TEST(Resampler, PolyphaseModePassesTheBandFlatAndStopsAboveIt)
{
    for (uint32_t factor : { 2u, 4u })
    {
        const double over = 48000.0 * factor;
        for (double hertz : { 100.0, 5000.0, 15000.0, 19000.0 })
        {
            Resampler resampler;
            resampler.Init(factor, Resampler::kPolyphase, 64);
            const std::vector<float> up = Up(resampler, Tone(hertz / 48000.0, 8192));
            const size_t bins = 4800 * factor;
            const double wanted = ToneLevel(up, 2048 * factor, bins, hertz / over);
            EXPECT_NEAR(Decibels(wanted), 0.0, 0.005) << factor << " at " << hertz;
            for (uint32_t k = 1; k < factor; ++k)
            {
                const double image = ToneLevel(up, 2048 * factor, bins, (48000.0 * k - hertz) / over);
                EXPECT_LT(Decibels(image), -80.0) << factor << " image " << k << " of " << hertz;
            }
            // Round trip: back at the base rate with the level, delayed by the stated latency.
            const std::vector<float> down = Down(resampler, up);
            const std::vector<float> reference = Tone(hertz / 48000.0, 8192);
            EXPECT_NEAR(Decibels(ToneLevel(down, 2048, 4800, hertz / 48000.0)), 0.0, 0.01) << factor << " at " << hertz;
            for (size_t i = 2048; i < 2148; ++i)
                ASSERT_NEAR(down[i], reference[i - 48], 2e-3) << factor << " at " << hertz << ", sample " << i;
        }
        // The stop band starts at 23/44.1 of the base rate (25 kHz).
        for (double hertz : { 25500.0, 30000.0, 47000.0 })
        {
            Resampler resampler;
            resampler.Init(factor, Resampler::kPolyphase, 64);
            const std::vector<float> down = Down(resampler, Tone(hertz / over, 8192 * factor));
            double folded = std::fmod(hertz, 48000.0);
            folded = std::min(folded, 48000.0 - folded);
            EXPECT_LT(Decibels(ToneLevel(down, 2048, 4800, folded / 48000.0)), -80.0) << factor << " at " << hertz;
        }
    }
}

TEST(Resampler, PolyphaseWithoutAKernelStuffsZerosAndKeepsEveryFactorthSample)
{
    Resampler resampler;
    resampler.Init(3, Resampler::kPolyphase, 8);
    const float in[4] = { 1.0f, -2.0f, 0.5f, 4.0f };
    float up[12];
    resampler.Upsample(in, 4, up);
    const float expectedUp[12] = { 3.0f, 0.0f, 0.0f, -6.0f, 0.0f, 0.0f, 1.5f, 0.0f, 0.0f, 12.0f, 0.0f, 0.0f };
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(up[i], expectedUp[i]) << i;
    const float wide[12] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
    float down[4];
    resampler.Downsample(wide, 4, down);
    const float expectedDown[4] = { 1.0f, 4.0f, 7.0f, 10.0f };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(down[i], expectedDown[i]) << i;
}

TEST(Resampler, CallsLongerThanTheCapacityAreSplitNotOverrun)
{
    Resampler whole;
    whole.Init(2, Resampler::kPolyphase, 256);
    Resampler small;
    small.Init(2, Resampler::kPolyphase, 3);
    const std::vector<float> input = Tone(0.013, 256);
    const std::vector<float> a = Up(whole, input, 256);
    const std::vector<float> b = Up(small, input, 256);
    EXPECT_EQ(a, b);
    EXPECT_EQ(Down(whole, a, 256), Down(small, a, 256));
}

TEST(Resampler, ClearStateForgetsThePast)
{
    for (int32_t mode : { Resampler::kRecursive, Resampler::kPolyphase })
    {
        Resampler resampler;
        resampler.Init(2, mode, 64);
        const std::vector<float> noise = Tone(0.11, 256);
        Down(resampler, Up(resampler, noise));
        resampler.ClearState();
        const std::vector<float> silence(256, 0.0f);
        const std::vector<float> up = Up(resampler, silence);
        const std::vector<float> down = Down(resampler, up);
        for (float v : up)
            ASSERT_EQ(v, 0.0f) << mode;
        for (float v : down)
            ASSERT_EQ(v, 0.0f) << mode;
    }
}

TEST(Resampler, UnknownModeAndFactorWithoutDesignRenderSilence)
{
    for (auto [factor, mode] : { std::pair { 2u, 7 }, std::pair { 3u, static_cast<int>(Resampler::kRecursive) } })
    {
        Resampler resampler;
        resampler.Init(factor, mode, 8);
        std::vector<float> up(8 * factor, 9.0f);
        const std::vector<float> in(8, 1.0f);
        resampler.Upsample(in.data(), 8, up.data());
        std::vector<float> down(8, 9.0f);
        resampler.Downsample(up.data(), 8, down.data());
        for (float v : up)
            EXPECT_EQ(v, 0.0f);
        for (float v : down)
            EXPECT_EQ(v, 0.0f);
    }
}

} // namespace Orvessa::dsp
