#include "duzezeroduzoze/src/Preset/MappedIdBytes.h"
#include "duzezeroduzoze/src/Preset/PresetSlots.h"
#include "tests/duzezeroduzoze/Preset/PresetTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

using namespace Orvessa::DuzeZeroduzOze;
using namespace PresetTest;
using TestSupport::LogCapture;

namespace {

PresetData SingleWithMappings()
{
    PresetData single = MakePreset("Pack", "Lead");
    single.mId.mVariation = 2;
    single.mDataValues["__HW_Mapped__3"] = MappedIdBytes(7);
    single.mDataValues["__HW_Mapped__4"] = MappedIdBytes(kNoMappedId);
    single.mDataValues["__HW_Mapped__5"] = "ab";
    return single;
}

PresetData TwoSlotHost()
{
    PresetData host = SingleWithMappings();
    EXPECT_TRUE(ConvertPresetToKelmoraSlot(host, 1, 1));
    PresetData second = MakePreset("Other", "Pad");
    second.mParamValues["Only2"] = 0.5f;
    EXPECT_TRUE(ReplaceKelmoraSlotWithPluginSingle(host, second, 2));
    host.mParamValues["FX1_SELECTOR"] = 0.5f;
    return host;
}

} // namespace

TEST(PresetSlots, ASinglePresetBecomesSlotTwoAndComesBackUnchanged)
{
    LogCapture log({ "preset" });
    const PresetData single = SingleWithMappings();
    PresetData host = single;
    ASSERT_TRUE(ConvertPresetToKelmoraSlot(host, 2, 0));
    EXPECT_EQ(host.mId.mInstrumentId, 60);
    EXPECT_EQ(host.mId.mInstrumentVersion, "5");
    ASSERT_EQ(host.mChildren.size(), 2u);
    EXPECT_EQ(host.mChildren[0].mInstrumentId, 0);
    EXPECT_EQ(host.mChildren[1].mName, "Lead");
    EXPECT_EQ(host.mId.mInstrumentPart2, 72u);
    EXPECT_EQ(host.mId.mInstrumentPart2VariationIdx, 2);
    EXPECT_EQ(host.mId.mInstrumentPart1, 0u);
    EXPECT_EQ(host.mId.mInstrumentPart1VariationIdx, -1);
    EXPECT_EQ(host.mParamValues.count("_Slot2_Cutoff"), 1u);
    EXPECT_EQ(*ReadMappedId(host.mDataValues.at("_Slot2___HW_Mapped__3")), 27u);
    EXPECT_EQ(*ReadMappedId(host.mDataValues.at("_Slot2___HW_Mapped__4")), 19u);
    EXPECT_EQ(host.mDataValues.at("_Slot2___HW_Mapped__5"), "ab");
    ASSERT_EQ(log.Texts("error").size(), 1u);
    EXPECT_NE(log.Texts("error")[0].find("] VERSION_STRING not defined !"), std::string::npos);

    host.mId.mMode = 1;
    ASSERT_TRUE(ConvertKelmoraSlotToPluginSingle(host, 2, false));
    EXPECT_EQ(host.mParamValues, single.mParamValues);
    EXPECT_EQ(host.mDataValues.at("__HW_Mapped__3"), single.mDataValues.at("__HW_Mapped__3"));
    EXPECT_EQ(host.mDataValues.at("__HW_Mapped__4"), single.mDataValues.at("__HW_Mapped__4"));
    EXPECT_EQ(host.mId.mName, "Lead");
}

