// A parameter record's two values and the laws between them: stepped, mapped (flipped,
// absolute, reversed or empty ranges), raw, modulated and in blocks.

#include "basictools/CException.h"
#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/framework/ModuleParam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

using Orvessa::BlockSpec;
using Orvessa::dsp::ModuleParam;
namespace Mapping = Orvessa::MappingTools;

namespace {

// A modulation channel as the routing lays it out: a marker just before the first sample.
struct ModulationChannel
{
    ModulationChannel(float marker, std::vector<float> samples)
        : storage(samples.size() + 1)
    {
        storage[0] = marker;
        std::copy(samples.begin(), samples.end(), storage.begin() + 1);
    }
    float* Samples() { return storage.data() + 1; }
    std::vector<float> storage;
};

} // namespace

TEST(ModuleParam, DefaultRecordIsRawLinear)
{
    const ModuleParam record;
    EXPECT_EQ(record.mMapping.mKind, Mapping::kKindLinear);
    EXPECT_EQ(record.mMapping.mMin, 0.0f);
    EXPECT_EQ(record.mMapping.mMax, 1.0f);
    EXPECT_EQ(record.mType, ModuleParam::kTypeRaw);
    EXPECT_EQ(record.mStepCount, 2.0f);
    EXPECT_EQ(record.mStepSize, 1.0f);
    EXPECT_EQ(record.mLow, 0.0f);
    EXPECT_EQ(record.mHigh, 1.0f);
    EXPECT_EQ(record.mNormalized, 0.0f);
    EXPECT_EQ(record.mPlain, 0.0f);
    EXPECT_EQ(record.mLastSet, ModuleParam::kBothCurrent);
    EXPECT_TRUE(record.mName.empty());
    EXPECT_EQ(ModuleParam::InitLinear("Gain").mName, "Gain");
}

TEST(ModuleParam, SteppedLawSelectsStepsBothWays)
{
    struct Case { uint32_t count; float first, step, low, high; std::vector<std::pair<float, float>> toPlain, toNormalized; };
    const std::vector<Case> cases = {
        { 5, 0.0f, 1.0f, 0.0f, 4.0f,
            { { 0.0f, 0.0f }, { 0.19f, 0.0f }, { 0.2f, 1.0f }, { 0.99f, 4.0f }, { 1.0f, 4.0f }, { 1.5f, 4.0f },
                { -0.5f, 0.0f }, { std::nanf(""), 0.0f } },
            { { 3.0f, 0.75f }, { 0.0f, 0.0f }, { 4.0f, 1.0f }, { 6.0f, 1.5f }, { -2.0f, -0.5f } } },
        { 3, 10.0f, -5.0f, 0.0f, 10.0f,
            { { 0.0f, 10.0f }, { 0.5f, 5.0f }, { 1.0f, 0.0f }, { -1.0f, 10.0f } },
            { { 5.0f, 0.5f }, { 10.0f, 0.0f }, { 0.0f, 1.0f } } },
        { 1, 7.0f, 1.0f, 7.0f, 7.0f, { { 0.0f, 7.0f }, { 1.0f, 7.0f } }, { { 7.0f, 0.0f }, { 9.0f, 0.0f } } },
        { 4, 2.0f, 0.0f, 2.0f, 2.0f, { { 0.6f, 2.0f } }, { { 2.0f, 0.0f }, { 3.0f, 0.0f } } },
        { 0, 3.0f, 1.0f, 3.0f, 3.0f, { { 0.5f, 3.0f } }, { { 3.0f, 0.0f } } },
    };
    for (const Case& c : cases)
    {
        const ModuleParam record = ModuleParam::InitStepped("Mode", c.count, c.first, c.step);
        EXPECT_EQ(record.mType, ModuleParam::kTypeStepped);
        EXPECT_EQ(record.mLow, c.low) << c.count << " " << c.step;
        EXPECT_EQ(record.mHigh, c.high) << c.count << " " << c.step;
        EXPECT_EQ(record.mPlain, c.first);
        EXPECT_EQ(record.mNormalized, 0.0f);
        EXPECT_EQ(record.mMapping.mKind, Mapping::kKindLinear);
        for (const auto& [n, plain] : c.toPlain)
            EXPECT_EQ(record.NormalizedToPlain(n), plain) << c.count << " steps, n " << n;
        for (const auto& [plain, n] : c.toNormalized)
            EXPECT_EQ(record.PlainToNormalized(plain), n) << c.count << " steps, plain " << plain;
    }
}

