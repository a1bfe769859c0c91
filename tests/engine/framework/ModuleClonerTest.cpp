// The module cloner: copies that share one parameter set, dispersion slots and their seeds,
// channel groups per copy, rendering all copies or a voice list, and the mono/poly switch.

#include "engine/framework/ModuleCloner.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/framework/AlignedFloatVector.h"
#include "engine/framework/ModuleContainer.h"
#include "support/AllocationCounter.h"
#include "support/ModuleHarness.h"
#include "support/ParameterNames.h"
#include "tests/engine/framework/FrameworkTestModules.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

using Orvessa::BlockSpec;
using Orvessa::dsp::ModuleParam;
using Orvessa::dsp::ParamNameWriter;
using Orvessa::engine::ClonerMode;
using Orvessa::engine::DispersionSlot;
using Orvessa::engine::ModuleCloner;
using Orvessa::engine::TableDisperser;
using Orvessa::engine::VoiceList;
using Orvessa::Test::ProbeUnit;
namespace Mapping = Orvessa::MappingTools;

namespace {

// A voice module of 7 inputs and 1 output whose parameter 3 takes dispersion values; its output
// is Level + __Disp + (its inputs' first samples) + 1, so each copy's output shows its values.
class VoiceUnit : public ProbeUnit
{
public:
    VoiceUnit()
        : ProbeUnit("", {}, 7, 1)
    {
        AddParameter(ModuleParam::InitLinear("Level"));
        AddParameter(ModuleParam::InitContinuous("Tone", Mapping::kCodeX, false, 20, 20000, 2, 0.5f));
        AddParameter(ModuleParam::InitStepped("Mode", 4, 0.0f, 1.0f));
        AddParameter(ModuleParam::InitLinear("__Disp"));
    }
    bool ProcessBlock(BlockSpec& block) override
    {
        ++mProcessCount;
        float value = GetParameterPlainValue(0) + GetParameterPlainValue(3) + 1.0f;
        for (uint32_t i = 0; i < block.inputCount; ++i)
            value += block.inputs[i][0];
        for (uint32_t f = 0; f < block.frameCount; ++f)
            block.outputs[0][f] = value;
        return true;
    }
};

// Two inputs, one output, like the switchable generators.
class SharedUnit : public ProbeUnit
{
public:
    SharedUnit() : ProbeUnit("", { "Rate", "Depth" }, 2, 1) {}
};

// Copies named by their type, as some envelopes are.
class NamedUnit : public ProbeUnit
{
public:
    NamedUnit() : ProbeUnit("ADSRDisp", { "Attack", "Decay" }, 0, 1) {}
};

class RecordingDisperser : public TableDisperser
{
public:
    explicit RecordingDisperser(std::vector<float> values) : TableDisperser(std::move(values)) {}
    void Update(uint32_t seed) override { seeds.push_back(seed); }
    std::vector<uint32_t> seeds;
};

const std::vector<float> kTable = { 0.0f, 0.02f, -0.04f, -0.09f, 0.05f, -0.07f, 0.1f, -0.04f };

using VoiceBank = ModuleCloner<VoiceUnit, 8, ClonerMode::PolyOnly, 2>;
using SharedBank = ModuleCloner<SharedUnit, 8, ClonerMode::MonoOrPoly, 0>;

std::unique_ptr<VoiceBank> MakeVoiceBank(std::string name = "VCO1", std::vector<float> second = { 0.5f, 0.25f },
    RecordingDisperser** recorder = nullptr)
{
    auto first = std::make_unique<RecordingDisperser>(kTable);
    if (recorder != nullptr)
        *recorder = first.get();
    VoiceBank::DispersionSlots slots = { DispersionSlot { 3, std::move(first) },
        DispersionSlot { 1, std::make_unique<TableDisperser>(std::move(second)) } };
    return std::make_unique<VoiceBank>(std::move(name), std::move(slots));
}

// Channel lists of `groups` groups for a module of `in` inputs and `out` outputs; input k of
// group g holds 10 * g + k, outputs hold -1 until written.
struct ClonerChannels
{
    ClonerChannels(uint32_t inputs, uint32_t outputs, uint32_t inPerGroup = 1, uint32_t frames = 8)
        : harness(inputs, outputs, frames)
    {
        for (uint32_t i = 0; i < inputs; ++i)
            harness.FillInput(i, static_cast<float>(10 * (i / (inPerGroup == 0 ? 1 : inPerGroup)) + i % (inPerGroup == 0 ? 1 : inPerGroup)));
        for (uint32_t o = 0; o < outputs; ++o)
            std::fill(harness.Output(o), harness.Output(o) + frames, -1.0f);
        block = &harness.Block(frames);
    }
    Orvessa::Test::ModuleHarness harness;
    BlockSpec* block;
};

} // namespace

