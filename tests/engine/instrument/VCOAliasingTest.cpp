// Band-limiting: the energy that folds back below the Nyquist frequency between the harmonics,
// against the same waves sampled naively.

#include "engine/instrument/VCO.h"
#include "VcoTestRig.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

using Orvessa::Processor::VCO;
using Orvessa::Test::Fft;
using Orvessa::Test::IdealCore;
using Orvessa::Test::VcoRig;

namespace {

constexpr size_t kSize = 8192;

// Power between the harmonics of f (and away from DC) over the power on them, in dB, through a
// Blackman-Harris window whose leakage stays below the levels measured.
double InharmonicDb(const std::vector<float>& signal, double f, double rate)
{
    std::vector<std::complex<double>> bins(kSize);
    const size_t start = signal.size() - kSize;
    for (size_t n = 0; n < kSize; ++n)
    {
        const double x = 2.0 * std::numbers::pi * static_cast<double>(n) / kSize;
        const double w = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        bins[n] = w * signal[start + n];
    }
    Fft(bins);
    const double binHz = rate / kSize;
    constexpr double kGuard = 6.0;
    double harmonic = 0.0;
    double inharmonic = 0.0;
    for (size_t k = 0; k <= kSize / 2; ++k)
    {
        const double hz = k * binHz;
        const double power = std::norm(bins[k]);
        const double nearest = std::round(hz / f) * f;
        if (hz < kGuard * binHz)
            continue;
        if (nearest > 0.0 && std::fabs(hz - nearest) <= kGuard * binHz)
            harmonic += power;
        else
            inharmonic += power;
    }
    return 10.0 * std::log10(inharmonic / harmonic);
}

// The wave the oscillator's core describes, sampled at the output rate with no band-limiting.
std::vector<float> NaiveWave(uint32_t wave, double f, double rate, size_t frames)
{
    std::vector<float> out(frames);
    const double k1 = f * 0.00003;
    for (size_t n = 0; n < frames; ++n)
    {
        const double phase = std::fmod((n + 1) * f / rate, 1.0);
        const double core = IdealCore(phase, k1);
        double y = 0.0;
        if (wave == VCO::kSawOn)
            y = core;
        else if (wave == VCO::kSquareOn)
            y = phase < 0.48 ? -1.65 : 1.54;
        else
        {
            const double e = std::max(std::min(2.2609115 * core + 0.72353685, -2.3517177 * core + 2.8806033), -1.7588559);
            y = -0.013624239 * std::pow(e, 5) - 0.005327305 * std::pow(e, 4) + 0.025406053 * std::pow(e, 3)
                + 0.000642184 * e * e + 0.9811233 * e + 0.035635427;
        }
        out[n] = static_cast<float>(-y);
    }
    return out;
}

} // namespace

TEST(VCO, AliasingStaysFarBelowANaiveWave)
{
    // Running at twice the rate through the decimation filter removes far more than the
    // corrections alone do at 96 kHz.
    const struct
    {
        const char* what;
        uint32_t wave;
        float rate;
        float freq;
        double maxDb; // inharmonic level of the oscillator
        double marginDb; // how much lower than the naive wave
    } cases[] = {
        { "sawtooth, oversampled", VCO::kSawOn, 44100.0f, 2637.0f, -65.0, 55.0 },
        { "pulse, oversampled", VCO::kSquareOn, 44100.0f, 2637.0f, -65.0, 55.0 },
        { "triangle, oversampled", VCO::kTriOn, 48000.0f, 3951.0f, -62.0, 40.0 },
        { "sawtooth at 96 kHz", VCO::kSawOn, 96000.0f, 5274.0f, -33.0, 22.0 },
        { "pulse at 96 kHz", VCO::kSquareOn, 96000.0f, 5274.0f, -36.0, 24.0 },
        { "triangle at 96 kHz", VCO::kTriOn, 96000.0f, 7902.0f, -35.0, 18.0 },
        { "sawtooth, high note", VCO::kSawOn, 44100.0f, 7040.0f, -63.0, 55.0 },
    };
    for (const auto& c : cases)
    {
        VcoRig rig(c.rate);
        rig.Set(VCO::kFreq, c.freq);
        rig.Set(c.wave, 1.0f);
        std::vector<float> out0;
        rig.Render(static_cast<uint32_t>(kSize) + 1024, &out0);
        const double oscillator = InharmonicDb(out0, c.freq, c.rate);
        const double naive = InharmonicDb(NaiveWave(c.wave, c.freq, c.rate, out0.size()), c.freq, c.rate);
        EXPECT_LT(oscillator, c.maxDb) << c.what;
        EXPECT_LT(oscillator, naive - c.marginDb) << c.what;
    }
}
