// The switch among alternatives: parameter numbering and names, the hand-out of private input
// channels, switching with and without the fade, the bypass mix in its four settings, and what
// a block the variant cannot serve leaves on the outputs. The pass-through module is tested here
// too, as the variant's first alternative.

#include "engine/effects/BypassedModule.h"
#include "engine/effects/ModuleVariant.h"

#include "engine/framework/UnitModule.h"
#include "support/ModuleHarness.h"
#include "support/ParameterNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using Orvessa::BlockSpec;
using Orvessa::Processor::BypassedModule;
using Orvessa::Test::ModuleHarness;

TARSYN_REGISTER_MODULE_SWEEP(BypassedModule,
    { "BypassedModule", [] { return std::make_unique<BypassedModule>("FX4"); }, BypassedModule::kParamCount, 2 });

namespace {

constexpr float kVariantRate = 48000.0f;
constexpr uint32_t kVariantBlock = 64;
constexpr float kVariantInput = 0.25f;

// An alternative that writes a constant level, remembers the input channels it was given and
// counts its resets and renders.
class VariantProbe : public Orvessa::dsp::UnitModule
{
public:
    VariantProbe(std::string name, uint32_t inputs, float level)
        : UnitModule(std::move(name), inputs, 2, std::vector<std::string> { "Level" }), mLevel(level)
    {
    }

    void PrepareToPlay(uint32_t, float) override {}
    void ResetState(bool) override { ++mResets; }
    bool PrepareBlock(BlockSpec&) override { return mAgrees; }
    bool ProcessBlock(BlockSpec& block) override
    {
        ++mRenders;
        mSeenInputs.assign(block.inputs, block.inputs + block.inputCount);
        for (uint32_t c = 0; c < block.outputCount; ++c)
            std::fill(block.outputs[c], block.outputs[c] + block.frameCount, mLevel);
        return true;
    }

    float mLevel;
    bool mAgrees = true;
    int mResets = 0;
    int mRenders = 0;
    std::vector<float*> mSeenInputs;
};

// Alternatives: 0 pass-through (3 inputs), 1 level 1 (4 inputs), 2 level 2 (5 inputs).
using TestVariant = Orvessa::engine::ModuleVariant<2, 2, BypassedModule, VariantProbe, VariantProbe>;

struct VariantRig
{
    VariantRig()
        : variant("V", 8, 2, std::piecewise_construct, std::forward_as_tuple(""),
              std::forward_as_tuple("A", 4u, 1.0f), std::forward_as_tuple("B", 5u, 2.0f))
    {
        harness.FillInput(0, kVariantInput);
        harness.FillInput(1, kVariantInput);
    }

    VariantProbe& A() { return variant.GetChild<1>(); }
    VariantProbe& B() { return variant.GetChild<2>(); }
    void SetOwn(uint32_t own, float plain) { variant.SetParameterPlainValue(variant.OwnId(own), plain); }
    void Start() { variant.SetSampleRate(kVariantBlock, kVariantRate); }

    // Renders blocks and appends the left output.
    void Run(uint32_t blocks)
    {
        for (uint32_t b = 0; b < blocks; ++b)
        {
            harness.Render(variant, kVariantBlock);
            left.insert(left.end(), harness.Output(0), harness.Output(0) + kVariantBlock);
        }
    }

    TestVariant variant;
    ModuleHarness harness { 8, 2, 2 * kVariantBlock };
    std::vector<float> left;
};

} // namespace

TEST(ModuleVariant, NumbersNamesAndHandsOutPrivateChannels)
{
    VariantRig rig;
    EXPECT_EQ(rig.variant.GetOwnParameterStart(), 3u);
    EXPECT_EQ(rig.variant.GetParameterCount(), 8u);
    EXPECT_EQ(TestSupport::ParameterNameOf(rig.variant, 0), "V_BypassUselessParam");
    EXPECT_EQ(TestSupport::ParameterNameOf(rig.variant, 2), "V_B_Level");
    const char* own[] = { "V_ModuleType", "V_Bypass", "V_CopyOnBypass", "V_CrossfadeOnBypass", "V_FadeOnModuleChange" };
    for (uint32_t k = 0; k < 5; ++k)
        EXPECT_EQ(TestSupport::ParameterNameOf(rig.variant, 3 + k), own[k]);

    // Shared 0-1; the pass-through's third channel is 2, A's private ones 3-4, B's 5-7.
    EXPECT_EQ(rig.variant.GetRequiredInputCount(), 8u);
    struct Case
    {
        float type;
        std::vector<uint32_t> channels;
    };
    for (const Case& c : { Case { 1.0f, { 0, 1, 3, 4 } }, Case { 2.0f, { 0, 1, 5, 6, 7 } } })
    {
        rig.SetOwn(TestVariant::kModuleType, c.type);
        rig.Start();
        rig.Run(1);
        VariantProbe& probe = c.type == 1.0f ? rig.A() : rig.B();
        ASSERT_EQ(probe.mSeenInputs.size(), c.channels.size());
        for (size_t k = 0; k < c.channels.size(); ++k)
            EXPECT_EQ(probe.mSeenInputs[k], rig.harness.Input(c.channels[k])) << c.type << " input " << k;
    }
}

