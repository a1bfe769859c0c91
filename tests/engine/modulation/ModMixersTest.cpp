// The bank of modulation mixers: its parameter records and names, the panel's operator table,
// per-voice and shared rendering, voice lists, and contexts of the wrong shape.

#include "engine/modulation/ModMixers.h"

#include "engine/framework/ParamNameWriter.h"
#include "support/AllocationCounter.h"
#include "support/ModuleHarness.h"
#include "support/ParameterNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using Orvessa::dsp::Combinate;
using Orvessa::dsp::CombinateOperation;
using Orvessa::engine::VoiceList;
using Orvessa::Processor::ModMixers;
using Orvessa::Test::ModuleHarness;

namespace {

constexpr float kRate = 44100.0f;
constexpr uint32_t kFrames = 44;
constexpr uint32_t kSharedGroup = 8;

struct BankRig
{
    ModMixers bank { "ModMixer" };
    ModuleHarness harness { 27, 9, 64 };

    BankRig() { bank.SetSampleRate(kFrames, kRate); }

    void SetGroup(uint32_t group, float a, float b)
    {
        harness.FillInput(3 * group, a);
        harness.FillInput(3 * group + 1, b);
    }
    // Prepares the bank, renders it and clears its flags, as the routing handler does.
    void Run()
    {
        harness.Render(bank, kFrames);
    }
    float Out(uint32_t group) { return harness.Output(group)[0]; }
    void MarkOutputs(float value)
    {
        for (uint32_t g = 0; g < 9; ++g)
            harness.Output(g)[0] = value;
    }
};

float CopyOperation(ModMixers& bank, uint32_t copy)
{
    return bank.GetClone(copy)->GetParameterRecord(Combinate::kOperation)->GetPlainValue();
}

} // namespace

TARSYN_REGISTER_MODULE_SWEEP(ModMixers,
    { "ModMixers", [] { return std::make_unique<ModMixers>("ModMixer"); }, ModMixers::kParamCount, 0 });

TEST(ModMixers, LaysOutSeventyRecordsUnchangedAndPerVoice)
{
    ModMixers bank("ModMixer");
    EXPECT_EQ(bank.GetParameterCount(), 70u);
    EXPECT_EQ(bank.mNumInputs, 27u);
    EXPECT_EQ(bank.mNumOutputs, 9u);
    EXPECT_TRUE(bank.mIsPoly);
    EXPECT_TRUE(std::all_of(bank.mDirty.begin(), bank.mDirty.end(), [](uint8_t d) { return d == 0; }));
    for (uint32_t v = 0; v < 8; ++v)
        EXPECT_EQ(bank.GetClone(v)->mName, "Combinate");

    EXPECT_EQ(TestSupport::ParameterNameOf(bank, 0), "ModMixer_Combinate_MapFunction_LastActivePointIndex");
    EXPECT_EQ(TestSupport::ParameterNameOf(bank, 66), "ModMixer_Combinate_Operation");
    EXPECT_EQ(TestSupport::ParameterNameOf(bank, 67), "ModMixer_Combinate_Amount");
    EXPECT_EQ(TestSupport::ParameterNameOf(bank, 68), "ModMixer_Combinate_BipolarRemap");
    EXPECT_EQ(TestSupport::ParameterNameOf(bank, 69), "ModMixer_Operator");
    EXPECT_EQ(TestSupport::ParameterNameOf(bank, 70), "");

    // Records 0-68 carry the copies' definitions as construction leaves them.
    EXPECT_EQ(bank.GetParameterRecord(0)->GetPlainValue(), 2.0f);
    EXPECT_EQ(bank.GetParameterRecord(3)->GetPlainValue(), 1.0f);
    bank.SetParameterValue(ModMixers::kOperator, 1.0f);
    EXPECT_EQ(bank.GetParameterRecord(ModMixers::kOperator)->GetPlainValue(), 6.0f);

    EXPECT_FALSE(bank.SetParameterValue(70, 0.5f));
    EXPECT_FALSE(bank.SetParameterPlainValue(70, 1.0f));
}

