// The modulation matrix: route amounts and switches by name and index, per-voice and
// instrument-wide sums, the destination markers, which destinations are summed again in a block,
// source scopes and the displayed voice.

#include "engine/modulation/ModulationsManager.h"

#include "engine/framework/ParamNameWriter.h"
#include "support/AllocationCounter.h"
#include "support/ParameterNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using Orvessa::BlockSpec;
using Orvessa::Processor::ModulationsManager;

namespace {

constexpr uint32_t kAllVoices = 0xFF;
constexpr float kMatrixMarker = 1.23456f;

uint32_t ActivationIndex(uint32_t source, uint32_t destination)
{
    return ModulationsManager::kFirstActivation + ModulationsManager::RouteIndex(source, destination);
}

class MatrixTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        matrix.PrepareToPlay(64, 48000.0f);
        matrix.mVoiceMask = kAllVoices;
    }

    void Render(uint32_t frames = 64)
    {
        BlockSpec block;
        block.frameCount = frames;
        if (matrix.PrepareBlock(block))
            matrix.ProcessBlock(block);
    }

    void Route(uint32_t source, uint32_t destination, float amount, bool on = true)
    {
        matrix.SetParameterPlainValue(ModulationsManager::RouteIndex(source, destination), amount);
        matrix.SetParameterValue(ActivationIndex(source, destination), on ? 1.0f : 0.0f);
    }

    // Every voice v of a per-voice source holds base + step * v.
    void FillVoices(uint32_t source, float base, float step)
    {
        for (uint32_t v = 0; v < 8; ++v)
            *matrix.GetVoiceSource(v, source) = base + step * static_cast<float>(v);
    }

    float Voice(uint32_t v, uint32_t d) { return *matrix.GetVoiceDestination(v, d); }
    float Mono(uint32_t d) { return *matrix.GetMonoDestination(d); }
    float VoiceMarker(uint32_t v, uint32_t d) { return matrix.GetVoiceDestination(v, d)[-1]; }
    float MonoMarker(uint32_t d) { return matrix.GetMonoDestination(d)[-1]; }

    void ExpectMarkers(uint32_t d, float marker)
    {
        EXPECT_EQ(MonoMarker(d), marker) << "destination " << d;
        for (uint32_t v = 0; v < 8; ++v)
            EXPECT_EQ(VoiceMarker(v, d), marker) << "destination " << d << " voice " << v;
    }

    ModulationsManager matrix;
};

} // namespace

TEST(ModulationsManager, CountAndNamesAtTheEndsOfTheRanges)
{
    ModulationsManager matrix;
    EXPECT_EQ(matrix.GetParameterCount(), 3828u);
    EXPECT_EQ(matrix.mName, "Modulations");
    const struct
    {
        uint32_t index;
        const char* name;
    } cases[] = {
        { 0, "Modulations_Dst1_Src1_Amount" },
        { 1, "Modulations_Dst1_Src2_Amount" },
        { 21, "Modulations_Dst1_Src22_Amount" },
        { 22, "Modulations_Dst2_Src1_Amount" },
        { 1913, "Modulations_Dst87_Src22_Amount" },
        { 1914, "Modulations_Dst1_Src1_Activated" },
        { 3827, "Modulations_Dst87_Src22_Activated" },
        { 3828, "" },
        { 100000, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TestSupport::ParameterNameOf(matrix, c.index), c.name) << c.index;

    EXPECT_TRUE(matrix.SetParameterValue(3828, 1.0f));
    EXPECT_TRUE(matrix.SetParameterPlainValue(5000, 1.0f));
    EXPECT_EQ(matrix.GetParameterValue(3828), 0.0f);
    EXPECT_FALSE(matrix.mDirtyDestinations.Any());
}

TEST(ModulationsManager, NormalizedAmountsMapLinearlyAndInvertForTheInvertedDestinations)
{
    ModulationsManager matrix;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        uint32_t destination;
        float normalized;
        float plain;
    } cases[] = {
        { 65, 0.75f, 0.5f }, { 66, 0.75f, -0.5f }, { 0, 0.0f, -1.0f }, { 0, 1.0f, 1.0f }, { 0, 0.5f, 0.0f },
        { 1, 0.0f, 1.0f }, { 8, 1.0f, -1.0f }, { 70, 0.25f, 0.5f }, { 71, 0.25f, -0.5f }, { 0, -3.0f, -1.0f },
        { 0, 7.0f, 1.0f }, { 0, nan, -1.0f }, { 66, nan, -1.0f },
    };
    for (const auto& c : cases)
    {
        const uint32_t route = ModulationsManager::RouteIndex(4, c.destination);
        matrix.SetParameterValue(route, c.normalized);
        EXPECT_FLOAT_EQ(matrix.mAmounts[route], c.plain) << c.destination << " " << c.normalized;
        if (c.normalized >= 0.0f && c.normalized <= 1.0f)
        {
            EXPECT_FLOAT_EQ(matrix.GetParameterValue(route), c.normalized) << c.destination;
        }
    }
    // Plain amounts are read back through the same inverse.
    matrix.SetParameterPlainValue(ModulationsManager::RouteIndex(0, 66), -0.5f);
    EXPECT_FLOAT_EQ(matrix.GetParameterValue(ModulationsManager::RouteIndex(0, 66)), 0.75f);
    for (uint32_t d = 0; d < 87; ++d)
    {
        const bool inverted = d == 1 || (d >= 3 && d <= 8) || (d >= 66 && d <= 70);
        EXPECT_EQ(ModulationsManager::IsInvertedDestination(d), inverted) << d;
        EXPECT_EQ(matrix.mAmountMappings[ModulationsManager::RouteIndex(21, d)].mFlipped, inverted) << d;
    }
}

