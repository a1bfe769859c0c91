// The effects rack on buffers: off it passes the input bit for bit; empty slots give the input
// back in serial and parallel routing at any input gain; parallel routing averages the slots;
// a send-routed slot joins after the chain at its send level; switching the rack off drops every
// tail; a bypassed or empty slot does not run its effect; the slot's selectors and the product's
// ranges reach the effects; and every effect in every routing stays clean without allocating.

#include "engine/effects/FX9Container.h"
#include "engine/framework/ParamNameWriter.h"
#include "support/AllocationCounter.h"
#include "support/ModuleHarness.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace Orvessa::Test {
namespace {

using Processor::FX9Container;
using Processor::FX9ContainerMode;
using Processor::FXVariant;
using Rack = FX9Container<FX9ContainerMode::kDefault, false>;

constexpr float kRate = 48000.0f;
constexpr uint32_t kBlock = 64;
constexpr uint32_t kSlotParams = 523;
constexpr uint32_t kRouting = 1570;
constexpr uint32_t kEnable = 1571;
constexpr uint32_t kInGain = 1572;

// Slot ids, as the rack numbers slot c's.
uint32_t SlotId(uint32_t c, uint32_t id)
{
    return c * kSlotParams + id;
}
constexpr uint32_t kModuleType = 506;
constexpr uint32_t kBypass = 507;
constexpr uint32_t kFadeOnModuleChange = 510;
constexpr uint32_t kDryWet = 511;
constexpr uint32_t kRoutingMode = 520;
constexpr uint32_t kSendLevel = 521;

// "ModuleType" normalised for alternative k: the middle of its step.
float TypeValue(uint32_t k)
{
    return (static_cast<float>(k) + 0.5f) / 17.0f;
}

std::string NameOf(Rack& rack, uint32_t id)
{
    char text[256] = {};
    dsp::ParamNameWriter writer(text, sizeof(text));
    rack.GetParameterName(id, writer);
    return text;
}

struct RackRig
{
    RackRig()
    {
        rack = std::make_unique<Rack>(true);
        for (uint32_t i = 2; i < 8; ++i)
            harness.FillInput(i, 0.0f);
    }
    void Start() { rack->SetSampleRate(kBlock, kRate); }
    // Renders the signal through the rack; the outputs, block by block.
    void Run(const std::vector<float>& left, const std::vector<float>& right)
    {
        for (size_t start = 0; start < left.size(); start += kBlock)
        {
            for (uint32_t i = 0; i < kBlock; ++i)
            {
                harness.Input(0)[i] = start + i < left.size() ? left[start + i] : 0.0f;
                harness.Input(1)[i] = start + i < right.size() ? right[start + i] : 0.0f;
            }
            harness.Render(*rack, kBlock);
            outLeft.insert(outLeft.end(), harness.Output(0), harness.Output(0) + kBlock);
            outRight.insert(outRight.end(), harness.Output(1), harness.Output(1) + kBlock);
        }
    }
    void SetPlain(uint32_t id, float plain) { rack->SetParameterPlainValue(id, plain); }
    float Plain(uint32_t id)
    {
        dsp::ModuleParam* record = rack->GetParameterRecord(id);
        return record != nullptr ? record->GetPlainValue() : NAN;
    }

