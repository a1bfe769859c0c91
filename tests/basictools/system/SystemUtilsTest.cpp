#include "basictools/system/SystemUtils.h"

#include "platform/PlatformFolders.h"
#include "platform/ThreadName.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

using namespace Orvessa;
using TestSupport::ScopedEnv;

namespace {

using PathCase = std::pair<std::string, std::string>;

void ExpectAll(std::string (*operation)(const std::string&), std::initializer_list<PathCase> cases)
{
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(operation(input), expected) << '"' << input << '"';
}

} // namespace

TEST(PathTexts, GetParentPath)
{
    ExpectAll(GetParentPath, { { "/a/b/c", "/a/b" },
                               { "/a/b/c//", "/a/b" },
                               { "/a/b/c/\\", "/a/b" },
                               { "name", "" },
                               { "name\\\\", "" },
                               { "/Library", "" },
                               { "", "" },
                               { "///", "" },
                               { "a/b", "a" } });
}

TEST(PathTexts, GetFileNameRemoveExtensionAndGetFileExtension)
{
    ExpectAll(GetFileName, { { "/a/b.txt", "b.txt" }, { "b.txt", "b.txt" }, { "/a/", "" }, { "", "" } });
    ExpectAll(RemoveExtension,
              { { "/a/b.txt", "/a/b" }, { "a.b.c", "a.b" }, { "/x.d/b", "/x.d/b" }, { ".cfg", "" }, { "n", "n" } });
    ExpectAll(GetFileExtension, { { "b.txt", ".txt" },
                                  { "/a/b.tar.gz", ".gz" },
                                  { "README", "README" },
                                  { "/x.d/b", "/x.d/b" },
                                  { "b.", "." } });
    ExpectAll(RemoveLibPrefix, { { "libfoo", "foo" }, { "lib", "" }, { "xlib", "xlib" }, { "li", "li" } });
}

TEST(GetSystemFolderPath, ExpandsHomeAndRefusesUnknownIndexes)
{
    ScopedEnv desktop("XDG_DESKTOP_DIR", nullptr);
    ScopedEnv config("XDG_CONFIG_HOME", "/nonexistent-config");
    std::string path;
    {
        ScopedEnv home("HOME", "/Users/u");
        EXPECT_TRUE(GetSystemFolderPath(3, path));
        EXPECT_EQ(path, "/Users/u/Desktop/");
        EXPECT_TRUE(GetSystemFolderPath(5, path));
        EXPECT_EQ(path, "/Users/u/");
        EXPECT_TRUE(GetSystemFolderPath(6, path));
        EXPECT_EQ(path, "/");
        EXPECT_TRUE(GetSystemFolderPath(1, path));
        EXPECT_EQ(path, "");
    }
    {
        ScopedEnv home("HOME", nullptr);
        EXPECT_TRUE(GetSystemFolderPath(3, path));
        EXPECT_EQ(path, "~/Desktop/");
    }
    Platform::SetSystemDataRoot("/machine/data");
    EXPECT_TRUE(GetSystemFolderPath(0, path));
    EXPECT_EQ(path, "/machine/data/");
    Platform::SetSystemDataRoot("");

    for (int index : { 8, -1 })
    {
        path = "as it was";
        EXPECT_FALSE(GetSystemFolderPath(index, path));
        EXPECT_EQ(path, "as it was");
    }
}

TEST(ModulePaths, DyLibAndHostPathsNameThisProgram)
{
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    EXPECT_EQ(GetDyLibFullPath(), self);
    EXPECT_EQ(GetHostFullPath(), self);
}

TEST(ModulePaths, NormalizeModulePath)
{
    TestSupport::TempFolder folder;
    const std::string file = folder.Write("sub/lib.so");
    EXPECT_EQ(NormalizeModulePath("/a/./b/./c.so"), "/a/b/c.so");
    EXPECT_EQ(NormalizeModulePath((folder / "sub/./lib.so").c_str()), file);
    // A relative name that does not resolve is a failed lookup, not a path in the working directory.
    EXPECT_EQ(NormalizeModulePath("no-such-dir/lib.so"), "");
    EXPECT_EQ(NormalizeModulePath(""), "");
    EXPECT_EQ(NormalizeModulePath(nullptr), "");
}

TEST(SetCurrentThreadName, NamesOnlyTheCallingThread)
{
    const std::string before = Platform::GetCurrentThreadName();
    std::string named;
    std::thread worker([&] {
        const char name[] = "OutputMidiMgr and more";
        SetCurrentThreadName(name, 13);
        named = Platform::GetCurrentThreadName();
    });
    worker.join();
    EXPECT_EQ(named, "OutputMidiMgr");
    EXPECT_EQ(Platform::GetCurrentThreadName(), before);
}
