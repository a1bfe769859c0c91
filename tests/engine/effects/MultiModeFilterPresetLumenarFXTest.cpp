// The rack's filter effect rendered offline: its response and slope choosing the inner filter's
// type, the cutoff, resonance and comb frequency reaching the inner filter, and the dry/wet mix
// from the untouched input to the plain filter output.

#include "engine/effects/MultiModeFilterPresetLumenarFX.h"

#include "EffectRig.h"
#include "support/ModuleHarness.h"
#include "support/ParameterNames.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using Orvessa::dsp::MultiModeFilter;
using Orvessa::dsp::MultiModeFilterPresetLumenarFX;

TARSYN_REGISTER_MODULE_SWEEP(MultiModeFilterPresetLumenarFX,
    { "MultiModeFilterPresetLumenarFX", [] { return std::make_unique<MultiModeFilterPresetLumenarFX>(); },
        MultiModeFilterPresetLumenarFX::kParamCount, 2 });

namespace FilterEffectTests {

using Rig = Orvessa::Test::EffectRig<MultiModeFilterPresetLumenarFX>;

// The filter alone, as the effect sets it up, for comparison.
struct PlainFilter : MultiModeFilter
{
    PlainFilter() : MultiModeFilter("MultiModeFilter")
    {
        SetAvailableModes({ kLowPass12, kLowPass24, kLowPass36, kHighPass12, kHighPass24, kHighPass36, kBandPass12,
            kBandPass24, kBandPass36, kCombFeedback, kCombFeedForward });
        SetParameterValue(kStereo, 1.0f);
    }
};


TEST(FilterEffect, NamesItsOwnParametersAfterTheInnerFilters)
{
    MultiModeFilterPresetLumenarFX effect;
    EXPECT_EQ(effect.GetParameterCount(), 18u);
    EXPECT_EQ(TestSupport::ParameterNameOf(effect, MultiModeFilter::kFreq), "MultiModeFilter_MultiModeFilter_Freq");
    EXPECT_EQ(TestSupport::ParameterNameOf(effect, MultiModeFilterPresetLumenarFX::kWet), "MultiModeFilter_Wet");
    EXPECT_EQ(TestSupport::ParameterNameOf(effect, MultiModeFilterPresetLumenarFX::kCombFreq), "MultiModeFilter_CombFreq");
    EXPECT_EQ(effect.GetFilter().mParams[MultiModeFilter::kMode].mStepCount, 11.0f);
    EXPECT_EQ(effect.GetParameterValue(MultiModeFilter::kStereo), 1.0f);
    EXPECT_FLOAT_EQ(effect.GetParameterRecord(MultiModeFilterPresetLumenarFX::kSlope)->GetPlainValue(), 12.0f);
    EXPECT_FLOAT_EQ(effect.GetParameterRecord(MultiModeFilterPresetLumenarFX::kFreq)->GetPlainValue(), 20.0f);
    EXPECT_FLOAT_EQ(effect.GetParameterRecord(MultiModeFilterPresetLumenarFX::kQ)->GetPlainValue(), 0.5f);
}

TEST(FilterEffect, ResponseAndSlopeChooseTheInnerType)
{
    const struct
    {
        float mode;
        float slope;
        int32_t type;
    } cases[] = {
        { 0.0f, 12.0f, MultiModeFilter::kLowPass12 },
        { 0.0f, 36.0f, MultiModeFilter::kLowPass36 },
        { 1.0f, 36.0f, MultiModeFilter::kHighPass36 },
        { 1.0f, 24.0f, MultiModeFilter::kHighPass24 },
        { 2.0f, 24.0f, MultiModeFilter::kBandPass24 },
        { 3.0f, 24.0f, MultiModeFilter::kCombFeedback },
        { 3.0f, 36.0f, MultiModeFilter::kCombFeedback },
        { 4.0f, 12.0f, MultiModeFilter::kCombFeedForward },
        // Outside the table: the type stays.
        { 9.0f, 12.0f, MultiModeFilter::kCombFeedForward },
        { 0.0f, 60.0f, MultiModeFilter::kCombFeedForward },
        { 0.0f, 6.0f, MultiModeFilter::kCombFeedForward },
    };
    Rig rig;
    rig.Start();
    for (const auto& c : cases)
    {
        rig.effect.SetParameterPlainValue(MultiModeFilterPresetLumenarFX::kMode, c.mode);
        rig.effect.SetParameterPlainValue(MultiModeFilterPresetLumenarFX::kSlope, c.slope);
        rig.Run(std::vector<float>(64, 0.1f));
        EXPECT_EQ(rig.effect.GetFilter().GetType(), c.type) << c.mode << " / " << c.slope;
    }
}

TEST(FilterEffect, ForwardsItsControlsOneWayToTheInnerFilter)
{
    MultiModeFilterPresetLumenarFX effect;
    effect.SetParameterPlainValue(MultiModeFilterPresetLumenarFX::kFreq, 1234.0f);
    effect.SetParameterPlainValue(MultiModeFilterPresetLumenarFX::kQ, 3.0f);
    effect.SetParameterPlainValue(MultiModeFilterPresetLumenarFX::kCombFreq, 440.0f);
    MultiModeFilter& filter = effect.GetFilter();
    EXPECT_NEAR(filter.GetParameterPlainValue(MultiModeFilter::kFreq), 1234.0f, 0.05f);
    EXPECT_NEAR(filter.GetParameterPlainValue(MultiModeFilter::kQ), 3.0f, 1e-4f);
    EXPECT_NEAR(filter.GetParameterPlainValue(MultiModeFilter::kCombFreq), 440.0f, 0.01f);

    effect.SetParameterPlainValue(MultiModeFilter::kFreq, 500.0f);
    EXPECT_NEAR(effect.GetParameterRecord(MultiModeFilterPresetLumenarFX::kFreq)->GetPlainValue(), 1234.0f, 0.05f);
}

TEST(FilterEffect, WetMixesFromTheInputToTheFilterOutput)
{
    const std::vector<float> l = Orvessa::Test::Noise(64 * 20, 4);
    const std::vector<float> r = Orvessa::Test::Noise(64 * 20, 5);
    auto setUp = [](MultiModeFilterPresetLumenarFX& effect) {
        effect.SetParameterPlainValue(MultiModeFilterPresetLumenarFX::kMode, 1.0f);
        effect.SetParameterPlainValue(MultiModeFilterPresetLumenarFX::kSlope, 24.0f);
        effect.SetParameterPlainValue(MultiModeFilterPresetLumenarFX::kFreq, 700.0f);
        effect.SetParameterPlainValue(MultiModeFilterPresetLumenarFX::kQ, 2.0f);
    };

    Rig dry;
    setUp(dry.effect);
    dry.Start();
    dry.Run(l, r);
    EXPECT_EQ(dry.left, l);
    EXPECT_EQ(dry.right, r);

    Rig wet;
    setUp(wet.effect);
    wet.effect.SetParameterValue(MultiModeFilterPresetLumenarFX::kWet, 1.0f);
    wet.Start();
    wet.Run(l, r);
    Orvessa::Test::EffectRig<PlainFilter> alone;
    alone.effect.SetParameterPlainValue(MultiModeFilter::kMode, alone.effect.GetModeIndex(MultiModeFilter::kHighPass24));
    alone.effect.SetParameterPlainValue(MultiModeFilter::kFreq, 700.0f);
    alone.effect.SetParameterPlainValue(MultiModeFilter::kQ, 2.0f);
    alone.Start();
    alone.Run(l, r);
    // The container forwards Q as a normalised value: the inner plain value may differ in the last
    // bits, hence the tolerance.
    ASSERT_EQ(wet.left.size(), alone.left.size());
    for (size_t i = 0; i < l.size(); ++i)
    {
        ASSERT_NEAR(wet.left[i], alone.left[i], 1e-5f) << i;
        ASSERT_NEAR(wet.right[i], alone.right[i], 1e-5f) << i;
    }
}

} // namespace FilterEffectTests
