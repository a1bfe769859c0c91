// The module container: consecutive numbering over its children, names by path, linked own
// parameters (cycles included), changed flags and the forwarding of every operation.

#include "engine/framework/ModuleContainer.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "support/AllocationCounter.h"
#include "support/LogCapture.h"
#include "support/ModuleHarness.h"
#include "support/ParameterNames.h"
#include "tests/engine/framework/FrameworkTestModules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using Orvessa::BlockSpec;
using Orvessa::dsp::ModuleContainer;
using Orvessa::dsp::ModuleParam;
using Orvessa::dsp::ParamNameWriter;
using Orvessa::Test::ProbeUnit;
namespace Mapping = Orvessa::MappingTools;

namespace {

using Journal = std::vector<std::string>;

// A concrete container that notes its own calls; its children are not rendered here.
template <typename... Children>
class JournalContainer : public ModuleContainer<Children...>
{
public:
    using Base = ModuleContainer<Children...>;

    template <typename... Arguments>
    JournalContainer(std::string name, Journal* journal, Arguments&&... childArguments)
        : Base(std::move(name), 0, 0, std::piecewise_construct, std::forward<Arguments>(childArguments)...)
        , mJournal(journal)
    {
    }

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override
    {
        Note("PrepareToPlay " + std::to_string(maxBlockSize) + " " + std::to_string(static_cast<int>(sampleRate)));
    }
    void ResetState(bool flag) override { Note(flag ? "ResetState true" : "ResetState false"); }
    bool PrepareBlock(BlockSpec&) override { return true; }
    bool ProcessBlock(BlockSpec&) override { return true; }
    void ResetContainer() override { Note("ResetContainer"); }
    typename Base::ProcessingSpec AdjustProcessingSpec(uint32_t maxBlockSize, float sampleRate) override
    {
        return { maxBlockSize, sampleRate * mRateFactor };
    }

    void Note(const std::string& what)
    {
        if (mJournal != nullptr)
            mJournal->push_back(this->mName + " " + what);
    }

    Journal* mJournal;
    float mRateFactor = 1.0f;
};

using Names = std::vector<std::string>;

auto Probe(const char* name, Names parameters, Journal* journal)
{
    return std::make_tuple(std::string(name), std::move(parameters), 1u, 1u, journal);
}

using Mid = JournalContainer<ProbeUnit, ProbeUnit>;
using Top = JournalContainer<ProbeUnit, ProbeUnit, Mid, ProbeUnit>;

// Top: "A" (a0-a2: 0-2), "N" (no parameters), "Mid" ("B" b0-b1: 3-4, unnamed c0: 5, own
// "MidOwn": 6, linked to b0), unnamed d0 (7); own "Gain" (8) and "Mix" (9).
struct Tree
{
    explicit Tree(std::string topName = "Top")
        : top(std::move(topName), &journal, Probe("A", { "a0", "a1", "a2" }, &journal), Probe("N", {}, &journal),
            std::make_tuple(std::string("Mid"), &journal, Probe("B", { "b0", "b1" }, &journal), Probe("", { "c0" }, &journal)),
            Probe("", { "d0" }, &journal))
    {
        mid().AddParameter(ModuleParam::InitLinear("MidOwn"), { 0 });
        top.AddParameter(ModuleParam::InitLinear("Gain"));
        top.AddParameter(ModuleParam::InitLinear("Mix"));
    }

    ProbeUnit& a() { return top.GetChild<0>(); }
    ProbeUnit& n() { return top.GetChild<1>(); }
    Mid& mid() { return top.GetChild<2>(); }
    ProbeUnit& b() { return mid().GetChild<0>(); }
    ProbeUnit& c() { return mid().GetChild<1>(); }
    ProbeUnit& d() { return top.GetChild<3>(); }

    Journal journal;
    Top top;
};

} // namespace

