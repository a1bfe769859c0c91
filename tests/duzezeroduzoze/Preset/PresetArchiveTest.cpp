#include "duzezeroduzoze/src/Preset/PresetArchive.h"
#include "tests/duzezeroduzoze/Preset/BoostMirror.h"
#include "tests/duzezeroduzoze/support/GuiTestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

using namespace Orvessa::DuzeZeroduzOze;
using EditorTest::Thrown;

namespace {

std::string Write(PresetData preset)
{
    std::ostringstream out;
    WritePresetArchive(out, preset);
    return out.str();
}

PresetData Read(const std::string& text)
{
    std::istringstream in(text);
    PresetData preset;
    ReadPresetArchive(in, preset);
    return preset;
}

PresetData WarmPad()
{
    PresetData preset;
    preset.mId.mName = "Warm Pad";
    preset.mId.mBankName = "User";
    preset.mId.mInstrumentId = 72;
    preset.mId.mIsFavorite = true;
    preset.mId.mTimestamp = 1700000000;
    preset.mId.mInstrumentVersion = "1.0.0";
    preset.mId.mType = "Pad";
    preset.mId.mCharacteristics["Styles"] = { "Ambient", "Warm" };
    preset.mParamValues = { { "Cutoff", 0.5f }, { "Level", 1.0f } };
    return preset;
}

// A preset that uses every archived member, written by Boost from its mirror.
BoostMirror::Preset MirrorOfEverything()
{
    BoostMirror::Preset preset;
    preset.id.name = "Lead \"1\" with spaces\nand a line";
    preset.id.bank = "Bank";
    preset.id.instrument = 60;
    preset.id.designer = "Someone";
    preset.id.tags = { "Bright", "" };
    preset.id.factory = true;
    preset.id.comment = "";
    preset.id.timestamp = 18446744073709551615u;
    preset.id.version = "4.3.4.6366";
    preset.id.flagA = 1;
    preset.id.flagB = 255;
    preset.id.flagC = 7;
    preset.id.mode = 1;
    preset.id.variation = 3;
    preset.id.storeIds = { -5, 12 };
    preset.id.extra = "extra";
    preset.id.metadata = { { "InstrumentPart1", "72" }, { "InstVersionPart1", "4.3.4" }, { "Type", "Lead" },
                           { "Unknown", "kept" } };
    BoostMirror::Id child;
    child.name = "Child";
    child.instrument = 72;
    preset.children = { child, BoostMirror::Id() };
    preset.grandChildren = { { child }, {} };
    preset.values = { { "A", 0.25f }, { "B", -2.0f }, { "_Slot1_C", 1.0f } };
    preset.data = { { "Sample", std::string("a\0b c", 5) }, { "Empty", "" } };
    return preset;
}

std::string BoostText(const BoostMirror::Preset& preset)
{
    std::ostringstream out;
    {
        boost::archive::text_oarchive archive(out);
        archive << preset;
    }
    return out.str();
}

// Boost writes its own library version; the store's archives say 10, and nothing else differs
// for these record types.
std::string AsLibraryVersion10(std::string text)
{
    const std::string header = "22 serialization::archive ";
    const size_t end = text.find(' ', header.size());
    return header + "10" + text.substr(end);
}

} // namespace

TEST(PresetArchive, TheWorkedExampleIsWrittenTokenForToken)
{
    const std::string expected = "22 serialization::archive 10 0 7 0 7 8 Warm Pad 4 User 72 0  7 Unknown 0 0 0 0 0 1 0  "
                                 "1700000000 5 1.0.0 0 0 0 0 -1 0 0 0  0 0 2 0 0 0 15 Characteristics 20 "
                                 "Styles,Ambient|Warm; 4 Type 3 Pad 0 0 0 7 0 0 0 0 0 0 2 0 0 0 6 Cutoff 0.5 5 Level 1 "
                                 "0 0\n";
    EXPECT_EQ(Write(WarmPad()), expected);
}