TEST(PresetSlots, ExtractingASlotKeepsOnlyItsEntriesAndTheRightName)
{
    PresetData host = TwoSlotHost();
    host.mId.mName = "Host";
    PresetData first = host;
    ASSERT_TRUE(ConvertKelmoraSlotToPluginSingle(first, 1, true));
    EXPECT_EQ(first.mId.mName, "Lead");
    EXPECT_EQ(first.mParamValues.count("Only2"), 0u);
    EXPECT_EQ(first.mParamValues.count("FX1_SELECTOR"), 0u);
    EXPECT_EQ(first.mParamValues.count("Cutoff"), 1u);

    PresetData oneSlot = MakePreset("HostPack", "Host");
    ASSERT_TRUE(ConvertPresetToKelmoraSlot(oneSlot, 1, 0));
    oneSlot.mId.mName = "Host";
    oneSlot.mId.mBankName = "HostPack";
    PresetData kept = oneSlot;
    ASSERT_TRUE(ConvertKelmoraSlotToPluginSingle(kept, 1, true));
    EXPECT_EQ(kept.mId.mName, "Host");
    EXPECT_EQ(kept.mId.mBankName, "HostPack");
    LogCapture log;
    EXPECT_FALSE(ConvertKelmoraSlotToPluginSingle(oneSlot, 2, true));
    EXPECT_FALSE(log.Texts("error").empty());
}