TEST(ModuleContainer, NumbersChildrenConsecutivelyThenOwnParameters)
{
    Tree tree;
    EXPECT_EQ(tree.top.GetOwnParameterStart(), 8u);
    EXPECT_EQ(tree.top.GetParameterCount(), 10u);
    EXPECT_EQ(tree.mid().GetParameterCount(), 4u);

    struct Case
    {
        uint32_t index;
        std::function<ModuleParam&(Tree&)> record;
    };
    const std::vector<Case> cases = {
        { 0, [](Tree& t) -> ModuleParam& { return t.a().mParams[0]; } },
        { 2, [](Tree& t) -> ModuleParam& { return t.a().mParams[2]; } },
        { 3, [](Tree& t) -> ModuleParam& { return t.b().mParams[0]; } },
        { 4, [](Tree& t) -> ModuleParam& { return t.b().mParams[1]; } },
        { 5, [](Tree& t) -> ModuleParam& { return t.c().mParams[0]; } },
        { 6, [](Tree& t) -> ModuleParam& { return t.mid().mParams[0]; } },
        { 7, [](Tree& t) -> ModuleParam& { return t.d().mParams[0]; } },
        { 8, [](Tree& t) -> ModuleParam& { return t.top.mParams[0]; } },
        { 9, [](Tree& t) -> ModuleParam& { return t.top.mParams[1]; } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        Tree t;
        const float value = 0.05f + 0.1f * static_cast<float>(c.index);
        EXPECT_TRUE(t.top.SetParameterValue(c.index, value));
        EXPECT_FLOAT_EQ(c.record(t).mNormalized, value);
        EXPECT_EQ(c.record(t).mLastSet, ModuleParam::kNormalizedSetLast);
        EXPECT_FLOAT_EQ(t.top.GetParameterValue(c.index), value);
        EXPECT_EQ(t.top.GetParameterRecord(c.index), &c.record(t));
    }

    // Past the own parameters: refused, nothing written, nothing read.
    EXPECT_FALSE(tree.top.SetParameterValue(10, 0.5f));
    EXPECT_FALSE(tree.top.SetParameterPlainValue(10, 0.5f));
    EXPECT_FALSE(tree.top.SetParameterValue(std::numeric_limits<uint32_t>::max(), 0.5f));
    EXPECT_EQ(tree.top.GetParameterValue(10), 0.0f);
    EXPECT_EQ(tree.top.GetParameterRecord(10), nullptr);
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(tree.top.GetParameterValue(i), 0.0f) << i;
}

TEST(ModuleContainer, NamesParametersByThePathOfNonEmptyModuleNames)
{
    Tree named;
    Tree unnamed("");
    const std::vector<std::tuple<uint32_t, std::string, std::string>> cases = {
        { 0, "Top_A_a0", "A_a0" },
        { 2, "Top_A_a2", "A_a2" },
        { 3, "Top_Mid_B_b0", "Mid_B_b0" },
        { 5, "Top_Mid_c0", "Mid_c0" },
        { 6, "Top_Mid_MidOwn", "Mid_MidOwn" },
        { 7, "Top_d0", "d0" },
        { 8, "Top_Gain", "Gain" },
        { 9, "Top_Mix", "Mix" },
    };
    for (const auto& [index, withName, withoutName] : cases)
    {
        EXPECT_EQ(TestSupport::ParameterNameOf(named.top, index), withName) << index;
        EXPECT_EQ(TestSupport::ParameterNameOf(unnamed.top, index), withoutName) << index;
    }
}

TEST(ModuleContainer, NameBeyondTheOwnParametersIsEmptyAndLogged)
{
    TestSupport::LogCapture log;
    Tree tree;
    EXPECT_EQ(TestSupport::ParameterNameOf(tree.top, 10), "");
    EXPECT_EQ(TestSupport::ParameterNameOf(tree.top, 12), "");
    const std::vector<std::string> expected = {
        "ModuleContainer::GetParameterName: paramId 10 out of bounds. Accessing 3 additional parameters but only 2 "
        "ModuleParam are initialized",
        "ModuleContainer::GetParameterName: paramId 12 out of bounds. Accessing 5 additional parameters but only 2 "
        "ModuleParam are initialized",
    };
    EXPECT_EQ(log.Texts("error"), expected);
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0].category, "audio_engine");

    // The nested container's own range ends inside the parent's numbering: no log there.
    log.Clear();
    EXPECT_EQ(TestSupport::ParameterNameOf(tree.top, 6), "Top_Mid_MidOwn");
    EXPECT_TRUE(log.Lines().empty());
}