TEST(ModuleVariant, SwitchesAtTheNextBlockFromACleanStateWithoutFade)
{
    VariantRig rig;
    rig.SetOwn(TestVariant::kModuleType, 1.0f);
    rig.Start();
    rig.Run(2);
    const int aRenders = rig.A().mRenders;
    const int bResets = rig.B().mResets;
    rig.SetOwn(TestVariant::kModuleType, 2.0f);
    rig.Run(2);
    EXPECT_EQ(rig.A().mRenders, aRenders) << "the old alternative is no longer called";
    EXPECT_EQ(rig.B().mResets, bResets + 1) << "the newcomer starts from a clean state";
    EXPECT_EQ(rig.B().mRenders, 2);
    EXPECT_EQ(rig.left[2 * kVariantBlock], 2.0f);
    EXPECT_EQ(rig.variant.GetCurrentModule(), 2u);
}

TEST(ModuleVariant, FadesTheOldAlternativeOutAndTheNewOneIn)
{
    // 25 ms at 48 kHz: the gain moves by 1/1200 per sample. A third choice during the fade-out
    // changes only which alternative fades in.
    struct Case
    {
        bool thirdChoice;
        float newLevel;
    };
    for (const Case& c : { Case { false, 2.0f }, Case { true, kVariantInput } })
    {
        VariantRig rig;
        rig.SetOwn(TestVariant::kModuleType, 1.0f);
        rig.SetOwn(TestVariant::kFadeOnModuleChange, 1.0f);
        rig.Start();
        rig.Run(2);
        rig.left.clear();
        rig.SetOwn(TestVariant::kModuleType, 2.0f);
        rig.Run(5);
        if (c.thirdChoice)
            rig.SetOwn(TestVariant::kModuleType, 0.0f);
        rig.Run(40);

        const size_t fadeOutBlocks = (1200 + kVariantBlock - 1) / kVariantBlock;
        for (size_t i = 0; i < rig.left.size(); ++i)
        {
            double expected;
            if (i < fadeOutBlocks * kVariantBlock)
                expected = std::max(1.0 - static_cast<double>(i + 1) / 1200.0, 0.0);
            else
                expected = c.newLevel * std::min(static_cast<double>(i - fadeOutBlocks * kVariantBlock + 1) / 1200.0, 1.0);
            ASSERT_NEAR(rig.left[i], expected, 1e-5) << "third choice " << c.thirdChoice << " at " << i;
            if (i > 0)
            {
                ASSERT_LE(std::fabs(rig.left[i] - rig.left[i - 1]), 2.0f / 1200.0f + 1e-5f) << i;
            }
        }
    }
}

