// Re-shaping one parameter after construction, addressed from the top of a module tree: the
// stepped and continuous forms reach unit modules, every voice copy of a cloner with the
// cloner's own record, nested containers and the links of own parameters.

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/framework/ModuleCloner.h"
#include "engine/framework/ModuleContainer.h"
#include "support/AllocationCounter.h"
#include "tests/engine/framework/FrameworkTestModules.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <tuple>
#include <vector>

using Orvessa::BlockSpec;
using Orvessa::dsp::ModuleContainer;
using Orvessa::dsp::ModuleParam;
using Orvessa::engine::ClonerMode;
using Orvessa::engine::DispersionSlot;
using Orvessa::engine::ModuleCloner;
using Orvessa::engine::TableDisperser;
using Orvessa::Test::ProbeUnit;
namespace Mapping = Orvessa::MappingTools;

namespace {

// A member that takes parameter values but offers no re-shaping, as the modulation matrix.
class Matrix : public Orvessa::dsp::Module
{
public:
    Matrix() : Module("Matrix", 0, 0) {}
    uint32_t GetParameterCount() const { return 2; }
    bool SetParameterValue(uint32_t index, float value) override
    {
        if (index >= 2)
            return false;
        mValues[index] = value;
        return true;
    }
    float GetParameterValue(uint32_t index) override { return index < 2 ? mValues[index] : 0.0f; }
    void GetParameterName(uint32_t, Orvessa::dsp::ParamNameWriter&) const override {}
    void PrepareToPlay(uint32_t, float) override {}
    void ResetState(bool) override {}
    bool PrepareBlock(BlockSpec&) override { return true; }
    bool ProcessBlock(BlockSpec&) override { return true; }
    std::array<float, 2> mValues { 0.25f, 0.75f };
};

template <typename... Children>
class Plain : public ModuleContainer<Children...>
{
public:
    template <typename... Arguments>
    explicit Plain(std::string name, Arguments&&... arguments)
        : ModuleContainer<Children...>(std::move(name), 0, 0, std::piecewise_construct, std::forward<Arguments>(arguments)...)
    {
    }
    void PrepareToPlay(uint32_t, float) override {}
    void ResetState(bool) override {}
    bool PrepareBlock(BlockSpec&) override { return true; }
    bool ProcessBlock(BlockSpec&) override { return true; }
};

using Bank = ModuleCloner<ProbeUnit, 8, ClonerMode::PolyOnly, 1>;
using Chorus = Plain<ProbeUnit, ProbeUnit>;
using Synth = Plain<ProbeUnit, Bank, Matrix, Chorus>;

const std::vector<float> kVoiceSetupTable = { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f };

Bank::DispersionSlots Slots()
{
    return { DispersionSlot { 2, std::make_unique<TableDisperser>(kVoiceSetupTable) } };
}

// Arp 0-2; "VCO1" 3-6 (Level, Shape, Depth, DispersionSeed1); Matrix 7-8; Chorus 9-11 (L.a,
// R.b, own "Rate" linked to both); own: Switch 12 (-> VCO1 Shape, Arp Level), Chain 13
// (-> Switch, Chorus Rate), Loop 14 (-> itself, R.b).
struct VoiceSetupTree
{
    VoiceSetupTree()
        : synth("Synth", std::make_tuple("Arp"), std::forward_as_tuple("VCO1", Slots()), std::tuple<>(),
            std::make_tuple(std::string("Chorus"), std::make_tuple("L", std::vector<std::string> { "a" }),
                std::make_tuple("R", std::vector<std::string> { "b" })))
    {
        chorus().AddParameter(ModuleParam::InitLinear("Rate"), { 0, 1 });
        synth.AddParameter(ModuleParam::InitLinear("Switch"), { 4, 0 });
        synth.AddParameter(ModuleParam::InitLinear("Chain"), { 12, 11 });
        synth.AddParameter(ModuleParam::InitLinear("Loop"), { 14, 10 });
        // Values away from the defaults, and every flag clear, so that a re-shape shows.
        for (uint32_t i = 0; i < synth.GetParameterCount(); ++i)
            synth.SetParameterValue(i, 0.7f);
        ClearFlags();
    }

