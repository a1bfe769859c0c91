#include "platform/PlatformFolders.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

using namespace Orvessa::Platform;
using TestSupport::ScopedEnv;
using TestSupport::TempFolder;

namespace {

// Every test starts without overrides and with a home of its own.
class PlatformFoldersTest : public ::testing::Test
{
protected:
    void SetUp() override { ClearOverrides(); }
    void TearDown() override { ClearOverrides(); }
    static void ClearOverrides()
    {
        SetSystemDataRoot("");
        SetUserDataHome("");
        SetDesktopFolder("");
    }

    TempFolder mHome;
    ScopedEnv mHomeVariable { "HOME", mHome.Path() };
    ScopedEnv mConfig { "XDG_CONFIG_HOME", nullptr };
    ScopedEnv mData { "XDG_DATA_HOME", nullptr };
    ScopedEnv mDesktop { "XDG_DESKTOP_DIR", nullptr };
    ScopedEnv mRoot { kSystemDataRootVariable, nullptr };
};

} // namespace

TEST_F(PlatformFoldersTest, SystemDataRootPrefersSetterThenEnvironment)
{
    EXPECT_EQ(SystemDataRoot(), "/usr/local/share");
    ScopedEnv root(kSystemDataRootVariable, mHome / "sys/");
    EXPECT_EQ(SystemDataRoot(), mHome / "sys");
    SetSystemDataRoot("/elsewhere//");
    EXPECT_EQ(SystemDataRoot(), "/elsewhere");
    SetSystemDataRoot("");
    EXPECT_EQ(SystemDataRoot(), mHome / "sys");
    // A relative value would point into the working directory: ignored.
    ScopedEnv relative(kSystemDataRootVariable, "rel/dir");
    EXPECT_EQ(SystemDataRoot(), "/usr/local/share");
}

TEST_F(PlatformFoldersTest, UserDataHomeFollowsXdg)
{
    EXPECT_EQ(UserDataHome(), mHome / ".local/share");
    ScopedEnv data("XDG_DATA_HOME", mHome / "data");
    EXPECT_EQ(UserDataHome(), mHome / "data");
    SetUserDataHome("/override");
    EXPECT_EQ(UserDataHome(), "/override");
    SetUserDataHome("");
    ScopedEnv noData("XDG_DATA_HOME", nullptr);
    ScopedEnv noHome("HOME", nullptr);
    EXPECT_EQ(UserDataHome(), "");
}

TEST_F(PlatformFoldersTest, DesktopFromOverrideEnvironmentUserDirsOrDefault)
{
    EXPECT_EQ(DesktopFolder(), "~/Desktop/");

    mHome.Write(".config/user-dirs.dirs", "# written by the desktop\nXDG_MUSIC_DIR=\"$HOME/Music\"\n"
                                          "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
    EXPECT_EQ(DesktopFolder(), mHome / "Bureau/");

    TempFolder config;
    config.Write("user-dirs.dirs", "XDG_DESKTOP_DIR=\"/abs/desk\"\n");
    ScopedEnv configHome("XDG_CONFIG_HOME", config.Path());
    EXPECT_EQ(DesktopFolder(), "/abs/desk/");

    ScopedEnv desktop("XDG_DESKTOP_DIR", mHome / "D");
    EXPECT_EQ(DesktopFolder(), mHome / "D/");

    SetDesktopFolder("/set/here/");
    EXPECT_EQ(DesktopFolder(), "/set/here/");
}

TEST_F(PlatformFoldersTest, FolderTableCoversEightEntries)
{
    SetSystemDataRoot("/sys");
    SetDesktopFolder("/desk");
    const std::pair<int, std::string> entries[] = { { 0, "/sys/" },          { 1, "" },   { 2, "" },
                                                    { 3, "/desk/" },         { 4, "~/Downloads/" },
                                                    { 5, "~/" },             { 6, "/" },  { 7, "~/Documents/" } };
    for (const auto& [index, expected] : entries)
    {
        std::string text = "untouched";
        EXPECT_TRUE(SystemFolderText(index, text)) << index;
        EXPECT_EQ(text, expected) << index;
    }
    for (int index : { -1, 8, 1000 })
    {
        std::string text = "untouched";
        EXPECT_FALSE(SystemFolderText(index, text));
        EXPECT_EQ(text, "untouched");
    }
}

TEST_F(PlatformFoldersTest, BundleLayout)
{
    EXPECT_EQ(BundleBinaryPath("/p/Tarsyn V4.vst3"), "/p/Tarsyn V4.vst3/Contents/x86_64-linux/Tarsyn V4.so");
    EXPECT_EQ(BundleBinaryPath("/p/Tarsyn V4.vst3/"), "/p/Tarsyn V4.vst3/Contents/x86_64-linux/Tarsyn V4.so");
    EXPECT_EQ(BundleBinaryPath("/p/plain"), "/p/plain/Contents/x86_64-linux/plain.so");
    EXPECT_EQ(BundleResourcesPath("/p/T.vst3/"), "/p/T.vst3/Contents/Resources");
}