    std::unique_ptr<Rack> rack;
    ModuleHarness harness { 8, 2, kBlock };
    std::vector<float> outLeft;
    std::vector<float> outRight;
};

// The chorus of slot c as a plain delay of `ms`, fully wet: one voice, no sweep, no filters.
void MakeChorusADelay(RackRig& rig, uint32_t c, float ms)
{
    rig.rack->SetParameterValue(SlotId(c, kModuleType), TypeValue(FXVariant::kChorus));
    rig.SetPlain(SlotId(c, kDryWet), 1.0f);
    rig.SetPlain(SlotId(c, 94), ms); // Delay
    rig.SetPlain(SlotId(c, 95), 0.0f); // Depth
    rig.SetPlain(SlotId(c, 100), 1.0f); // Voices
    rig.rack->SetParameterValue(SlotId(c, 107), 0.0f); // LPFOn
    rig.rack->SetParameterValue(SlotId(c, 108), 0.0f); // HPFOn
}

TEST(EffectsRack, NumbersAndNamesEveryParameterAsBefore)
{
    Rack rack(true);
    ASSERT_EQ(rack.GetParameterCount(), 1573u);
    std::ifstream file(std::string(TARSYN_TEST_DATA_DIR) + "/effects-rack-parameter-names.txt");
    ASSERT_TRUE(file.good());
    std::string expected;
    uint32_t id = 0;
    while (std::getline(file, expected))
    {
        EXPECT_EQ(NameOf(rack, id), expected) << id;
        ++id;
    }
    EXPECT_EQ(id, 1573u);
    // The product's names the slot contents give.
    EXPECT_EQ(NameOf(rack, SlotId(1, 344 + 15)), "FX2_ParamEq_Gain3");
    EXPECT_EQ(NameOf(rack, SlotId(1, 408 + 61)), "FX2_Distortion_Filter_Slope");
}

TEST(EffectsRack, OffPassesTheInputBitForBitWhateverTheSlotsHold)
{
    RackRig rig;
    rig.rack->SetParameterValue(SlotId(0, kModuleType), TypeValue(FXVariant::kChorus));
    rig.rack->SetParameterValue(SlotId(1, kModuleType), TypeValue(FXVariant::kPhaser));
    rig.SetPlain(SlotId(0, kDryWet), 1.0f);
    rig.SetPlain(kInGain, 12.0f);
    rig.Start();
    const std::vector<float> left = Noise(4096, 1);
    const std::vector<float> right = Noise(4096, 2);
    rig.Run(left, right);
    EXPECT_EQ(rig.outLeft, left);
    EXPECT_EQ(rig.outRight, right);
}

TEST(EffectsRack, EmptySlotsGiveTheInputInEitherRoutingAtAnyInputGain)
{
    for (float routing : { 0.0f, 1.0f })
    {
        for (float decibels : { 0.0f, 6.0f, -12.0f, 40.0f })
        {
            SCOPED_TRACE(std::to_string(routing) + " routing, in gain " + std::to_string(decibels));
            RackRig rig;
            rig.rack->SetParameterValue(kEnable, 1.0f);
            rig.rack->SetParameterValue(kRouting, routing);
            rig.SetPlain(kInGain, decibels);
            rig.Start();
            const std::vector<float> left = Noise(2048, 3);
            const std::vector<float> right = Noise(2048, 4);
            rig.Run(left, right);
            EXPECT_NEAR(rig.rack->GetInGain(), std::pow(10.0, decibels / 20.0), 1e-5 * rig.rack->GetInGain());
            for (size_t i = 0; i < left.size(); ++i)
            {
                ASSERT_NEAR(rig.outLeft[i], left[i], 1e-6f) << i;
                ASSERT_NEAR(rig.outRight[i], right[i], 1e-6f) << i;
            }
        }
    }
}

TEST(EffectsRack, SerialChainsTheSlotsAndParallelAveragesThem)
{
    constexpr size_t kDelay = 480; // 10 ms
    constexpr size_t kSettled = 24000; // the chorus's delay and mix glide to their settings first
    // Two tones: the chorus's all-pass read of a delay a few millionths of a sample off 480
    // errs with the signal's slope, which white noise would make large.
    std::vector<float> in = Sine(440.0, kRate, 48000, 0.5);
    const std::vector<float> upper = Sine(1250.0, kRate, 48000, 0.4);
    for (size_t n = 0; n < in.size(); ++n)
        in[n] += upper[n];
    // Serial: the delaying chorus in the middle slot delays the whole chain.
    {
        RackRig rig;
        rig.rack->SetParameterValue(kEnable, 1.0f);
        MakeChorusADelay(rig, 1, 10.0f);
        rig.Start();
        rig.Run(in, in);
        for (size_t i = kSettled; i < in.size(); ++i)
            ASSERT_NEAR(rig.outLeft[i], in[i - kDelay], 2e-5f) << i;
    }
    // Parallel: (FX1's delayed copy + two untouched copies) / 3, the input gain undone.
    {
        RackRig rig;
        rig.rack->SetParameterValue(kEnable, 1.0f);
        rig.rack->SetParameterValue(kRouting, 1.0f);
        rig.SetPlain(kInGain, 6.0f);
        MakeChorusADelay(rig, 0, 10.0f);
        rig.Start();
        rig.Run(in, in);
        EXPECT_TRUE(rig.rack->IsParallel());
        for (size_t i = kSettled; i < in.size(); ++i)
            ASSERT_NEAR(rig.outRight[i], (2.0f * in[i] + in[i - kDelay]) / 3.0f, 2e-5f) << i;
    }
}

TEST(EffectsRack, SendRoutedSlotJoinsAfterTheChainAtItsSendLevel)
{
    struct Case
    {
        float routing;
        float sendDecibels;
    };
    const Case cases[] = {
        { 0.0f, 0.0f }, // chain + send at full level
        { 0.0f, -20.0f },
        { 1.0f, -20.0f }, // parallel: the send slot is one of three
    };
    const std::vector<float> in = Noise(9600, 6);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.routing) + " routing, send " + std::to_string(c.sendDecibels) + " dB");
        // What the delay renders fully wet on its own, over the rig's two runs, from the input
        // at the send level. The level scales the effect's input, not its output: the delay's
        // single-precision 20 Hz feedback high-pass amplifies its rounding by about 1.5e5 below
        // its cutoff, so the delay of a scaled input and the scaled delay of the input part by
        // up to 1e-4 at -20 dB, a slow drift that the same arithmetic on the same values avoids.
        const float send = std::pow(10.0f, c.sendDecibels / 20.0f);
        dsp::Delay reference;
        reference.SetParameterPlainValue(dsp::Delay::kWet, 1.0f);
        reference.SetParameterPlainValue(dsp::Delay::kVibratoMaxAmount, 15.0f);
        ModuleHarness referenceHarness(dsp::Delay::kInputCount, 2, kMeasureBlock);
        reference.SetSampleRate(kMeasureBlock, kRate);
        std::vector<float> twice;
        for (int pass = 0; pass < 2; ++pass)
            for (const float x : in)
                twice.push_back(send * x);
        const std::vector<float> delayed = RenderThrough(reference, referenceHarness, 0, 0, twice);
        RackRig rig;
        rig.rack->SetParameterValue(kEnable, 1.0f);
        rig.rack->SetParameterValue(kRouting, c.routing);
        // The delay in the middle slot, routed to the send bus.
        rig.rack->SetParameterValue(SlotId(1, kModuleType), TypeValue(FXVariant::kDelay));
        rig.rack->SetParameterValue(SlotId(1, kRoutingMode), 1.0f);
        rig.SetPlain(SlotId(1, kSendLevel), c.sendDecibels);
        rig.SetPlain(SlotId(1, kDryWet), 0.25f);
        // An insert-only effect with send routing asked for stays an insert.
        rig.rack->SetParameterValue(SlotId(2, kRoutingMode), 1.0f);
        rig.rack->SetParameterValue(SlotId(2, kModuleType), TypeValue(FXVariant::kChorus));
        rig.SetPlain(SlotId(2, kDryWet), 0.0f);
        rig.Start();
        // The chorus's mix glides from its first value to the slot's over the first blocks.
        rig.Run(in, in);
        rig.outLeft.clear();
        rig.Run(in, in);
        EXPECT_TRUE(rig.rack->Slot(1).IsSendRouted());
        EXPECT_FALSE(rig.rack->Slot(2).IsSendRouted());
        // Send routing runs the effect fully wet whatever "Dry_Wet" says; the insert follows it.
        EXPECT_FLOAT_EQ(rig.rack->GetParameterValue(SlotId(1, 21)), 1.0f); // Delay_Wet
        EXPECT_FLOAT_EQ(rig.rack->GetParameterValue(SlotId(2, 93)), 0.0f); // Chorus_DryWet
        // The send slot's share of the output, against the delay on its own at the send level.
        for (size_t i = 0; i < in.size(); ++i)
        {
            const float share = c.routing == 0.0f ? rig.outLeft[i] - in[i] : 3.0f * rig.outLeft[i] - 2.0f * in[i];
            ASSERT_NEAR(share, delayed[in.size() + i], 2e-6f) << i;
        }
    }
}