TEST(PresetArchive, BoostReadsEveryMemberOfWhatWeWrite)
{
    PresetData preset = WarmPad();
    preset.mId.mTags = { "Soft", "with space" };
    preset.mId.mStoreProductIds = { 3, -4 };
    preset.mId.mFlagB = 200;
    preset.mId.mInstrumentPart2 = 12;
    preset.mId.mInstVersionPart2 = "2.0";
    PresetDataId child;
    child.mName = "Part";
    child.mInstrumentId = 72;
    preset.mChildren = { child, PresetDataId() };
    preset.mGrandChildren = { {}, { child } };
    preset.mDataValues = { { "Data", std::string("\n\0 x", 4) } };

    std::istringstream in(Write(preset));
    BoostMirror::Preset mirror;
    {
        boost::archive::text_iarchive archive(in);
        archive >> mirror;
    }
    EXPECT_EQ(mirror.id.name, "Warm Pad");
    EXPECT_EQ(mirror.id.instrument, 72);
    EXPECT_EQ(mirror.id.tags, (std::vector<std::string> { "Soft", "with space" }));
    EXPECT_EQ(mirror.id.storeIds, (std::vector<int32_t> { 3, -4 }));
    EXPECT_EQ(mirror.id.flagB, 200);
    EXPECT_TRUE(mirror.id.favourite);
    EXPECT_EQ(mirror.id.timestamp, 1700000000u);
    EXPECT_EQ(mirror.id.metadata.at("InstrumentPart2"), "12");
    EXPECT_EQ(mirror.id.metadata.at("InstVersionPart2"), "2.0");
    EXPECT_EQ(mirror.id.metadata.at("Characteristics"), "Styles,Ambient|Warm;");
    ASSERT_EQ(mirror.children.size(), 2u);
    EXPECT_EQ(mirror.children[0].name, "Part");
    EXPECT_EQ(mirror.children[1].legacyType, "Unknown");
    ASSERT_EQ(mirror.grandChildren.size(), 2u);
    ASSERT_EQ(mirror.grandChildren[1].size(), 1u);
    EXPECT_EQ(mirror.grandChildren[1][0].instrument, 72);
    EXPECT_EQ(mirror.values, (std::map<std::string, float> { { "Cutoff", 0.5f }, { "Level", 1.0f } }));
    EXPECT_EQ(mirror.data.at("Data"), std::string("\n\0 x", 4));
}

TEST(PresetArchive, WhatBoostWritesReadsBackAndIsWrittenAlike)
{
    const BoostMirror::Preset mirror = MirrorOfEverything();
    const std::string boostText = AsLibraryVersion10(BoostText(mirror));
    PresetData preset = Read(boostText);

    EXPECT_EQ(preset.mId.mName, mirror.id.name);
    EXPECT_EQ(preset.mId.mTags, mirror.id.tags);
    EXPECT_EQ(preset.mId.mTimestamp, mirror.id.timestamp);
    EXPECT_EQ(preset.mId.mFlagB, 255);
    EXPECT_EQ(preset.mId.mVariation, 3);
    EXPECT_EQ(preset.mId.mStoreProductIds, mirror.id.storeIds);
    EXPECT_EQ(preset.mId.mInstrumentPart1, 72u);
    EXPECT_EQ(preset.mId.mInstVersionPart1, "4.3.4");
    EXPECT_EQ(preset.mId.mType, "Lead");
    EXPECT_EQ(preset.mChildren.size(), 2u);
    EXPECT_EQ(preset.mGrandChildren.size(), 2u);
    EXPECT_EQ(preset.mParamValues, mirror.values);
    EXPECT_EQ(preset.mDataValues, mirror.data);

    // Boost prints floats in its own way; everything else is the same bytes.
    BoostMirror::Preset withoutValues = mirror;
    withoutValues.values.clear();
    PresetData read = Read(AsLibraryVersion10(BoostText(withoutValues)));
    EXPECT_EQ(Write(read), AsLibraryVersion10(BoostText(withoutValues)));
}

TEST(PresetArchive, NonFiniteValuesAreStoredAsZeroAndClearedInTheRecord)
{
    PresetData preset = WarmPad();
    preset.mParamValues["NaN"] = std::numeric_limits<float>::quiet_NaN();
    preset.mParamValues["Inf"] = -std::numeric_limits<float>::infinity();
    std::ostringstream out;
    WritePresetArchive(out, preset);
    EXPECT_EQ(preset.mParamValues.at("NaN"), 0.0f);
    EXPECT_EQ(preset.mParamValues.at("Inf"), 0.0f);
    const PresetData read = Read(out.str());
    EXPECT_EQ(read.mParamValues.at("NaN"), 0.0f);
    EXPECT_EQ(read.mParamValues.at("Inf"), 0.0f);
}

TEST(PresetArchive, VersionsAboveNineAreRefused)
{
    EXPECT_EQ(Thrown([] { Read("22 serialization::archive 10 0 10 0 7 1 a"); }),
              "PresetData version 10 is too high. Can't read preset.");
    EXPECT_EQ(Thrown([] { Read("22 serialization::archive 10 0 7 0 12 1 a"); }),
              "PresetDataId version 12 is too high. Can't read preset.");
    PresetDataId identity;
    std::istringstream in("22 serialization::archive 10 0 10 0 7 1 a");
    EXPECT_EQ(Thrown([&] { ReadPresetIdArchive(in, identity); }),
              "PresetData version 10 is too high. Can't read preset.");
}

