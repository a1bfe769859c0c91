#include "basictools/math/mapping/PotardMappingUtils.h"
#include "duzezeroduzoze/src/Preset/PresetParamWrapper.h"
#include "tests/support/LogCapture.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace Orvessa::DuzeZeroduzOze;
using namespace Orvessa::WrapperLib;
using namespace Orvessa::WrapperLib::InternalParamIds;

namespace {

constexpr int32_t kInstrument = 91;

ParamDescriptor Described(const std::string& name, uint64_t flags, ParamValue defaultValue)
{
    ParamDescriptor descriptor;
    descriptor.mName = name;
    descriptor.mDisplayName = name + " shown";
    descriptor.mFlags = flags;
    descriptor.mDefaultValue = std::move(defaultValue);
    return descriptor;
}

ParamValue Bytes(const std::string& bytes)
{
    ParamValue value;
    value.SetData(bytes.data(), bytes.size());
    return value;
}

// Slots 0 and 1 hold the test instrument in the single layout, only slot 0 in the multi one; the
// host answers for slot 3 too, which is past the slot count.
class Host : public IPresetParamHost
{
public:
    int32_t GetSlotInstrumentId(int slot, int layout) const override
    {
        return slot == 0 || slot == 3 || (slot == 1 && layout == 0) ? kInstrument : 0;
    }
    BaseParameter* FindParameter(uint32_t id) override
    {
        auto found = mParameters.find(id);
        return found != mParameters.end() ? found->second.get() : nullptr;
    }
    void PushParamValue(uint32_t id, ParamValue&& value) override { mPushed.emplace_back(id, std::move(value)); }

    InternalParam& Make(uint32_t id, ParamValue value)
    {
        auto& made = mParameters[id] = std::make_unique<InternalParam>(id, "P", false, nullptr, "", 0.0f, nullptr);
        made->MutableValue() = std::move(value);
        return *made;
    }

    std::map<uint32_t, std::unique_ptr<InternalParam>> mParameters;
    std::vector<std::pair<uint32_t, ParamValue>> mPushed;
};

class Wrapper : public ::testing::Test
{
protected:
    Wrapper()
    {
        auto& descriptors = InstrumentParamDescArray::GetInstance()->AddInstrument(kInstrument);
        descriptors.AddDescriptor(ParameterDescriptors::kInternal,
                                  Described("Blob", ParamFlags::kDefault, Bytes(std::string("\1\2\3\4", 4))), 0);
        descriptors.AddDescriptor(ParameterDescriptors::kVst, Described("Cutoff", ParamFlags::kDefault, ParamValue(0.5f)), 0);
        ParamDescriptor reset = Described("Reset", ParamFlags::kDefault | ParamFlags::kResetOnLoad, ParamValue(0.5f));
        reset.mResetValue = 0.1f;
        descriptors.AddDescriptor(ParameterDescriptors::kVst, reset, 1);
        descriptors.AddDescriptor(ParameterDescriptors::kVst,
                                  Described("Omitted", ParamFlags::kDefault | ParamFlags::kOptimizeSave, ParamValue(0.3f)), 2);
        descriptors.AddDescriptor(ParameterDescriptors::kVst, Described("StateOnly", ParamFlags::kSavedInState, ParamValue(0.0f)), 3);
        descriptors.AddDescriptor(ParameterDescriptors::kVst,
                                  Described("Lazy", ParamFlags::kDefault | ParamFlags::kOptimizeLoad, ParamValue(0.5f)), 4);
    }
    ~Wrapper() override { InstrumentParamDescArray::GetInstance()->RemoveInstrument(kInstrument); }

    Host mHost;
    PresetParamWrapper mWrapper { mHost };
};

const uint32_t kBlob = MakeParamId(0, 0, true);
const uint32_t kCutoff = MakeParamId(0, 0, false);
const uint32_t kReset = MakeParamId(0, 1, false);
const uint32_t kOmitted = MakeParamId(0, 2, false);
const uint32_t kLazy = MakeParamId(0, 4, false);

} // namespace