    void ClearFlags()
    {
        synth.SetDirty(false);
        arp().SetDirty(false);
        bank().SetDirty(false);
        for (ProbeUnit& copy : bank().mVoices)
            copy.SetDirty(false);
        chorus().SetDirty(false);
        chorus().GetChild<0>().SetDirty(false);
        chorus().GetChild<1>().SetDirty(false);
    }

    ProbeUnit& arp() { return synth.GetChild<0>(); }
    Bank& bank() { return synth.GetChild<1>(); }
    Matrix& matrix() { return synth.GetChild<2>(); }
    Chorus& chorus() { return synth.GetChild<3>(); }

    // Every record of the tree with its owner's flag, for before/after comparisons.
    std::vector<std::tuple<int32_t, float, float, float, float, int32_t, int32_t, bool, uint8_t>> Snapshot()
    {
        std::vector<std::tuple<int32_t, float, float, float, float, int32_t, int32_t, bool, uint8_t>> all;
        auto add = [&](const std::vector<ModuleParam>& records, const std::vector<uint8_t>& flags) {
            for (std::size_t i = 0; i < records.size(); ++i)
            {
                const ModuleParam& r = records[i];
                all.emplace_back(r.mType, r.mLow, r.mHigh, r.mPlain, r.mNormalized, r.mLastSet, r.mMapping.mKind,
                    r.mMapping.mFlipped, flags[i]);
            }
        };
        add(arp().mParams, arp().mDirty);
        add(bank().mParams, bank().mDirty);
        for (ProbeUnit& copy : bank().mVoices)
            add(copy.mParams, copy.mDirty);
        add(chorus().GetChild<0>().mParams, chorus().GetChild<0>().mDirty);
        add(chorus().GetChild<1>().mParams, chorus().GetChild<1>().mDirty);
        add(chorus().mParams, chorus().mDirty);
        add(synth.mParams, synth.mDirty);
        return all;
    }

    Synth synth;
};

void ExpectStepped(const ModuleParam& r, float count, float low, float high, float plain, const std::string& where)
{
    SCOPED_TRACE(where);
    EXPECT_EQ(r.mType, ModuleParam::kTypeStepped);
    EXPECT_EQ(r.mStepCount, count);
    EXPECT_FLOAT_EQ(r.mLow, low);
    EXPECT_FLOAT_EQ(r.mHigh, high);
    EXPECT_FLOAT_EQ(r.mPlain, plain);
    EXPECT_EQ(r.mNormalized, 0.0f);
    EXPECT_EQ(r.mLastSet, ModuleParam::kBothCurrent);
}

} // namespace

TEST(PerVoiceSetup, SteppedReachesTheClonerAndEveryCopy)
{
    VoiceSetupTree tree;
    EXPECT_TRUE(tree.synth.SetParameterStepped(4, 2, 0.0f, 1.0f));
    ExpectStepped(tree.bank().mParams[1], 2, 0, 1, 0, "cloner");
    EXPECT_EQ(tree.bank().mDirty[1], 1);
    for (uint32_t j = 0; j < 8; ++j)
    {
        const ProbeUnit& copy = tree.bank().mVoices[j];
        ExpectStepped(copy.mParams[1], 2, 0, 1, 0, "copy " + std::to_string(j));
        EXPECT_EQ(copy.mDirty[1], 1);
        EXPECT_TRUE(copy.mAnyDirty);
        EXPECT_FLOAT_EQ(copy.mParams[0].mNormalized, 0.7f); // the neighbours stay
    }
    // The name and the mapping of a record survive a stepped re-shape.
    EXPECT_EQ(tree.bank().mParams[1].mName, "Shape");
}