TEST(PresetArchive, TheOldestLayoutIsConverted)
{
    // Version 0: three bytes, the mode, a discarded bool, then a version-0 identity, the
    // children and both maps, every value still text.
    const auto oldest = [](const char* mode, bool factory) {
        return std::string("22 serialization::archive 10 0 0 1 2 3 ") + mode + " 1 0 0 3 Old 2 Me 4 Bass "
            + (factory ? "1" : "0") + " 0 0 0 0 0 0 0 0 0 0 3 0 0 0 1 a 4 0.75 1 b 3 abc 1 c 2 3x\n";
    };
    const PresetData factory = Read(oldest("5", true));
    EXPECT_EQ(factory.mId.mBankName, "Factory");
    EXPECT_EQ(factory.mId.mMode, 1);
    EXPECT_EQ(factory.mId.mFlagB, 1);
    EXPECT_EQ(factory.mId.mFlagA, 2);
    EXPECT_EQ(factory.mId.mFlagC, 3);
    EXPECT_EQ(factory.mId.mSoundDesigner, "Me");
    EXPECT_EQ(factory.mId.mLegacyType, "Bass");
    EXPECT_EQ(factory.mParamValues, (std::map<std::string, float> { { "a", 0.75f }, { "c", 3.0f } }));
    EXPECT_EQ(factory.mDataValues, (std::map<std::string, std::string> { { "b", "abc" } }));

    const PresetData user = Read(oldest("-2", false));
    EXPECT_EQ(user.mId.mBankName, "User");
    EXPECT_EQ(user.mId.mMode, -2);
}

TEST(PresetArchive, IdentitiesOfEveryVersionRead)
{
    // An identity of each version after the preset header of version 1 (no grand children),
    // followed by empty children and maps.
    const auto withIdentity = [](const std::string& version, const std::string& members) {
        return "22 serialization::archive 10 0 1 0 " + version + " 4 Name " + members
            + " 0 0 0 7 0 0 0 0 0 0 0 0 0 0 0\n";
    };
    const std::string common = "4 Pack 12 2 Me 4 Lead 0 0 1 0 5 Gamma 1 0 3 abc 777 5 1.2.3";

    const PresetData v1 = Read(withIdentity("1", common));
    EXPECT_EQ(v1.mId.mBankName, "Pack");
    EXPECT_EQ(v1.mId.mInstrumentVersion, "1.2.3");
    EXPECT_EQ(v1.mId.mTags, (std::vector<std::string> { "Gamma" }));
    EXPECT_EQ(v1.mId.mMode, 0);

    const PresetData v4 = Read(withIdentity("4", common + " 1 2 3 4 9"));
    EXPECT_EQ(v4.mId.mFlagA, 1);
    EXPECT_EQ(v4.mId.mMode, 4);
    EXPECT_EQ(v4.mId.mVariation, 9);

    const PresetData v6 = Read(withIdentity("6", common + " 0 0 0 0 0 0 0 0 480000"));
    EXPECT_EQ(v6.mId.mMetadata, (std::map<std::string, std::string> { { "SampleDuration", "480000" } }));
    const PresetData v6Zero = Read(withIdentity("6", common + " 0 0 0 0 0 0 0 0 0"));
    EXPECT_TRUE(v6Zero.mId.mMetadata.empty());

    // Version 9 reads a discarded list and a playlist number that wins over the metadata's.
    const PresetData v9 = Read(withIdentity(
        "9", common + " 0 0 0 0 0 0 0 0 0 0 1 0 0 0 14 PlaylistPreset 1 3 1 0 1 x -7"));
    EXPECT_EQ(v9.mId.mPlaylistPreset, -7);
    PresetData again = v9;
    const std::string rewritten = Write(again);
    EXPECT_NE(rewritten.find(" 0 7 4 Name"), std::string::npos);
    EXPECT_EQ(Read(rewritten).mId.mPlaylistPreset, 0);
}

TEST(PresetArchive, MetadataMembersReadTheirDefaultsAndConversions)
{
    const auto withMetadata = [](const std::string& entries, int count) {
        return "22 serialization::archive 10 0 7 0 7 1 N 1 P 72 0  7 Unknown 0 0 0 0 0 0 0  0 0  0 0 0 0 -1 0 0 0  0 0 "
            + std::to_string(count) + " 0 " + entries + " 0 0 0 7 0 0 0 0 0 0 0 0 0 0 0\n";
    };
    const PresetData none = Read(withMetadata("", 0));
    EXPECT_EQ(none.mId.mInstrumentPart1VariationIdx, -1);
    EXPECT_EQ(none.mId.mPlaylistPreset, 0);
    EXPECT_EQ(none.mId.mHardwareVersion, -1);
    EXPECT_FALSE(none.mId.mOriginalFactory);

    for (const auto& [text, expected] : std::vector<std::pair<std::string, bool>> {
             { "0", false }, { "-3", false }, { "2", true }, { " +1x", true } })
    {
        const PresetData read = Read(withMetadata("0 0 15 OriginalFactory " + std::to_string(text.size()) + " " + text, 1));
        EXPECT_EQ(read.mId.mOriginalFactory, expected) << text;
    }

    const std::string messy = ";;Styles,,Warm||Ambient;Genres;,,;";
    const PresetData characteristics
        = Read(withMetadata("0 0 15 Characteristics " + std::to_string(messy.size()) + " " + messy, 1));
    EXPECT_EQ(characteristics.mId.mCharacteristics,
              (Characteristics { { "Genres", {} }, { "Styles", { "Warm", "Ambient" } } }));

    EXPECT_EQ(Thrown([&] { Read(withMetadata("0 0 14 PlaylistPreset 2 x1", 1)); }), "stoi");
    EXPECT_EQ(Thrown([&] { Read(withMetadata("0 0 15 HardwareVersion 10 9999999999", 1)); }), "stoi");
}