TEST_F(Wrapper, SlotsListTheirSelectedParametersInternalOnesFirst)
{
    mWrapper.ClearParamSelection();
    const std::vector<uint32_t> everything = mWrapper.GetSlotParamIds(0, 0);
    ASSERT_EQ(everything.size(), 12u);
    EXPECT_EQ(everything[0], kBlob);
    EXPECT_EQ(everything[1], kCutoff);
    EXPECT_EQ(everything[6], MakeParamId(1, 0, true));
    EXPECT_EQ(mWrapper.GetSlotParamIds(0, 1).size(), 6u);

    mWrapper.SelectStateParams();
    EXPECT_EQ(mWrapper.GetApplyMode(), 1);
    // Every kind carries the state bit; the reset-on-load one is taken whatever the mask.
    EXPECT_EQ(mWrapper.GetSlotParamIds(2, 0), std::vector<uint32_t> {});
    EXPECT_EQ(mWrapper.GetSlotParamIds(1, 0).size(), 6u);
    mWrapper.SelectPresetParams();
    EXPECT_EQ(mWrapper.GetSlotParamIds(1, 0),
              (std::vector<uint32_t> { MakeParamId(1, 0, true), MakeParamId(1, 0, false), MakeParamId(1, 1, false),
                                       MakeParamId(1, 2, false), MakeParamId(1, 4, false) }));

    PresetData preset;
    preset.mParamValues = { { "StateOnly", 1.0f }, { "_Slot1_StateOnly", 1.0f }, { "Cutoff", 0.2f } };
    mWrapper.RemoveUnselectedValues(preset, 1, 0);
    EXPECT_EQ(preset.mParamValues, (std::map<std::string, float> { { "StateOnly", 1.0f }, { "Cutoff", 0.2f } }));
}

TEST_F(Wrapper, StoringLeavesOutDefaultsResetValuesAndUnchangedMacros)
{
    mHost.Make(kBlob, Bytes("wxyz"));
    mHost.Make(kCutoff, ParamValue(0.25f));
    mHost.Make(kReset, ParamValue(0.9f));
    mHost.Make(kOmitted, ParamValue(0.3f));
    mHost.Make(MakeParamId(1, 0, false), ParamValue(0.75f));
    PresetData preset;
    preset.mParamValues = { { "Reset", 0.4f }, { "Omitted", 0.8f } };
    mWrapper.SelectParamsForSaving();
    for (const uint32_t id : mWrapper.GetSlotParamIds(0, 0))
        mWrapper.StoreParamValue(preset, id, 0);
    EXPECT_EQ(preset.mParamValues, (std::map<std::string, float> { { "Cutoff", 0.25f }, { "_Slot1_Cutoff", 0.75f } }));
    // A missing internal parameter reads as empty data.
    EXPECT_EQ(preset.mDataValues, (std::map<std::string, std::string> { { "Blob", "wxyz" }, { "_Slot1_Blob", "" } }));
}

TEST_F(Wrapper, DataOfTheWrongSizeIsCutOrPaddedAndOnlyANonEmptyOneIsLogged)
{
    struct Case
    {
        std::string mStored;
        std::string mApplied;
        std::string mLogged;
    };
    const Case cases[] = {
        { "abcdefgh", "abcd", "Data size too big for parameter Blob in preset: Warm, in bank: Pads, expected:4, received: 8" },
        { "ab", std::string("ab\0\0", 4), "Unexpected data size for parameter Blob in preset: Warm, in bank: Pads, expected:4, received: 2" },
        { "", std::string(4, '\0'), "" },
        { "wxyz", "wxyz", "" },
    };
    for (const Case& c : cases)
    {
        TestSupport::LogCapture log;
        mHost.Make(kBlob, Bytes("...."));
        PresetData preset;
        preset.mId.mName = "Warm";
        preset.mId.mBankName = "Pads";
        preset.mDataValues = { { "Blob", c.mStored } };
        mWrapper.SelectPresetParams();
        mWrapper.ApplyStoredValue(preset, kBlob, 0);
        EXPECT_EQ(mHost.mParameters[kBlob]->GetValue(), Bytes(c.mApplied)) << c.mStored;
        EXPECT_EQ(log.Texts("error"), c.mLogged.empty() ? std::vector<std::string> {} : std::vector<std::string> { c.mLogged });
    }
}