TEST_F(MatrixTest, RouteAddsAmountTimesSourcePerVoiceAndForTheInstrument)
{
    FillVoices(2, 0.1f, 0.1f); // filter envelope, per voice
    *matrix.GetMonoSource(6) = 0.8f; // sub-oscillator, shared
    Route(2, 11, 0.5f);
    Route(6, 11, -0.25f);
    Route(6, 0, -0.25f); // instrument-wide destination
    Render();
    for (uint32_t v = 0; v < 8; ++v)
        EXPECT_FLOAT_EQ(Voice(v, 11), 0.5f * (0.1f + 0.1f * v) - 0.2f) << v;
    EXPECT_FLOAT_EQ(Mono(0), -0.2f);
    EXPECT_EQ(Voice(3, 0), 0.0f); // an instrument-wide destination has no voice values
    EXPECT_TRUE(matrix.IsDestinationModulated(11));
    EXPECT_FALSE(matrix.IsDestinationModulated(12));

    // Continuously changing sources are summed again in every block without being marked.
    FillVoices(2, -0.3f, 0.0f);
    *matrix.GetMonoSource(6) = 0.4f;
    Render();
    EXPECT_FLOAT_EQ(Voice(5, 11), -0.15f - 0.1f);
    EXPECT_FLOAT_EQ(Mono(0), -0.1f);
}

TEST_F(MatrixTest, MarkerIsExactWhileARouteHasAnEffectiveAmountAndZeroOtherwise)
{
    *matrix.GetMonoSource(6) = 1.0f;
    ExpectMarkers(14, 0.0f);

    // An amount without the switch is kept but not effective.
    Route(6, 14, 0.5f, false);
    Render();
    ExpectMarkers(14, 0.0f);
    EXPECT_EQ(Voice(0, 14), 0.0f);
    EXPECT_FALSE(matrix.IsDestinationModulated(14));

    matrix.SetParameterValue(ActivationIndex(6, 14), 1.0f);
    Render();
    ExpectMarkers(14, kMatrixMarker);
    EXPECT_EQ(Voice(7, 14), 0.5f);
    EXPECT_TRUE(matrix.IsDestinationModulated(14));

    // Switched off: no modulation, the amount stays for the next switch-on.
    matrix.SetParameterValue(ActivationIndex(6, 14), 0.0f);
    Render();
    ExpectMarkers(14, 0.0f);
    EXPECT_EQ(Voice(7, 14), 0.0f);
    EXPECT_EQ(matrix.mAmounts[ModulationsManager::RouteIndex(6, 14)], 0.5f);
    EXPECT_EQ(matrix.GetParameterValue(ActivationIndex(6, 14)), 0.0f);
    matrix.SetParameterValue(ActivationIndex(6, 14), 0.9f);
    Render();
    ExpectMarkers(14, kMatrixMarker);
    EXPECT_EQ(Voice(7, 14), 0.5f);

    // An amount of 0 counts as no route, even while switched on.
    matrix.SetParameterValue(ModulationsManager::RouteIndex(6, 14), 0.5f);
    Render();
    ExpectMarkers(14, 0.0f);
    EXPECT_EQ(Voice(7, 14), 0.0f);

    // Two routes: the marker stays while either is effective.
    Route(6, 14, 0.25f);
    Route(2, 14, 0.25f);
    Render();
    Route(6, 14, 0.0f);
    Render();
    ExpectMarkers(14, kMatrixMarker);
    Route(2, 14, 0.25f, false);
    Render();
    ExpectMarkers(14, 0.0f);
}

