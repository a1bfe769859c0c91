// The leaf module's parameter handling and change protocol, driven through a small module that
// records the calls the framework makes on it.

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/framework/UnitModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using Orvessa::BlockSpec;
using Orvessa::dsp::Module;
using Orvessa::dsp::ModuleParam;
using Orvessa::dsp::ParamNameWriter;
using Orvessa::dsp::UnitModule;
namespace Mapping = Orvessa::MappingTools;

namespace {

class RecordingModule : public UnitModule
{
public:
    RecordingModule(std::string name, std::vector<ModuleParam>&& records)
        : UnitModule(std::move(name), 2, 1, std::move(records))
    {
    }

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override
    {
        calls.push_back("PrepareToPlay " + std::to_string(maxBlockSize) + " " + std::to_string(static_cast<int>(sampleRate)));
    }
    void ResetState(bool flag) override { calls.push_back(flag ? "ResetState true" : "ResetState false"); }
    bool PrepareBlock(BlockSpec&) override { return true; }
    bool ProcessBlock(BlockSpec&) override { return true; }

    std::vector<std::string> calls;
};

// A filter-like module that builds its records in its constructor, as the voice modules do.
class CountingUnitModule : public UnitModule
{
public:
    CountingUnitModule()
        : UnitModule("", 1, 1, 3u)
    {
        AddParameter(ModuleParam::InitContinuous("Cutoff", Mapping::kCodeX, false, 20, 20000, 2, 0.5f));
        AddParameter(ModuleParam::InitStepped("Slope", 4, 0.0f, 1.0f));
        AddParameter(ModuleParam::InitLinear("Drive"));
    }
    void PrepareToPlay(uint32_t, float) override {}
    void ResetState(bool) override {}
    bool PrepareBlock(BlockSpec&) override { return true; }
    bool ProcessBlock(BlockSpec&) override { return true; }
};

RecordingModule MakeFilter(std::string name = "VCF1")
{
    std::vector<ModuleParam> records;
    records.push_back(ModuleParam::InitContinuous("LpfCutoffFreq", Mapping::kCodeX, false, 20, 20000, 2, 0.5f));
    records.push_back(ModuleParam::InitStepped("Mode", 3, 0.0f, 1.0f));
    records.push_back(ModuleParam::InitLinear("Resonance"));
    return RecordingModule(std::move(name), std::move(records));
}

std::vector<uint8_t> Flags(std::initializer_list<uint8_t> values)
{
    return values;
}

std::string UnitModuleNameOf(const Module& module, uint32_t index, std::size_t capacity = 64, std::size_t* needed = nullptr)
{
    std::vector<char> buffer(capacity + 1, '#');
    ParamNameWriter writer(buffer.data(), capacity);
    module.GetParameterName(index, writer);
    if (needed != nullptr)
        *needed = writer.neededLength;
    return capacity > 0 ? std::string(buffer.data()) : std::string();
}

} // namespace

TEST(UnitModule, ConstructorsBuildRecordsWithClearFlags)
{
    const RecordingModule filter = MakeFilter();
    EXPECT_EQ(filter.mName, "VCF1");
    EXPECT_EQ(filter.mNumInputs, 2u);
    EXPECT_EQ(filter.mNumOutputs, 1u);
    EXPECT_TRUE(filter.mJustReset);
    EXPECT_EQ(filter.mParams.size(), 3u);
    EXPECT_EQ(filter.mDirty, Flags({ 0, 0, 0 }));
    EXPECT_FALSE(filter.mAnyDirty);

    const CountingUnitModule counted;
    EXPECT_EQ(counted.mParams.size(), 3u);
    EXPECT_EQ(counted.mDirty.size(), 3u) << "records added after the count constructor take its flags";
    EXPECT_EQ(counted.mParams[1].mName, "Slope");

    struct Named : UnitModule
    {
        Named() : UnitModule("Lfo", 0, 1, std::vector<std::string> { "Rate", "Depth" }) {}
        void PrepareToPlay(uint32_t, float) override {}
        void ResetState(bool) override {}
        bool PrepareBlock(BlockSpec&) override { return true; }
        bool ProcessBlock(BlockSpec&) override { return true; }
    };
    const Named named;
    ASSERT_EQ(named.mParams.size(), 2u);
    EXPECT_EQ(named.mParams[1].mName, "Depth");
    EXPECT_EQ(named.mParams[1].mType, ModuleParam::kTypeRaw);
    EXPECT_EQ(named.mDirty, Flags({ 0, 0 }));
}