TEST(PerVoiceSetup, SteppedRangeFollowsTheSignOfTheStep)
{
    struct Case
    {
        uint32_t count;
        float first, step, low, high;
    };
    const Case cases[] = {
        { 3, 1.0f, -0.5f, 0.0f, 1.0f }, // InitStepped would start at 1.0: the re-shape starts low
        { 5, -2.0f, 0.5f, -2.0f, 0.0f },
        { 2, 0.0f, 1.0f, 0.0f, 1.0f },
    };
    for (const Case& c : cases)
    {
        VoiceSetupTree tree;
        EXPECT_TRUE(tree.synth.SetParameterStepped(0, c.count, c.first, c.step));
        EXPECT_TRUE(tree.synth.SetParameterStepped(3, c.count, c.first, c.step));
        const std::string what = std::to_string(c.count) + " " + std::to_string(c.first) + " " + std::to_string(c.step);
        ExpectStepped(tree.arp().mParams[0], static_cast<float>(c.count), c.low, c.high, c.low, "unit " + what);
        ExpectStepped(tree.bank().mVoices[6].mParams[0], static_cast<float>(c.count), c.low, c.high, c.low, "copy " + what);
        EXPECT_EQ(tree.arp().mDirty[0], 1);
    }
}

TEST(PerVoiceSetup, OwnParameterPassesTheReshapeAlongItsLinks)
{
    VoiceSetupTree tree;
    // Chain -> Switch -> (VCO1 Shape, Arp Level), and Chain -> Chorus Rate -> (L.a, R.b).
    EXPECT_TRUE(tree.synth.SetParameterStepped(13, 4, 0.0f, 2.0f));
    ExpectStepped(tree.synth.mParams[1], 4, 0, 6, 0, "Chain");
    ExpectStepped(tree.synth.mParams[0], 4, 0, 6, 0, "Switch");
    ExpectStepped(tree.arp().mParams[0], 4, 0, 6, 0, "Arp Level");
    ExpectStepped(tree.bank().mParams[1], 4, 0, 6, 0, "VCO1 Shape");
    for (const ProbeUnit& copy : tree.bank().mVoices)
        ExpectStepped(copy.mParams[1], 4, 0, 6, 0, "copy Shape");
    ExpectStepped(tree.chorus().mParams[0], 4, 0, 6, 0, "Chorus Rate");
    ExpectStepped(tree.chorus().GetChild<0>().mParams[0], 4, 0, 6, 0, "L.a");
    ExpectStepped(tree.chorus().GetChild<1>().mParams[0], 4, 0, 6, 0, "R.b");
    EXPECT_EQ(tree.synth.mDirty, (std::vector<uint8_t> { 1, 1, 0 }));
    EXPECT_TRUE(tree.synth.mAnyDirty);
    EXPECT_EQ(tree.chorus().mDirty, (std::vector<uint8_t> { 1 }));
    EXPECT_EQ(tree.synth.mParams[2].mType, ModuleParam::kTypeRaw);
}

TEST(PerVoiceSetup, SelfLinkedParameterIsReshapedOnce)
{
    VoiceSetupTree tree;
    EXPECT_TRUE(tree.synth.SetParameterStepped(14, 3, 0.0f, 1.0f));
    ExpectStepped(tree.synth.mParams[2], 3, 0, 2, 0, "Loop");
    ExpectStepped(tree.chorus().GetChild<1>().mParams[0], 3, 0, 2, 0, "R.b");
    EXPECT_TRUE(tree.synth.SetParameterContinuous(14, Mapping::kCodeExp, false, 0, 10, 3.1f, 0.5f));
    EXPECT_EQ(tree.chorus().GetChild<1>().mParams[0].mType, Mapping::kCodeExp);
}

TEST(PerVoiceSetup, SeedReshapeChangesNoCopyAndReappliesNothing)
{
    VoiceSetupTree tree;
    tree.synth.SetParameterValue(5, 0.9f); // every copy's Depth, over its dispersion value
    tree.ClearFlags();
    const auto before = tree.bank().mVoices;

    EXPECT_TRUE(tree.synth.SetParameterStepped(6, 5, 0.0f, 1.0f));
    ExpectStepped(tree.bank().mParams[3], 5, 0, 4, 0, "seed");
    EXPECT_EQ(tree.bank().mDirty[3], 1);
    for (uint32_t j = 0; j < 8; ++j)
    {
        EXPECT_EQ(tree.bank().mVoices[j].mParams[2].mNormalized, 0.9f) << j;
        EXPECT_EQ(tree.bank().mVoices[j].mDirty, before[j].mDirty) << j;
    }
    EXPECT_TRUE(tree.synth.SetParameterContinuous(6, Mapping::kCodeLinear, false, 0, 99, 1, 0.5f));
    EXPECT_EQ(tree.bank().mVoices[3].mParams[2].mNormalized, 0.9f);
}