TEST_F(MatrixTest, OnlyChangedRoutesAndSourcesAreSummedAgain)
{
    Route(10, 11, 1.0f); // key position: written on events only
    FillVoices(10, 0.5f, 0.0f);
    Render();
    EXPECT_EQ(Voice(2, 11), 0.5f);

    // Writing the amount it already has marks nothing.
    matrix.SetParameterPlainValue(ModulationsManager::RouteIndex(10, 11), 1.0f);
    EXPECT_FALSE(matrix.mDirtyDestinations.Any());

    // An unmarked change of an event source is not seen ...
    FillVoices(10, 0.25f, 0.0f);
    Render();
    EXPECT_EQ(Voice(2, 11), 0.5f);
    // ... until the source is marked changed, or the block length changes.
    matrix.mChangedSources |= uint64_t { 1 } << 10;
    Render();
    EXPECT_EQ(Voice(2, 11), 0.25f);
    FillVoices(10, 0.125f, 0.0f);
    Render(32);
    EXPECT_EQ(Voice(2, 11), 0.125f);
    EXPECT_EQ(matrix.mLastFrameCount, 32u);
    EXPECT_EQ(matrix.mChangedSources, matrix.mDefaultChangedSources);
}

TEST_F(MatrixTest, VoicesOutsideTheVoiceMaskKeepTheirValues)
{
    Route(2, 30, 1.0f);
    FillVoices(2, 0.5f, 0.0f);
    Render();
    matrix.mVoiceMask = 0x01;
    FillVoices(2, 0.75f, 0.0f);
    Render();
    EXPECT_EQ(Voice(0, 30), 0.75f);
    for (uint32_t v = 1; v < 8; ++v)
        EXPECT_EQ(Voice(v, 30), 0.5f) << v;
}

// Modules read some destinations without their marker. A voice start sums every destination of
// its voice, instrument-wide ones too, and those are not summed per voice again: once no route
// reaches a destination, every buffer of it must read 0, not the last sum.
TEST_F(MatrixTest, ADestinationNoRouteReachesHoldsZeroInEveryBuffer)
{
    constexpr uint32_t kShared = 18;
    ASSERT_TRUE(matrix.mMonoDestinations.Test(kShared));
    Route(10, kShared, 0.5f);
    FillVoices(10, 0.5f, 0.0f);
    Render();
    matrix.ComputeVoiceDestinations(3, ModulationsManager::DestinationMask::All());
    ASSERT_EQ(Voice(3, kShared), 0.25f);

    Route(10, kShared, 0.5f, false);
    Render();
    ExpectMarkers(kShared, 0.0f);
    EXPECT_EQ(Mono(kShared), 0.0f);
    for (uint32_t v = 0; v < 8; ++v)
        EXPECT_EQ(Voice(v, kShared), 0.0f) << v;
}

TEST_F(MatrixTest, InstrumentDestinationsFollowTheDisplayedVoice)
{
    Route(2, 0, 1.0f);
    Route(9, 1, -1.0f); // aftertouch curve into an inverted destination
    FillVoices(2, 0.0f, 0.1f);
    FillVoices(9, 0.0f, 0.1f);
    *matrix.GetMonoSource(2) = 0.9f;
    *matrix.GetMonoSource(9) = 0.3f;

    // No displayed voice: the shared values.
    Render();
    EXPECT_EQ(matrix.mDisplayedVoice, -1);
    EXPECT_FLOAT_EQ(Mono(0), 0.9f);
    matrix.ApplyVoiceSources(3);
    EXPECT_FLOAT_EQ(Mono(0), 0.3f); // recomputed at once
    Render();
    EXPECT_FLOAT_EQ(Mono(0), 0.3f);
    // Pressure is always shown from its shared value.
    EXPECT_FLOAT_EQ(Mono(1), -0.3f);

    // A voice index outside the voices means none.
    matrix.ApplyVoiceSources(12);
    EXPECT_EQ(matrix.mDisplayedVoice, -1);
    EXPECT_FLOAT_EQ(Mono(0), 0.9f);
}

