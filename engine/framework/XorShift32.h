#pragma once
// The engine's 32-bit xorshift generator (shifts 13, 17, 5), used wherever a module needs cheap
// random start values or noise.

#include <chrono>
#include <cstdint>

namespace Orvessa::dsp {

class XorShift32
{
public:
    // Zero is the one state xorshift never leaves, so it is replaced by a fixed odd constant.
    static constexpr uint32_t kZeroSeedReplacement = 0x9E3779B9u;

    explicit XorShift32(uint32_t seed) { Seed(seed); }

    // Seeds from the system clock, as modules do at construction.
    static uint32_t ClockSeed()
    {
        const auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
        return static_cast<uint32_t>(ticks) ^ static_cast<uint32_t>(static_cast<uint64_t>(ticks) >> 32);
    }

    void Seed(uint32_t seed) { mState = seed != 0 ? seed : kZeroSeedReplacement; }
    uint32_t GetState() const { return mState; }

    uint32_t Next()
    {
        uint32_t x = mState;
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        mState = x;
        return x;
    }

    // A value in [0, 1).
    float NextUnit() { return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f); }
    // A value in [-1, 1).
    float NextBipolar() { return NextUnit() * 2.0f - 1.0f; }

private:
    uint32_t mState = kZeroSeedReplacement;
};

} // namespace Orvessa::dsp
