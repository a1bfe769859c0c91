#include "basictools/resources/Resources.h"

#include "platform/PlatformFolders.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

using namespace Orvessa;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using TestSupport::TempFolder;

namespace {

// A machine of its own: W is a working copy holding a built bundle, "sys" the machine-wide
// data root. Logging of "description" is captured at every level.
class ResourcesTest : public ::testing::Test
{
protected:
    void SetUp() override { Platform::SetSystemDataRoot(mRoot / "sys"); }
    void TearDown() override { Platform::SetSystemDataRoot(""); }

    std::string BundleModule(const std::string& product = "Tarsyn V4") const
    {
        return mRoot / ("W/build/Release/" + product + ".vst3/Contents/x86_64-linux/" + product + ".so");
    }
    std::string Bundle() const { return mRoot / "W/build/Release/Tarsyn V4.vst3"; }

    TempFolder mRoot;
    TestSupport::LogCapture mLog { { "description" } };
};

// Runs `body` with the working directory set to `folder`.
template <typename Body>
void InWorkingDirectory(const std::string& folder, Body body)
{
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    body();
    std::filesystem::current_path(saved);
}

} // namespace

TEST_F(ResourcesTest, ConstructionDerivesProductAndProgramData)
{
    Resources resources(BundleModule());
    EXPECT_EQ(resources.GetProductName(), "Tarsyn V4");
    EXPECT_EQ(resources.GetProgramDataPath(), mRoot / "sys");
    EXPECT_THAT(mLog.Texts("info"), ElementsAre("[CONF] ProgramData Path : " + mRoot / "sys/"));
    EXPECT_THAT(mLog.Texts("notice"), ElementsAre("[CONF] GetDyLibFullPath filename:" + BundleModule(),
                                                  "[CONF] productname:Tarsyn V4"));

    Resources sibling(BundleModule("Kelmora 3"));
    EXPECT_EQ(sibling.GetProductName(), "Kelmora 4");
    EXPECT_EQ(sibling.GetSearchFolders().back(), mRoot / "sys/Orvessa/Kelmora 4/resources/");
    Resources other(BundleModule("Kelmora 2"));
    EXPECT_EQ(other.GetProductName(), "Kelmora 2");
}

TEST_F(ResourcesTest, SearchFoldersFollowTheBundleLayout)
{
    Resources resources(BundleModule());
    mLog.Clear();
    const std::string bundle = Bundle();
    const std::string contents = bundle + "/Contents";
    EXPECT_THAT(resources.GetSearchFolders(),
                ElementsAre(contents + "/x86_64-linux/", contents + "/x86_64-linux/resources/",
                            mRoot / "W/build/Release/", mRoot / "W/build/Release/resources/",
                            contents + "/Resources/", contents + "/Resources/resources/",
                            mRoot / "W/data/resources/", bundle + "/data/resources/",
                            mRoot / "sys/Orvessa/Tarsyn V4/", mRoot / "sys/Orvessa/Tarsyn V4/resources/"));
    EXPECT_THAT(mLog.Texts("notice"),
                ElementsAre("[CONF] Get Current Binary Folder absolute path:" + contents + "/x86_64-linux/",
                            "[CONF] Get Current Bundle absolute path:" + mRoot / "W/build/Release/",
                            "[CONF] Get Current Bundle Resources path:" + contents + "/Resources/",
                            "[CONF] Get Working copy resources folder:" + mRoot / "W/data/resources/",
                            "[CONF] Get Working copy resources folder:" + bundle + "/data/resources/",
                            "[CONF] Get Program Data Product Absolute path:" + mRoot / "sys/Orvessa/Tarsyn V4/"));
    // Built once.
    resources.GetSearchFolders();
    EXPECT_EQ(mLog.Texts("notice").size(), 6u);
}