TEST(PerVoiceSetup, IndicesThatAddressNothingChangeNothing)
{
    VoiceSetupTree tree;
    const auto before = tree.Snapshot();
    // The matrix range, past the own parameters, and past a cloner's or unit's own count.
    for (uint32_t index : { 7u, 8u, 15u, 4000000000u })
    {
        EXPECT_FALSE(tree.synth.SetParameterStepped(index, 2, 0.0f, 1.0f)) << index;
        EXPECT_FALSE(tree.synth.SetParameterContinuous(index, Mapping::kCodeExp, false, 0, 10, 3.1f, 0.5f)) << index;
    }
    EXPECT_FALSE(tree.bank().SetParameterStepped(4, 2, 0.0f, 1.0f));
    EXPECT_FALSE(tree.bank().SetParameterContinuous(4, Mapping::kCodeExp, false, 0, 10, 3.1f, 0.5f));
    tree.arp().SetParameterStepped(3, 2, 0.0f, 1.0f);
    EXPECT_EQ(tree.Snapshot(), before);
    EXPECT_EQ(tree.matrix().mValues[0], 0.7f);
}

TEST(PerVoiceSetup, ContinuousReachesEveryCopyWithTheMappingOfItsCode)
{
    VoiceSetupTree tree;
    const ModuleParam reference = ModuleParam::InitContinuous("x", Mapping::kCodeExp, true, 0.0f, 10.0f, 3.1f, 0.5f);
    EXPECT_NO_ALLOCATION(EXPECT_TRUE(tree.synth.SetParameterContinuous(12, Mapping::kCodeExp, true, 0, 10, 3.1f, 0.5f)));

    std::vector<std::pair<std::string, const ModuleParam*>> reshaped = {
        { "Switch", &tree.synth.mParams[0] },
        { "Arp Level", &tree.arp().mParams[0] },
        { "VCO1 Shape", &tree.bank().mParams[1] },
    };
    for (uint32_t j = 0; j < 8; ++j)
        reshaped.emplace_back("copy " + std::to_string(j), &tree.bank().mVoices[j].mParams[1]);
    for (const auto& [where, record] : reshaped)
    {
        SCOPED_TRACE(where);
        EXPECT_EQ(record->mType, Mapping::kCodeExp);
        EXPECT_EQ(record->mLow, 0.0f);
        EXPECT_EQ(record->mHigh, 10.0f);
        EXPECT_EQ(record->mPlain, 0.0f);
        EXPECT_EQ(record->mNormalized, 0.0f);
        EXPECT_EQ(record->mLastSet, ModuleParam::kBothCurrent);
        EXPECT_TRUE(record->mMapping.mFlipped);
        for (float n : { 0.0f, 0.3f, 1.0f })
            EXPECT_FLOAT_EQ(record->NormalizedToPlain(n), reference.NormalizedToPlain(n)) << n;
    }
    EXPECT_EQ(tree.bank().mVoices[2].mDirty[1], 1);
    EXPECT_EQ(tree.bank().mDirty[1], 1);
    EXPECT_EQ(tree.arp().mDirty[0], 1);
    EXPECT_EQ(tree.synth.mDirty[0], 1);
}

TEST(PerVoiceSetup, RefusedMappingLeavesEveryRecordAsItWas)
{
    VoiceSetupTree tree;
    const auto before = tree.Snapshot();
    for (int32_t code : { 17, -1, 1000 })
    {
        for (uint32_t index : { 12u, 13u, 4u, 0u })
        {
            bool accepted = true;
            EXPECT_NO_THROW(accepted = tree.synth.SetParameterContinuous(index, code, false, 0, 10, 3.1f, 0.5f));
            EXPECT_FALSE(accepted) << code << " at " << index;
        }
        EXPECT_FALSE(tree.bank().SetParameterContinuous(1, code, false, 0, 10, 3.1f, 0.5f));
    }
    EXPECT_EQ(tree.Snapshot(), before);
}