TEST(ModMixers, OperatorSelectsTheOperationOfEveryCopy)
{
    struct Case
    {
        float operatorValue;
        CombinateOperation operation;
    };
    const std::vector<Case> table = { { 0, CombinateOperation::Multiply }, { 1, CombinateOperation::Subtract },
        { 2, CombinateOperation::Divide }, { 3, CombinateOperation::Crossfade }, { 4, CombinateOperation::Lag },
        { 5, CombinateOperation::Add }, { 6, CombinateOperation::Maximum }, { 7, CombinateOperation::Multiply },
        { 12, CombinateOperation::Multiply }, { -4, CombinateOperation::Multiply },
        { std::nanf(""), CombinateOperation::Multiply }, { 3.9f, CombinateOperation::Crossfade } };
    for (const Case& c : table)
    {
        BankRig rig;
        rig.Run();
        // Something no operator selects, so that every write shows.
        rig.bank.SetParameterPlainValue(ModMixers::kOperation, 8.0f);
        rig.bank.SetParameterPlainValue(ModMixers::kOperator, c.operatorValue);
        rig.bank.mDirty[ModMixers::kOperator] = 1; // a NaN write raises no flag by itself
        rig.Run();
        for (uint32_t v = 0; v < 8; ++v)
            EXPECT_EQ(CopyOperation(rig.bank, v), static_cast<float>(c.operation)) << c.operatorValue << " copy " << v;
        EXPECT_EQ(rig.bank.GetParameterRecord(ModMixers::kOperation)->GetPlainValue(), static_cast<float>(c.operation));
    }
}

TEST(ModMixers, OperatorReachesTheCopiesOnlyInTheNextBlock)
{
    BankRig rig;
    rig.Run(); // the first block applies the default operator: Multiply
    EXPECT_EQ(CopyOperation(rig.bank, 3), static_cast<float>(CombinateOperation::Multiply));
    rig.bank.SetParameterValue(ModMixers::kOperator, 5.5f / 7.0f);
    EXPECT_EQ(CopyOperation(rig.bank, 3), static_cast<float>(CombinateOperation::Multiply));
    rig.Run();
    EXPECT_EQ(CopyOperation(rig.bank, 3), static_cast<float>(CombinateOperation::Add));
    // A later direct write of "Operation" stands until "Operator" changes again.
    rig.bank.SetParameterPlainValue(ModMixers::kOperation, 7.0f);
    rig.Run();
    EXPECT_EQ(CopyOperation(rig.bank, 3), 7.0f);
}

TEST(ModMixers, OperatorExamplesGiveTheirLimitedValues)
{
    struct Case
    {
        float operatorValue;
        float in0;
        float in1;
        float amount;
        float expected;
    };
    for (const Case& c : std::vector<Case> { { 5, 1, 1, 1, 1.0f }, { 0, 1, 1, 1, 1.0f }, { 1, 1, 1, 1, 0.0f },
             { 2, 0.5f, 0, 0, 1.0f }, { 3, 0.2f, 0.6f, 0.5f, 0.4f }, { 6, -0.3f, 0.9f, 0.25f, 0.25f } })
    {
        BankRig rig;
        rig.bank.SetParameterPlainValue(ModMixers::kOperator, c.operatorValue);
        rig.bank.SetParameterPlainValue(ModMixers::kAmount, c.amount);
        rig.bank.SetSampleRate(kFrames, kRate);
        for (uint32_t g = 0; g < 9; ++g)
            rig.SetGroup(g, c.in0, c.in1);
        rig.Run();
        for (uint32_t v = 0; v < 8; ++v)
            EXPECT_NEAR(rig.Out(v), c.expected, 1e-6f) << "operator " << c.operatorValue << " voice " << v;
    }
}