TEST_F(ResourcesTest, ResourcesFolderWinsOverSearchFolders)
{
    Resources resources(BundleModule());
    const std::string r = mRoot.MakeFolder("R") + "/";
    mRoot.Write("R/x.xml");
    mRoot.Write("W/build/Release/Tarsyn V4.vst3/Contents/x86_64-linux/x.xml");
    mRoot.Write("sys/Orvessa/Tarsyn V4/resources/y.xml");
    resources.SetResourcesFolder(mRoot / "R");
    EXPECT_EQ(resources.GetResourcesFolder(), r);
    mLog.Clear();

    std::string out;
    EXPECT_TRUE(resources.FindFile("x.xml", out));
    EXPECT_EQ(out, r + "x.xml");
    EXPECT_TRUE(resources.FindFile("y.xml", out));
    EXPECT_EQ(out, mRoot / "sys/Orvessa/Tarsyn V4/resources/y.xml");
    EXPECT_THAT(mLog.Texts("info"), ElementsAre("[CONF] File found on " + r + "x.xml",
                                                "[CONF] File found on " + mRoot / "sys/Orvessa/Tarsyn V4/resources/y.xml"));
    // Folders count, and the empty name finds the resources folder itself.
    EXPECT_TRUE(resources.FindFile("", out));
    EXPECT_EQ(out, r);
}

TEST_F(ResourcesTest, MissingFilesAreLoggedAndLeaveOutputAlone)
{
    Resources resources(BundleModule());
    mLog.Clear();
    std::string out = "previous";
    EXPECT_FALSE(resources.FindFile("nowhere.xml", out));
    EXPECT_EQ(out, "previous");
    std::string listed;
    for (const std::string& folder : resources.GetSearchFolders())
        listed += folder + "nowhere.xml\n";
    EXPECT_THAT(mLog.Texts("warning"), ElementsAre("[CONF] File not found on " + listed));

    mLog.Clear();
    EXPECT_FALSE(resources.FindFile("nowhere.xml", out, false, false));
    EXPECT_EQ(mLog.Texts("info").size(), 1u);

    mLog.Clear();
    const std::string missing = mRoot / "abs/missing.txt";
    EXPECT_FALSE(resources.FindFile(missing, out, true, false));
    EXPECT_EQ(out, "");
    EXPECT_THAT(mLog.Texts(), ElementsAre("[CONF] File not found: " + missing));
    mLog.Clear();
    out = "kept?";
    EXPECT_FALSE(resources.FindFile(missing, out, true, true));
    EXPECT_EQ(out, "");
    EXPECT_TRUE(mLog.Texts().empty());

    const std::string present = mRoot.Write("abs/present.txt");
    EXPECT_TRUE(resources.FindFile(present, out));
    EXPECT_EQ(out, present);
}

TEST_F(ResourcesTest, NeverLooksInTheWorkingDirectory)
{
    Resources resources(BundleModule());
    TempFolder cwd;
    cwd.Write("log.conf", "gui debug\n");
    cwd.Write("~/log.conf", "gui debug\n");
    cwd.Write("Shared/libsqlite.so");
    cwd.Write("libsqlite.so");
    bool found = true;
    bool foundHome = true;
    std::string out;
    InWorkingDirectory(cwd.Path(), [&] {
        found = resources.FindFile("log.conf", out);
        foundHome = resources.FindFile("~/log.conf", out);
        std::string folder;
        EXPECT_FALSE(Resources::SearchFile("log.conf", folder, true, "", { "", "./", "Shared/" }, true));
        EXPECT_THROW(resources.FindSharedSubfolder("libsqlite"), std::runtime_error);
    });
    EXPECT_FALSE(found);
    EXPECT_FALSE(foundHome);
}

TEST_F(ResourcesTest, AddNewResourcesPathMovesTheFolderToTheFront)
{
    Resources resources(BundleModule());
    const size_t initial = resources.GetSearchFolders().size();
    resources.AddNewResourcesPath("/P");
    EXPECT_EQ(resources.GetSearchFolders().front(), "/P/");
    EXPECT_EQ(resources.GetResourcesFolder(), "/P/");
    resources.AddNewResourcesPath("/Q/");
    resources.AddNewResourcesPath("/P/");
    const std::vector<std::string> folders = resources.GetSearchFolders();
    EXPECT_EQ(folders.size(), initial + 2);
    EXPECT_EQ(folders[0], "/P/");
    EXPECT_EQ(folders[1], "/Q/");

    mLog.Clear();
    resources.AddNewResourcesPath("");
    EXPECT_THAT(mLog.Texts("info"), ElementsAre("AddNewResourcesPath : "));
    EXPECT_EQ(resources.GetSearchFolders().size(), initial + 2);
    EXPECT_EQ(resources.GetResourcesFolder(), "/P/");
}

