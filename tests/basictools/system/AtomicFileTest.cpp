#include "basictools/system/AtomicFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

using Orvessa::WriteFileAtomically;
using TestSupport::ReadWholeFile;
using TestSupport::TempFolder;

namespace {

size_t EntriesIn(const std::string& folder)
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

} // namespace

TEST(AtomicFile, TheCheckSeesTheWholeNewFileBeforeItReplacesTheOld)
{
    TempFolder folder;
    const std::string path = folder.Write("target", "old");
    std::string seen;
    EXPECT_TRUE(WriteFileAtomically(path, "new contents", [&](const std::string& written) {
        seen = ReadWholeFile(written);
        EXPECT_NE(written, path);
        EXPECT_EQ(ReadWholeFile(path), "old");
        return true;
    }));
    EXPECT_EQ(seen, "new contents");
    EXPECT_EQ(ReadWholeFile(path), "new contents");
    EXPECT_EQ(EntriesIn(folder.Path()), 1u);
}

TEST(AtomicFile, ARefusedOrFailedWriteLeavesTheOldFileAndNoLeftovers)
{
    TempFolder folder;
    const std::string path = folder.Write("target", "old");
    EXPECT_FALSE(WriteFileAtomically(path, "new", [](const std::string&) { return false; }));
    EXPECT_EQ(ReadWholeFile(path), "old");
    EXPECT_THROW(WriteFileAtomically(path, "new", [](const std::string&) -> bool { throw std::runtime_error("x"); }),
                 std::runtime_error);
    EXPECT_EQ(ReadWholeFile(path), "old");
    EXPECT_EQ(EntriesIn(folder.Path()), 1u);

    // A folder that is a file cannot hold the new file.
    EXPECT_FALSE(WriteFileAtomically(path + "/inside", "new"));
    EXPECT_EQ(ReadWholeFile(path), "old");
    // A folder stands where the file should be.
    folder.MakeFolder("folder");
    EXPECT_FALSE(WriteFileAtomically(folder / "folder", "new"));
}
