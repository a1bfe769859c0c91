#include "duzezeroduzoze/src/Preset/ValidationReport.h"
#include "tests/duzezeroduzoze/Preset/PresetTestSupport.h"

#include <gtest/gtest.h>

using namespace Orvessa::DuzeZeroduzOze;
using namespace PresetTest;

namespace {

// Code -> key paths, in order, as the report holds them.
std::map<int32_t, std::vector<std::string>> KeyPaths(const ValidationReport& report)
{
    std::map<int32_t, std::vector<std::string>> keys;
    for (const auto& [code, entries] : report.GetEntries())
    {
        for (const ValidationEntry& entry : entries)
            keys[code].push_back(entry.mKeyPath);
    }
    return keys;
}

class ValidationReports : public ::testing::Test
{
protected:
    void SetUp() override { mReport.SetRootText("/packs"); }

    // A finding for preset `name` of pack "P" under `code`, recorded at its place under the root.
    ValidationEntry& Find(int32_t code, const std::string& name)
    {
        return GetOrCreateValidationEntry(mReport, code, "/source/" + name, MakePreset("P", name));
    }

    ValidationReport mReport;
};

} // namespace

TEST_F(ValidationReports, EntriesAreKeptPerCodeInTheOrderAdded)
{
    ValidationEntry& bare = AddValidationEntry(mReport, 7, "/source/folder");
    EXPECT_EQ(bare.mCode, 7);
    EXPECT_EQ(bare.mSourcePath, "/source/folder");
    EXPECT_TRUE(bare.mCurrentPath.empty());
    EXPECT_TRUE(bare.mKeyPath.empty());
    EXPECT_TRUE(bare.mPreset.mParamValues.empty());
    EXPECT_EQ(bare.mPreset.mId.mInstrumentId, PresetData().mId.mInstrumentId);

    PresetData factory = MakePreset("Keys", "Organ", 4);
    factory.mId.mIsFactory = true;
    factory.mChildren.resize(2);
    factory.mChildren[1].mName = "Part two";
    const ValidationEntry& first = GetOrCreateValidationEntry(mReport, 3, "/source/a", factory);
    EXPECT_EQ(first.mCurrentPath, "/packs/Tarsyn V3/Factory/Keys/Organ");
    EXPECT_EQ(first.mKeyPath, first.mCurrentPath);
    EXPECT_EQ(first.mSourcePath, "/source/a");
    EXPECT_EQ(first.mCode, 3);
    EXPECT_EQ(first.mPreset.mParamValues, factory.mParamValues);
    EXPECT_EQ(first.mPreset.mDataValues, factory.mDataValues);
    ASSERT_EQ(first.mPreset.mChildren.size(), 2u);
    EXPECT_EQ(first.mPreset.mChildren[1].mName, "Part two");

    EXPECT_EQ(Find(3, "Bass").mCurrentPath, "/packs/Tarsyn V4/User/P/Bass");
    EXPECT_EQ(KeyPaths(mReport),
              (std::map<int32_t, std::vector<std::string>> {
                  { 3, { "/packs/Tarsyn V3/Factory/Keys/Organ", "/packs/Tarsyn V4/User/P/Bass" } }, { 7, { "" } } }));
}

TEST_F(ValidationReports, ARefreshDropsOneEntryOfItsCodeAndUpdatesThePresetElsewhere)
{
    Find(1, "Bass");
    Find(1, "Bass");
    Find(1, "Lead");
    Find(2, "Bass");
    Find(5, "Bass");
    Find(5, "Lead");

    // The preset was fixed and saved under another name.
    ValidationEntry fixed = mReport.GetEntries()[1][0];
    fixed.mCurrentPath = "/packs/Tarsyn V4/User/P/Bass fixed";
    fixed.mPreset.mParamValues["Cutoff"] = 0.5f;
    RefreshValidationEntries(mReport, fixed);

    EXPECT_EQ(KeyPaths(mReport), (std::map<int32_t, std::vector<std::string>> {
                                     { 1, { "/packs/Tarsyn V4/User/P/Bass", "/packs/Tarsyn V4/User/P/Lead" } },
                                     { 2, { "/packs/Tarsyn V4/User/P/Bass fixed" } },
                                     { 5, { "/packs/Tarsyn V4/User/P/Bass fixed", "/packs/Tarsyn V4/User/P/Lead" } } }));
    const ValidationEntry& moved = mReport.GetEntries()[5][0];
    EXPECT_EQ(moved.mCurrentPath, "/packs/Tarsyn V4/User/P/Bass fixed");
    EXPECT_EQ(moved.mPreset.mParamValues.at("Cutoff"), 0.5f);
    EXPECT_EQ(moved.mCode, 5);
    EXPECT_EQ(moved.mSourcePath, "/source/Bass");
    // The second entry of the refreshed code under the same key keeps its record.
    EXPECT_EQ(mReport.GetEntries()[1][0].mPreset.mParamValues.at("Cutoff"), 0.25f);
}

TEST_F(ValidationReports, RefreshingTheLastEntryOfACodeRemovesTheCode)
{
    Find(2, "Bass");
    Find(4, "Bass");
    // The entry refreshed is the report's own: it is read before the report changes.
    RefreshValidationEntries(mReport, mReport.GetEntries()[2][0]);
    EXPECT_EQ(mReport.GetEntries().count(2), 0u);
    EXPECT_EQ(KeyPaths(mReport), (std::map<int32_t, std::vector<std::string>> { { 4, { "/packs/Tarsyn V4/User/P/Bass" } } }));
}

TEST_F(ValidationReports, ARefreshUnderACodeWithoutAListOnlyUpdatesThePresetsEntries)
{
    Find(1, "Bass");
    Find(1, "Lead");
    Find(3, "Bass");
    ValidationEntry fixed;
    fixed.mCode = 9;
    fixed.mKeyPath = "/packs/Tarsyn V4/User/P/Bass";
    fixed.mCurrentPath = "/elsewhere/Bass";
    fixed.mPreset = MakePreset("Q", "Bass");
    RefreshValidationEntries(mReport, fixed);
    EXPECT_EQ(KeyPaths(mReport),
              (std::map<int32_t, std::vector<std::string>> {
                  { 1, { "/elsewhere/Bass", "/packs/Tarsyn V4/User/P/Lead" } }, { 3, { "/elsewhere/Bass" } } }));
    EXPECT_EQ(mReport.GetEntries()[3][0].mPreset.mId.mBankName, "Q");
    EXPECT_EQ(mReport.GetEntries()[1][1].mPreset.mId.mBankName, "P");
}