TEST_F(MatrixTest, SourceScopeChangesRepointTheSumsAndClearTheSharedValue)
{
    Route(2, 11, 1.0f);
    FillVoices(2, 0.0f, 0.1f);
    *matrix.GetMonoSource(2) = 0.6f;
    Render();
    EXPECT_FLOAT_EQ(Voice(4, 11), 0.4f);

    matrix.mChangedSources = 0;
    matrix.SetSourceShared(2, true, true);
    EXPECT_EQ(*matrix.GetMonoSource(2), 0.0f);
    EXPECT_NE(matrix.mChangedSources & (uint64_t { 1 } << 2), 0u);
    *matrix.GetMonoSource(2) = 0.6f;
    Render();
    for (uint32_t v = 0; v < 8; ++v)
        EXPECT_FLOAT_EQ(Voice(v, 11), 0.6f) << v;

    // The present scope again: nothing at all happens.
    matrix.mChangedSources = 0;
    matrix.SetSourceShared(2, true, true);
    EXPECT_EQ(*matrix.GetMonoSource(2), 0.6f);
    EXPECT_EQ(matrix.mChangedSources, 0u);

    // Back to per voice: the shared value is cleared all the same.
    matrix.SetSourceShared(2, false, true);
    EXPECT_EQ(*matrix.GetMonoSource(2), 0.0f);
    Render();
    EXPECT_FLOAT_EQ(Voice(4, 11), 0.4f);
}

TEST_F(MatrixTest, NonFiniteValuesInUnroutedSourcesAndPlainAmountsStayOut)
{
    Route(2, 11, 0.5f);
    FillVoices(2, 0.5f, 0.0f);
    FillVoices(3, std::numeric_limits<float>::quiet_NaN(), 0.0f); // reaches nothing
    matrix.SetParameterPlainValue(ModulationsManager::RouteIndex(4, 11), std::numeric_limits<float>::infinity());
    matrix.SetParameterPlainValue(ModulationsManager::RouteIndex(5, 11), std::numeric_limits<float>::quiet_NaN());
    matrix.SetParameterValue(ActivationIndex(4, 11), 1.0f);
    matrix.SetParameterValue(ActivationIndex(5, 11), 1.0f);
    Render();
    EXPECT_EQ(Voice(0, 11), 0.25f);
    EXPECT_EQ(matrix.mAmounts[ModulationsManager::RouteIndex(4, 11)], 0.0f);
}

TEST_F(MatrixTest, BlockCallsAndParameterWritesDoNotAllocate)
{
    FillVoices(2, 0.5f, 0.0f);
    Render();
    EXPECT_NO_ALLOCATION(Route(2, 11, 0.5f), Route(6, 0, 0.5f), Render(), Render(128), matrix.SetSourceShared(2, true, true),
        matrix.ApplyVoiceSources(2), Render());
}

TEST(ModulationsManager, BlocksBeforePreparationDoNothing)
{
    ModulationsManager matrix;
    matrix.mVoiceMask = kAllVoices;
    matrix.SetParameterPlainValue(0, 0.5f);
    matrix.SetParameterValue(1914, 1.0f);
    matrix.SetSourceShared(3, true, true);
    matrix.ApplyVoiceSources(2);
    BlockSpec block;
    block.frameCount = 16;
    EXPECT_TRUE(matrix.ProcessBlock(block));
    EXPECT_FALSE(matrix.IsDestinationModulated(0));

    // Preparation then writes every marker and sum, from the routes set before.
    matrix.PrepareToPlay(16, 44100.0f);
    *matrix.GetVoiceSource(2, 0) = 0.5f;
    matrix.ProcessBlock(block);
    EXPECT_EQ(*matrix.GetMonoDestination(0), 0.25f); // from the voice displayed before preparation
    EXPECT_EQ(matrix.GetVoiceDestination(2, 0)[-1], kMatrixMarker);
}
