#include "basictools/xml_tools/xml_tools.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"
#include "wrapperlib/src/Params/Preferences.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

using namespace Orvessa::WrapperLib;

namespace {

// A comma-decimal C locale for the life of the object, compiled into a folder of its own since
// the machine need not have one installed.
class ScopedCommaLocale
{
public:
    ScopedCommaLocale()
    {
        const std::string command = "localedef -c -i de_DE -f UTF-8 '" + (mFolder / "de_DE.UTF-8") + "' >/dev/null 2>&1";
        mMade = std::system(command.c_str()) == 0;
        ::setenv("LOCPATH", mFolder.Path().c_str(), 1);
        mMade = mMade && std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    ~ScopedCommaLocale()
    {
        std::setlocale(LC_ALL, "C");
        ::unsetenv("LOCPATH");
    }
    ScopedCommaLocale(const ScopedCommaLocale&) = delete;
    ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;
    bool IsActive() const
    {
        char text[8];
        std::snprintf(text, sizeof(text), "%.1f", 0.5);
        return mMade && std::string(text) == "0,5";
    }

private:
    TestSupport::TempFolder mFolder;
    bool mMade = false;
};

class PreferencesFile : public ::testing::Test
{
protected:
    PreferencesFile() { mPreferences.SetFolder(mFolder / "user"); }

    std::string FilePath() const { return mFolder / "user/tmp/plugin.pref.xml"; }
    std::string WriteFile(const std::string& body) const
    {
        return mFolder.Write("user/tmp/plugin.pref.xml",
                             "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n" + body + "</rootnode>\n");
    }