TEST(ModuleContainer, OwnParameterDrivesItsLinksWithNormalisedValues)
{
    Tree tree;
    const uint32_t gain = 8;
    tree.top.SetLinks(gain, { 1, 5 });
    EXPECT_TRUE(tree.top.SetParameterValue(gain, 0.25f));
    EXPECT_FLOAT_EQ(tree.a().mParams[1].mNormalized, 0.25f);
    EXPECT_FLOAT_EQ(tree.c().mParams[0].mNormalized, 0.25f);
    EXPECT_EQ(tree.a().mParams[0].mNormalized, 0.0f);

    // A plain write converts through the own record's mapping; links get the normalised value.
    const uint32_t cutoff =
        tree.top.AddParameter(ModuleParam::InitContinuous("Cutoff", Mapping::kCodeX, false, 20, 20000, 2, 0.5f), { 0, 7 });
    EXPECT_EQ(cutoff, 10u);
    EXPECT_TRUE(tree.top.SetParameterPlainValue(cutoff, 1000.0f));
    const float expected = std::sqrt((1000.0f - 20.0f) / (20000.0f - 20.0f));
    EXPECT_NEAR(tree.top.GetParameterValue(cutoff), expected, 1e-5f);
    EXPECT_NEAR(tree.a().mParams[0].mNormalized, expected, 1e-5f);
    EXPECT_NEAR(tree.d().mParams[0].mNormalized, expected, 1e-5f);
    EXPECT_EQ(tree.top.mParams[2].mLastSet, ModuleParam::kBothCurrent);

    // A chain through another own parameter, and a nested container's own links.
    tree.top.SetLinks(9, { gain, 6 });
    EXPECT_TRUE(tree.top.SetParameterValue(9, 0.75f));
    EXPECT_FLOAT_EQ(tree.top.mParams[0].mNormalized, 0.75f);
    EXPECT_FLOAT_EQ(tree.a().mParams[1].mNormalized, 0.75f);
    EXPECT_FLOAT_EQ(tree.c().mParams[0].mNormalized, 0.75f);
    EXPECT_FLOAT_EQ(tree.mid().mParams[0].mNormalized, 0.75f);
    EXPECT_FLOAT_EQ(tree.b().mParams[0].mNormalized, 0.75f);
}

TEST(ModuleContainer, LinkCycleStopsAtTheParameterBeingWritten)
{
    Tree tree;
    // Gain -> Mix -> Gain, each also driving a child; Spin drives itself.
    tree.top.SetLinks(8, { 9, 0 });
    tree.top.SetLinks(9, { 8, 2 });
    const uint32_t spin = tree.top.AddParameter(ModuleParam::InitLinear("Spin"));
    tree.top.SetLinks(spin, { spin, 7 });

    EXPECT_TRUE(tree.top.SetParameterValue(8, 0.3f));
    EXPECT_FLOAT_EQ(tree.top.mParams[1].mNormalized, 0.3f);
    EXPECT_FLOAT_EQ(tree.a().mParams[0].mNormalized, 0.3f);
    EXPECT_FLOAT_EQ(tree.a().mParams[2].mNormalized, 0.3f);

    EXPECT_TRUE(tree.top.SetParameterPlainValue(9, 0.6f));
    EXPECT_FLOAT_EQ(tree.top.GetParameterValue(8), 0.6f);
    EXPECT_FLOAT_EQ(tree.a().mParams[0].mNormalized, 0.6f);

    EXPECT_TRUE(tree.top.SetParameterValue(spin, 0.9f));
    EXPECT_FLOAT_EQ(tree.d().mParams[0].mNormalized, 0.9f);

    // The guard is released: a later write follows the whole chain again.
    EXPECT_TRUE(tree.top.SetParameterValue(9, 0.1f));
    EXPECT_FLOAT_EQ(tree.top.mParams[0].mNormalized, 0.1f);
    EXPECT_FLOAT_EQ(tree.a().mParams[0].mNormalized, 0.1f);
}