TEST(ModuleCloner, ConstructionCopiesRecordsAddsSeedsAndAppliesDispersion)
{
    RecordingDisperser* recorder = nullptr;
    auto bank = MakeVoiceBank("VCO1", { 0.5f, 0.25f }, &recorder);
    EXPECT_EQ(bank->mNumInputs, 56u);
    EXPECT_EQ(bank->mNumOutputs, 8u);
    EXPECT_TRUE(bank->mIsPoly);
    EXPECT_TRUE(bank->mJustReset);
    ASSERT_EQ(bank->mParams.size(), 6u);
    EXPECT_EQ(bank->mDirty, std::vector<uint8_t>(6, 0));

    const ModuleParam& tone = bank->mVoices[0].mParams[1];
    EXPECT_EQ(bank->mParams[1].mName, "Tone");
    EXPECT_EQ(bank->mParams[1].mType, tone.mType);
    EXPECT_EQ(bank->mParams[1].mHigh, 20000.0f);
    EXPECT_FLOAT_EQ(bank->mParams[1].NormalizedToPlain(0.5f), tone.NormalizedToPlain(0.5f));
    EXPECT_EQ(bank->mParams[2].mStepCount, 4.0f);

    for (uint32_t s = 0; s < 2; ++s)
    {
        const ModuleParam& seed = bank->mParams[4 + s];
        EXPECT_EQ(seed.mName, "DispersionSeed" + std::to_string(s + 1));
        EXPECT_EQ(seed.mType, ModuleParam::kTypeStepped);
        EXPECT_EQ(seed.mStepCount, 100.0f);
        EXPECT_EQ(seed.mNormalized, 0.0f);
        EXPECT_EQ(seed.mPlain, 0.0f);
    }

    // Table values per copy; a short table gives 0.0 past its end. No seed was heard.
    for (uint32_t j = 0; j < 8; ++j)
    {
        EXPECT_FLOAT_EQ(bank->mVoices[j].GetParameterPlainValue(3), kTable[j]) << j;
        EXPECT_FLOAT_EQ(bank->mVoices[j].GetParameterPlainValue(1), j == 0 ? 0.5f : j == 1 ? 0.25f : 0.0f) << j;
    }
    EXPECT_TRUE(recorder->seeds.empty());

    // An empty table becomes N zeros, and every copy is written 0.0.
    VoiceBank::DispersionSlots slots = { DispersionSlot { 3, std::make_unique<TableDisperser>() },
        DispersionSlot { 0, std::make_unique<TableDisperser>() } };
    VoiceBank zeros("", std::move(slots));
    EXPECT_EQ(zeros.mDispersion[0].disperser->Size(), 8u);
    for (const VoiceUnit& copy : zeros.mVoices)
        EXPECT_EQ(copy.mParams[3].mLastSet, ModuleParam::kPlainSetLast);

    // A mono-capable cloner has a shared channel group after the copies' groups.
    SharedBank shared("TarsynLFO1");
    EXPECT_EQ(shared.mNumInputs, 18u);
    EXPECT_EQ(shared.mNumOutputs, 9u);
    EXPECT_EQ(shared.mParams.size(), 2u);
}