TEST(PresetSlots, RefusalsLeaveThePresetAndLogTheirReason)
{
    LogCapture log({ "preset" });
    struct Case
    {
        std::function<bool(PresetData&)> operation;
        std::string message;
    };
    const PresetData single = MakePreset("P", "N");
    const Case cases[] = {
        { [](PresetData& p) { return ConvertPresetToKelmoraSlot(p, 0, 1); }, "Cannot load a preset on slot 0 " },
        { [](PresetData& p) { return ConvertPresetToKelmoraSlot(p, 3, 1); },
          "Cannot convert on slot bigger than 2 (kelmora slots nb)" },
        { [](PresetData& p) { return ConvertKelmoraSlotToPluginSingle(p, 0, false); },
          "Cannot convert slot 0 (Not supported) - " },
        { [](PresetData& p) { return ConvertKelmoraSlotToPluginSingle(p, 1, false); }, "Can convert ONLY kelmora - " },
        { [&](PresetData& p) { return ReplaceKelmoraSlotWithPluginSingle(p, single, 1); },
          "Cannot replace a slot in a preset that is not an kelmora preset." },
        { [](PresetData& p) { return RemoveSlot(p, 0); }, "This preset is a Single - cannot remove slot - " },
        { [](PresetData& p) { return RemoveSlot(p, 1); }, "Can remove slot ONLY on kelmora - " },
    };
    for (const Case& c : cases)
    {
        log.Clear();
        PresetData preset = single;
        EXPECT_FALSE(c.operation(preset)) << c.message;
        EXPECT_EQ(preset.mParamValues, single.mParamValues);
        ASSERT_FALSE(log.Lines().empty()) << c.message;
        const std::string& text = log.Lines().back().text;
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
    PresetData host = TwoSlotHost();
    EXPECT_FALSE(RemoveSlot(host, 3));
    PresetData notMulti = host;
    notMulti.mId.mMode = 0;
    EXPECT_FALSE(ReplaceKelmoraSlotWithPluginSingle(notMulti, single, 1));
    PresetData hostSource = host;
    EXPECT_FALSE(ReplaceKelmoraSlotWithPluginSingle(host, hostSource, 1));
}

TEST(PresetSlots, ReplacingAndRemovingTouchOnlyTheirSlot)
{
    PresetData host = TwoSlotHost();
    host.mChildren.emplace_back();
    host.mGrandChildren.emplace_back();
    PresetData replacement = MakePreset("New", "Bell");
    replacement.mParamValues = { { "Bell", 1.0f } };
    ASSERT_TRUE(ReplaceKelmoraSlotWithPluginSingle(host, replacement, 1));
    EXPECT_EQ(host.mChildren.size(), 3u);
    EXPECT_EQ(host.mChildren[0].mName, "Bell");
    EXPECT_EQ(host.mParamValues.count("_Slot1_Cutoff"), 0u);
    EXPECT_EQ(host.mParamValues.at("_Slot1_Bell"), 1.0f);
    EXPECT_EQ(host.mParamValues.at("_Slot2_Only2"), 0.5f);

    ASSERT_TRUE(RemoveSlot(host, 2));
    EXPECT_EQ(host.mChildren.size(), 3u);
    EXPECT_EQ(host.mChildren[1].mInstrumentId, 0);
    EXPECT_EQ(host.mId.mInstrumentPart2, 0u);
    EXPECT_EQ(host.mId.mInstrumentPart2VariationIdx, -1);
    EXPECT_EQ(host.mParamValues.count("_Slot2_Only2"), 0u);
    EXPECT_EQ(host.mParamValues.at("_Slot1_Bell"), 1.0f);
    EXPECT_EQ(host.mParamValues.at("FX1_SELECTOR"), 0.5f);
    EXPECT_EQ(host.mId.mMode, 1);
}

TEST(PresetSlots, PartsAreRenamedOnlyForInstrumentsWithParts)
{
    LogCapture log({ "preset" });
    PresetData host = TwoSlotHost();
    const auto values = host.mParamValues;
    ConvertPresetChildXToChildY(host, 0, 1);
    EXPECT_EQ(host.mParamValues, values);
    EXPECT_NE(log.Texts("error").back().find("Cannot convert slot when no instrument specified - "), std::string::npos);

    PresetData voices = MakePreset("P", "N", 13);
    // Part k is named by the prefix of k + 1.
    voices.mParamValues = { { "Voice0_Level", 0.1f }, { "Voice1_Level", 0.2f }, { "Global", 1.0f } };
    ConvertPresetChildXToChildY(voices, 0, 2);
    EXPECT_EQ(voices.mParamValues, (std::map<std::string, float> { { "Voice3_Level", 0.2f } }));
}

TEST(PresetSlots, SlotQueriesAndVersions)
{
    const PresetData host = TwoSlotHost();
    EXPECT_EQ(GetSlotInstrumentId(host, 0), 60);
    EXPECT_EQ(GetSlotInstrumentId(host, 2), 72);
    EXPECT_EQ(GetSlotInstrumentId(host, 3), 0);
    EXPECT_EQ(GetSlotInstrumentVersion(host, 1), "4.3.4.6366");
    EXPECT_EQ(GetSlotInstrumentVersionNumber(host, 1), Orvessa::VersionNumber(4, 3, 4));
    EXPECT_EQ(GetSlotInstrumentVersionNumber(MakePreset("P", "N"), 3), Orvessa::VersionNumber());
    EXPECT_EQ(GetInstrumentIds(host), (std::vector<int32_t> { 60, 72, 72 }));

    BasicPresetParamWrapper wrapper;
    PresetData stored = MakePreset("P", "N");
    stored.mId.mInstrumentVersion = "4.4.0";
    EXPECT_FALSE(CanLoadPresetVersion(&wrapper, stored, 72));
    stored.mId.mInstrumentVersion = "4.3.9";
    EXPECT_TRUE(CanLoadPresetVersion(&wrapper, stored, 72));
    EXPECT_FALSE(CanLoadPresetVersion(&wrapper, stored, 0));
    stored.mId.mInstrumentId = 12;
    stored.mId.mInstrumentVersion = "99.0";
    EXPECT_TRUE(CanLoadPresetVersion(&wrapper, stored, 72));
    PresetData newer = TwoSlotHost();
    newer.mChildren[1].mInstrumentVersion = "5.0";
    EXPECT_FALSE(CanLoadPresetVersion(&wrapper, newer, 60));

    PresetData selectors = TwoSlotHost();
    selectors.mChildren[0].mInstrumentId = 59;
    ASSERT_TRUE(SetFxSelectorsFromSlots(selectors));
    EXPECT_EQ(selectors.mParamValues.at("FX1_SELECTOR"), 5.0f * (1.0f / 12.0f));
    EXPECT_EQ(selectors.mParamValues.at("FX2_SELECTOR"), 6.0f * (1.0f / 12.0f));
    PresetData single = MakePreset("P", "N");
    EXPECT_FALSE(SetFxSelectorsFromSlots(single));
    EXPECT_TRUE(RemoveParameters(single, { "Cutoff", "Nope" }, {}));
    EXPECT_FALSE(RemoveParameters(single, { "Nope" }, { "Nope" }));
}