TEST_F(ResourcesTest, UnsetResourcesFolderIsReportedAndStaysUnset)
{
    Resources resources(BundleModule());
    mLog.Clear();
    EXPECT_EQ(resources.GetResourcesFolder(), "");
    resources.SetResourcesFolder("");
    EXPECT_EQ(resources.GetResourcesFolder(), "");
    EXPECT_THAT(mLog.Texts("error"), ElementsAre("Resources Folder not yet defined", "Resources Folder not yet defined"));
}

TEST_F(ResourcesTest, DyLibFolderAndDataParent)
{
    EXPECT_EQ(Resources("/W/build/Release/Tarsyn V4.vst3/Contents/x86_64-linux/Tarsyn V4.so").GetDyLibFolder(), "/W");
    EXPECT_EQ(Resources("/W/data/tool").GetDyLibFolder(), "/W");
    EXPECT_EQ(Resources("/W/build/bin/tool").GetDyLibFolder(), "/W");
    EXPECT_EQ(Resources("").GetDyLibFolder(), "");

    std::string folder;
    EXPECT_TRUE(Resources::GetDataParentFolder("/x/data/gui.xml", folder));
    EXPECT_EQ(folder, "/x");
    EXPECT_FALSE(Resources::GetDataParentFolder("/x/gui/gui.xml", folder));
    EXPECT_EQ(folder, "/x/gui");
}

TEST_F(ResourcesTest, SharedFolderAndLibraries)
{
    Resources resources(BundleModule());
    EXPECT_THROW(resources.GetSharedFolderPath(), std::runtime_error);
    EXPECT_THROW(resources.GetSharedLibraryPath("libsqlite"), std::runtime_error);
    try
    {
        resources.FindSharedSubfolder("libsqlite");
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "ERROR : unable to find libsqlite folder");
    }

    // Installed only.
    mRoot.Write("sys/Orvessa/Shared/libsqlite.so");
    EXPECT_EQ(resources.GetSharedFolderPath(), mRoot / "sys/Orvessa/Shared/");
    EXPECT_EQ(resources.FindSharedSubfolder("libsqlite"), mRoot / "sys/Orvessa/Shared");
    EXPECT_EQ(resources.GetSharedLibraryPath("libsqlite"), mRoot / "sys/Orvessa/Shared/libsqlite.so");
    EXPECT_EQ(resources.GetPackImagesFolder(), mRoot / "sys/Orvessa/Shared/images/qn8_images/packs");

    // The working copy comes first.
    mRoot.Write("W/data/Shared/libsqlite.so");
    EXPECT_EQ(resources.GetSharedFolderPath(), mRoot / "W/data/Shared/");
    EXPECT_EQ(resources.FindSharedSubfolder("libsqlite"), mRoot / "W/data/Shared");

    // Next to the resources folder once one is set.
    mRoot.Write("content/Shared/libsndfile.so");
    resources.SetResourcesFolder(mRoot.MakeFolder("content/resources"));
    EXPECT_EQ(resources.FindSharedSubfolder("libsndfile"), mRoot / "content/resources/../Shared");
}

TEST_F(ResourcesTest, UnknownModuleSearchesOnlyTheMakersFolders)
{
    Resources resources("");
    EXPECT_EQ(resources.GetProductName(), "");
    EXPECT_THAT(mLog.Texts("notice"), Contains("[CONF] DyLibFullPath not found - Path : "));
    EXPECT_THAT(resources.GetSearchFolders(),
                ElementsAre(mRoot / "sys/Orvessa//", mRoot / "sys/Orvessa//resources/"));
    EXPECT_FALSE(resources.IsLibTestBinary());
}

TEST_F(ResourcesTest, TestProgramNames)
{
    EXPECT_TRUE(Resources("/b/guilib_tests").IsLibTestBinary());
    EXPECT_TRUE(Resources("/b/libguilib_tests.so").IsLibTestBinary());
    EXPECT_FALSE(Resources("/b/libguilib_tests.so").IsWrapperTestBinary());
    EXPECT_TRUE(Resources("/b/wrapperlib_tests").IsWrapperTestBinary());
    EXPECT_FALSE(Resources("/b/Tarsyn V4.so").IsLibTestBinary());
}

TEST_F(ResourcesTest, ProcessInstanceDescribesThisProgram)
{
    Resources* instance = Resources::GetInstance();
    EXPECT_EQ(instance, Resources::GetInstance());
    EXPECT_EQ(instance->GetProductName(), "test_basictools");
}
