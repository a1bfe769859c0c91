#include "SignalAnalysis.h"

#include "EndToEndEngine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace EndToEnd {

namespace {

double Hann(size_t n, size_t count)
{
    return 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(n) / static_cast<double>(count));
}

// Energy of the windowed spectrum at one frequency.
double Power(const std::vector<float>& signal, double hz)
{
    const double step = 2.0 * std::numbers::pi * hz / kSampleRate;
    double re = 0.0;
    double im = 0.0;
    for (size_t n = 0; n < signal.size(); ++n)
    {
        const double x = signal[n] * Hann(n, signal.size());
        re += x * std::cos(step * static_cast<double>(n));
        im -= x * std::sin(step * static_cast<double>(n));
    }
    return re * re + im * im;
}

} // namespace

std::vector<float> Slice(const std::vector<float>& signal, double begin, double end)
{
    const auto at = [&](double seconds) {
        return std::min(signal.size(), static_cast<size_t>(std::max(0.0, seconds) * kSampleRate));
    };
    const size_t first = at(begin);
    const size_t last = end < 0.0 ? signal.size() : std::max(first, at(end));
    return { signal.begin() + static_cast<std::ptrdiff_t>(first), signal.begin() + static_cast<std::ptrdiff_t>(last) };
}

double Rms(const std::vector<float>& signal)
{
    if (signal.empty())
        return 0.0;
    double sum = 0.0;
    for (float x : signal)
        sum += static_cast<double>(x) * x;
    return std::sqrt(sum / static_cast<double>(signal.size()));
}

double Peak(const std::vector<float>& signal)
{
    double peak = 0.0;
    for (float x : signal)
        peak = std::max(peak, std::fabs(static_cast<double>(x)));
    return peak;
}

bool IsClean(const std::vector<float>& signal, float limit)
{
    return std::all_of(signal.begin(), signal.end(), [limit](float x) {
        return std::isfinite(x) && std::fpclassify(x) != FP_SUBNORMAL && std::fabs(x) <= limit;
    });
}

double Pitch(const std::vector<float>& signal, double minHz, double maxHz)
{
    const size_t count = std::min<size_t>(signal.size(), 12000);
    const size_t shortest = static_cast<size_t>(kSampleRate / maxHz);
    const size_t longest = std::min(static_cast<size_t>(kSampleRate / minHz) + 1, count / 2);
    if (shortest < 2 || longest <= shortest + 2)
        return 0.0;
    std::vector<double> r(longest + 2, 0.0);
    for (size_t lag = shortest - 1; lag <= longest + 1 && lag < count; ++lag)
    {
        double cross = 0.0;
        double a = 0.0;
        double b = 0.0;
        for (size_t n = 0; n + lag < count; ++n)
        {
            cross += static_cast<double>(signal[n]) * signal[n + lag];
            a += static_cast<double>(signal[n]) * signal[n];
            b += static_cast<double>(signal[n + lag]) * signal[n + lag];
        }
        r[lag] = a > 0.0 && b > 0.0 ? cross / std::sqrt(a * b) : 0.0;
    }
    double best = 0.0;
    for (size_t lag = shortest; lag <= longest; ++lag)
        best = std::max(best, r[lag]);
    if (best < 0.5)
        return 0.0;
    // The shortest period that is nearly as good as the best: avoids answering an octave low.
    for (size_t lag = shortest; lag <= longest; ++lag)
    {
        if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1])
        {
            const double denominator = r[lag - 1] - 2.0 * r[lag] + r[lag + 1];
            const double offset = denominator != 0.0 ? 0.5 * (r[lag - 1] - r[lag + 1]) / denominator : 0.0;
            return kSampleRate / (static_cast<double>(lag) + offset);
        }
    }
    return 0.0;
}

double Magnitude(const std::vector<float>& signal, double hz)
{
    if (signal.empty())
        return 0.0;
    // The Hann window's sum is half the length; a sine of amplitude A gives a peak of A·N/4.
    return 4.0 * std::sqrt(Power(signal, hz)) / static_cast<double>(signal.size());
}

double SpreadAround(const std::vector<float>& signal, double centreHz, double innerHz, double outerHz)
{
    double inner = 0.0;
    double total = 0.0;
    for (double hz = centreHz - outerHz; hz <= centreHz + outerHz; hz += 1.0)
    {
        const double power = Power(signal, hz);
        total += power;
        if (std::fabs(hz - centreHz) <= innerHz)
            inner += power;
    }
    return total > 0.0 ? (total - inner) / total : 0.0;
}

double Semitones(double hz, double reference)
{
    return hz > 0.0 && reference > 0.0 ? 12.0 * std::log2(hz / reference) : -1000.0;
}

double NoteHz(double note)
{
    return 440.0 * std::exp2((note - 69.0) / 12.0);
}

} // namespace EndToEnd