TEST(ModuleParam, MappedLawFollowsTheMappingAndRoundTrips)
{
    struct Case
    {
        const char* label;
        int32_t type;
        bool flipped;
        float min, max, order, center;
        std::function<double(double)> plainOf;
    };
    const std::vector<Case> cases = {
        { "X(2) 20..20000", Mapping::kCodeX, false, 20, 20000, 2, 0.5f, [](double n) { return 20 + 19980 * n * n; } },
        { "Exp(3.1) 0..10 flipped", Mapping::kCodeExp, true, 0, 10, 3.1f, 0.5f,
            [](double n) { return 10 * (std::exp(3.1 * (1 - n)) - 1) / (std::exp(3.1) - 1); } },
        { "linear 10..-10", Mapping::kCodeLinear, false, 10, -10, 1, 0.5f, [](double n) { return 10 - 20 * n; } },
        { "reverse -1..1", Mapping::kCodeReverse, false, -1, 1, 1, 0.5f, [](double n) { return -1 + 2 * (1 - n); } },
        { "StToFreq(8.1758,128), range ignored", Mapping::kCodeStToFreq, false, 0, 1, 8.1758f, 128,
            [](double n) { return 8.1758 * std::exp2(n * 127 / 12); } },
        { "Harmonic(4) flipped", Mapping::kCodeHarmonic, true, 0, 1, 4, 0.5f,
            [](double n) { const double m = 1 - n; return m < 0.5 ? 1 / (2 * m * (1 - 4.0) + 4) : m > 0.5 ? 3 * (2 * m - 1) + 1 : 1.0; } },
    };
    for (const Case& c : cases)
    {
        const ModuleParam record = ModuleParam::InitContinuous("P", c.type, c.flipped, c.min, c.max, c.order, c.center);
        EXPECT_EQ(record.mType, c.type);
        EXPECT_EQ(record.mMapping.mFlipped, c.flipped);
        EXPECT_EQ(record.mLow, c.min);
        EXPECT_EQ(record.mHigh, c.max);
        EXPECT_EQ(record.mPlain, c.min);
        for (const double n : { 0.0, 0.1, 0.3, 0.5, 0.77, 1.0 })
        {
            const double expected = c.plainOf(n);
            const float plain = record.NormalizedToPlain(static_cast<float>(n));
            EXPECT_NEAR(plain, expected, 2e-6 * std::max(1.0, std::fabs(expected))) << c.label << " n " << n;
            EXPECT_NEAR(record.PlainToNormalized(plain), n, 1e-4) << c.label << " back from n " << n;
        }
        // Positions outside the travel are taken at its ends.
        EXPECT_EQ(record.NormalizedToPlain(-0.5f), record.NormalizedToPlain(0.0f)) << c.label;
        EXPECT_EQ(record.NormalizedToPlain(1.5f), record.NormalizedToPlain(1.0f)) << c.label;
        EXPECT_TRUE(std::isfinite(record.NormalizedToPlain(std::nanf("")))) << c.label;
    }
}

TEST(ModuleParam, PlainValuesOutsideTheRangeClampToTheEnds)
{
    const ModuleParam cutoff = ModuleParam::InitContinuous("Cutoff", Mapping::kCodeX, false, 20, 20000, 2, 0.5f);
    EXPECT_EQ(cutoff.PlainToNormalized(5.0f), 0.0f);
    EXPECT_EQ(cutoff.PlainToNormalized(1e6f), 1.0f);
    const ModuleParam flipped = ModuleParam::InitContinuous("Cutoff", Mapping::kCodeX, true, 20, 20000, 2, 0.5f);
    EXPECT_EQ(flipped.PlainToNormalized(5.0f), 1.0f);
    EXPECT_EQ(flipped.PlainToNormalized(1e6f), 0.0f);
    const ModuleParam reversed = ModuleParam::InitContinuous("Pan", Mapping::kCodeLinear, false, 10, -10, 1, 0.5f);
    EXPECT_EQ(reversed.PlainToNormalized(50.0f), 0.0f);
    EXPECT_EQ(reversed.PlainToNormalized(-50.0f), 1.0f);
    const ModuleParam pitch = ModuleParam::InitContinuous("Pitch", Mapping::kCodeStToFreq, false, 0, 1, 8.1758f, 128);
    EXPECT_EQ(pitch.PlainToNormalized(1.0f), 0.0f);
    EXPECT_EQ(pitch.PlainToNormalized(-5.0f), 0.0f) << "a negative frequency is below the range, not NaN";
    EXPECT_EQ(pitch.PlainToNormalized(1e9f), 1.0f);
}