TEST(UnitModule, SettingAValueRaisesItsFlagOnlyWhenItChanges)
{
    RecordingModule filter = MakeFilter();
    EXPECT_TRUE(filter.SetParameterValue(2, 0.0f));
    EXPECT_EQ(filter.mDirty, Flags({ 0, 0, 0 })) << "same value as before";
    EXPECT_FALSE(filter.mAnyDirty);

    EXPECT_TRUE(filter.SetParameterValue(2, 0.4f));
    EXPECT_EQ(filter.mDirty, Flags({ 0, 0, 1 }));
    EXPECT_TRUE(filter.mAnyDirty);
    EXPECT_EQ(filter.GetParameterValue(2), 0.4f);

    filter.SetDirty(false);
    EXPECT_EQ(filter.mDirty, Flags({ 0, 0, 0 }));
    EXPECT_FALSE(filter.mAnyDirty);
    filter.SetParameterValue(2, 0.4f);
    EXPECT_EQ(filter.mDirty, Flags({ 0, 0, 0 }));

    filter.SetParameterValue(2, std::nanf(""));
    EXPECT_EQ(filter.mDirty, Flags({ 0, 0, 0 })) << "NaN compares equal";
    EXPECT_TRUE(std::isnan(filter.mParams[2].mNormalized)) << "but is stored";
    filter.SetParameterValue(2, 0.7f);
    EXPECT_EQ(filter.mDirty, Flags({ 0, 0, 0 })) << "and compares equal from the other side too";

    filter.SetParameterValue(0, 0.5f);
    filter.SetParameterValue(0, 0.0f);
    EXPECT_EQ(filter.mDirty, Flags({ 1, 0, 0 })) << "a raised flag stays raised until the block is rendered";
    EXPECT_TRUE(filter.mAnyDirty);
}

TEST(UnitModule, PlainValuesConvertOnReadAndRaiseFlagsByPlainComparison)
{
    RecordingModule filter = MakeFilter();
    EXPECT_TRUE(filter.SetParameterPlainValue(0, 5000.0f));
    EXPECT_EQ(filter.mDirty, Flags({ 1, 0, 0 }));
    EXPECT_EQ(filter.mParams[0].mLastSet, ModuleParam::kPlainSetLast);
    EXPECT_NEAR(filter.GetParameterValue(0), std::sqrt((5000.0f - 20.0f) / 19980.0f), 1e-6f);
    EXPECT_EQ(filter.mParams[0].mLastSet, ModuleParam::kBothCurrent);
    EXPECT_EQ(filter.GetParameterPlainValue(0), 5000.0f);

    filter.SetDirty(false);
    filter.SetParameterValue(1, 0.5f);
    filter.SetDirty(false);
    // Normalised 0.5 is step 1; writing plain 1 changes nothing and leaves the cache alone.
    EXPECT_TRUE(filter.SetParameterPlainValue(1, 1.0f));
    EXPECT_EQ(filter.mDirty, Flags({ 0, 0, 0 }));
    EXPECT_TRUE(filter.SetParameterPlainValue(1, 2.0f));
    EXPECT_EQ(filter.mDirty, Flags({ 0, 1, 0 }));
    EXPECT_EQ(filter.GetParameterValue(1), 1.0f);
}

TEST(UnitModule, ClearingFlagsThatAreNotMarkedTouchesNoFlag)
{
    RecordingModule filter = MakeFilter();
    filter.mDirty[1] = 1;
    filter.SetDirty(false);
    EXPECT_EQ(filter.mDirty, Flags({ 0, 1, 0 }));
    filter.SetDirty(true);
    EXPECT_EQ(filter.mDirty, Flags({ 1, 1, 1 }));
    EXPECT_TRUE(filter.mAnyDirty);
    filter.SetDirty(false);
    EXPECT_EQ(filter.mDirty, Flags({ 0, 0, 0 }));
}

TEST(UnitModule, SampleRateAndActivationPrepareResetAndMarkEverything)
{
    RecordingModule filter = MakeFilter();
    filter.mJustReset = false;
    filter.SetSampleRate(128, 48000.0f);
    EXPECT_EQ(filter.calls, (std::vector<std::string> { "PrepareToPlay 128 48000", "ResetState true" }));
    EXPECT_TRUE(filter.mJustReset);
    EXPECT_EQ(filter.mDirty, Flags({ 1, 1, 1 }));
    EXPECT_TRUE(filter.mAnyDirty);

    filter.calls.clear();
    filter.SetDirty(false);
    filter.mJustReset = false;
    filter.SetActive(false);
    EXPECT_EQ(filter.calls, (std::vector<std::string> { "ResetState false" }));
    EXPECT_TRUE(filter.mJustReset);
    EXPECT_EQ(filter.mDirty, Flags({ 0, 0, 0 }));
    EXPECT_FALSE(filter.mAnyDirty);

    filter.SetActive(true);
    EXPECT_EQ(filter.calls.back(), "ResetState true");
    EXPECT_EQ(filter.mDirty, Flags({ 1, 1, 1 }));
    EXPECT_TRUE(filter.mAnyDirty);
}