TEST(ModuleCloner, ParameterWritesReachEveryCopy)
{
    auto bank = MakeVoiceBank();
    EXPECT_TRUE(bank->SetParameterValue(0, 0.5f));
    for (const VoiceUnit& copy : bank->mVoices)
    {
        EXPECT_EQ(copy.mParams[0].mNormalized, 0.5f);
        EXPECT_EQ(copy.mDirty[0], 1);
    }
    EXPECT_EQ(bank->GetParameterValue(0), 0.5f);
    EXPECT_EQ(bank->mDirty[0], 1);
    EXPECT_EQ(bank->mParams[0].mLastSet, ModuleParam::kNormalizedSetLast);

    // Plain writes go to the copies' plain writes; the cloner keeps the conversion it compared with.
    bank->SetDirty(false);
    EXPECT_TRUE(bank->SetParameterPlainValue(1, 1000.0f));
    for (const VoiceUnit& copy : bank->mVoices)
        EXPECT_EQ(copy.mParams[1].mPlain, 1000.0f);
    EXPECT_EQ(bank->mDirty[1], 1);
    EXPECT_EQ(bank->mParams[1].mLastSet, ModuleParam::kPlainSetLast);

    // The same value again, or NaN, raises no flag; the copies' flags are theirs.
    bank->SetDirty(false);
    bank->SetParameterValue(0, 0.5f);
    bank->SetParameterValue(2, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(bank->mDirty, std::vector<uint8_t>(6, 0));
    EXPECT_EQ(bank->mVoices[5].mDirty[0], 1);

    // One past the last parameter: refused, and no copy changes.
    EXPECT_FALSE(bank->SetParameterValue(6, 0.9f));
    EXPECT_FALSE(bank->SetParameterPlainValue(6, 0.9f));
    EXPECT_FALSE(bank->SetParameterValue(std::numeric_limits<uint32_t>::max(), 0.9f));
    EXPECT_EQ(bank->GetParameterValue(6), 0.0f);
    for (const VoiceUnit& copy : bank->mVoices)
        EXPECT_EQ(copy.mParams[0].mNormalized, 0.5f);
}

TEST(ModuleCloner, SeedChangeReappliesTheTableToEveryCopy)
{
    RecordingDisperser* recorder = nullptr;
    auto bank = MakeVoiceBank("VCO1", { 0.5f, 0.25f }, &recorder);
    const uint32_t seed1 = 4;

    // A write of the dispersed parameter gives every copy the same value...
    bank->SetParameterValue(3, 0.3f);
    for (VoiceUnit& copy : bank->mVoices)
        EXPECT_FLOAT_EQ(copy.GetParameterPlainValue(3), 0.3f);
    // ...which a seed write of the value it holds does not undo.
    bank->SetParameterValue(seed1, 0.0f);
    EXPECT_TRUE(recorder->seeds.empty());
    EXPECT_FLOAT_EQ(bank->mVoices[2].GetParameterPlainValue(3), 0.3f);

    // Any change of the seed puts the table back, the seed being its stepped plain value.
    struct Case
    {
        float normalized;
        uint32_t seed;
    };
    for (const Case& c : { Case { 0.5f, 50u }, Case { 1.0f, 99u }, Case { 0.014f, 1u } })
    {
        bank->SetDirty(false);
        bank->SetParameterValue(3, 0.3f);
        recorder->seeds.clear();
        bank->SetParameterValue(seed1, c.normalized);
        EXPECT_EQ(recorder->seeds, std::vector<uint32_t> { c.seed }) << c.normalized;
        for (uint32_t j = 0; j < 8; ++j)
            EXPECT_FLOAT_EQ(bank->mVoices[j].GetParameterPlainValue(3), kTable[j]) << j;
        // The seed itself never reaches a copy.
        EXPECT_EQ(bank->mVoices[0].mParams.size(), 4u);
    }

    // The second slot only: its short table gives the missing copies 0.0.
    bank->SetParameterValue(1, 0.9f);
    bank->SetParameterPlainValue(seed1 + 1, 42.7f);
    for (uint32_t j = 0; j < 8; ++j)
        EXPECT_FLOAT_EQ(bank->mVoices[j].GetParameterPlainValue(1), j == 0 ? 0.5f : j == 1 ? 0.25f : 0.0f) << j;
    EXPECT_EQ(bank->mParams[seed1 + 1].mPlain, 42.7f);

    // While the seed's flag is set, writing it again re-applies.
    recorder->seeds.clear();
    bank->SetParameterValue(seed1, 0.014f);
    EXPECT_EQ(recorder->seeds.size(), 1u);

    // Out-of-range seed values convert without overflow.
    for (float wild : { -5.0f, 1e30f, std::numeric_limits<float>::quiet_NaN() })
        EXPECT_TRUE(bank->SetParameterPlainValue(seed1, wild));
}

TEST(ModuleCloner, NamesParametersThroughCopyZero)
{
    auto bank = MakeVoiceBank("VCO1");
    auto bare = MakeVoiceBank("");
    ModuleCloner<NamedUnit, 8, ClonerMode::PolyOnly, 0> envelope("InitialLevelEnv1");
    ModuleCloner<NamedUnit, 4, ClonerMode::PolyOnly, 0> mixers(
        "Mixers", {}, [] {
            std::vector<ModuleParam> extra;
            extra.push_back(ModuleParam::InitStepped("Operator", 7, 0.0f, 1.0f));
            return extra;
        }());

    EXPECT_EQ(TestSupport::ParameterNameOf(*bank, 0), "VCO1_Level");
    EXPECT_EQ(TestSupport::ParameterNameOf(*bank, 3), "VCO1___Disp");
    EXPECT_EQ(TestSupport::ParameterNameOf(*bank, 4), "VCO1_DispersionSeed1");
    EXPECT_EQ(TestSupport::ParameterNameOf(*bank, 5), "VCO1_DispersionSeed2");
    EXPECT_EQ(TestSupport::ParameterNameOf(*bank, 6), "");
    EXPECT_EQ(TestSupport::ParameterNameOf(*bare, 1), "Tone");
    EXPECT_EQ(TestSupport::ParameterNameOf(*bare, 4), "DispersionSeed1");
    EXPECT_EQ(TestSupport::ParameterNameOf(envelope, 1), "InitialLevelEnv1_ADSRDisp_Decay");
    EXPECT_EQ(TestSupport::ParameterNameOf(mixers, 2), "Mixers_Operator");

    // Added parameters stay with the cloner.
    EXPECT_TRUE(mixers.SetParameterValue(2, 0.5f));
    EXPECT_EQ(mixers.mVoices[0].mParams.size(), 2u);
    EXPECT_EQ(mixers.GetParameterValue(2), 0.5f);
}

TEST(ModuleCloner, MirrorsOnlyTheFirstParametersWhenLimited)
{
    // Two of the probe's four parameters, then the seed; dispersion still reaches parameter 3.
    ModuleCloner<VoiceUnit, 8, ClonerMode::PolyOnly, 1, 2> bank(
        "Limited", { DispersionSlot { 3, std::make_unique<TableDisperser>(kTable) } });
    EXPECT_EQ(bank.GetParameterCount(), 3u);
    EXPECT_EQ(TestSupport::ParameterNameOf(bank, 1), "Limited_Tone");
    EXPECT_EQ(TestSupport::ParameterNameOf(bank, 2), "Limited_DispersionSeed1");
    EXPECT_FLOAT_EQ(bank.mVoices[6].GetParameterPlainValue(3), kTable[6]);

    // Index 2 is the seed, never the copies' "Mode".
    bank.SetParameterValue(2, 0.9f);
    EXPECT_EQ(bank.mVoices[0].mParams[2].mNormalized, 0.0f);
    EXPECT_FALSE(bank.SetParameterValue(3, 0.5f));

    ModuleCloner<VoiceUnit, 2, ClonerMode::PolyOnly, 0, 0> none("None");
    EXPECT_EQ(none.GetParameterCount(), 0u);
    EXPECT_FALSE(none.SetParameterValue(0, 0.5f));
    EXPECT_EQ(none.mVoices[0].mParams[0].mNormalized, 0.0f);
}

TEST(ModuleCloner, PreparationAndActivationReachEveryCopy)
{
    std::vector<std::string> journal;
    auto bank = MakeVoiceBank();
    for (VoiceUnit& copy : bank->mVoices)
    {
        copy.mJournal = &journal;
        copy.mName = "copy";
    }
    bank->SetSampleRate(64, 96000.0f);
    EXPECT_EQ(journal.size(), 16u);
    for (const VoiceUnit& copy : bank->mVoices)
    {
        EXPECT_EQ(copy.mPreparedBlockSize, 64u);
        EXPECT_EQ(copy.mPreparedRate, 96000.0f);
        EXPECT_TRUE(copy.mJustReset);
        EXPECT_EQ(copy.mDirty, std::vector<uint8_t>(4, 1));
    }
    EXPECT_EQ(bank->mDirty, std::vector<uint8_t>(6, 1));

    // Deactivation resets without marking anything changed; the dispersion values stay.
    bank->SetDirty(false);
    journal.clear();
    for (VoiceUnit& copy : bank->mVoices)
        copy.SetDirty(false);
    bank->SetActive(false);
    EXPECT_EQ(journal, std::vector<std::string>(8, "copy ResetState false"));
    EXPECT_EQ(bank->mDirty, std::vector<uint8_t>(6, 0));
    EXPECT_EQ(bank->mVoices[7].mDirty, std::vector<uint8_t>(4, 0));
    bank->SetActive(true);
    EXPECT_EQ(bank->mDirty, std::vector<uint8_t>(6, 1));
    EXPECT_EQ(bank->mVoices[7].mDirty, std::vector<uint8_t>(4, 1));

    journal.clear();
    bank->Reset();
    EXPECT_EQ(journal, std::vector<std::string>(8, "copy Reset"));
    for (uint32_t j = 0; j < 8; ++j)
        EXPECT_FLOAT_EQ(bank->mVoices[j].GetParameterPlainValue(3), kTable[j]);
}

TEST(ModuleCloner, ProcessBlockRunsEachCopyOnItsChannelGroup)
{
    auto bank = MakeVoiceBank();
    bank->SetSampleRate(8, 48000.0f);
    bank->SetParameterValue(0, 0.5f);

    ClonerChannels channels(56, 8, 7);
    EXPECT_TRUE(bank->ProcessBlock(*channels.block));
    for (uint32_t g = 0; g < 8; ++g)
    {
        // Inputs of group g: 10g + 0 ... 10g + 6.
        const float inputs = 70.0f * static_cast<float>(g) + 21.0f;
        EXPECT_FLOAT_EQ(channels.harness.Output(g)[7], 0.5f + kTable[g] + inputs + 1.0f) << g;
        EXPECT_FALSE(bank->mVoices[g].mJustReset);
        EXPECT_EQ(bank->mVoices[g].mDirty, std::vector<uint8_t>(4, 0));
    }
    // The cloner's own flags are its owner's to clear.
    EXPECT_EQ(bank->mDirty[0], 1);
    EXPECT_TRUE(bank->mJustReset);

    // Only exactly 56 inputs and 8 outputs: otherwise nothing is prepared or rendered.
    for (auto [inputs, outputs] : { std::pair { 56u, 7u }, std::pair { 55u, 8u }, std::pair { 57u, 8u }, std::pair { 56u, 9u } })
    {
        auto other = MakeVoiceBank();
        other->SetSampleRate(8, 48000.0f);
        ClonerChannels wrong(inputs, outputs, 7);
        EXPECT_FALSE(other->ProcessBlock(*wrong.block)) << inputs << "/" << outputs;
        for (const VoiceUnit& copy : other->mVoices)
        {
            EXPECT_EQ(copy.mPrepareCount, 0);
            EXPECT_TRUE(copy.mJustReset);
        }
    }

    // A copy that declines its block is skipped and keeps its flags; the others still run.
    auto declining = MakeVoiceBank();
    declining->SetSampleRate(8, 48000.0f);
    declining->mVoices[3].mAcceptBlocks = false;
    ClonerChannels again(56, 8, 7);
    EXPECT_FALSE(declining->ProcessBlock(*again.block));
    EXPECT_EQ(again.harness.Output(3)[0], -1.0f);
    EXPECT_TRUE(declining->mVoices[3].mJustReset);
    EXPECT_EQ(declining->mVoices[3].mDirty, std::vector<uint8_t>(4, 1));
    for (uint32_t g : { 0u, 4u, 7u })
        EXPECT_EQ(declining->mVoices[g].mProcessCount, 1) << g;
}

TEST(ModuleCloner, SharedModeRendersCopyZeroOnTheLastGroupOnly)
{
    SharedBank bank("TarsynLFO1");
    bank.SetSampleRate(8, 48000.0f);
    bank.SetParameterValue(0, 0.25f);
    bank.mIsPoly = false;

    ClonerChannels channels(18, 9, 2);
    EXPECT_TRUE(bank.ProcessBlock(*channels.block));
    // Copy 0 read inputs 80 and 81 of group 8.
    EXPECT_FLOAT_EQ(channels.harness.Output(8)[0], 0.25f + 161.0f + 1.0f);
    for (uint32_t g = 0; g < 8; ++g)
        EXPECT_EQ(channels.harness.Output(g)[0], -1.0f) << g;
    EXPECT_EQ(bank.mVoices[0].mProcessCount, 1);
    for (uint32_t j = 1; j < 8; ++j)
    {
        EXPECT_EQ(bank.mVoices[j].mPrepareCount, 0);
        EXPECT_TRUE(bank.mVoices[j].mJustReset);
    }

    // A block without the shared group is refused instead of read past its channel lists.
    ClonerChannels tooFew(16, 8, 2);
    EXPECT_FALSE(bank.ProcessBlock(*tooFew.block));
    EXPECT_EQ(bank.mVoices[0].mPrepareCount, 1);

    // Per voice: every copy on its own group, the shared group untouched.
    bank.mIsPoly = true;
    ClonerChannels poly(18, 9, 2);
    EXPECT_TRUE(bank.ProcessBlock(*poly.block));
    EXPECT_EQ(poly.harness.Output(8)[0], -1.0f);
    EXPECT_FLOAT_EQ(poly.harness.Output(2)[0], 0.25f + 41.0f + 1.0f);
    ClonerChannels polyTooFew(16, 8, 2);
    EXPECT_FALSE(bank.ProcessBlock(*polyTooFew.block));
}

TEST(ModuleCloner, ProcessVoicesRendersOnlyTheListedCopies)
{
    auto bank = MakeVoiceBank();
    bank->SetSampleRate(8, 48000.0f);
    const uint32_t voices[] = { 3, 5, 8, 4000000000u };
    ClonerChannels channels(56, 8, 7);
    bank->ProcessVoices(*channels.block, VoiceList { 4, voices });
    for (uint32_t g = 0; g < 8; ++g)
    {
        const bool listed = g == 3 || g == 5;
        EXPECT_EQ(bank->mVoices[g].mPrepareCount, listed ? 1 : 0) << g;
        EXPECT_EQ(channels.harness.Output(g)[0] != -1.0f, listed) << g;
    }
    EXPECT_FALSE(bank->mJustReset);
    EXPECT_EQ(bank->mDirty, std::vector<uint8_t>(6, 0));

    // More channels than the cloner has: nothing runs and the flags stay.
    bank->SetActive(true);
    ClonerChannels wide(56, 9, 7);
    bank->ProcessVoices(*wide.block, VoiceList { 2, voices });
    EXPECT_EQ(bank->mVoices[3].mPrepareCount, 1);
    EXPECT_TRUE(bank->mJustReset);
    EXPECT_EQ(bank->mDirty, std::vector<uint8_t>(6, 1));

    // Fewer channels: no copy runs, but the block ends for the cloner.
    ClonerChannels narrow(56, 7, 7);
    bank->ProcessVoices(*narrow.block, VoiceList { 2, voices });
    EXPECT_EQ(bank->mVoices[3].mPrepareCount, 1);
    EXPECT_FALSE(bank->mJustReset);
    EXPECT_EQ(bank->mDirty, std::vector<uint8_t>(6, 0));

    // A missing list renders nothing.
    bank->ProcessVoices(*channels.block, VoiceList { 3, nullptr });
    EXPECT_EQ(bank->mVoices[3].mPrepareCount, 1);
}

TEST(ModuleCloner, ProcessVoicesOfASwitchableClonerEndsItsBlockToo)
{
    SharedBank bank("Function1");
    bank.SetSampleRate(8, 48000.0f);
    const uint32_t voices[] = { 6 };

    ClonerChannels poly(18, 9, 2);
    bank.ProcessVoices(*poly.block, VoiceList { 1, voices });
    EXPECT_EQ(bank.mVoices[6].mProcessCount, 1);
    EXPECT_EQ(bank.mVoices[0].mProcessCount, 0);
    EXPECT_FALSE(bank.mJustReset);
    EXPECT_EQ(bank.mDirty, std::vector<uint8_t>(2, 0));

    // Mono: copy 0 alone on the shared group, whatever the list says.
    bank.mIsPoly = false;
    bank.SetActive(true);
    ClonerChannels mono(18, 9, 2);
    bank.ProcessVoices(*mono.block, VoiceList { 1, voices });
    EXPECT_EQ(bank.mVoices[0].mProcessCount, 1);
    EXPECT_EQ(bank.mVoices[6].mProcessCount, 1);
    EXPECT_NE(mono.harness.Output(8)[0], -1.0f);
    EXPECT_EQ(mono.harness.Output(6)[0], -1.0f);
    EXPECT_FALSE(bank.mJustReset);

    // More channels than the cloner: not even the shared copy runs, and the flags stay.
    bank.SetActive(true);
    ClonerChannels wide(20, 9, 2);
    bank.ProcessVoices(*wide.block, VoiceList { 1, voices });
    EXPECT_EQ(bank.mVoices[0].mProcessCount, 1);
    EXPECT_TRUE(bank.mJustReset);
    EXPECT_EQ(bank.mDirty, std::vector<uint8_t>(2, 1));

    // Fewer channels: the shared group is missing, so nothing runs, but the block ends.
    ClonerChannels narrow(16, 8, 2);
    bank.ProcessVoices(*narrow.block, VoiceList { 1, voices });
    EXPECT_EQ(bank.mVoices[0].mProcessCount, 1);
    EXPECT_FALSE(bank.mJustReset);

    // Per voice with inexact counts: nothing runs.
    bank.mIsPoly = true;
    ClonerChannels inexact(16, 8, 2);
    bank.ProcessVoices(*inexact.block, VoiceList { 1, voices });
    EXPECT_EQ(bank.mVoices[6].mProcessCount, 1);
}

TEST(ModuleCloner, ContainerReachesTheClonerPlainWrite)
{
    class Holder : public Orvessa::dsp::ModuleContainer<ProbeUnit, VoiceBank>
    {
    public:
        Holder()
            : ModuleContainer("", 0, 0, std::piecewise_construct, std::make_tuple("Arp"),
                std::forward_as_tuple("VCO1", VoiceBank::DispersionSlots {}))
        {
        }
        void PrepareToPlay(uint32_t, float) override {}
        void ResetState(bool) override {}
        bool PrepareBlock(BlockSpec&) override { return true; }
        bool ProcessBlock(BlockSpec&) override { return true; }
    };
    Holder holder;
    EXPECT_EQ(holder.GetParameterCount(), 9u);
    EXPECT_TRUE(holder.SetParameterPlainValue(4, 1000.0f));
    for (const VoiceUnit& copy : holder.GetChild<1>().mVoices)
        EXPECT_EQ(copy.mParams[1].mPlain, 1000.0f);
    EXPECT_EQ(TestSupport::ParameterNameOf(holder, 3), "VCO1_Level");
    EXPECT_EQ(TestSupport::ParameterNameOf(holder, 8), "VCO1_DispersionSeed2");
}

TEST(ModuleCloner, ParameterWritesAndRenderingDoNotAllocate)
{
    auto bank = MakeVoiceBank();
    bank->SetSampleRate(8, 48000.0f);
    ClonerChannels channels(56, 8, 7);
    const uint32_t voices[] = { 0, 7 };
    EXPECT_NO_ALLOCATION(bank->SetParameterValue(0, 0.7f), bank->SetParameterValue(5, 0.5f),
        bank->SetParameterPlainValue(5, 3.0f), bank->ProcessBlock(*channels.block),
        bank->ProcessVoices(*channels.block, VoiceList { 2, voices }));
}

TARSYN_REGISTER_MODULE_SWEEP(VoiceBank,
    { "ModuleCloner of 8 voice probes", [] { return MakeVoiceBank(); }, 6, 56 });
TARSYN_REGISTER_MODULE_SWEEP(SharedBank,
    { "ModuleCloner, switchable", [] { return std::make_unique<SharedBank>("Shared"); }, 2, 18 });
