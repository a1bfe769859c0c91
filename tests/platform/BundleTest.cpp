#include "platform/Bundle.h"

#include "platform/PlatformFolders.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Orvessa::Platform;
using TestSupport::TempFolder;

namespace {

// Lays a copy of a fixture library out as the bundle "<folder>/<name>.vst3".
std::string MakeBundle(const TempFolder& folder, const std::string& name, const char* library)
{
    const std::string bundle = folder / (name + ".vst3");
    const std::string binary = BundleBinaryPath(bundle);
    std::filesystem::create_directories(std::filesystem::path(binary).parent_path());
    std::filesystem::copy_file(library, binary);
    return bundle;
}

} // namespace

TEST(Bundle, LoadsCodeOnFirstLookup)
{
    TempFolder folder;
    const std::string path = MakeBundle(folder, "Probe", TARSYN_FIXTURE_ACCEPT);
    BundleRef bundle = BundleCreate(path.c_str());
    ASSERT_NE(bundle, nullptr);
    auto answer = reinterpret_cast<int (*)()>(BundleGetFunctionPointerForName(bundle, "FixtureAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(BundleGetFunctionPointerForName(bundle, "NoSuchFunction"), nullptr);
    BundleRelease(bundle);
}

TEST(Bundle, RefusesMissingRelativeOrEmptyBundles)
{
    TempFolder folder;
    EXPECT_EQ(BundleCreate((folder / "Missing.vst3").c_str()), nullptr);
    EXPECT_EQ(BundleCreate(folder.Write("file.vst3").c_str()), nullptr);
    EXPECT_EQ(BundleCreate("relative.vst3"), nullptr);
    EXPECT_EQ(BundleCreate(nullptr), nullptr);

    // A folder without code is a bundle whose lookups all fail.
    BundleRef empty = BundleCreate(folder.MakeFolder("Empty.vst3").c_str());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(BundleGetFunctionPointerForName(empty, "FixtureAnswer"), nullptr);
    BundleRelease(empty);
    BundleRelease(nullptr);
}