TEST(EffectsRack, SwitchedOffDropsEveryTailAndStartsAgainFromSilence)
{
    RackRig rig;
    rig.rack->SetParameterValue(kEnable, 1.0f);
    MakeChorusADelay(rig, 0, 20.0f);
    rig.SetPlain(SlotId(0, 97), 0.9f); // Feedback
    rig.Start();
    std::vector<float> impulse(kBlock, 0.0f);
    impulse[0] = 1.0f;
    rig.Run(impulse, impulse);
    const std::vector<float> silence(4800, 0.0f);
    rig.Run(silence, silence);
    float ringing = 0.0f;
    for (float x : rig.outLeft)
        ringing = std::max(ringing, std::fabs(x));
    ASSERT_GT(ringing, 0.1f) << "the feedback tail rings";

    rig.outLeft.clear();
    rig.rack->SetParameterValue(kEnable, 0.0f);
    rig.Run(std::vector<float>(kBlock, 0.0f), silence);
    rig.rack->SetParameterValue(kEnable, 1.0f);
    rig.Run(silence, silence);
    for (size_t i = 0; i < rig.outLeft.size(); ++i)
        ASSERT_EQ(rig.outLeft[i], 0.0f) << i;
}

TEST(EffectsRack, BypassedOrEmptySlotDoesNotRunItsEffect)
{
    RackRig rig;
    rig.rack->SetParameterValue(kEnable, 1.0f);
    MakeChorusADelay(rig, 0, 10.0f);
    rig.Start();
    dsp::Chorus& chorus = rig.rack->Slot(0).GetChild<FXVariant::kChorus>();
    const std::vector<float> in = Noise(kBlock, 7);
    auto ranThisBlock = [&] {
        chorus.mJustReset = true; // the parent clears it only after a run
        rig.Run(in, in);
        return !chorus.mJustReset;
    };
    EXPECT_TRUE(ranThisBlock());
    rig.rack->SetParameterValue(SlotId(0, kBypass), 1.0f);
    EXPECT_TRUE(ranThisBlock()) << "heard while the bypass crossfade runs";
    for (int b = 0; b < 60; ++b) // 80 ms, past the 50 ms crossfade
        rig.Run(in, in);
    EXPECT_FALSE(ranThisBlock());
    rig.outLeft.clear();
    rig.Run(in, in);
    EXPECT_EQ(rig.outLeft, in) << "bypassed at rest: the input, copied";

    rig.rack->SetParameterValue(SlotId(0, kBypass), 0.0f);
    rig.rack->SetParameterValue(SlotId(0, kModuleType), TypeValue(FXVariant::kBypassed));
    EXPECT_FALSE(ranThisBlock()) << "another alternative chosen";
}

