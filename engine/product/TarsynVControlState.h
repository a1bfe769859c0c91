#pragma once
// The controls of one block: the control update writes them, voice rendering reads them.

#include <array>
#include <cstdint>

namespace Orvessa::Processor {

struct TarsynVControlState
{
    bool unisonActive = false;
    // Layer 1 and 2: 0 shared, 1 per voice, 2 per voice with random start phases.
    std::array<int32_t, 2> lfoMode {};
    // Second layer's detune, semitones.
    float detune = 0.0f;
    // Frequency factor.
    float masterTune = 1.0f;
    // Transposition of layer 1 and layer 2, semitones.
    std::array<float, 2> feetSemitones {};
    // Function generator 1 to 3 runs per voice.
    std::array<bool, 3> functionPoly {};
};

// A voice's key frequency and the oscillator frequencies of its two layers, Hz.
struct VoiceFrequencies
{
    float key = 0.0f;
    float layer1 = 0.0f;
    float layer2 = 0.0f;
};

// Tunes a voice's key frequency before the master tune (Hz). The layers stay within the
// oscillators' range; NaN goes to the bottom, so a broken pitch never reaches an oscillator.
VoiceFrequencies TuneVoice(const TarsynVControlState& controls, float untunedKey);

} // namespace Orvessa::Processor
