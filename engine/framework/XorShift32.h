#pragma once
// The engine's 32-bit xorshift generator (shifts 13, 17, 5), used wherever a module needs cheap
// random start values or noise.

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace Orvessa::dsp {

class XorShift32
{
public:
    // Zero is the one state xorshift never leaves, so it is replaced by a fixed odd constant.
    static constexpr uint32_t kZeroSeedReplacement = 0x9E3779B9u;

    explicit XorShift32(uint32_t seed) { Seed(seed); }

    // Names the variable that fixes the start seeds, so that tools and tests can reproduce a
    // render sample for sample.
    static constexpr const char* kFixedSeedVariable = "TARSYN_ENGINE_SEED";

    // Seeds from the system clock, as modules do at construction. With kFixedSeedVariable set to
    // a number, each call instead takes the next value of a sequence fixed by that number: a
    // process that builds the same instances in the same order gets the same seeds, and the
    // instances still differ from one another.
    static uint32_t ClockSeed()
    {
        if (const char* text = std::getenv(kFixedSeedVariable))
        {
            uint32_t fixed = 0;
            const char* end = text + std::strlen(text);
            if (const auto [at, error] = std::from_chars(text, end, fixed); error == std::errc() && at == end && at != text)
                return Scramble(fixed + kZeroSeedReplacement * FixedSeedCalls().fetch_add(1, std::memory_order_relaxed));
        }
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
    static std::atomic<uint32_t>& FixedSeedCalls()
    {
        static std::atomic<uint32_t> calls { 0 };
        return calls;
    }

    // A 32-bit finaliser, so that neighbouring sequence positions give unrelated seeds.
    static uint32_t Scramble(uint32_t x)
    {
        x ^= x >> 16;
        x *= 0x7FEB352Du;
        x ^= x >> 15;
        x *= 0x846CA68Bu;
        x ^= x >> 16;
        return x;
    }

    uint32_t mState = kZeroSeedReplacement;
};

} // namespace Orvessa::dsp