TEST(ModuleParam, EmptyRangeGivesTheUnmapOfZero)
{
    const ModuleParam power = ModuleParam::InitContinuous("P", Mapping::kCodeX, false, 3, 3, 2, 0.5f);
    const ModuleParam reverse = ModuleParam::InitContinuous("R", Mapping::kCodeReverse, false, 3, 3, 1, 0.5f);
    for (const float plain : { -1.0f, 3.0f, 8.0f })
    {
        EXPECT_EQ(power.PlainToNormalized(plain), 0.0f);
        EXPECT_EQ(reverse.PlainToNormalized(plain), 1.0f);
    }
    EXPECT_EQ(power.NormalizedToPlain(0.7f), 3.0f);
}

TEST(ModuleParam, FlippedRecordMapsTheMirroredPosition)
{
    const ModuleParam record = ModuleParam::InitContinuous("T", Mapping::kCodeExp, true, 0, 1, 4, 0.5f);
    const Mapping::PotardMappingValue exp = Mapping::CreatePotardMapping(Mapping::kCodeExp, -1, 0, 1, 4, 0.5f);
    const float plain = record.NormalizedToPlain(0.2f);
    EXPECT_FLOAT_EQ(plain, exp.mActiveMapping->Map(0.8f));
    EXPECT_NEAR(record.PlainToNormalized(plain), 0.2f, 1e-6f);
}

TEST(ModuleParam, RawTypePassesValuesThrough)
{
    const ModuleParam record = ModuleParam::InitContinuous("Raw", Mapping::kCodeNone, false, 5, 9, 1, 0.5f);
    EXPECT_EQ(record.mType, ModuleParam::kTypeRaw);
    EXPECT_EQ(record.mMapping.mMin, 0.0f);
    EXPECT_EQ(record.mMapping.mMax, 1.0f);
    EXPECT_EQ(record.mLow, 5.0f);
    EXPECT_EQ(record.NormalizedToPlain(1.7f), 1.7f);
    EXPECT_EQ(record.PlainToNormalized(-3.0f), -3.0f);
}

TEST(ModuleParam, InitContinuousRefusesWhatTheMappingRefuses)
{
    EXPECT_THROW(ModuleParam::InitContinuous("P", 17, false, 0, 1, 1, 0.5f), Orvessa::CException);
    EXPECT_THROW(ModuleParam::InitContinuous("P", ModuleParam::kTypeStepped, false, 0, 1, 1, 0.5f), Orvessa::CException);
    EXPECT_THROW(ModuleParam::InitContinuous("P", Mapping::kCodeX, false, 0, 1, 0, 0.5f), Orvessa::CException);
}

TEST(ModuleParam, ConvertsLazilyAndCachesTheConversion)
{
    ModuleParam record = ModuleParam::InitContinuous("Cutoff", Mapping::kCodeX, false, 0, 100, 2, 0.5f);
    record.mNormalized = 0.5f;
    record.mLastSet = ModuleParam::kNormalizedSetLast;
    EXPECT_FLOAT_EQ(record.GetPlainValue(), 25.0f);
    EXPECT_EQ(record.mLastSet, ModuleParam::kBothCurrent);
    EXPECT_FLOAT_EQ(record.mPlain, 25.0f);

    record.mPlain = 64.0f;
    record.mLastSet = ModuleParam::kPlainSetLast;
    EXPECT_FLOAT_EQ(record.GetNormalizedValue(), 0.8f);
    EXPECT_EQ(record.mLastSet, ModuleParam::kBothCurrent);

    // Nothing stale: both reads return the stored values as they are.
    record.mPlain = 1.0f;
    EXPECT_EQ(record.GetPlainValue(), 1.0f);
    EXPECT_FLOAT_EQ(record.GetNormalizedValue(), 0.8f);
}

