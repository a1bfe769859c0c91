#include "support/SignalMeasure.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>

namespace Orvessa::Test {

namespace {

double Hann(size_t n, size_t count)
{
    return 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(n) / static_cast<double>(count));
}

// Energy of the windowed spectrum at one frequency.
double Power(const std::vector<float>& signal, double sampleRate, double hz)
{
    const double step = 2.0 * std::numbers::pi * hz / sampleRate;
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

ResponsePeak FindPeak(const std::vector<float>& impulseResponse, double sampleRate, double low, double high, double step)
{
    ResponsePeak best;
    for (double f = low; f <= high; f *= step)
    {
        const double db = MagnitudeDb(impulseResponse, sampleRate, f);
        if (db > best.db)
            best = { f, db };
    }
    return best;
}

double Rms(const std::vector<float>& values, size_t from)
{
    double energy = 0.0;
    size_t count = 0;
    for (size_t n = from; n < values.size(); ++n, ++count)
        energy += static_cast<double>(values[n]) * values[n];
    return count > 0 ? std::sqrt(energy / static_cast<double>(count)) : 0.0;
}

double Correlation(const std::vector<float>& a, const std::vector<float>& b)
{
    double ab = 0.0;
    double aa = 0.0;
    double bb = 0.0;
    for (size_t n = 0; n < a.size() && n < b.size(); ++n)
    {
        ab += static_cast<double>(a[n]) * b[n];
        aa += static_cast<double>(a[n]) * a[n];
        bb += static_cast<double>(b[n]) * b[n];
    }
    return aa > 0.0 && bb > 0.0 ? ab / std::sqrt(aa * bb) : 0.0;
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

std::vector<float> Slice(const std::vector<float>& signal, double sampleRate, double begin, double end)
{
    const auto at = [&signal, sampleRate](double seconds) {
        return std::min(signal.size(), static_cast<size_t>(std::max(0.0, seconds) * sampleRate));
    };
    const size_t first = at(begin);
    const size_t last = end < 0.0 ? signal.size() : std::max(first, at(end));
    return { signal.begin() + static_cast<std::ptrdiff_t>(first), signal.begin() + static_cast<std::ptrdiff_t>(last) };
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

double Pitch(const std::vector<float>& signal, double sampleRate, double minHz, double maxHz)
{
    const size_t count = std::min<size_t>(signal.size(), 12000);
    const size_t shortest = static_cast<size_t>(sampleRate / maxHz);
    const size_t longest = std::min(static_cast<size_t>(sampleRate / minHz) + 1, count / 2);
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
            return sampleRate / (static_cast<double>(lag) + offset);
        }
    }
    return 0.0;
}

double Magnitude(const std::vector<float>& signal, double sampleRate, double hz)
{
    if (signal.empty())
        return 0.0;
    // The Hann window's sum is half the length; a sine of amplitude A gives a peak of A·N/4.
    return 4.0 * std::sqrt(Power(signal, sampleRate, hz)) / static_cast<double>(signal.size());
}

double SpreadAround(const std::vector<float>& signal, double sampleRate, double centreHz, double innerHz, double outerHz)
{
    double inner = 0.0;
    double total = 0.0;
    for (double hz = centreHz - outerHz; hz <= centreHz + outerHz; hz += 1.0)
    {
        const double power = Power(signal, sampleRate, hz);
        total += power;
        if (std::fabs(hz - centreHz) <= innerHz)
            inner += power;
    }
    return total > 0.0 ? (total - inner) / total : 0.0;
}

double CrossingFrequency(const std::vector<float>& x, double sampleRate, double level, size_t start, size_t end)
{
    end = std::min(end, x.size());
    double first = -1.0;
    double last = -1.0;
    int crossings = 0;
    for (size_t n = std::max<size_t>(start, 1); n < end; ++n)
    {
        const double a = x[n - 1] - level;
        const double b = x[n] - level;
        if (a < 0.0 && b >= 0.0)
        {
            const double t = static_cast<double>(n - 1) + a / (a - b);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0.0;
    return static_cast<double>(crossings - 1) * sampleRate / (last - first);
}

double Mean(const std::vector<float>& x)
{
    double sum = 0.0;
    for (float v : x)
        sum += v;
    return x.empty() ? 0.0 : sum / static_cast<double>(x.size());
}

double Semitones(double hz, double reference)
{
    return hz > 0.0 && reference > 0.0 ? 12.0 * std::log2(hz / reference) : -1000.0;
}

double NoteHz(double note)
{
    return 440.0 * std::exp2((note - 69.0) / 12.0);
}

void Fft(std::vector<std::complex<double>>& x)
{
    const size_t n = x.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const double angle = -2.0 * std::numbers::pi / static_cast<double>(len);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len)
        {
            std::complex<double> w(1.0, 0.0);
            for (size_t k = 0; k < len / 2; ++k)
            {
                const std::complex<double> u = x[i + k];
                const std::complex<double> v = x[i + k + len / 2] * w;
                x[i + k] = u + v;
                x[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

Spectrum::Spectrum(const std::vector<float>& signal, size_t size, double sampleRate)
    : mSize(size)
    , mSampleRate(sampleRate)
    {
        mDensity.assign(size / 2 + 1, 0.0);
        std::vector<double> window(size);
        double windowPower = 0.0;
        for (size_t i = 0; i < size; ++i)
        {
            window[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(size));
            windowPower += window[i] * window[i];
        }
        size_t segments = 0;
        std::vector<std::complex<double>> buffer(size);
        for (size_t start = 0; start + size <= signal.size(); start += size, ++segments)
        {
            for (size_t i = 0; i < size; ++i)
                buffer[i] = std::complex<double>(signal[start + i] * window[i], 0.0);
            Fft(buffer);
            for (size_t k = 0; k <= size / 2; ++k)
                mDensity[k] += std::norm(buffer[k]) / (sampleRate * windowPower);
        }
        for (double& d : mDensity)
            d /= static_cast<double>(segments);
    }

double Spectrum::Band(double low, double high) const
{
    const double binWidth = mSampleRate / static_cast<double>(mSize);
    double sum = 0.0;
    size_t count = 0;
    for (size_t k = static_cast<size_t>(std::ceil(low / binWidth)); k <= static_cast<size_t>(high / binWidth); ++k)
    {
        sum += mDensity[k];
        ++count;
    }
    return count > 0 ? sum / static_cast<double>(count) : 0.0;
}

double Decibels(double powerRatio)
{
    return 10.0 * std::log10(powerRatio);
}

std::vector<SHeardNote> HeardNotes(const std::vector<float>& signal, double sampleRate, double minHz, double maxHz)
{
    // Peaks per millisecond, then over 7 ms around each: at least one period of any note from
    // G3 up, so the level does not dip between the loud parts of a waveform.
    const auto window = static_cast<size_t>(sampleRate / 1000.0);
    std::vector<double> peaks;
    for (size_t at = 0; window > 0 && at + window <= signal.size(); at += window)
    {
        double peak = 0.0;
        for (size_t i = at; i < at + window; ++i)
            peak = std::max(peak, static_cast<double>(std::fabs(signal[i])));
        peaks.push_back(peak);
    }
    std::vector<SHeardNote> notes;
    if (peaks.empty())
        return notes;
    std::vector<double> level(peaks.size());
    for (size_t k = 0; k < peaks.size(); ++k)
        level[k] = *std::max_element(peaks.begin() + static_cast<std::ptrdiff_t>(k >= 3 ? k - 3 : 0),
            peaks.begin() + static_cast<std::ptrdiff_t>(std::min(k + 4, peaks.size())));
    const double loud = *std::max_element(level.begin(), level.end());
    constexpr size_t kQuietToEnd = 10; // ms below a tenth of the peak end a note
    size_t w = 0;
    while (w < level.size())
    {
        while (w < level.size() && level[w] < 0.3 * loud)
            ++w;
        if (w >= level.size())
            break;
        const size_t start = w;
        size_t end = w;
        for (size_t quiet = 0; w < level.size() && quiet < kQuietToEnd; ++w)
        {
            quiet = level[w] < 0.1 * loud ? quiet + 1 : 0;
            if (quiet == 1)
                end = w;
        }
        if (w >= level.size() && level.back() >= 0.1 * loud)
            end = level.size();
        // The centred window sees a rise 3 ms early and a fall 3 ms late.
        const double onset = static_cast<double>((start + 3) * window) / sampleRate;
        const double duration = static_cast<double>((end - start - 6) * window) / sampleRate;
        if (end < start + 6 + 20)
            continue;
        const std::vector<float> body = Slice(signal, sampleRate, onset + 0.01, onset + std::max(duration - 0.01, 0.02));
        const double hz = Pitch(body, sampleRate, minHz, maxHz);
        notes.push_back({ onset, duration, hz > 0.0 ? 69.0 + 12.0 * std::log2(hz / 440.0) : 0.0 });
    }
    return notes;
}

std::string Describe(const std::vector<SHeardNote>& notes)
{
    std::string text;
    for (const SHeardNote& n : notes)
        text += "\n  at " + std::to_string(n.onset) + " s for " + std::to_string(n.duration) + " s: note "
            + std::to_string(n.note);
    return text;
}

} // namespace Orvessa::Test