    TestSupport::TempFolder mFolder;
    Preferences mPreferences;
};

} // namespace

TEST_F(PreferencesFile, EverythingRoundTripsUnderACommaDecimalLocale)
{
    ScopedCommaLocale comma;
    ASSERT_TRUE(comma.IsActive()) << "localedef could not make de_DE.UTF-8";
    mPreferences.SetParamValue("Zoom", 0.1f);
    mPreferences.SetParamValue("Alpha", -2.5f);
    mPreferences.mGuiValues["Width"] = 1234.5f;
    mPreferences.mGuiTexts[kMidiControllerKey] = "Keys & \"Pads\" <61>";
    const std::string bytes("\0\x01\xff\x80+/", 6);
    mPreferences.SetParamData("Blob", bytes.data(), bytes.size());
    ASSERT_TRUE(mPreferences.Save());

    const std::string text = Orvessa::ReadFileToString(FilePath());
    EXPECT_NE(text.find("<param name=\"Zoom\" value=\"0.100000\"/>"), std::string::npos) << text;
    EXPECT_NE(text.find("value=\"-2.500000\""), std::string::npos) << text;
    EXPECT_NE(text.find("<param name=\"Blob\" data=\"AAH/gCsv\"/>"), std::string::npos) << text;
    // Parameter values, editor values, editor texts, parameter data.
    EXPECT_LT(text.find("Zoom"), text.find("Alpha"));
    EXPECT_LT(text.find("Alpha"), text.find("Width"));
    EXPECT_LT(text.find("Width"), text.find("MidiController"));
    EXPECT_LT(text.find("MidiController"), text.find("Blob"));

    Preferences back;
    back.SetFolder(mFolder / "user");
    ASSERT_TRUE(back.Load());
    EXPECT_EQ(back.mParamValues, mPreferences.mParamValues);
    EXPECT_EQ(back.mGuiValues, mPreferences.mGuiValues);
    EXPECT_EQ(back.mGuiTexts, mPreferences.mGuiTexts);
    EXPECT_EQ(back.mParamData, mPreferences.mParamData);
    std::string controller;
    EXPECT_TRUE(back.GetValue(kMidiControllerKey, controller));
    float width = 0.0f;
    EXPECT_TRUE(back.GetGuiValue("Width", width));
    EXPECT_EQ(width, 1234.5f);
    EXPECT_FALSE(back.GetGuiValue("Height", width));
}

TEST_F(PreferencesFile, EntriesAreReadByTheirKind)
{
    TestSupport::LogCapture log;
    WriteFile("<param name=\"A\" value=\"0.25\"/>\n"
              "<param name=\"A\" value=\" +1e-1\"/>\n"
              "<param name=\"Both\" data=\"AQI=\" value=\"7\"/>\n"
              "<param name=\"Bad\" data=\"!!!\"/>\n"
              "<other name=\"O\" value=\"3\"/>\n"
              "<gui name=\"G\" value=\"junk\"/>\n"
              "<guiStr name=\"S\" value=\"text\"/>\n");
    ASSERT_TRUE(mPreferences.Load());
    const std::vector<std::pair<std::string, float>> values = { { "A", 0.25f }, { "A", 0.1f } };
    EXPECT_EQ(mPreferences.mParamValues, values);
    const std::vector<std::pair<std::string, std::string>> data = { { "Both", std::string("\x01\x02", 2) } };
    EXPECT_EQ(mPreferences.mParamData, data);
    EXPECT_EQ(mPreferences.mGuiValues.at("G"), 0.0f);
    EXPECT_EQ(mPreferences.mGuiTexts.at("S"), "text");
    const auto errors = log.Texts("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(" Error while reading preference (bad data for data pref Bad)"), std::string::npos);

    mPreferences.SetParamValue("A", 0.5f);
    mPreferences.SetParamValue("New", 1.0f);
    const std::vector<std::pair<std::string, float>> updated = { { "A", 0.5f }, { "A", 0.1f }, { "New", 1.0f } };
    EXPECT_EQ(mPreferences.mParamValues, updated);
}

TEST_F(PreferencesFile, FaultsInTheFileAreReportedAndKeepWhatWasRead)
{
    TestSupport::LogCapture log({ "gui" });
    mPreferences.mGuiValues["Stale"] = 1.0f;
    EXPECT_FALSE(mPreferences.Load());
    EXPECT_TRUE(mPreferences.mGuiValues.empty());
    ASSERT_EQ(log.Texts("notice").size(), 1u);
    EXPECT_NE(log.Texts("notice")[0].find(" xml pref file not found : " + FilePath()), std::string::npos);

    WriteFile("<param name=\"Kept\" value=\"0.5\"/>\n<gui name=\"NoValue\"/>\n<param name=\"Lost\" value=\"1\"/>\n");
    EXPECT_FALSE(mPreferences.Load());
    ASSERT_EQ(mPreferences.mParamValues.size(), 1u);
    EXPECT_EQ(mPreferences.mParamValues[0].first, "Kept");
    ASSERT_EQ(log.Texts("error").size(), 1u);
    EXPECT_NE(log.Texts("error")[0].find("[XML] Error on parse preferences file " + FilePath() + " : "),
              std::string::npos);

    mFolder.Write("user/tmp/plugin.pref.xml", "<rootnode><param");
    EXPECT_FALSE(mPreferences.Load());
    mFolder.Write("user/tmp/plugin.pref.xml", "<other/>");
    EXPECT_FALSE(mPreferences.Load());
    const auto errors = log.Texts("error");
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[2].find(" Error on opening preferences XML file : " + FilePath()), std::string::npos);
}

TEST_F(PreferencesFile, AFileThatFailedToLoadIsKeptBesideTheNextSave)
{
    const std::string unreadable = "<rootnode><param name=\"Many\" value=\"1\"/><gui name=\"Broken\"/>";
    mFolder.Write("user/tmp/plugin.pref.xml", unreadable);
    EXPECT_FALSE(mPreferences.Load());
    mPreferences.SetParamValue("Other", 0.5f);
    ASSERT_TRUE(mPreferences.Save());
    EXPECT_EQ(Orvessa::ReadFileToString(FilePath() + ".unreadable"), unreadable);
    ASSERT_TRUE(mPreferences.Load());
    EXPECT_EQ(mPreferences.mParamValues.size(), 1u);

    // A later save after a good load replaces the file alone.
    ASSERT_TRUE(mPreferences.Save());
    EXPECT_EQ(Orvessa::ReadFileToString(FilePath() + ".unreadable"), unreadable);
}

TEST_F(PreferencesFile, SavingCreatesTheFolderAndAFailedSaveLeavesTheFileAsItWas)
{
    mPreferences.SetParamValue("P", 0.5f);
    ASSERT_TRUE(mPreferences.Save());
    const std::string before = Orvessa::ReadFileToString(FilePath());

    TestSupport::LogCapture log;
    Preferences blocked;
    // A regular file where the folder should be: nothing can be created below it.
    blocked.SetFolder(mFolder.Write("afile", "x"));
    blocked.SetParamValue("P", 1.0f);
    EXPECT_FALSE(blocked.Save());
    ASSERT_EQ(log.Texts("error").size(), 1u);
    EXPECT_NE(log.Texts("error")[0].find(" Failed to save preferences on file " + blocked.GetFilePath()),
              std::string::npos);

    // A save that fails part way (a name that cannot be printed) leaves the old file whole.
    mPreferences.mGuiTexts["Bad"] = std::string("\xff\xfe", 2);
    EXPECT_FALSE(mPreferences.Save());
    EXPECT_EQ(Orvessa::ReadFileToString(FilePath()), before);
}