TEST(ModuleContainer, ChangedFlagsFollowTheChangeProtocol)
{
    Tree tree;
    const uint32_t gain = 8;
    EXPECT_FALSE(tree.top.mAnyDirty);

    tree.top.SetParameterValue(gain, 0.0f); // the value it holds
    EXPECT_EQ(tree.top.mDirty, (std::vector<uint8_t> { 0, 0 }));
    EXPECT_FALSE(tree.top.mAnyDirty);
    tree.top.SetParameterValue(gain, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(tree.top.mDirty[0], 0);
    tree.top.SetParameterValue(gain, 0.0f);
    tree.top.SetLinks(gain, { 0 });
    tree.top.SetParameterValue(gain, 0.5f);
    EXPECT_EQ(tree.top.mDirty, (std::vector<uint8_t> { 1, 0 }));
    EXPECT_TRUE(tree.top.mAnyDirty);
    tree.top.SetParameterValue(gain, 0.5f); // stays set
    EXPECT_EQ(tree.top.mDirty[0], 1);
    EXPECT_EQ(tree.a().mDirty[0], 1);

    // Clearing the container leaves the child's flags to whoever renders the child.
    tree.top.SetDirty(false);
    EXPECT_EQ(tree.top.mDirty, (std::vector<uint8_t> { 0, 0 }));
    EXPECT_FALSE(tree.top.mAnyDirty);
    EXPECT_EQ(tree.a().mDirty[0], 1);

    // Plain writes compare with the current plain value.
    tree.top.SetParameterPlainValue(9, 0.0f);
    EXPECT_EQ(tree.top.mDirty[1], 0);
    tree.top.SetParameterPlainValue(9, 0.4f);
    EXPECT_EQ(tree.top.mDirty[1], 1);

    tree.top.SetDirty(false);
    tree.top.mJustReset = false;
    tree.top.SetActive(false);
    EXPECT_TRUE(tree.top.mJustReset);
    EXPECT_EQ(tree.top.mDirty, (std::vector<uint8_t> { 0, 0 }));
    tree.top.SetActive(true);
    EXPECT_EQ(tree.top.mDirty, (std::vector<uint8_t> { 1, 1 }));
    tree.top.SetDirty(false);
    tree.top.SetSampleRate(32, 48000.0f);
    EXPECT_EQ(tree.top.mDirty, (std::vector<uint8_t> { 1, 1 }));
    EXPECT_TRUE(tree.top.mAnyDirty);
    EXPECT_EQ(tree.mid().mDirty, (std::vector<uint8_t> { 1 }));
}

TEST(ModuleContainer, ForwardsEveryOperationToTheChildrenInOrder)
{
    Tree tree;
    tree.top.mRateFactor = 2.0f;
    tree.top.SetSampleRate(64, 48000.0f);
    const Journal prepared = {
        "A PrepareToPlay 64 96000", "A ResetState true", "N PrepareToPlay 64 96000", "N ResetState true",
        "B PrepareToPlay 64 96000", "B ResetState true", "? PrepareToPlay 64 96000", "? ResetState true",
        "Mid PrepareToPlay 64 96000", "Mid ResetState true", "? PrepareToPlay 64 96000", "? ResetState true",
        "Top PrepareToPlay 64 48000", "Top ResetState true",
    };
    EXPECT_EQ(tree.journal, prepared);
    EXPECT_TRUE(tree.a().mJustReset);
    EXPECT_EQ(tree.a().mDirty, (std::vector<uint8_t> { 1, 1, 1 }));

    tree.journal.clear();
    tree.top.Reset();
    const Journal reset = { "A Reset", "N Reset", "B Reset", "? Reset", "Mid ResetContainer", "? Reset",
        "Top ResetContainer" };
    EXPECT_EQ(tree.journal, reset);

    tree.journal.clear();
    tree.a().SetDirty(false);
    tree.top.SetActive(false);
    const Journal inactive = { "A ResetState false", "N ResetState false", "B ResetState false", "? ResetState false",
        "Mid ResetState false", "? ResetState false", "Top ResetState false" };
    EXPECT_EQ(tree.journal, inactive);
    EXPECT_EQ(tree.a().mDirty, (std::vector<uint8_t> { 0, 0, 0 }));
    tree.top.SetActive(true);
    EXPECT_EQ(tree.a().mDirty, (std::vector<uint8_t> { 1, 1, 1 }));

    // Plain values reach the owning child's own plain write, nested containers included.
    EXPECT_TRUE(tree.top.SetParameterPlainValue(1, 0.4f));
    EXPECT_EQ(tree.a().mParams[1].mPlain, 0.4f);
    EXPECT_EQ(tree.a().mParams[1].mLastSet, ModuleParam::kPlainSetLast);
    EXPECT_TRUE(tree.top.SetParameterPlainValue(4, 0.7f));
    EXPECT_EQ(tree.b().mParams[1].mPlain, 0.7f);
    EXPECT_TRUE(tree.top.SetParameterPlainValue(6, 0.2f));
    EXPECT_FLOAT_EQ(tree.b().mParams[0].mNormalized, 0.2f);
}

TEST(ModuleContainer, ParameterWritesWithFourLinksDoNotAllocate)
{
    static_assert(std::is_same_v<Top::LinkList, boost::container::small_vector<uint32_t, 4>>);
    Tree tree;
    tree.top.SetLinks(8, { 0, 1, 2, 9 });
    EXPECT_NO_ALLOCATION(tree.top.SetParameterValue(8, 0.9f), tree.top.SetParameterPlainValue(8, 0.1f),
        tree.top.SetParameterValue(3, 0.2f), tree.top.SetDirty(false));
    EXPECT_FLOAT_EQ(tree.top.GetParameterValue(9), 0.1f);
}

namespace {

// Two probes in series on one channel, rendered as a concrete container does it.
class SeriesContainer : public ModuleContainer<ProbeUnit, ProbeUnit>
{
public:
    SeriesContainer()
        : ModuleContainer("Series", 1, 1, std::piecewise_construct, std::make_tuple("First"), std::make_tuple("Second"))
    {
        AddParameter(ModuleParam::InitLinear("Both"), { 0, 3 });
    }
    void PrepareToPlay(uint32_t, float) override {}
    void ResetState(bool) override {}
    bool PrepareBlock(BlockSpec& block) override
    {
        return GetChild<0>().PrepareBlock(block) && GetChild<1>().PrepareBlock(block);
    }
    bool ProcessBlock(BlockSpec& block) override
    {
        BlockSpec second = block;
        second.inputs = block.outputs;
        const bool ok = GetChild<0>().ProcessBlock(block) && GetChild<1>().ProcessBlock(second);
        ForEachChild([](auto& child) {
            child.mJustReset = false;
            child.SetDirty(false);
        });
        return ok;
    }
};

} // namespace

TARSYN_REGISTER_MODULE_SWEEP(SeriesContainer,
    { "ModuleContainer of two probes", [] { return std::make_unique<SeriesContainer>(); }, 7, 1 });

TEST(ModuleContainer, ConcreteContainerRendersItsChildren)
{
    SeriesContainer series;
    Orvessa::Test::ModuleHarness harness(1, 1, 16);
    series.SetSampleRate(16, 48000.0f);
    series.SetParameterValue(6, 0.5f);
    harness.FillInput(0, 2.0f);
    ASSERT_TRUE(harness.Render(series, 16));
    // (0.5 + 2 + 1) from the first, then (0.5 + 3.5 + 1) from the second.
    EXPECT_FLOAT_EQ(harness.Output(0)[15], 5.0f);
}