TEST(ModMixers, PerVoiceEachCopyCombinesItsOwnGroup)
{
    BankRig rig;
    rig.bank.SetParameterPlainValue(ModMixers::kOperator, 3.0f); // crossfade
    rig.bank.SetParameterPlainValue(ModMixers::kAmount, 0.25f);
    rig.bank.SetSampleRate(kFrames, kRate);
    for (uint32_t v = 0; v < 8; ++v)
        rig.SetGroup(v, 0.1f * static_cast<float>(v), -0.5f);
    rig.MarkOutputs(9.0f);
    rig.Run();
    for (uint32_t v = 0; v < 8; ++v)
        EXPECT_NEAR(rig.Out(v), 0.1f * v + 0.25f * (-0.5f - 0.1f * v), 1e-6f) << v;
    EXPECT_EQ(rig.Out(kSharedGroup), 9.0f);

    // Each voice's amount input modulates only that voice.
    rig.harness.SetInputActive(3 * 5 + 2, true);
    rig.harness.FillInput(3 * 5 + 2, 0.75f);
    rig.bank.SetSampleRate(kFrames, kRate);
    rig.Run();
    EXPECT_NEAR(rig.Out(5), 0.5f + 1.0f * (-0.5f - 0.5f), 1e-6f);
    EXPECT_NEAR(rig.Out(4), 0.4f + 0.25f * (-0.5f - 0.4f), 1e-6f);
}

TEST(ModMixers, SharedModeRunsCopyZeroAloneAndTheOthersResume)
{
    BankRig rig;
    rig.bank.SetParameterPlainValue(ModMixers::kOperator, 3.0f); // crossfade from 0 to 1 gives the amount
    rig.bank.SetSampleRate(kFrames, kRate);
    for (uint32_t g = 0; g < 9; ++g)
        rig.SetGroup(g, 0.0f, 1.0f);
    rig.Run(); // every copy snaps its amount to 0

    const double step = 44.0 / 441.0;
    rig.bank.SetParameterPlainValue(ModMixers::kAmount, 1.0f);
    rig.bank.mIsPoly = false;
    rig.MarkOutputs(9.0f);
    for (int block = 1; block <= 3; ++block)
    {
        rig.Run();
        EXPECT_NEAR(rig.Out(kSharedGroup), block * step, 1e-5) << block;
    }
    for (uint32_t v = 0; v < 8; ++v)
        EXPECT_EQ(rig.Out(v), 9.0f) << v;

    rig.bank.mIsPoly = true;
    rig.Run();
    EXPECT_NEAR(rig.Out(0), 4 * step, 1e-5);
    for (uint32_t v = 1; v < 8; ++v)
        EXPECT_NEAR(rig.Out(v), step, 1e-5) << v;
}

TEST(ModMixers, VoiceListsAndContextsOfTheWrongShape)
{
    BankRig rig;
    rig.bank.SetParameterPlainValue(ModMixers::kOperator, 5.0f); // sum
    rig.bank.SetParameterPlainValue(ModMixers::kAmount, 1.0f);
    rig.bank.SetSampleRate(kFrames, kRate);
    for (uint32_t g = 0; g < 9; ++g)
        rig.SetGroup(g, 0.5f, 0.25f);

    // 18 inputs and 9 outputs per voice: nothing is computed.
    rig.MarkOutputs(9.0f);
    Orvessa::BlockSpec& block = rig.harness.Block(kFrames);
    block.inputCount = 18;
    EXPECT_TRUE(rig.bank.PrepareBlock(block));
    EXPECT_FALSE(rig.bank.ProcessBlock(block));
    for (uint32_t g = 0; g < 9; ++g)
        EXPECT_EQ(rig.Out(g), 9.0f);
    block.inputCount = 27;

    // The handler renders the listed voices only.
    const uint32_t voices[] = { 6, 2 };
    rig.bank.PrepareBlock(block);
    rig.bank.ProcessVoices(block, VoiceList { 2, voices });
    rig.bank.SetDirty(false);
    for (uint32_t g = 0; g < 9; ++g)
        EXPECT_EQ(rig.Out(g), g == 6 || g == 2 ? 0.375f : 9.0f) << g;

    EXPECT_NO_ALLOCATION(rig.bank.PrepareBlock(block), rig.bank.ProcessVoices(block, VoiceList { 2, voices }),
        rig.bank.ProcessBlock(block));
}
