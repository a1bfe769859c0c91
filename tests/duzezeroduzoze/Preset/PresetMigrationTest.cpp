#include "duzezeroduzoze/src/Preset/MappedIdBytes.h"
#include "duzezeroduzoze/src/Preset/PresetMigration.h"
#include "duzezeroduzoze/src/PresetBrowser/PresetTaxonomy.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Orvessa::DuzeZeroduzOze;

namespace {

PresetData PresetOf(int32_t instrument, const std::string& version, bool factory = false)
{
    PresetData preset;
    preset.mId.mName = "P";
    preset.mId.mBankName = "Pack";
    preset.mId.mInstrumentId = instrument;
    preset.mId.mInstrumentVersion = version;
    preset.mId.mIsFactory = factory;
    return preset;
}

uint32_t MappedAt(const PresetData& preset, const std::string& name)
{
    return *ReadMappedId(preset.mDataValues.at(name));
}

} // namespace

TEST(PresetMigration, VersionsCompareByTheirFirstThreeNumbers)
{
    struct Case
    {
        const char* version;
        const char* reference;
        bool olderOrEqual;
        bool older;
    };
    const Case cases[] = {
        { "0.90.1.B", "0.90.1.B", true, false }, { "0.90.1.B", "4.90.0", true, true },
        { "0.90.1.2234", "0.90.1.B", true, false }, { "4.90.0", "4.90.0", true, false },
        { "4.90.1", "4.90.0", false, false },   { "", "0.0.1", true, true },
        { "5.4.3.B", "5.4", false, false },     { "10", "9.9.9", false, false },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsVersionOlderOrEqual(c.version, c.reference), c.olderOrEqual) << c.version << " " << c.reference;
        EXPECT_EQ(IsVersionOlder(c.version, c.reference), c.older) << c.version << " " << c.reference;
    }
}

TEST(PresetMigration, AlgorithmIndexesMoveFromThirtySecondsToThirtyFirsts)
{
    const std::pair<float, float> cases[] = { { 0.5f, 16.0f * 0.032258064f }, { 1.0f, 1.0f }, { 10.0f / 31.0f, 10.0f / 31.0f } };
    for (const auto& [stored, expected] : cases)
    {
        PresetData preset = PresetOf(25, "2.0");
        preset.mParamValues["Algorithm"] = stored;
        MigrateIdentityValues(preset, 0);
        EXPECT_FLOAT_EQ(preset.mParamValues.at("Algorithm"), expected) << stored;
    }
    EXPECT_NEAR(16.0f * 0.032258064f, 0.516129f, 1e-6f);
}

TEST(PresetMigration, AMissingAlgorithmSkipsOnlyThatRule)
{
    TestSupport::LogCapture log;
    PresetData preset = PresetOf(25, "1.0.0");
    preset.mDataValues["Macro1_Mapped1"] = MappedIdBytes(11390 | kInternalMappedIdFlag);
    MigrateIdentityValues(preset, 0);
    EXPECT_EQ(preset.mParamValues.count("Algorithm"), 0u);
    EXPECT_EQ(MappedAt(preset, "Macro1_Mapped1"), kInternalMappedIdFlag);
    EXPECT_FALSE(log.Texts("warning").empty());
}

TEST(PresetMigration, ReadingAbsentNamesAddsNothing)
{
    PresetData preset = PresetOf(11, "1.0", true);
    MigrateIdentityValues(preset, 0);
    // The rule reads its switches as 0 and writes what it changes, nothing more.
    EXPECT_EQ(preset.mParamValues, (std::map<std::string, float> { { "Tremolo Depth", 0.0f },
                                                                   { "Tremolo Rate", 0.0f },
                                                                   { "Vibrato Depth", 0.0f },
                                                                   { "Vibrato Rate", 0.0f } }));
    PresetData converted = PresetOf(51, "0.90.0");
    converted.mParamValues["FX2_Compressor_InputGain"] = 0.5f;
    MigrateIdentityValues(converted, 0);
    EXPECT_EQ(converted.mParamValues, (std::map<std::string, float> { { "FX2_Compressor_InputGain", 0.5f } }));
}

