#pragma once
// The two small per-channel one-pole smoothers the dynamics modules are written with: one with
// separate rising and falling coefficients, one with a single coefficient from a fixed time.

#include <array>
#include <cstdint>

namespace Orvessa::dsp {

class DynamicsTools
{
public:
    // Rises with the attack coefficient and falls with the release coefficient; times are
    // milliseconds, and the state covers 1 - 1/e of a step in that time.
    struct SmootherAR
    {
        void SetAttackTime(float ms, float sampleRate) { mAttack = CoefficientForMs(ms, sampleRate); }
        void SetReleaseTime(float ms, float sampleRate) { mRelease = CoefficientForMs(ms, sampleRate); }

        float Process(float x, uint32_t channel)
        {
            float& state = mState[channel];
            if (x > state)
                state += (x - state) * mAttack;
            else if (x < state)
                state += (x - state) * mRelease;
            return state;
        }

        void ClearState() { mState = {}; }
        // 1 for a time of 0 or less: the state then follows its input exactly.
        static float CoefficientForMs(float ms, float sampleRate);

        float mAttack = 0.0f;
        float mRelease = 0.0f;
        std::array<float, 2> mState {};
    };

    // Follows its input with one coefficient, taken from mTime (seconds) when the sample rate is
    // set.
    struct SmootherFixed
    {
        void SetSampleRate(float sampleRate);

        float Process(float x, uint32_t channel)
        {
            float& state = mState[channel];
            state += (x - state) * mCoefficient;
            return state;
        }

        void ClearState() { mState = {}; }

        float mTime = 10.0f;
        float mCoefficient = 0.0f;
        float mSampleRate = 48000.0f;
        std::array<float, 2> mState {};
    };
};

} // namespace Orvessa::dsp
