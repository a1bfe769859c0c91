#include "CircuitMeasure.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace Orvessa::Test {

std::vector<float> RenderThrough(dsp::Module& module, ModuleHarness& harness, uint32_t input, uint32_t output,
    const std::vector<float>& signal, const std::function<void(uint32_t)>& beforeBlock)
{
    const uint32_t blocks = static_cast<uint32_t>((signal.size() + kMeasureBlock - 1) / kMeasureBlock);
    std::vector<float> result;
    result.reserve(static_cast<size_t>(blocks) * kMeasureBlock);
    for (uint32_t b = 0; b < blocks; ++b)
    {
        for (uint32_t f = 0; f < kMeasureBlock; ++f)
        {
            const size_t n = static_cast<size_t>(b) * kMeasureBlock + f;
            harness.Input(input)[f] = n < signal.size() ? signal[n] : 0.0f;
        }
        if (beforeBlock)
            beforeBlock(b);
        harness.Render(module, kMeasureBlock);
        result.insert(result.end(), harness.Output(output), harness.Output(output) + kMeasureBlock);
    }
    return result;
}

std::vector<float> Impulse(uint32_t length)
{
    std::vector<float> signal(length, 0.0f);
    if (length > 0)
        signal[0] = 1.0f;
    return signal;
}

std::vector<float> Sine(double frequency, double sampleRate, uint32_t length, double amplitude)
{
    std::vector<float> signal(length);
    for (uint32_t n = 0; n < length; ++n)
        signal[n] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * frequency * n / sampleRate));
    return signal;
}

double MagnitudeDb(const std::vector<float>& impulseResponse, double sampleRate, double frequency)
{
    const double w = 2.0 * std::numbers::pi * frequency / sampleRate;
    // Rotating phasor, renormalised now and then to keep the recursion exact enough.
    double re = 0.0, im = 0.0, c = 1.0, s = 0.0;
    const double cw = std::cos(w), sw = std::sin(w);
    for (size_t n = 0; n < impulseResponse.size(); ++n)
    {
        re += impulseResponse[n] * c;
        im -= impulseResponse[n] * s;
        const double nc = c * cw - s * sw;
        s = s * cw + c * sw;
        c = nc;
        if ((n & 1023) == 1023)
        {
            const double norm = std::hypot(c, s);
            c /= norm;
            s /= norm;
        }
    }
    return 10.0 * std::log10(re * re + im * im + 1e-300);
}

double ToneGainDb(const std::vector<float>& in, const std::vector<float>& out, uint32_t measured)
{
    const size_t length = std::min(in.size(), out.size());
    const size_t from = length > measured ? length - measured : 0;
    double inEnergy = 0.0, outEnergy = 0.0;
    for (size_t n = from; n < length; ++n)
    {
        inEnergy += static_cast<double>(in[n]) * in[n];
        outEnergy += static_cast<double>(out[n]) * out[n];
    }
    return 10.0 * std::log10((outEnergy + 1e-300) / (inEnergy + 1e-300));
}

Peak FindPeak(const std::vector<float>& impulseResponse, double sampleRate, double low, double high, double step)
{
    Peak best;
    for (double f = low; f <= high; f *= step)
    {
        const double db = MagnitudeDb(impulseResponse, sampleRate, f);
        if (db > best.db)
            best = { f, db };
    }
    return best;
}

double Rms(const std::vector<float>& values, uint32_t from)
{
    double energy = 0.0;
    size_t count = 0;
    for (size_t n = from; n < values.size(); ++n, ++count)
        energy += static_cast<double>(values[n]) * values[n];
    return count > 0 ? std::sqrt(energy / static_cast<double>(count)) : 0.0;
}

std::vector<float> Noise(uint32_t length, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<float> signal(length);
    for (float& x : signal)
        x = unit(random);
    return signal;
}

double WorstRelativeError(const std::vector<float>& got, const std::vector<double>& expected)
{
    double energy = 0.0, worst = 0.0;
    for (size_t n = 0; n < expected.size(); ++n)
    {
        energy += expected[n] * expected[n];
        worst = std::max(worst, std::fabs(got[n] - expected[n]));
    }
    // The tiny term keeps an all-zero expectation from dividing by zero.
    return worst / std::sqrt(energy / static_cast<double>(expected.size()) + 1e-300);
}

double WorstRelativeError(const std::vector<float>& got, const std::vector<float>& expected)
{
    return WorstRelativeError(got, std::vector<double>(expected.begin(), expected.end()));
}

} // namespace Orvessa::Test