TEST(PresetArchive, SavingRebuildsTheMetadataMap)
{
    PresetData preset = WarmPad();
    preset.mId.mMetadata = { { "Tags", "old" }, { "SampleDuration", "5" }, { "InstrumentPart1", "3" },
                             { "InstVersionPart1", "1.0" } };
    preset.mId.mInstrumentPart1 = 0;
    preset.mId.mInstVersionPart1 = "still here";
    // Empty values cannot be read back, so they are not written.
    preset.mId.mCharacteristics = { { "Mood", {} }, { "Timbre", { "", "Bright", "" } } };
    Write(preset);
    PresetData written = preset;
    std::ostringstream out;
    WritePresetArchive(out, written);
    EXPECT_EQ(written.mId.mMetadata,
              (std::map<std::string, std::string> {
                  { "Characteristics", "Mood,;Timbre,Bright;" }, { "SampleDuration", "5" }, { "Type", "Pad" } }));
    const PresetData read = Read(out.str());
    EXPECT_EQ(read.mId.mMetadata.at("SampleDuration"), "5");
    EXPECT_EQ(read.mId.mCharacteristics, (Characteristics { { "Mood", {} }, { "Timbre", { "Bright" } } }));
}

TEST(PresetArchive, TheIdentityReaderStopsBeforeTheValues)
{
    PresetData preset = WarmPad();
    std::string text = Write(preset);
    const size_t values = text.find(" 6 Cutoff");
    text = text.substr(0, values) + " garbage";
    PresetDataId identity;
    std::istringstream in(text);
    ReadPresetIdArchive(in, identity);
    EXPECT_EQ(identity.mName, "Warm Pad");
    EXPECT_EQ(identity.mType, "Pad");
    EXPECT_EQ(Thrown([&] { Read(text); }), "input stream error");
}

TEST(PresetArchive, SideFileAndExtraFileRecordsHaveTheirTokens)
{
    std::ostringstream favourite;
    WriteFactoryModifiedArchive(favourite, PresetDataFactoryModified { true });
    EXPECT_EQ(favourite.str(), "22 serialization::archive 10 0 7 1\n");
    PresetDataFactoryModified read;
    std::istringstream in(favourite.str());
    ReadFactoryModifiedArchive(in, read);
    EXPECT_TRUE(read.mIsFavorite);

    std::ostringstream files;
    WriteFileListArchive(files, { { "Samples/kick.wav", "RIFF" } });
    EXPECT_EQ(files.str(), "22 serialization::archive 10 0 0 1 1 0 1 16 Samples/kick.wav 4 RIFF\n");

    std::ostringstream empty;
    WriteFileListArchive(empty, { { "a", "" }, { "b", "x" } });
    EXPECT_EQ(empty.str(), "22 serialization::archive 10 0 0 2 1 0 1 1 a 0  1 b 1 x\n");

    // Boost reads the same list.
    std::istringstream boostIn(files.str());
    std::vector<BoostMirror::File> mirror;
    {
        boost::archive::text_iarchive archive(boostIn);
        archive >> mirror;
    }
    ASSERT_EQ(mirror.size(), 1u);
    EXPECT_EQ(mirror[0].path, "Samples/kick.wav");
    EXPECT_EQ(mirror[0].contents, "RIFF");
}

TEST(PresetArchive, AFileListCanFollowThePresetInOneStream)
{
    std::ostringstream out;
    PresetData preset = WarmPad();
    WritePresetArchive(out, preset);
    WriteFileListArchive(out, { { "s.wav", std::string(3, '\0') } });
    std::istringstream in(out.str());
    PresetData read;
    ReadPresetArchive(in, read);
    EXPECT_EQ(read.mId.mName, "Warm Pad");
    std::vector<FileToImport> files;
    ReadFileListArchive(in, files);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].mContents, std::string(3, '\0'));
}
