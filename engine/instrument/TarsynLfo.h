#pragma once
// The instrument's low-frequency oscillator: the generator base's rate, sync and phase handling
// with the modelled instrument's six fixed wave shapes (sample-and-hold, input pass-through,
// square, rising and falling ramp with a knee, and a slightly asymmetric sine).

#include "engine/framework/XorShift32.h"
#include "engine/modulation/TarsynLfoListener.h"
#include "engine/modulation/IGenerator.h"

#include <cstdint>
#include <string>

namespace Orvessa::Processor {

class TarsynLfo : public dsp::IGenerator
{
public:
    static constexpr uint32_t kWaveform = kBaseParamCount;
    static constexpr uint32_t kParamCount = kBaseParamCount + 1;
    // Input 0 modulates the rate; input 1 is the signal the input shape copies.
    static constexpr uint32_t kRateInput = 0;
    static constexpr uint32_t kSignalInput = 1;

    enum EWaveShape : int32_t
    {
        kSampleAndHold = 0,
        kInput = 1,
        kSquare = 2,
        kRampUp = 3,
        kRampDown = 4,
        kSine = 5,
        kShapeCount = 6
    };

    explicit TarsynLfo(std::string name = std::string());

    // Not owned; null stops the reports.
    void SetListener(TarsynLfoListener* listener) { mListener = listener; }
    // Restarts the sample-and-hold noise from seed (0 is replaced, the generator never sticks).
    void SetRandomSeed(uint32_t seed) { mRandom.Seed(seed); }

    int32_t GetWaveShape() const { return mWaveShape; }
    float GetHeldValue() const { return mHeldValue; }

    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    void Restart() override;
    void Generate(BlockSpec& block) override;

private:
    void DrawHeldValue();

    float mHeldValue = 0.0f;
    int32_t mWaveShape = kSine;
    dsp::XorShift32 mRandom;
    TarsynLfoListener* mListener = nullptr;
};

} // namespace Orvessa::Processor