TEST(EffectsRack, RateTypeSelectorsSetTheEffectsSyncAndRateType)
{
    struct Case
    {
        uint32_t selector; // slot id
        float value;
        uint32_t sync; // slot id of the sync switch
        uint32_t type; // slot id of the rate type
        float expectedSync;
        float expectedType;
    };
    const Case cases[] = {
        { 515, 2.0f / 3.0f, 27, 28, 1.0f, 1.0f }, // Delay: triplet
        { 515, 0.0f, 27, 28, 0.0f, 0.0f }, // free
        { 516, 1.0f, 165, 169, 1.0f, 2.0f }, // Phaser's oscillator: dotted
        { 518, 1.0f / 3.0f, 155, 156, 1.0f, 0.0f }, // Flanger's chorus: straight
        { 517, 1.0f, 501, 477, 1.0f, 2.0f }, // modelled flanger
        { 512, 2.0f / 3.0f, 373, 377, 1.0f, 1.0f }, // stereo panner's oscillator
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.selector);
        RackRig rig;
        rig.rack->SetParameterValue(SlotId(2, c.selector), c.value);
        EXPECT_FLOAT_EQ(rig.Plain(SlotId(2, c.sync)), c.expectedSync);
        EXPECT_FLOAT_EQ(rig.Plain(SlotId(2, c.type)), c.expectedType);
    }
    // The trance gate's selector is stored and drives nothing.
    RackRig rig;
    std::vector<float> before;
    for (uint32_t id = 0; id < kSlotParams; ++id)
        before.push_back(rig.rack->GetParameterValue(id));
    rig.rack->SetParameterValue(519, 1.0f);
    for (uint32_t id = 0; id < kSlotParams; ++id)
        EXPECT_EQ(rig.rack->GetParameterValue(id), id == 519 ? 1.0f : before[id]) << id;
}