TEST(ModuleParam, ModulationAppliesOnlyOnAnActiveChannel)
{
    ModuleParam record = ModuleParam::InitContinuous("Cutoff", Mapping::kCodeLinear, false, 0, 200, 1, 0.5f);
    record.mNormalized = 0.9f;
    record.mLastSet = ModuleParam::kNormalizedSetLast;

    ModulationChannel active(1.23456f, { 0.3f, -0.5f, 0.0f, 0.05f });
    ModulationChannel silent(0.0f, { 0.3f, 0.3f, 0.3f, 0.3f });
    float* channels[3] = { active.Samples(), silent.Samples(), nullptr };
    BlockSpec block;
    block.inputs = channels;
    block.inputCount = 3;
    block.frameCount = 4;

    EXPECT_FLOAT_EQ(record.GetModulatedValue(block, 0), 200.0f) << "0.9 + 0.3 is clamped to 1";
    EXPECT_EQ(record.mLastSet, ModuleParam::kNormalizedSetLast) << "the modulated value is not cached";
    EXPECT_FLOAT_EQ(record.GetModulatedValue(block, 1), 180.0f) << "marker 0";
    EXPECT_FLOAT_EQ(record.GetModulatedValue(block, 2), 180.0f) << "null channel";
    EXPECT_FLOAT_EQ(record.GetModulatedValue(block, 3), 180.0f) << "input beyond inputCount";
    block.inputCount = 0;
    EXPECT_FLOAT_EQ(record.GetModulatedValue(block, 0), 180.0f) << "no inputs in this block";
    block.inputs = nullptr;
    block.inputCount = 3;
    EXPECT_FLOAT_EQ(record.GetModulatedValue(block, 0), 180.0f) << "no channel list";

    block.inputs = channels;
    float out[4];
    record.GetModulatedBlock(block, 0, out);
    EXPECT_FLOAT_EQ(out[0], 200.0f);
    EXPECT_FLOAT_EQ(out[1], 80.0f);
    EXPECT_FLOAT_EQ(out[2], 180.0f);
    EXPECT_FLOAT_EQ(out[3], 190.0f);
    record.GetModulatedBlock(block, 1, out);
    for (const float value : out)
        EXPECT_FLOAT_EQ(value, 180.0f);
}

TEST(ModuleParam, BlockConversionMatchesTheScalarLawOnEveryValue)
{
    std::vector<ModuleParam> records = {
        ModuleParam::InitLinear("raw"),
        ModuleParam::InitStepped("stepped", 5, 0.0f, 1.0f),
        ModuleParam::InitStepped("down", 3, 10.0f, -5.0f),
        ModuleParam::InitContinuous("x", Mapping::kCodeX, false, 20, 20000, 2.5f, 0.5f),
        ModuleParam::InitContinuous("exp", Mapping::kCodeExp, true, 0, 10, 3.1f, 0.5f),
        ModuleParam::InitContinuous("env", Mapping::kCodeEnveloppeTime, false, 0.001f, 20, 1, 0.5f),
        ModuleParam::InitContinuous("hz", Mapping::kCodeStToFreq, false, 0, 1, 8.1758f, 128),
        ModuleParam::InitContinuous("pw", Mapping::kCodePiecewiseLinear, true, -1, 1, 0.4f, 0.5f),
    };
    const std::vector<float> src = { 0.0f, 0.13f, 0.5f, 0.72f, 1.0f, -0.2f, 1.3f };
    for (const ModuleParam& record : records)
    {
        std::vector<float> dst(src.size() + 1, -777.0f);
        record.NormalizedToPlainBlock(dst.data(), src.data(), static_cast<uint32_t>(src.size()));
        std::vector<float> inPlace = src;
        record.NormalizedToPlainBlock(inPlace.data(), inPlace.data(), static_cast<uint32_t>(inPlace.size()));
        for (std::size_t i = 0; i < src.size(); ++i)
        {
            const float expected = record.NormalizedToPlain(src[i]);
            EXPECT_NEAR(dst[i], expected, 2e-5f * std::max(1.0f, std::fabs(expected))) << record.mName << " " << src[i];
            EXPECT_EQ(inPlace[i], dst[i]) << record.mName << " " << src[i];
        }
        EXPECT_EQ(dst[src.size()], -777.0f) << record.mName;
    }
}