TEST(UnitModule, BaseModuleDefaultsPrepareThenReset)
{
    struct Bare : Module
    {
        Bare() : Module("bare", 0, 0) {}
        bool SetParameterValue(uint32_t, float) override { return false; }
        float GetParameterValue(uint32_t) override { return 0.0f; }
        void GetParameterName(uint32_t, ParamNameWriter&) const override {}
        void PrepareToPlay(uint32_t, float) override { calls.push_back("PrepareToPlay"); }
        void ResetState(bool flag) override { calls.push_back(flag ? "ResetState true" : "ResetState false"); }
        bool PrepareBlock(BlockSpec&) override { return true; }
        bool ProcessBlock(BlockSpec&) override { return true; }
        std::vector<std::string> calls;
    };
    Bare bare;
    EXPECT_TRUE(bare.mJustReset);
    bare.mJustReset = false;
    bare.SetSampleRate(64, 44100.0f);
    bare.Reset();
    bare.SetDirty(true);
    EXPECT_TRUE(bare.mJustReset);
    bare.mJustReset = false;
    bare.SetActive(false);
    EXPECT_TRUE(bare.mJustReset);
    EXPECT_EQ(bare.calls, (std::vector<std::string> { "PrepareToPlay", "ResetState true", "ResetState false" }));
}

TEST(UnitModule, ParameterNamesCarryTheModuleName)
{
    const RecordingModule filter = MakeFilter();
    EXPECT_EQ(UnitModuleNameOf(filter, 0), "VCF1_LpfCutoffFreq");
    EXPECT_EQ(UnitModuleNameOf(filter, 2), "VCF1_Resonance");
    EXPECT_EQ(UnitModuleNameOf(MakeFilter(""), 0), "LpfCutoffFreq");

    std::size_t needed = 0;
    EXPECT_EQ(UnitModuleNameOf(filter, 0, 8, &needed), "VCF1_Lp");
    EXPECT_EQ(needed, 18u);
}

TEST(UnitModule, IndicesBeyondTheParametersChangeNothing)
{
    RecordingModule filter = MakeFilter();
    EXPECT_FALSE(filter.SetParameterValue(3, 0.5f));
    EXPECT_FALSE(filter.SetParameterPlainValue(99, 0.5f));
    EXPECT_EQ(filter.GetParameterValue(3), 0.0f);
    EXPECT_EQ(filter.GetParameterPlainValue(3), 0.0f);
    EXPECT_EQ(UnitModuleNameOf(filter, 3), "");
    filter.SetParameterStepped(3, 2, 0.0f, 1.0f);
    EXPECT_FALSE(filter.SetParameterContinuous(3, Mapping::kCodeExp, false, 0, 1, 3, 0.5f));
    EXPECT_EQ(filter.mDirty, Flags({ 0, 0, 0 }));
    EXPECT_FALSE(filter.mAnyDirty);
}

TEST(UnitModule, ReshapingMarksTheParameterChangedUnlessRefused)
{
    RecordingModule filter = MakeFilter();
    filter.SetParameterStepped(2, 2, 0.0f, 1.0f);
    EXPECT_EQ(filter.mParams[2].mType, ModuleParam::kTypeStepped);
    EXPECT_EQ(filter.mDirty, Flags({ 0, 0, 1 }));
    EXPECT_TRUE(filter.mAnyDirty);

    filter.SetDirty(false);
    EXPECT_FALSE(filter.SetParameterContinuous(0, 17, false, 0, 1, 3, 0.5f));
    EXPECT_EQ(filter.mDirty, Flags({ 0, 0, 0 }));
    EXPECT_FALSE(filter.mAnyDirty);
    EXPECT_EQ(filter.mParams[0].mType, Mapping::kCodeX);
    EXPECT_EQ(filter.mParams[0].mHigh, 20000.0f);

    EXPECT_TRUE(filter.SetParameterContinuous(0, Mapping::kCodeExp, false, 0.0f, 12.0f, 3.1f, 0.5f));
    EXPECT_EQ(filter.mDirty, Flags({ 1, 0, 0 }));
    EXPECT_TRUE(filter.mAnyDirty);
    EXPECT_EQ(filter.mParams[0].mMapping.mKind, Mapping::kKindExponential);
    EXPECT_FLOAT_EQ(filter.GetParameterPlainValue(0), 0.0f);
    filter.SetParameterValue(0, 1.0f);
    EXPECT_FLOAT_EQ(filter.GetParameterPlainValue(0), 12.0f);
}

TEST(UnitModule, CopiedModulesKeepIndependentParameters)
{
    RecordingModule original = MakeFilter();
    RecordingModule copy = original;
    copy.SetParameterValue(0, 0.5f);
    EXPECT_EQ(copy.GetParameterValue(0), 0.5f);
    EXPECT_EQ(original.GetParameterValue(0), 0.0f);
    EXPECT_FLOAT_EQ(copy.GetParameterPlainValue(0), 20.0f + 19980.0f * 0.25f);
}