TEST(EffectsRack, SlotsStartWithTheProductsRangesAndSettings)
{
    RackRig rig;
    Rack& rack = *rig.rack;
    for (uint32_t c = 0; c < 3; ++c)
    {
        SCOPED_TRACE(c);
        EXPECT_EQ(rig.Plain(SlotId(c, 508)), 1.0f); // CopyOnBypass
        EXPECT_EQ(rig.Plain(SlotId(c, 509)), 1.0f); // CrossfadeOnBypass
        EXPECT_EQ(rig.Plain(SlotId(c, 107)), 1.0f); // Chorus_LPFOn
        EXPECT_EQ(rig.Plain(SlotId(c, 108)), 0.0f); // Chorus_HPFOn
        EXPECT_NEAR(rig.Plain(SlotId(c, 105)), 10000.0f, 0.01f); // Chorus_LPFfc
        EXPECT_EQ(rig.Plain(SlotId(c, 31)), 15.0f); // Delay_VibratoMaxAmount
        EXPECT_EQ(rig.Plain(kInGain), 0.0f);
    }
    struct Range
    {
        uint32_t id;
        float min;
        float max;
    };
    const Range ranges[] = {
        { 94, 0.6f, 20.0f }, // Chorus_Delay
        { 96, 0.1f, 5.0f }, // Chorus_Freq
        { 162, 0.001f, 10.0f }, // Flanger_MinDelay
        { 150, 0.0f, 0.99f }, // Flanger_Chorus_Feedback
        { 190, 30.0f, 15000.0f }, // Phaser_Freq
        { 166, 0.05f, 10.0f }, // Phaser_LFO_RateUnSynced
        { 362, 50.0f, 500.0f }, // ParamEq_Cutoff1
        { 366, 1000.0f, 10000.0f }, // ParamEq_Cutoff5
        { 374, 0.1f, 20.0f }, // StereoPan_LFO_RateUnSynced
    };
    for (const Range& r : ranges)
    {
        SCOPED_TRACE(NameOf(rack, r.id));
        rack.SetParameterValue(r.id, 0.0f);
        EXPECT_NEAR(rig.Plain(r.id), r.min, 1e-5f * r.max);
        rack.SetParameterValue(r.id, 1.0f);
        EXPECT_NEAR(rig.Plain(r.id), r.max, 1e-5f * r.max);
    }
    struct Steps
    {
        uint32_t id;
        uint32_t count;
    };
    const Steps steps[] = {
        { 100, 3 }, // Chorus_Voices, 1..3
        { 167, 8 }, { 168, 24 }, // Phaser_LFO_RateSynced, AllRateSynced
        { 112, 8 }, { 113, 24 }, { 138, 8 }, // the modelled chorus's
        { 475, 9 }, { 476, 27 }, { 500, 9 }, // the modelled flanger's
        { 453, 15 }, // Distortion_Filter_Mode: one step per listed mode
        { 342, 3 }, // MultiModeFilter_Slope
    };
    for (const Steps& s : steps)
        EXPECT_EQ(rack.GetParameterRecord(s.id)->mStepCount, s.count) << NameOf(rack, s.id);
    EXPECT_EQ(rack.Slot(0).GetChild<FXVariant::kPhaser>().GetLfo().GetSyncedRates().size(), 8u);
    EXPECT_EQ(rack.Slot(0).GetChild<FXVariant::kFlangerVantreLite>().GetLfo().GetSyncedRates(),
        (std::vector<float> { 8.0f, 4.0f, 2.0f, 1.0f, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f }));
    const float modes[] = { 3.0f, 4.0f, 4.0f, 4.0f, 5.0f };
    for (uint32_t band = 0; band < 5; ++band)
    {
        EXPECT_EQ(rig.Plain(352 + band), modes[band]) << band; // ParamEq_Mode
        EXPECT_EQ(rig.Plain(347 + band), 1.0f) << band; // ParamEq_On
    }
    rack.SetParameterValue(100, 1.0f);
    EXPECT_EQ(rig.Plain(100), 3.0f);
    rack.SetParameterValue(342, 1.0f);
    EXPECT_EQ(rig.Plain(342), 36.0f);
}

TEST(EffectsRack, EveryEffectInEveryRoutingStaysCleanWithoutAllocating)
{
    constexpr float kValues[] = { 0.0f, 1.0f, 0.5f, -1.0f, 2.0f };
    constexpr float kInputs[] = { 0.0f, 1.0f, -1e5f };
    std::mt19937 random(99);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (uint32_t k = 0; k < 17; ++k)
    {
        SCOPED_TRACE("alternative " + std::to_string(k));
        RackRig rig;
        Rack& rack = *rig.rack;
        rig.Start();
        std::string why;
        auto render = [&](int blocks) {
            for (int b = 0; b < blocks; ++b)
            {
                ScopedAllocationCheck check;
                rig.harness.Render(rack, kBlock);
                if (check.Allocations() != 0)
                    return std::string("allocated while rendering");
                if (!rig.harness.OutputsAreClean(kBlock, why))
                    return why;
            }
            return std::string();
        };
        for (float input : kInputs)
        {
            for (uint32_t i = 0; i < 8; ++i)
            {
                rig.harness.SetInputActive(i, true);
                rig.harness.FillInput(i, i < 2 ? input : std::clamp(input, -1.0f, 1.0f));
            }
            auto configure = [&](auto value) {
                for (uint32_t id = 0; id < 1573; ++id)
                    rack.SetParameterValue(id, value());
                for (uint32_t c = 0; c < 3; ++c)
                {
                    rack.SetParameterValue(SlotId(c, kModuleType), TypeValue(c == 0 ? k : (k + 5 * c) % 17));
                    rack.SetParameterValue(SlotId(c, kFadeOnModuleChange), 0.0f);
                }
                rack.SetParameterValue(kEnable, 1.0f);
            };
            for (float value : kValues)
            {
                configure([value] { return value; });
                ASSERT_EQ(render(3), "") << "input " << input << ", every parameter " << value;
            }
            for (int round = 0; round < 6; ++round)
            {
                configure([&] { return unit(random); });
                ASSERT_EQ(render(3), "") << "input " << input << ", random round " << round;
            }
        }
        for (uint32_t i = 0; i < 8; ++i)
            rig.harness.FillInput(i, 0.0f);
        ASSERT_EQ(render(400), "") << "decay";
    }
}

