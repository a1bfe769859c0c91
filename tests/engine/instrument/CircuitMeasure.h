#pragma once
// Renders circuit modules block by block through the shared harness and measures what comes
// out: frequency responses from impulse responses, tone gains, peak search.

#include "support/ModuleHarness.h"

#include "engine/framework/Module.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Orvessa::Test {

constexpr uint32_t kMeasureBlock = 64;

// Feeds `signal` into audio input `input` (other inputs as the harness holds them) and returns
// what output `output` gave, rounded up to whole blocks. `beforeBlock(b)` runs before block b.
std::vector<float> RenderThrough(dsp::Module& module, ModuleHarness& harness, uint32_t input, uint32_t output,
    const std::vector<float>& signal, const std::function<void(uint32_t)>& beforeBlock = {});

// A unit impulse of the given length.
std::vector<float> Impulse(uint32_t length);
std::vector<float> Sine(double frequency, double sampleRate, uint32_t length, double amplitude = 1.0);

// Magnitude (dB) at `frequency` of a settled impulse response, by its discrete-time Fourier transform.
double MagnitudeDb(const std::vector<float>& impulseResponse, double sampleRate, double frequency);

// RMS ratio (dB) of output to input over the last `measured` samples.
double ToneGainDb(const std::vector<float>& in, const std::vector<float>& out, uint32_t measured);

struct Peak
{
    double frequency = 0.0;
    double db = -1e9;
};
// The highest magnitude of the response on a logarithmic grid from `low` to `high`.
Peak FindPeak(const std::vector<float>& impulseResponse, double sampleRate, double low, double high, double step = 1.01);

double Rms(const std::vector<float>& values, uint32_t from = 0);

// Uniform noise in -1..1 from a fixed seed.
std::vector<float> Noise(uint32_t length, uint32_t seed);

// The largest difference from `expected`, relative to the RMS of `expected`.
double WorstRelativeError(const std::vector<float>& got, const std::vector<double>& expected);
double WorstRelativeError(const std::vector<float>& got, const std::vector<float>& expected);

} // namespace Orvessa::Test