TEST_F(Wrapper, ApplyingTakesResetValuesDefaultsAndFittedData)
{
    TestSupport::LogCapture log;
    for (const uint32_t id : { kBlob, kCutoff, kReset, kOmitted, kLazy })
        mHost.Make(id, id == kBlob ? Bytes("....") : ParamValue(0.5f));
    PresetData preset;
    preset.mId.mName = "Warm";
    preset.mId.mBankName = "Pads";
    preset.mParamValues = { { "Reset", 0.9f }, { "Lazy", 0.5f } };
    preset.mDataValues = { { "Blob", std::string("ab\0", 3) } };

    mWrapper.SelectPresetParams();
    for (const uint32_t id : mWrapper.GetSlotParamIds(0, 0))
        if (SlotOf(id) == 0)
            mWrapper.ApplyStoredValue(preset, id, 0);
    EXPECT_EQ(mHost.mParameters[kReset]->GetValue().GetFloat(), 0.1f);
    EXPECT_EQ(mHost.mParameters[kOmitted]->GetValue().GetFloat(), 0.3f);
    EXPECT_TRUE(mHost.mParameters[kOmitted]->IsChangePending());
    // Only when changed, and it is not.
    EXPECT_FALSE(mHost.mParameters[kLazy]->IsChangePending());
    EXPECT_EQ(mHost.mParameters[kBlob]->GetValue(), Bytes(std::string("ab\0\0", 4)));
    ASSERT_EQ(log.Texts("error").size(), 1u);
    EXPECT_EQ(log.Texts("error")[0],
              "Unexpected data size for parameter Blob in preset: Warm, in bank: Pads, expected:4, received: 3");

    // Through the controller, and in the multi layout the unchanged value is set too.
    mWrapper.SelectParamsForLoading();
    mWrapper.ApplyStoredValue(preset, kLazy, 1);
    mWrapper.ApplyStoredValue(preset, kCutoff, 1);
    ASSERT_EQ(mHost.mPushed.size(), 2u);
    EXPECT_EQ(mHost.mPushed[0].first, kLazy);
    EXPECT_EQ(mHost.mPushed[1].second, ParamValue(0.5f));
}

TEST_F(Wrapper, WithoutASelectionAPresetIsConvertedButNotApplied)
{
    ParameterDescriptors& descriptors = InstrumentParamDescArray::GetInstance()->GetDescriptors(kInstrument);
    SVersionedEntry old;
    old.mVersion = Orvessa::VersionNumber(1, 0, 0);
    old.mMapping = Orvessa::MappingTools::CreatePotardMapping("linear", -1, 0.0f, 10.0f);
    SVersionedEntry current = old;
    current.mVersion = Orvessa::VersionNumber(2, 0, 0);
    current.mMapping = Orvessa::MappingTools::CreatePotardMapping("linear", -1, 0.0f, 20.0f);
    ParamDescriptor versioned = Described("Versioned", ParamFlags::kDefault, ParamValue(0.0f));
    versioned.mVersionedEntries = { old, current };
    descriptors.AddDescriptor(ParameterDescriptors::kVst, versioned, 5);
    mHost.Make(MakeParamId(0, 5, false), ParamValue(0.0f));

    PresetData preset;
    preset.mId.mInstrumentId = kInstrument;
    preset.mId.mInstrumentVersion = "1.2";
    preset.mParamValues = { { "Versioned", 0.5f }, { "_Slot1_Versioned", 1.0f } };
    mWrapper.ClearParamSelection();
    EXPECT_TRUE(mWrapper.ApplyPresetToSlot(preset, 0, 0));
    EXPECT_FLOAT_EQ(preset.mParamValues["Versioned"], 0.25f);
    EXPECT_EQ(mHost.mParameters[MakeParamId(0, 5, false)]->GetValue().GetFloat(), 0.0f);
    EXPECT_TRUE(mHost.mPushed.empty());
    // The versions are stamped with the running ones.
    EXPECT_EQ(preset.mId.mInstrumentVersion, "0.0.0");

    mWrapper.SelectPresetParams();
    preset.mId.mInstrumentVersion = "2.0";
    EXPECT_TRUE(mWrapper.ApplyPresetToSlot(preset, 0, 0));
    EXPECT_FLOAT_EQ(mHost.mParameters[MakeParamId(0, 5, false)]->GetValue().GetFloat(), 0.25f);
}

TEST_F(Wrapper, NamesVersionsAndIdsPastTheSlots)
{
    TestSupport::LogCapture log;
    EXPECT_EQ(mWrapper.GetParamNameById(MakeParamId(1, 1, false)), "Reset");
    EXPECT_EQ(mWrapper.GetParamDisplayNameById(kCutoff), "Cutoff shown");
    // Past the slot count the fallback descriptor answers, whatever the host says of slot 3.
    EXPECT_NE(mWrapper.GetParamNameById(MakeParamId(3, 0, false)), "Cutoff");
    EXPECT_EQ(mWrapper.GetInstrumentVersion(72), "4.3.4.6366");
    EXPECT_EQ(mWrapper.GetInstrumentVersion(93), "");
    EXPECT_EQ(PresetStorageKey(1, "Cutoff"), "_Slot1_Cutoff");

    PresetData preset;
    mWrapper.SelectPresetParams();
    mWrapper.ApplyStoredValue(preset, MakeParamId(5, 0, false), 0);
    EXPECT_EQ(log.Texts("error"), std::vector<std::string> { "out of range param id 5000000. Deduced slot id :5" });
}
