#pragma once
// The wah circuit: four capacitors, an inductor-like stage and the pedal potentiometer,
// discretised per sample with the damped trapezoidal rule; the pedal is smoothed per block.

#include "engine/framework/UnitModule.h"

#include <cstdint>

namespace Orvessa::Processor {

class TarsynWah : public dsp::UnitModule
{
public:
    enum EParam : uint32_t
    {
        kCutoff = 0,
        kBypass = 1,
        kParamCount
    };
    enum EInput : uint32_t
    {
        kInAudio = 0,
        kInPedal = 1,
        kNumInputs
    };

    // Copies inside a bank carry an empty name.
    explicit TarsynWah(std::string name = "");

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;

private:
    void ComputePedalCoefficients();

    // Pedal smoothing per block.
    float mKs = 0.0f;
    // Rate constants of the sample rate.
    float mK = 0.0f;
    float mM1 = 0.0f, mM2 = 0.0f, mM3 = 0.0f, mM4 = 0.0f, mM5 = 0.0f, mM6 = 0.0f;
    float mM7 = 0.0f, mM8 = 0.0f, mM9 = 0.0f, mM10 = 0.0f, mM11 = 0.0f, mM12 = 0.0f;
    // Coefficients of the pedal position.
    float mR1 = 0.0f, mR2 = 0.0f, mR3 = 0.0f, mR4 = 0.0f, mR5 = 0.0f, mR6 = 0.0f;
    float mR7 = 0.0f, mR8 = 0.0f, mR9 = 0.0f, mR10 = 0.0f, mR11 = 0.0f;
    // Capacitors: value and trapezoidal history. Kept in double precision: the recursion
    // cancels large terms, and in single precision its rounding noise sits only some 48 dB
    // below the signal.
    double mS[4] = {};
    double mH[4] = {};
    float mPedal = 0.0f;
    bool mFirstBlock = true;
    bool mPrepared = false;
    bool mRatesChanged = false;
};

} // namespace Orvessa::Processor
