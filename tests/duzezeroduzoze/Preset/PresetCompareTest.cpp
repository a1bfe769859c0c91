#include "duzezeroduzoze/src/Preset/PresetCompare.h"
#include "tests/duzezeroduzoze/Preset/PresetTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Orvessa::DuzeZeroduzOze;
using namespace PresetTest;
using TestSupport::LogCapture;
using TestSupport::TempFolder;

TEST(PresetCompare, ValuesAreEqualWithinTheirTolerance)
{
    LogCapture log({ "preset" });
    const PresetData a = MakePreset("P", "N");
    PresetData b = a;
    b.mParamValues["Cutoff"] += 0.000005f;
    EXPECT_TRUE(PresetDataEquals(a, b));
    b.mParamValues["Cutoff"] = a.mParamValues.at("Cutoff") + 0.00002f;
    EXPECT_FALSE(PresetDataEquals(a, b));
    ASSERT_EQ(log.Texts("info").size(), 1u);
    EXPECT_EQ(log.Texts("info")[0], "Preset are different Cutoff : 0.25 =/= Cutoff : 0.25002");

    log.Clear();
    PresetData more = a;
    more.mParamValues["Extra"] = 1.0f;
    EXPECT_FALSE(PresetDataEquals(a, more));
    EXPECT_FALSE(PresetDataEquals(more, a));
    EXPECT_TRUE(log.Texts("info").empty());

    PresetData texts = a;
    texts.mDataValues["Sample"] = "other";
    EXPECT_FALSE(PresetDataEquals(a, texts));
    PresetData children = a;
    children.mChildren.emplace_back();
    EXPECT_FALSE(PresetDataEquals(a, children));
    PresetData lists = a;
    lists.mGrandChildren.push_back({ PresetDataId() });
    EXPECT_FALSE(PresetDataEquals(a, lists));
}

TEST(PresetCompare, IdentitiesIgnoreTheirDerivedFields)
{
    const PresetDataId base = MakePreset("P", "N").mId;
    const std::vector<std::function<void(PresetDataId&)>> ignored = {
        [](PresetDataId& id) { id.mVariation = 4; },
        [](PresetDataId& id) { id.mPlaylistPreset = 2; },
        [](PresetDataId& id) { id.mInstrumentPart1 = 72; },
        [](PresetDataId& id) { id.mInstVersionPart2 = "1.0"; },
        [](PresetDataId& id) { id.mMetadata["x"] = "y"; },
        [](PresetDataId& id) { id.mOriginalPackName = "x"; },
        [](PresetDataId& id) { id.mTags = { "x" }; },
        [](PresetDataId& id) { id.mHardwareVersion = 3; },
    };
    for (const auto& change : ignored)
    {
        PresetDataId other = base;
        change(other);
        EXPECT_TRUE(PresetDataIdEquals(base, other));
    }
    const std::vector<std::function<void(PresetDataId&)>> compared = {
        [](PresetDataId& id) { id.mIsFavorite = true; },
        [](PresetDataId& id) { id.mTimestamp = 9; },
        [](PresetDataId& id) { id.mSubtype = "x"; },
        [](PresetDataId& id) { id.mCharacteristics["A"] = {}; },
        [](PresetDataId& id) { id.mFlagC = 1; },
        [](PresetDataId& id) { id.mMode = 1; },
        [](PresetDataId& id) { id.mArtist = "x"; },
    };
    for (const auto& change : compared)
    {
        PresetDataId other = base;
        change(other);
        EXPECT_FALSE(PresetDataIdEquals(base, other));
    }
}

TEST(PresetCompare, VersionTextsGiveMajorAndMinor)
{
    LogCapture log({ "preset" });
    using Version = std::pair<int32_t, int32_t>;
    EXPECT_EQ(ParseVersionString("4.3.4.6366"), Version(4, 3));
    EXPECT_EQ(ParseVersionString("0.90.1.B"), Version(0, 90));
    EXPECT_EQ(ParseVersionString("-2.x"), Version(-2, 0));
    EXPECT_EQ(ParseVersionString("B"), Version(0, 0));
    EXPECT_EQ(ParseVersionString("10"), Version(0, 0));
    EXPECT_TRUE(log.Texts("warning").empty());
    EXPECT_EQ(ParseVersionString("0.0"), Version(0, 0));
    EXPECT_EQ(log.Texts("warning").size(), 1u);
}

