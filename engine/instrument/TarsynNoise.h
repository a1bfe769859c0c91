#pragma once
// The instrument's noise source: xorshift white noise coloured by a fixed chain of four biquads
// into the modelled circuit's spectrum, limited and scaled to a sample-rate independent level
// (output 0), and the same noise through a one-pole lowpass near 69.5 Hz (output 1).

#include "engine/framework/UnitModule.h"
#include "engine/framework/XorShift32.h"

#include <cstdint>
#include <string>

namespace Orvessa::Processor {

class TarsynNoise : public dsp::UnitModule
{
public:
    static constexpr uint32_t kFilterCount = 4;

    explicit TarsynNoise(std::string name = std::string());

    // One unnamed placeholder: the generator has no setting of its own.
    static constexpr uint32_t kParamCount = 1;

    // Restarts the white noise from seed (0 is replaced, the generator never sticks).
    void SetRandomSeed(uint32_t seed) { mRandom.Seed(seed); }

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;

private:
    enum class EFilterType
    {
        kLowpass,
        kLowShelf
    };

    struct Biquad
    {
        EFilterType type;
        float frequency;
        float q;
        float gainDb;
        float b0 = 0.0f;
        float b1 = 0.0f;
        float b2 = 0.0f;
        float a1 = 0.0f;
        float a2 = 0.0f;
        float x1 = 0.0f;
        float x2 = 0.0f;
        float y1 = 0.0f;
        float y2 = 0.0f;
    };

    void Design(Biquad& filter) const;

    float mShelfFrequencyScale = 1.0f;
    float mSampleRate = 0.0f;
    float mInverseSampleRate = 0.0f;
    float mTwoPiOverSampleRate = 0.0f;
    dsp::XorShift32 mRandom;
    float mOutputGain = 0.0f;
    Biquad mFilters[kFilterCount];
    float mPoleK = 0.0f;
    float mGainL = 0.0f;
    float mZeroGainL = 0.0f;
    float mPreviousInput = 0.0f;
    float mPreviousOutput = 0.0f;
    bool mPrepared = false;
};

} // namespace Orvessa::Processor
