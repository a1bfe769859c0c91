#pragma once
// Averaged power spectra of rendered signals for the instrument tests: Hann-windowed segments,
// a plain radix-2 FFT, and the mean power density over a band of frequencies.

#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

namespace Orvessa::Test {

inline void Fft(std::vector<std::complex<double>>& x)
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
        const double angle = -2.0 * M_PI / static_cast<double>(len);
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

// Two-sided power density per hertz (a white signal of variance v reads v / sampleRate), averaged
// over every whole segment of `size` samples (a power of two).
struct Spectrum
{
    Spectrum(const std::vector<float>& signal, size_t size, double sampleRate) : mSize(size), mSampleRate(sampleRate)
    {
        mDensity.assign(size / 2 + 1, 0.0);
        std::vector<double> window(size);
        double windowPower = 0.0;
        for (size_t i = 0; i < size; ++i)
        {
            window[i] = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(size));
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

    // Mean density over the bins from low to high hertz.
    double Band(double low, double high) const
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

    size_t mSize;
    double mSampleRate;
    std::vector<double> mDensity;
};

inline double Decibels(double powerRatio)
{
    return 10.0 * std::log10(powerRatio);
}

} // namespace Orvessa::Test