TEST(EffectsRack, OctaverAndPannerTailsEndInExactSilenceAndSwitchBackClean)
{
    // Slot ids inside the alternatives: the octaver's own parameters from 78, the panner's from 402.
    constexpr uint32_t kOctaverMode = 78;
    constexpr uint32_t kOctaverTimeMs = 81;
    constexpr uint32_t kOctaverFeedback = 83;
    constexpr uint32_t kOctaverShift = 84;
    constexpr uint32_t kOctaverSync = 89;
    constexpr uint32_t kPanAmount = 402;
    constexpr uint32_t kPanLoMono = 403;
    constexpr uint32_t kPanPosition = 405;
    for (const uint32_t k : { uint32_t { FXVariant::kOctaverDelay }, uint32_t { FXVariant::kStereoPan } })
    {
        SCOPED_TRACE("alternative " + std::to_string(k));
        RackRig rig;
        rig.rack->SetParameterValue(SlotId(0, kModuleType), TypeValue(k));
        rig.rack->SetParameterValue(SlotId(0, kFadeOnModuleChange), 0.0f);
        rig.rack->SetParameterValue(kEnable, 1.0f);
        rig.SetPlain(SlotId(0, kDryWet), 1.0f);
        rig.SetPlain(SlotId(0, kOctaverMode), 1.0f);
        rig.SetPlain(SlotId(0, kOctaverSync), 0.0f);
        rig.SetPlain(SlotId(0, kOctaverTimeMs), 30.0f);
        rig.SetPlain(SlotId(0, kOctaverFeedback), 0.5f);
        rig.SetPlain(SlotId(0, kOctaverShift), 7.0f);
        rig.SetPlain(SlotId(0, kPanAmount), 1.0f);
        rig.SetPlain(SlotId(0, kPanLoMono), 1.0f);
        rig.SetPlain(SlotId(0, kPanPosition), 0.7f);
        rig.Start();
        std::vector<float> noise = Noise(24000, 3);
        rig.Run(noise, noise);
        ASSERT_GT(Rms(rig.outLeft, 12000), 0.01);
        rig.outLeft.clear();
        rig.outRight.clear();
        rig.Run(std::vector<float>(48000 * 8, 0.0f), {});
        EXPECT_TRUE(IsClean(rig.outLeft, 8.0f) && IsClean(rig.outRight, 8.0f));
        const std::vector<float> tailLeft(rig.outLeft.end() - 48000, rig.outLeft.end());
        const std::vector<float> tailRight(rig.outRight.end() - 48000, rig.outRight.end());
        EXPECT_EQ(Peak(tailLeft), 0.0);
        EXPECT_EQ(Peak(tailRight), 0.0);

        // Away and back again, with sound through it: clean, then silent again.
        rig.rack->SetParameterValue(SlotId(0, kModuleType), TypeValue(FXVariant::kBypassed));
        rig.Run(noise, noise);
        rig.rack->SetParameterValue(SlotId(0, kModuleType), TypeValue(k));
        rig.outLeft.clear();
        rig.outRight.clear();
        rig.Run(noise, noise);
        rig.Run(std::vector<float>(48000 * 8, 0.0f), {});
        EXPECT_TRUE(IsClean(rig.outLeft, 8.0f) && IsClean(rig.outRight, 8.0f));
        EXPECT_EQ(Peak(std::vector<float>(rig.outLeft.end() - 48000, rig.outLeft.end())), 0.0);
    }
}

} // namespace
} // namespace Orvessa::Test