TEST(PresetCompare, ValidatorChecksOfValuesAndHeaders)
{
    ValidationReport report;
    const std::map<std::string, float> values = { { "a", 1.0000001f }, { "b", 1.5f }, { "c", -0.5f }, { "d", 0.5f } };
    const SNormalizedValueContext context { values, report, "in P" };
    for (const char* name : { "a", "b", "c", "d", "missing" })
        CheckNormalizedValue(context, name);
    ASSERT_EQ(report.GetFindings().size(), 2u);
    EXPECT_EQ(report.GetFindings()[0].mCode, 12);
    EXPECT_EQ(report.GetFindings()[0].mText, "b 1.500000 in in P");
    EXPECT_EQ(report.GetFindings()[1].mText, "c -0.500000 in in P");

    TempFolder folder;
    ValidationReport headers;
    EXPECT_EQ(CheckPresetFileHeader(headers, folder / "none"), -1);
    EXPECT_EQ(CheckPresetFileHeader(headers, folder.Write("short", "22 serial")), -1);
    EXPECT_EQ(CheckPresetFileHeader(headers, folder.Write("exact", "22 serialization::archive 10 0 ")), -1);
    EXPECT_EQ(CheckPresetFileHeader(headers, folder.Write("other", "22 serialization::archive 19 0 7 ...")), 7);
    EXPECT_EQ(CheckPresetFileHeader(headers, folder.Write("good", "22 serialization::archive 10 0 5 0 7")), 5);
    std::vector<std::pair<int32_t, std::string>> findings;
    for (const ValidationFinding& finding : headers.GetFindings())
        findings.emplace_back(finding.mCode, finding.mText);
    EXPECT_EQ(findings, (std::vector<std::pair<int32_t, std::string>> {
                            { 34, folder / "none" },
                            { 38, folder / "short : 22 serial" },
                            { 38, folder / "exact : 22 serialization::archive 10 0 " },
                            { 38, folder / "other : 22 serialization::archive 19 0 7" } }));
}

TEST(PresetCompare, ExtraFilesTravelAsASecondArchiveWhenAnyCanBeRead)
{
    TempFolder folder;
    LogCapture log({ "preset" });
    std::ostringstream none;
    AddFilesToStream(none, { { folder / "missing.wav", "missing.wav", {} }, { folder.Path(), "folder", {} } });
    EXPECT_EQ(none.str(), "");
    EXPECT_FALSE(log.Texts("error").empty());

    const std::string sample = folder.Write("kick.wav", std::string(20000, 'k'));
    std::ostringstream some;
    AddFilesToStream(some, { { folder / "missing.wav", "missing.wav", {} }, { sample, "Samples/kick.wav", {} } });
    std::istringstream in(some.str());
    std::vector<FileToImport> files;
    ASSERT_TRUE(ReadArchivedFileList(in, files));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].mPath, "Samples/kick.wav");
    EXPECT_EQ(files[0].mContents, std::string(20000, 'k'));

    std::istringstream broken("22 serialization::archive 10 0 0 3");
    EXPECT_FALSE(ReadArchivedFileList(broken, files));
    EXPECT_EQ(log.Texts("error").back().substr(log.Texts("error").back().find("Failed")),
              "Failed to read bank image in imported archive. With error : input stream error");
}

TEST(PresetCompare, TheSlotDescriptionListsEachChild)
{
    PresetData preset = MakePreset("P", "Host", 60);
    preset.mChildren = { MakePreset("A", "One").mId, MakePreset("B", "Two").mId };
    const std::string text = DescribePresetDataWithSlots(preset);
    EXPECT_EQ(text.find("p : Host"), 0u);
    EXPECT_NE(text.find("\n Single - p : One"), std::string::npos);
    EXPECT_NE(text.find("\n Single - p : Two"), std::string::npos);
}
