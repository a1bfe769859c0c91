// The fast power, exponential and logarithm: bit-exact against the formulas written
// out here independently, and close to the exact functions over the range the curves use.

#include "engine/instrument/EnvelopeTimeLaw.h"
#include "engine/framework/FastMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

using namespace Orvessa::Processor;
using namespace Orvessa::dsp;

namespace {

float FromBits(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

uint32_t ToBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The published law, step by step in single precision.
float ReferencePow2(float x)
{
    float c = x < -126.0f ? -126.0f : x;
    float w = std::trunc(c);
    float z = c - w + (x < 0.0f ? 1.0f : 0.0f);
    float sum = c + 121.2740575f;
    sum = sum + 27.7280233f / (4.84252568f - z);
    sum = sum - 1.49012907f * z;
    const double v = 8388608.0 * static_cast<double>(sum);
    return FromBits(static_cast<uint32_t>(v));
}

float ReferenceLog2(float x)
{
    const uint32_t b = ToBits(x);
    const float m = FromBits((b & 0x7FFFFFu) | ToBits(0.5f));
    float result = static_cast<float>(b) * std::ldexp(1.0f, -23);
    result = result - 124.22551499f;
    result = result - 1.498030302f * m;
    result = result - 1.72587999f / (0.3520887068f + m);
    return result;
}

} // namespace

TEST(FastMath, MatchesTheLawBitForBit)
{
    for (float x : { 0.0f, -0.5f, -0.721347f, -1.0f, -3.3f, -8.94471f, -6.2f * 1.442695f, 0.25f, 3.75f, -125.5f, -126.0f, -300.0f })
        EXPECT_EQ(ToBits(FastPow2(x)), ToBits(ReferencePow2(x))) << x;
    for (float x : { 0.0f, -0.5f, -2.1f, -4.3f })
        EXPECT_EQ(ToBits(FastExp(x)), ToBits(ReferencePow2(1.442695f * x))) << x;
    for (float x : { 1.0f, 0.60651416f, 0.75f, 0.9999f, 2.0f, 1e-3f, 123.456f })
        EXPECT_EQ(ToBits(FastLog2(x)), ToBits(ReferenceLog2(x))) << x;
}

TEST(FastMath, StaysCloseToTheExactFunctions)
{
    for (float x = -9.0f; x <= 1.0f; x += 0.01f)
        ASSERT_NEAR(FastExp(x), std::exp(x), 1e-4 * std::exp(x)) << x;
    for (float x = 0.05f; x <= 4.0f; x += 0.01f)
        ASSERT_NEAR(FastLog2(x), std::log2(x), 2e-4) << x;
    // The floor of the power keeps every result a normal float; NaN takes the floor as well.
    EXPECT_GE(FastPow2(-1000.0f), 1.17e-38f);
    EXPECT_GE(FastPow2(std::nanf("")), 1.17e-38f);
    EXPECT_GT(FastPow2(1000.0f), 3e38f);
}

TEST(EnvelopeTimeLaw, IncrementsReleaseTimesAndPhaseSteps)
{
    namespace Law = EnvelopeTimeLaw;
    EXPECT_FLOAT_EQ(Law::Increment(0.0025f, 1.0f, 44100.0f), 1.0f / 110.25f);
    EXPECT_FLOAT_EQ(Law::Increment(1.0f, 0.5f, 1000.0f), 1.0f / 500.0f);
    // Negative, zero and undefined scaled times take the shortest time.
    for (float scale : { -2.6f, 0.0f, std::nanf("") })
        EXPECT_FLOAT_EQ(Law::Increment(10.0f, scale, 44100.0f), 1.0f / 110.25f) << scale;

    EXPECT_NEAR(Law::ReleaseTime(0.0025f, 9.0f), 9.0f, 1e-5f);
    EXPECT_FLOAT_EQ(Law::ReleaseTime(9.0f, 9.0f), 9.0f);
    EXPECT_FLOAT_EQ(Law::ReleaseTime(20.0f, 9.0f), 20.0f);
    EXPECT_FLOAT_EQ(Law::ReleaseTime(3.0f, 0.0f), 3.0f);
    EXPECT_FLOAT_EQ(Law::ReleaseTime(3.0f, 4.5f), 3.0f + (1.0f - 3.0f / 9.0f) * 4.5f);

    // A 112 s stage at 384 kHz: the plain sum would stop at 0.75 for ever.
    const float tiny = 1.0f / (112.0f * 384000.0f);
    EXPECT_EQ(0.75f + tiny, 0.75f);
    EXPECT_GT(Law::AdvancePhase(0.75f, tiny), 0.75f);
    EXPECT_EQ(Law::AdvancePhase(0.25f, 0.125f), 0.375f);
    EXPECT_EQ(Law::AdvancePhase(0.5f, 0.0f), 0.5f);
}
