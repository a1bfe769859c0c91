#include "duzezeroduzoze/src/Preset/MappedIdBytes.h"
#include "duzezeroduzoze/src/Preset/PresetCleanup.h"
#include "duzezeroduzoze/src/PresetBrowser/PresetTaxonomy.h"
#include "tests/duzezeroduzoze/Preset/PresetTestSupport.h"

#include <gtest/gtest.h>

using namespace Orvessa::DuzeZeroduzOze;
using namespace PresetTest;

TEST(PresetCleanup, MacroParametersAreRemovedByMacroAndSlot)
{
    PresetData preset = MakePreset("P", "N", 60);
    preset.mParamValues = { { "__Macro1", 0.5f }, { "Macro1_Amount1", 0.2f }, { "Macro1_Env1_PointX32", 1.0f },
                            { "Macro2_Amount3", 0.1f }, { "_Slot2_Macro1_Amount1", 0.3f }, { "Other", 1.0f } };
    preset.mDataValues = { { "Macro1_Mapped1", MappedIdBytes(12) }, { "Macro1_Mapped2", MappedIdBytes(kNoMappedId) },
                           { "__Macro1_Name", "Bright" }, { "__HW_Mapped__3", "x" }, { "_Slot2___Mapped__0", "y" } };
    PresetData keep = preset;
    EXPECT_TRUE(RemoveMacrosParameters(keep, 0, true, 0, false));
    EXPECT_EQ(keep.mDataValues.count("Macro1_Mapped1"), 1u);
    EXPECT_EQ(keep.mParamValues.count("Macro1_Amount1"), 1u);
    EXPECT_EQ(keep.mDataValues.count("Macro1_Mapped2"), 0u);
    EXPECT_EQ(keep.mParamValues.count("__Macro1"), 1u);
    EXPECT_EQ(keep.mDataValues.count("__HW_Mapped__3"), 1u);

    PresetData one = preset;
    EXPECT_FALSE(RemoveMacrosParameters(one, 0, false, 4, true));
    EXPECT_TRUE(RemoveMacrosParameters(one, 0, false, 1, true));
    EXPECT_EQ(one.mParamValues.count("Macro2_Amount3"), 0u);
    EXPECT_EQ(one.mParamValues.count("Macro1_Amount1"), 1u);

    PresetData slot2 = preset;
    EXPECT_TRUE(RemoveMacrosParameters(slot2, 2, false, 0, false));
    EXPECT_EQ(slot2.mParamValues.count("_Slot2_Macro1_Amount1"), 0u);
    EXPECT_EQ(slot2.mDataValues.count("_Slot2___Mapped__0"), 0u);
    EXPECT_EQ(slot2.mParamValues.count("Macro1_Amount1"), 1u);

    PresetData all = preset;
    EXPECT_TRUE(RemoveMacrosParameters(all, 0, false, 0, false));
    EXPECT_EQ(all.mParamValues, (std::map<std::string, float> { { "Other", 1.0f }, { "_Slot2_Macro1_Amount1", 0.3f } }));
    EXPECT_EQ(all.mDataValues, (std::map<std::string, std::string> { { "_Slot2___Mapped__0", "y" } }));
}

TEST(PresetCleanup, MacroNamesAreResetAndNormalised)
{
    PresetData preset = MakePreset("P", "N");
    EXPECT_TRUE(ResetMacroNames(preset, 4, true));
    EXPECT_EQ(preset.mDataValues.count("__Macro1_Name"), 0u);
    EXPECT_TRUE(ResetMacroNames(preset, 0, false));
    EXPECT_EQ(preset.mDataValues.at("__Macro4_Name"), "Movement");
    preset.mDataValues["__Macro1_Name"] = "fX";
    preset.mDataValues["__Macro2_Name"] = "BRIGHTNESS";
    preset.mDataValues["__Macro3_Name"] = "";
    EXPECT_TRUE(NormalizeMacroNames(preset));
    EXPECT_EQ(preset.mDataValues.at("__Macro1_Name"), "FX");
    EXPECT_EQ(preset.mDataValues.at("__Macro2_Name"), "Brightness");
    EXPECT_EQ(preset.mDataValues.at("__Macro3_Name"), "");

    PresetData host = MakePreset("P", "N", 60);
    host.mId.mInstrumentPart2 = 72;
    EXPECT_EQ(GetPresetActiveSlot(host), 2);
    ResetMacroNames(host, 1, true);
    EXPECT_EQ(host.mDataValues.at("_Slot2___Macro2_Name"), "Timbre");
}

TEST(PresetCleanup, ReservedEntriesCharacteristicsAndTypes)
{
    PresetData preset = MakePreset("P", "N");
    preset.mDataValues["a__STATE__RESERVED__b"] = "x";
    EXPECT_TRUE(RemoveReservedStateEntries(preset));
    EXPECT_FALSE(RemoveReservedStateEntries(preset));

    PresetDataId identity;
    identity.mInstrumentId = 72;
    identity.mCharacteristics = { { "Styles", { "Warm", "Invented" } }, { "Unknown", { "kept" } }, { "Timbre", { "x" } } };
    EXPECT_TRUE(FilterCharacteristics(identity));
    EXPECT_EQ(identity.mCharacteristics,
              (Characteristics { { "Styles", { "Warm" } }, { "Timbre", {} }, { "Unknown", { "kept" } } }));

    identity.mType = "Pad";
    identity.mSubtype = "Warm Pad";
    EXPECT_FALSE(SetTypeFromSubtype(identity));
    identity.mType = "Lead";
    EXPECT_TRUE(SetTypeFromSubtype(identity));
    EXPECT_EQ(identity.mType, "Pad");
}