TEST(ModuleParam, ReshapingAsSteppedStartsAtTheLowEnd)
{
    ModuleParam record = ModuleParam::InitContinuous("Sync", Mapping::kCodeExp, false, 0, 10, 3, 0.5f);
    record.mNormalized = 0.4f;
    record.mLastSet = ModuleParam::kNormalizedSetLast;
    record.SetStepped(3, 1.0f, -0.5f);
    EXPECT_EQ(record.mType, ModuleParam::kTypeStepped);
    EXPECT_EQ(record.mStepCount, 3.0f);
    EXPECT_EQ(record.mStepSize, -0.5f);
    EXPECT_EQ(record.mLow, 0.0f);
    EXPECT_EQ(record.mHigh, 1.0f);
    EXPECT_EQ(record.mPlain, 0.0f);
    EXPECT_EQ(record.mNormalized, 0.0f);
    EXPECT_EQ(record.mLastSet, ModuleParam::kBothCurrent);
    EXPECT_EQ(record.mName, "Sync");
    EXPECT_EQ(record.mMapping.mKind, Mapping::kKindExponential);
    EXPECT_EQ(ModuleParam::InitStepped("Sync", 3, 1.0f, -0.5f).mPlain, 1.0f);
}

TEST(ModuleParam, ReshapingAsContinuousValidatesBeforeChangingAnything)
{
    ModuleParam record = ModuleParam::InitStepped("Time", 4, 0.0f, 1.0f);
    record.mNormalized = 0.6f;
    record.mPlain = 2.0f;
    record.mLastSet = ModuleParam::kPlainSetLast;
    struct Refused { int32_t code; float order, center; };
    for (const Refused& r : { Refused { 17, 1, 0.5f }, Refused { -1, 1, 0.5f }, Refused { ModuleParam::kTypeStepped, 1, 0.5f },
             Refused { Mapping::kCodeExp, 0, 0.5f }, Refused { Mapping::kCodeInverse, 5, 1 } })
    {
        EXPECT_FALSE(record.SetContinuous(r.code, true, 0.0f, 8.0f, r.order, r.center)) << r.code;
        EXPECT_EQ(record.mType, ModuleParam::kTypeStepped);
        EXPECT_EQ(record.mLow, 0.0f);
        EXPECT_EQ(record.mHigh, 3.0f);
        EXPECT_EQ(record.mNormalized, 0.6f);
        EXPECT_EQ(record.mPlain, 2.0f);
        EXPECT_EQ(record.mLastSet, ModuleParam::kPlainSetLast);
        EXPECT_EQ(record.mMapping.mKind, Mapping::kKindLinear);
        EXPECT_FALSE(record.mMapping.mFlipped);
    }

    ASSERT_TRUE(record.SetContinuous(Mapping::kCodeExp, true, 0.0f, 8.0f, 3.1f, 0.5f));
    EXPECT_EQ(record.mType, Mapping::kCodeExp);
    EXPECT_EQ(record.mLow, 0.0f);
    EXPECT_EQ(record.mHigh, 8.0f);
    EXPECT_EQ(record.mPlain, 0.0f);
    EXPECT_EQ(record.mNormalized, 0.0f);
    EXPECT_EQ(record.mLastSet, ModuleParam::kBothCurrent);
    EXPECT_EQ(record.mMapping.mKind, Mapping::kKindExponential);
    EXPECT_EQ(record.mMapping.mMax, 8.0f);
    EXPECT_TRUE(record.mMapping.mFlipped);
    EXPECT_EQ(record.mName, "Time");
}

TEST(ModuleParam, CopiesKeepTheirOwnMapping)
{
    const ModuleParam original = ModuleParam::InitContinuous("Q", Mapping::kCodeBipolarX, true, -3, 3, 3, 0.5f);
    const ModuleParam copy = original;
    EXPECT_NE(copy.mMapping.mActiveMapping, original.mMapping.mActiveMapping);
    EXPECT_EQ(copy.NormalizedToPlain(0.3f), original.NormalizedToPlain(0.3f));
    EXPECT_EQ(copy.mName, "Q");
    ModuleParam source = original;
    const ModuleParam moved = std::move(source);
    EXPECT_EQ(moved.NormalizedToPlain(0.3f), original.NormalizedToPlain(0.3f));
}