TEST(PresetMigration, UserParameterIdsBecomeInternalUpToTheirGate)
{
    for (const auto& [version, expected] : std::vector<std::pair<std::string, uint32_t>> {
             { "2.0.0", 0x80000001u }, { "2.1.1", 0x80000001u }, { "2.2", 370u } })
    {
        PresetData preset = PresetOf(38, version);
        preset.mDataValues["__Mapped__3"] = MappedIdBytes(370);
        preset.mDataValues["__Mapped__4"] = MappedIdBytes(0x80000005u);
        preset.mDataValues["__Mapped__5"] = MappedIdBytes(kNoMappedId);
        MigratePresetData(preset);
        EXPECT_EQ(MappedAt(preset, "__Mapped__3"), expected) << version;
        EXPECT_EQ(MappedAt(preset, "__Mapped__4"), 0x80000005u);
        EXPECT_EQ(MappedAt(preset, "__Mapped__5"), kNoMappedId);
    }
}

TEST(PresetMigration, MacroMappingsAreRenumberedPerInstrument)
{
    PresetData preset = PresetOf(52, "1.1.0");
    preset.mDataValues["Macro4_Mapped1"] = MappedIdBytes(10453 | kInternalMappedIdFlag);
    preset.mDataValues["Macro4_Mapped2"] = MappedIdBytes(10447 | kInternalMappedIdFlag);
    preset.mDataValues["Macro1_Mapped7"] = MappedIdBytes(10579 | kInternalMappedIdFlag);
    MigrateIdentityValues(preset, 0);
    EXPECT_EQ(MappedAt(preset, "Macro4_Mapped1"), (22 + 9) | kInternalMappedIdFlag);
    EXPECT_EQ(MappedAt(preset, "Macro4_Mapped2"), 10447 | kInternalMappedIdFlag);
    EXPECT_EQ(MappedAt(preset, "Macro1_Mapped7"), 13 | kInternalMappedIdFlag);

    PresetData shifted = PresetOf(68, "0.90.0.B");
    shifted.mDataValues["Macro2_Mapped3"] = MappedIdBytes(136);
    shifted.mDataValues["Macro3_Mapped1"] = MappedIdBytes(50);
    shifted.mDataValues["Macro3_Mapped2"] = MappedIdBytes(kNoMappedId);
    MigrateIdentityValues(shifted, 0);
    EXPECT_EQ(MappedAt(shifted, "Macro2_Mapped3"), 139u);
    EXPECT_EQ(MappedAt(shifted, "Macro3_Mapped1"), 50u);
    EXPECT_EQ(MappedAt(shifted, "Macro3_Mapped2"), kNoMappedId);

    ShiftMappedParamIds(shifted, "", "Macro2", { 1, 2 }, { 1 });
    EXPECT_EQ(MappedAt(shifted, "Macro2_Mapped3"), 139u);
}

TEST(PresetMigration, FactoryCorrectionsOfSlotsUseTheSlotPrefix)
{
    PresetData host = PresetOf(60, "5.0", true);
    host.mId.mMode = 1;
    PresetDataId organ;
    organ.mInstrumentId = 38;
    host.mChildren = { organ, PresetDataId() };
    host.mParamValues["_Slot1_Chorus Upper"] = 0.0f;
    host.mParamValues["Chorus Upper"] = 1.0f;
    MigratePresetData(host);
    EXPECT_EQ(host.mParamValues.at("_Slot1_Organ Chorus Type"), 0.0f);
    EXPECT_EQ(host.mParamValues.count("Organ Chorus Type"), 0u);
    // The empty second slot was skipped, its identity still upgraded.
    EXPECT_EQ(host.mChildren[1].mType, "Unknown");
}

TEST(PresetMigration, FactoryRoutesAreAddedOnlyWhereTheRulesFindRoom)
{
    PresetData none = PresetOf(3, "1.0", true);
    none.mParamValues["MODULATION01_INPUT"] = 0.2f;
    MigrateIdentityValues(none, 0);
    EXPECT_EQ(none.mParamValues.size(), 1u);

    PresetData two = PresetOf(3, "1.0", true);
    two.mParamValues["MODULATION02_INPUT"] = 0.8f;
    two.mParamValues["MODULATION05_INPUT"] = 0.8f;
    MigrateIdentityValues(two, 0);
    EXPECT_EQ(two.mParamValues.at("MODULATION05_INPUT"), 0.53333336f);
    EXPECT_EQ(two.mParamValues.at("MODULATION05_AMOUNT"), 0.5f);
    EXPECT_EQ(two.mParamValues.at("MODULATION05_OUTPUT"), 0.31428573f);
    EXPECT_EQ(two.mParamValues.at("MODULATION02_INPUT"), 0.8f);
}

