#pragma once
// Measurements of rendered audio for the end-to-end tests: level, pitch and spectrum, all taken
// from the signal alone.

#include <cstddef>
#include <vector>

namespace EndToEnd {

// The part of a signal from `begin` seconds to `end` seconds (end < 0: to its end).
std::vector<float> Slice(const std::vector<float>& signal, double begin, double end = -1.0);
double Rms(const std::vector<float>& signal);
double Peak(const std::vector<float>& signal);
// Every sample finite, not subnormal and within +-limit.
bool IsClean(const std::vector<float>& signal, float limit);
// Fundamental frequency by normalised autocorrelation (Hz), searched between minHz and maxHz;
// 0 when the signal has no clear period.
double Pitch(const std::vector<float>& signal, double minHz = 40.0, double maxHz = 2000.0);
// Amplitude of the component at one frequency (Hann window): a sine of amplitude A reads A,
// whatever the signal's length.
double Magnitude(const std::vector<float>& signal, double hz);
// Share of the spectral energy between centre +- outerHz that lies further than innerHz from the
// centre: near 0 for a steady tone, larger as the partials spread.
double SpreadAround(const std::vector<float>& signal, double centreHz, double innerHz, double outerHz);
// Semitones from `reference` to `hz`.
double Semitones(double hz, double reference);
double NoteHz(double note);

} // namespace EndToEnd
