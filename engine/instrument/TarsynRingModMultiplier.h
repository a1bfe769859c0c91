#pragma once
// One channel of the ring modulator: a circuit model of the instrument's transistor multiplier
// (a linear network solved per sample, four soft rectifiers and a soft-clipped steering pair)
// that multiplies the signal by the carrier, run oversampled below 88.2 kHz.

#include "engine/framework/UnitModule.h"
#include "engine/instrument/OversamplingLowpass.h"

#include <cstdint>
#include <string>

namespace Orvessa::Processor {

class TarsynRingModMultiplier : public dsp::UnitModule
{
public:
    static constexpr uint32_t kSignalInput = 0;
    static constexpr uint32_t kCarrierInput = 1;
    // The sixth state's value at rest with silent inputs.
    static constexpr float kRestState6 = 2.9129314f;

    explicit TarsynRingModMultiplier(std::string name = std::string());

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;

    int32_t GetOversamplingFactor() const { return mFactor; }

    // The network's coefficients at the oversampled rate X.
    struct Coefficients
    {
        float G;
        float kW1, kW2, kW3;
        float kV1, kV2, kV3, kV4, kV5;
        float kF1, kF2, kF3, kF4, kF5, kF6;
        float kE1, kE2, kE3, kE4, kE5, kE6, kE7;
        float kZ1, kZ2, kZ3;
        float k3a, k3b, kC;
        float kO1, kO2, kO3, kO4, kO5, kO6, kO7;
    };
    static Coefficients ComputeCoefficients(float oversampledRate);

private:
    // The circuit's memories: the node states and their trapezoidal histories.
    struct CircuitState
    {
        float x[6];
        float h[6];
    };
    // One step of the circuit on the scaled signal a and carrier c; returns its output. Inlined
    // into the block loops, which keep the memories in registers over a block.
    static inline float SolveSample(const Coefficients& k, CircuitState& state, float a, float c) noexcept
        __attribute__((always_inline));
    // The oversampled path: the input filters, the circuit and the output filter pipelined over
    // vector lanes.
    void RenderOversampled(const float* signal, const float* carrier, float* out, uint32_t frames) noexcept;

    int32_t mFactor = 1;
    float mFactorF = 1.0f;
    const OversamplingLowpass::Set* mLowpass = nullptr;
    Coefficients mK {};
    CircuitState mCircuit {};
    OversamplingLowpass::State mSignalFilter;
    OversamplingLowpass::State mCarrierFilter;
    OversamplingLowpass::State mOutputFilter;
    // False until a usable sample rate arrives: the module then writes silence.
    bool mPrepared = false;
};

} // namespace Orvessa::Processor