TEST(ModuleVariant, BypassMixesToTheInputOrToSilence)
{
    // 50 ms at 48 kHz: a crossfade moves by 1/2400 per sample.
    struct Case
    {
        bool crossfade;
        bool copy;
        float bypassed; // what the output settles at
    };
    const Case cases[] = { { true, true, kVariantInput }, { true, false, 0.0f }, { false, true, kVariantInput },
        { false, false, 0.0f } };
    for (const Case& c : cases)
    {
        VariantRig rig;
        rig.SetOwn(TestVariant::kModuleType, 1.0f);
        rig.SetOwn(TestVariant::kCrossfadeOnBypass, c.crossfade ? 1.0f : 0.0f);
        rig.SetOwn(TestVariant::kCopyOnBypass, c.copy ? 1.0f : 0.0f);
        rig.Start();
        rig.Run(1);
        ASSERT_EQ(rig.left[0], 1.0f);
        rig.left.clear();
        rig.SetOwn(TestVariant::kBypass, 1.0f);
        rig.Run(40);
        for (size_t i = 0; i < rig.left.size(); ++i)
        {
            const double g = c.crossfade ? std::max(1.0 - static_cast<double>(i + 1) / 2400.0, 0.0) : 0.0;
            const double expected = (1.0 - c.bypassed) * g + c.bypassed;
            ASSERT_NEAR(rig.left[i], expected, 1e-5) << c.crossfade << c.copy << " at " << i;
        }
        EXPECT_EQ(rig.left.back(), c.bypassed) << "exactly the input, or exact zeros";
        const int renders = rig.A().mRenders;
        rig.Run(2);
        EXPECT_EQ(rig.A().mRenders, renders) << "a bypassed alternative past its fade does not run";

        // Back from bypass: restarted, and heard again over the crossfade or at once.
        const int resets = rig.A().mResets;
        rig.left.clear();
        rig.SetOwn(TestVariant::kBypass, 0.0f);
        rig.Run(40);
        EXPECT_EQ(rig.A().mResets, resets + 1);
        for (size_t i = 0; i < rig.left.size(); ++i)
        {
            const double g = c.crossfade ? std::min(static_cast<double>(i + 1) / 2400.0, 1.0) : 1.0;
            ASSERT_NEAR(rig.left[i], (1.0 - c.bypassed) * g + c.bypassed, 1e-5) << c.crossfade << c.copy << " at " << i;
        }
    }
}

TEST(ModuleVariant, BlocksItCannotServePassTheInputInsteadOfStaleOutput)
{
    struct Case
    {
        const char* what;
        std::function<void(VariantRig&)> arrange;
        uint32_t inputCount;
        uint32_t frames;
    };
    const Case cases[] = {
        { "too few input channels", [](VariantRig&) {}, 7, kVariantBlock },
        { "a type past the last alternative", [](VariantRig& rig) { rig.SetOwn(TestVariant::kModuleType, 5.0f); }, 8,
            kVariantBlock },
        { "an alternative that declines the block", [](VariantRig& rig) { rig.A().mAgrees = false; }, 8, kVariantBlock },
        { "a block longer than prepared", [](VariantRig&) {}, 8, 2 * kVariantBlock },
    };
    for (const Case& c : cases)
    {
        VariantRig rig;
        rig.SetOwn(TestVariant::kModuleType, 1.0f);
        rig.Start();
        c.arrange(rig);
        for (uint32_t o = 0; o < 2; ++o)
            std::fill(rig.harness.Output(o), rig.harness.Output(o) + 2 * kVariantBlock, 9.0f);
        BlockSpec& block = rig.harness.Block(c.frames);
        block.inputCount = c.inputCount;
        rig.variant.PrepareBlock(block);
        EXPECT_FALSE(rig.variant.ProcessBlock(block)) << c.what;
        for (uint32_t o = 0; o < 2; ++o)
            for (uint32_t i = 0; i < c.frames; ++i)
                ASSERT_EQ(rig.harness.Output(o)[i], kVariantInput) << c.what << " output " << o << " frame " << i;
    }
}

TEST(BypassedModule, CopiesTheAudioPairWhateverTheThirdInput)
{
    struct Case
    {
        uint32_t inputs;
        uint32_t frames;
        bool inPlace;
    };
    for (const Case& c : { Case { 2, 64, false }, Case { 3, 64, false }, Case { 3, 0, false }, Case { 2, 64, true } })
    {
        BypassedModule module("FX4");
        EXPECT_EQ(TestSupport::ParameterNameOf(module, 0), "FX4_BypassUselessParam");
        module.SetSampleRate(64, kVariantRate);
        ModuleHarness harness(3, 2, 64);
        for (uint32_t i = 0; i < 64; ++i)
        {
            harness.Input(0)[i] = 0.5f + static_cast<float>(i);
            harness.Input(1)[i] = -static_cast<float>(i);
            harness.Output(0)[i] = harness.Output(1)[i] = 7.0f;
        }
        BlockSpec& block = harness.Block(c.frames);
        block.inputCount = c.inputs;
        float* outputs[2] = { harness.Input(0), harness.Input(1) };
        if (c.inPlace)
            block.outputs = outputs;
        ASSERT_TRUE(module.PrepareBlock(block));
        ASSERT_TRUE(module.ProcessBlock(block));
        for (uint32_t i = 0; i < 64; ++i)
        {
            const bool written = i < c.frames;
            ASSERT_EQ(block.outputs[0][i], written || c.inPlace ? 0.5f + static_cast<float>(i) : 7.0f) << i;
            ASSERT_EQ(block.outputs[1][i], written || c.inPlace ? -static_cast<float>(i) : 7.0f) << i;
        }
    }
}