TEST(PresetMigration, HostPresetsRenameOldMacrosAndDoubleTheWetOfOneEffect)
{
    PresetData old = PresetOf(60, "4.5.0");
    old.mParamValues["Macro2"] = 0.25f;
    old.mDataValues["Macro2_Name"] = "Cut";
    MigratePresetData(old);
    EXPECT_EQ(old.mParamValues.at("__Macro2"), 0.25f);
    EXPECT_EQ(old.mDataValues.at("__Macro2_Name"), "Cut");
    EXPECT_EQ(old.mParamValues.count("Macro2"), 0u);

    PresetData current = PresetOf(60, "4.90.0");
    current.mParamValues["Macro2"] = 0.25f;
    MigratePresetData(current);
    EXPECT_EQ(current.mParamValues.count("Macro2"), 1u);

    for (const auto& [version, expected] : std::vector<std::pair<std::string, float>> {
             { "5.4.2", 0.8f }, { "5.4.3.B", 0.8f }, { "5.4.0", 0.4f }, { "5.5.0", 0.4f } })
    {
        PresetData fx = PresetOf(60, version);
        fx.mId.mMode = 1;
        fx.mId.mInstrumentPart1 = 72;
        fx.mId.mInstrumentPart2 = 72;
        fx.mParamValues["FX1_SELECTOR"] = 9.0f / 13.0f + 0.01f;
        fx.mParamValues["FX1_Dry_Wet"] = 0.4f;
        MigrateIdentityValues(fx, 0);
        EXPECT_FLOAT_EQ(fx.mParamValues.at("FX1_Dry_Wet"), expected) << version;
    }
}

TEST(PresetMigration, IdentitiesGetTypeSubtypeAndCharacteristics)
{
    const auto upgraded = [](int32_t instrument, const std::string& legacyType, std::vector<std::string> tags,
                             bool factory = false, const std::string& name = "Name") {
        PresetDataId identity;
        identity.mName = name;
        identity.mInstrumentId = instrument;
        identity.mLegacyType = legacyType;
        identity.mTags = std::move(tags);
        identity.mIsFactory = factory;
        UpgradePresetIdentity(identity);
        return identity;
    };
    EXPECT_EQ(upgraded(72, "Keys", { "Funky" }).mSubtype, "Plucked Keys");
    EXPECT_EQ(upgraded(72, "Keys", { "Soft" }).mSubtype, "Classic Synth Keys");
    EXPECT_EQ(upgraded(72, "Sequence", { "x" }, false, "Big Arp 2").mSubtype, "Arpeggio");
    const PresetDataId brass = upgraded(72, "Brass", { "Bright" });
    EXPECT_EQ(brass.mType, "Brass & Winds");
    EXPECT_EQ(brass.mSubtype, "Synth Brass");
    EXPECT_EQ(brass.mCharacteristics, (Characteristics { { "Styles", { "Bright" } } }));
    const PresetDataId reverb = upgraded(43, "Unknown", {});
    EXPECT_EQ(reverb.mType, "Reverb");
    EXPECT_EQ(reverb.mSubtype, "Room");
    // A type the taxonomy does not know becomes the subtype of the fallback type.
    const PresetDataId odd = upgraded(72, "Oddity", {});
    EXPECT_EQ(odd.mType, "Oddity");
    const PresetDataId renamed = upgraded(72, "Arp", {});
    EXPECT_EQ(renamed.mType, "Sequence");
    PresetDataId unknown;
    unknown.mType = "Weird";
    unknown.mInstrumentId = 72;
    UpgradePresetIdentity(unknown);
    EXPECT_EQ(unknown.mType, "Custom");
    EXPECT_EQ(unknown.mSubtype, "Weird");
    // A "Default" preset keeps its classification, apart from the renaming of its type.
    const PresetDataId initial = upgraded(72, "Arp", { "Funky" }, false, "Default");
    EXPECT_EQ(initial.mType, "Sequence");
    EXPECT_EQ(initial.mSubtype, "");

    const PresetDataId factory = upgraded(72, "Pad", { "Soundtrack", "Fat", "Evolving", "Ambient", "Fat" }, true);
    EXPECT_EQ(factory.mSubtype, "Atmosphere");
    EXPECT_EQ(factory.mTags, (std::vector<std::string> { "Ambient", "Soundtrack", "Thick" }));
    EXPECT_EQ(factory.mCharacteristics,
              (Characteristics { { "Genres", { "Ambient", "Soundtrack" } }, { "Timbre", { "Thick" } } }));

    const PresetDataId vintage = upgraded(72, "Lead", { "Vintage Factory", "Long Release" }, true);
    EXPECT_EQ(vintage.mCharacteristics, (Characteristics { { "Characteristics", { "Long" } } }));
}

