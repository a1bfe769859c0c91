#pragma once
// Measurements of rendered signals, taken from the signal alone: test signals, level, pitch,
// single-frequency magnitudes and spectra, frequency responses from impulse responses, and the
// error against an expected signal.

#include <complex>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Orvessa::Test {

// A unit impulse of the given length.
std::vector<float> Impulse(uint32_t length);
std::vector<float> Sine(double frequency, double sampleRate, uint32_t length, double amplitude = 1.0);
// Uniform noise in -1..1 from a fixed seed.
std::vector<float> Noise(uint32_t length, uint32_t seed);

// The part of a signal from `begin` seconds to `end` seconds (end < 0: to its end).
std::vector<float> Slice(const std::vector<float>& signal, double sampleRate, double begin, double end = -1.0);
// RMS from sample `from` on (0 for no samples).
double Rms(const std::vector<float>& values, size_t from = 0);
// Normalised cross-correlation at lag 0 over the common length (0 when either is silent).
double Correlation(const std::vector<float>& a, const std::vector<float>& b);
// The largest magnitude of any sample.
double Peak(const std::vector<float>& signal);
// Every sample finite, not subnormal and within +-limit.
bool IsClean(const std::vector<float>& signal, float limit);

// Fundamental frequency by normalised autocorrelation (Hz) over the first 12000 samples,
// searched between minHz and maxHz; 0 when the signal has no clear period.
double Pitch(const std::vector<float>& signal, double sampleRate, double minHz = 40.0, double maxHz = 2000.0);
// Frequency from the rising crossings of `level` in [start, end), each timed between its two
// samples; 0 with fewer than two crossings. Crossings of the mean ignore a DC offset.
double CrossingFrequency(const std::vector<float>& x, double sampleRate, double level = 0.0, size_t start = 0,
    size_t end = SIZE_MAX);
double Mean(const std::vector<float>& x);
// One note heard in a signal: where it rises out of silence (above 0.3 of the signal's peak),
// how long it stays above a tenth of the peak, and its pitch as a MIDI note number (0 where it has
// no clear period). Rises shorter than 20 ms, such as a release tail wavering at the threshold,
// are no notes.
struct SHeardNote
{
    double onset;
    double duration;
    double note;
};
// Pitches are searched between minHz and maxHz.
std::vector<SHeardNote> HeardNotes(const std::vector<float>& signal, double sampleRate, double minHz = 60.0,
    double maxHz = 2000.0);
// One line per note, for failure messages.
std::string Describe(const std::vector<SHeardNote>& notes);

// Semitones from `reference` to `hz`.
double Semitones(double hz, double reference);
double NoteHz(double note);

// Amplitude of the component at one frequency (Hann window): a sine of amplitude A reads A,
// whatever the signal's length.
double Magnitude(const std::vector<float>& signal, double sampleRate, double hz);
// Share of the spectral energy between centre +- outerHz that lies further than innerHz from the
// centre: near 0 for a steady tone, larger as the partials spread.
double SpreadAround(const std::vector<float>& signal, double sampleRate, double centreHz, double innerHz,
    double outerHz);

// In-place radix-2 FFT; the size is a power of two.
void Fft(std::vector<std::complex<double>>& x);

// Two-sided power density per hertz (a white signal of variance v reads v / sampleRate), averaged
// over every whole Hann-windowed segment of `size` samples (a power of two).
class Spectrum
{
public:
    Spectrum(const std::vector<float>& signal, size_t size, double sampleRate);
    // Mean density over the bins from low to high hertz.
    double Band(double low, double high) const;

private:
    size_t mSize;
    double mSampleRate;
    std::vector<double> mDensity;
};

double Decibels(double powerRatio);

// Magnitude (dB) at `frequency` of a settled impulse response, by its discrete-time Fourier transform.
double MagnitudeDb(const std::vector<float>& impulseResponse, double sampleRate, double frequency);
// RMS ratio (dB) of output to input over the last `measured` samples.
double ToneGainDb(const std::vector<float>& in, const std::vector<float>& out, uint32_t measured);

struct ResponsePeak
{
    double frequency = 0.0;
    double db = -1e9;
};
// The highest magnitude of the response on a logarithmic grid from `low` to `high`.
ResponsePeak FindPeak(const std::vector<float>& impulseResponse, double sampleRate, double low, double high,
    double step = 1.01);

// The largest difference from `expected`, relative to the RMS of `expected`.
double WorstRelativeError(const std::vector<float>& got, const std::vector<double>& expected);
double WorstRelativeError(const std::vector<float>& got, const std::vector<float>& expected);

} // namespace Orvessa::Test
