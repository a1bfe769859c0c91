#include "support/StdoutCapture.h"
#include "basictools/system/DynamicLibrary.h"

#include "platform/PlatformFolders.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <sstream>

using Orvessa::DynamicLibrary;

using TestSupport::StdoutCapture;

namespace {


std::string MakeBundle(const TestSupport::TempFolder& folder, const char* library)
{
    const std::string bundle = folder / "Probe.vst3";
    const std::string binary = Orvessa::Platform::BundleBinaryPath(bundle);
    std::filesystem::create_directories(std::filesystem::path(binary).parent_path());
    std::filesystem::copy_file(library, binary);
    return bundle;
}

} // namespace

TEST(DynamicLibrary, PlainLibraryLookupsAndErrorText)
{
    DynamicLibrary library;
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(library.GetFunction("FixtureAnswer", true), nullptr);

    ASSERT_TRUE(library.Load(TARSYN_FIXTURE_ACCEPT, false));
    EXPECT_TRUE(library.IsLoaded());
    auto answer = reinterpret_cast<int (*)()>(library.GetFunction("FixtureAnswer", true));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(library.GetErrorText(), "");

    EXPECT_EQ(library.GetFunction("NoSuchFunction", false), nullptr);
    const std::string error = library.GetErrorText();
    EXPECT_NE(error.find("NoSuchFunction"), std::string::npos) << error;
    // A later success keeps the old text.
    EXPECT_NE(library.GetFunction("FixtureAnswer", false), nullptr);
    EXPECT_EQ(library.GetErrorText(), error);

    // The plain form never calls the bundle entry.
    auto calls = reinterpret_cast<int (*)()>(library.GetFunction("FixtureEntryCalls", true));
    ASSERT_NE(calls, nullptr);
    EXPECT_EQ(calls(), 0);

    library.Unload();
    EXPECT_FALSE(library.IsLoaded());
    library.Unload();
    EXPECT_EQ(library.GetFunction("FixtureAnswer", false), nullptr);
}

TEST(DynamicLibrary, MissingOrRelativeLibraryIsNotLoaded)
{
    TestSupport::TempFolder folder;
    DynamicLibrary library;
    EXPECT_FALSE(library.Load((folder / "libmissing.so").c_str(), false));
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_NE(library.GetErrorText().find("libmissing.so"), std::string::npos) << library.GetErrorText();

    // Even when the file lies in the working directory, a relative path is refused.
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::copy_file(TARSYN_FIXTURE_ACCEPT, folder / "libhere.so");
    std::filesystem::current_path(folder.Path());
    DynamicLibrary relative;
    const bool loaded = relative.Load("./libhere.so", false);
    std::filesystem::current_path(saved);
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(relative.IsLoaded());
    EXPECT_NE(relative.GetErrorText().find("./libhere.so"), std::string::npos);
}

TEST(DynamicLibrary, BundleEntryIsCalledAtEveryFlaggedLookup)
{
    TestSupport::TempFolder folder;
    const std::string bundle = MakeBundle(folder, TARSYN_FIXTURE_ACCEPT);
    DynamicLibrary library;
    ASSERT_TRUE(library.Load(bundle.c_str(), true));
    StdoutCapture out;
    auto calls = reinterpret_cast<int (*)()>(library.GetFunction("FixtureEntryCalls", true));
    ASSERT_NE(calls, nullptr);
    EXPECT_EQ(calls(), 1);
    EXPECT_NE(library.GetFunction("FixtureAnswer", true), nullptr);
    EXPECT_NE(library.GetFunction("FixtureAnswer", false), nullptr);
    EXPECT_EQ(calls(), 2);
    EXPECT_EQ(library.GetFunction("Missing", false), nullptr);
    EXPECT_EQ(out.Text(), "Function not found Missing\n");
    EXPECT_EQ(library.GetErrorText(), "");
}

TEST(DynamicLibrary, RefusingBundleEntryClosesTheBundle)
{
    TestSupport::TempFolder folder;
    const std::string bundle = MakeBundle(folder, TARSYN_FIXTURE_REFUSE);
    DynamicLibrary library;
    ASSERT_TRUE(library.Load(bundle.c_str(), true));
    StdoutCapture out;
    EXPECT_EQ(library.GetFunction("FixtureAnswer", true), nullptr);
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(out.Text(), "FAILED what happened here ??? \n");
    EXPECT_EQ(library.GetFunction("FixtureAnswer", false), nullptr);
}

TEST(DynamicLibrary, BundleWithoutEntryStillAnswersLookups)
{
    TestSupport::TempFolder folder;
    DynamicLibrary library;
    EXPECT_FALSE(library.Load((folder / "Missing.vst3").c_str(), true));
    EXPECT_FALSE(library.IsLoaded());

    ASSERT_TRUE(library.Load(folder.MakeFolder("Empty.vst3").c_str(), true));
    StdoutCapture out;
    EXPECT_EQ(library.GetFunction("FixtureAnswer", true), nullptr);
    EXPECT_EQ(out.Text(), "Bundle Entry not found\nFunction not found FixtureAnswer\n");
    EXPECT_TRUE(library.IsLoaded());
    EXPECT_EQ(library.GetErrorText(), "");
}