TEST(PresetMigration, PianoSubtypesComeFromTheVariationAndABadIndexIsSkipped)
{
    TestSupport::LogCapture log;
    const auto piano = [](int32_t variation) {
        PresetDataId identity;
        identity.mInstrumentId = 16;
        identity.mVariation = variation;
        UpgradePresetIdentity(identity);
        return identity;
    };
    EXPECT_EQ(piano(1).mSubtype, "Acoustic Upright");
    EXPECT_EQ(piano(0).mSubtype, "Acoustic Grand");
    EXPECT_EQ(piano(2).mSubtype, "Piano Studio");
    EXPECT_EQ(piano(-1).mSubtype, "");
    EXPECT_EQ(piano(7).mType, "Piano");
    EXPECT_EQ(piano(7).mSubtype, "");
    EXPECT_FALSE(log.Texts("warning").empty());
}

TEST(PresetMigration, SlotListsOfOneInstrumentAreCleared)
{
    PresetData single = PresetOf(58, "1.0");
    single.mChildren = { PresetDataId() };
    single.mGrandChildren = { { PresetDataId() } };
    MigratePresetData(single);
    EXPECT_TRUE(single.mChildren.empty());
    EXPECT_TRUE(single.mGrandChildren.empty());

    PresetData host = PresetOf(60, "5.0");
    host.mId.mMode = 1;
    PresetDataId slot;
    slot.mInstrumentId = 58;
    host.mChildren = { slot, PresetDataId() };
    host.mGrandChildren = { { PresetDataId() }, { PresetDataId() } };
    MigratePresetData(host);
    EXPECT_TRUE(host.mGrandChildren[0].empty());
    EXPECT_EQ(host.mGrandChildren[1].size(), 1u);
}

TEST(PresetMigration, SlotRecordsForTheBrowser)
{
    PresetData single = PresetOf(72, "4.0");
    single.mId.mKMQVersionLast = "5.1";
    single.mParamValues["x"] = 1.0f;
    single.mChildren = { PresetDataId(), PresetDataId() };
    PresetDataId part("Pack", "Part", "Lead", "Me", 0);
    part.mInstrumentId = 72;
    part.mInstrumentVersion = "4.3";
    const PresetData slot = MakeSlotPresetData(single, part, 2, 0);
    EXPECT_TRUE(slot.mParamValues.empty());
    EXPECT_EQ(slot.mId.mInstrumentId, 60);
    EXPECT_EQ(slot.mId.mInstrumentPart1, 72u);
    EXPECT_EQ(slot.mId.mInstVersionPart1, "4.3");
    EXPECT_EQ(slot.mId.mInstrumentVersion, "");
    EXPECT_EQ(slot.mChildren[1].mName, "Part");
    EXPECT_THROW(MakeSlotPresetData(single, part, 3, 0), std::out_of_range);

    const PresetData voices = MakeSlotPresetData(single, part, 0, 26);
    EXPECT_EQ(voices.mId.mMode, 1);
    ASSERT_EQ(voices.mChildren.size(), 10u);
    EXPECT_EQ(voices.mChildren[9].mInstrumentId, 26);
    const PresetData plain = MakeSlotPresetData(single, part, 0, 72);
    EXPECT_EQ(plain.mChildren.size(), 2u);
    EXPECT_EQ(plain.mId.mInstrumentId, 72);
}
