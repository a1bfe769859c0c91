#include "ziptool/src/ZipFile.h"

#include "basictools/CException.h"
#include "basictools/logging/CLog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>

using Orvessa::ZipFile;
using ::testing::HasSubstr;

namespace {

// Routes log lines into a list, and keeps them off the test's standard output.
class LogCapture : public CLog::Output
{
public:
    LogCapture() : mSaved(std::cout.rdbuf(mDiscard.rdbuf()))
    {
        CLog::GetInstance()->SetConsoleOutput(true);
        CLog::GetInstance()->SetOutputColors(false);
        CLog::GetInstance()->SetOutput(this);
    }
    ~LogCapture() override
    {
        CLog::GetInstance()->SetOutput(nullptr);
        CLog::GetInstance()->SetConsoleOutput(false);
        std::cout.rdbuf(mSaved);
    }
    void WriteLine(const std::string& line) override { lines.push_back(line); }
    bool Contains(const std::string& text) const
    {
        for (const std::string& line : lines)
        {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    std::vector<std::string> lines;

private:
    std::ostringstream mDiscard;
    std::streambuf* mSaved;
};

bool Add(ZipFile& zip, const std::string& name, const std::string& contents)
{
    std::istringstream input(contents);
    return zip.AddFile(name, input);
}

std::string Write(const ZipFile& zip)
{
    std::stringstream output;
    output << zip;
    EXPECT_TRUE(output.good());
    return output.str();
}

ZipFile ReadBytes(const std::string& bytes)
{
    ZipFile zip;
    std::istringstream input(bytes);
    zip.Read(input);
    return zip;
}

uint32_t Get32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes.at(at + i))) << (8 * i);
    return value;
}

uint16_t Get16(const std::string& bytes, size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes.at(at))
                                 | (static_cast<unsigned char>(bytes.at(at + 1)) << 8));
}

void Put32(std::string& bytes, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes.at(at + i) = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void Put16(std::string& bytes, size_t at, uint16_t value)
{
    bytes.at(at) = static_cast<char>(value & 0xFF);
    bytes.at(at + 1) = static_cast<char>(value >> 8);
}

std::string LE32(uint32_t value)
{
    std::string bytes(4, '\0');
    Put32(bytes, 0, value);
    return bytes;
}

std::string LE16(uint16_t value)
{
    std::string bytes(2, '\0');
    Put16(bytes, 0, value);
    return bytes;
}

const std::string kBinary("\0\x01\xFFPK\x03\x04\n\r", 10);

// Three entries: two of the same contents (for the overlap case) and one binary one.
std::string GoodArchive()
{
    ZipFile zip;
    EXPECT_TRUE(Add(zip, "a.txt", "abc"));
    EXPECT_TRUE(Add(zip, "b.txt", "abc"));
    EXPECT_TRUE(Add(zip, "dir/c.bin", kBinary));
    return Write(zip);
}

// Positions inside GoodArchive().
struct Layout
{
    explicit Layout(const std::string& bytes)
    {
        end = bytes.size() - 22;
        size_t position = Get32(bytes, end + 16);
        for (int i = 0; i < 3; ++i)
        {
            central.push_back(position);
            local.push_back(Get32(bytes, position + 42));
            position += 46 + Get16(bytes, position + 28);
        }
    }
    std::vector<size_t> local;
    std::vector<size_t> central;
    size_t end;
};

} // namespace

TEST(ZipFile, AddFileBuildsEntriesWithCrcSizesAndOffsets)
{
    ZipFile zip;
    ASSERT_TRUE(Add(zip, "a.txt", "abc"));
    ASSERT_TRUE(Add(zip, "second.txt", "hello"));
    ASSERT_EQ(zip.mEntries.size(), 2u);

    const auto& first = zip.mEntries[0];
    EXPECT_EQ(first.mCrc32, 0x352441c2u);
    EXPECT_EQ(first.mCompressedSize, 3u);
    EXPECT_EQ(first.mUncompressedSize, 3u);
    EXPECT_EQ(first.mLocalHeaderOffset, 0u);
    EXPECT_EQ(first.mCompressionMethod, 0);
    EXPECT_EQ(first.mVersionNeeded, 0);
    EXPECT_TRUE(first.mExtraField.empty());
    const int month = (first.mModDate >> 5) & 0x0F;
    const int day = first.mModDate & 0x1F;
    EXPECT_TRUE(month >= 1 && month <= 12 && day >= 1 && day <= 31) << first.mModDate;
    EXPECT_LT(first.mModTime >> 11, 24);

    EXPECT_EQ(zip.mEntries[1].mLocalHeaderOffset, 38u);
    EXPECT_EQ(zip.mFiles.at("a.txt"), "abc");
    EXPECT_EQ(zip.mFiles.at("second.txt"), "hello");
}

TEST(ZipFile, WritesTheExpectedRecords)
{
    EXPECT_EQ(Write(ZipFile()), std::string("PK\x05\x06", 4) + std::string(18, '\0'));

    ZipFile zip;
    ASSERT_TRUE(Add(zip, "a.txt", "abc"));
    const std::string bytes = Write(zip);
    ASSERT_EQ(bytes.size(), 38u + 46 + 5 + 22);
    EXPECT_EQ(Get32(bytes, 0), 0x04034b50u);
    EXPECT_EQ(Get32(bytes, 14), 0x352441c2u);
    EXPECT_EQ(Get32(bytes, 18), 3u);
    EXPECT_EQ(Get32(bytes, 22), 3u);
    EXPECT_EQ(Get16(bytes, 26), 5u);
    EXPECT_EQ(Get16(bytes, 28), 0u);
    EXPECT_EQ(bytes.substr(30, 8), "a.txtabc");
    EXPECT_EQ(Get32(bytes, 38), 0x02014b50u);
    EXPECT_EQ(Get32(bytes, 38 + 42), 0u);
    EXPECT_EQ(bytes.substr(38 + 46, 5), "a.txt");
    const size_t end = 38 + 46 + 5;
    EXPECT_EQ(Get32(bytes, end), 0x06054b50u);
    EXPECT_EQ(Get16(bytes, end + 8), 1u);
    EXPECT_EQ(Get16(bytes, end + 10), 1u);
    EXPECT_EQ(Get32(bytes, end + 12), 51u);
    EXPECT_EQ(Get32(bytes, end + 16), 38u);
}

TEST(ZipFile, EmptyArchiveReadsAsNoData)
{
    LogCapture log;
    ZipFile zip = ReadBytes(Write(ZipFile()));
    EXPECT_TRUE(zip.mFiles.empty());
    EXPECT_TRUE(zip.mEntries.empty());
    EXPECT_TRUE(log.Contains("| common      | warning | there is no data in this zip, or it is corrupted"));
}

TEST(ZipFile, RoundTripKeepsNamesContentsAndOrder)
{
    ZipFile zip;
    ASSERT_TRUE(Add(zip, "z.preset", "last letter first"));
    ASSERT_TRUE(Add(zip, "images/a.png", kBinary));
    ASSERT_TRUE(Add(zip, "empty", ""));

    ZipFile back = ReadBytes(Write(zip));
    EXPECT_EQ(back.mFiles, zip.mFiles);
    ASSERT_EQ(back.mEntries.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(back.mEntries[i].mFileName, zip.mEntries[i].mFileName);
        EXPECT_EQ(back.mEntries[i].mCrc32, zip.mEntries[i].mCrc32);
        EXPECT_EQ(back.mEntries[i].mModDate, zip.mEntries[i].mModDate);
        EXPECT_EQ(back.mEntries[i].mLocalHeaderOffset, zip.mEntries[i].mLocalHeaderOffset);
    }
    // Writing what was read gives the same archive again.
    EXPECT_EQ(Write(back), Write(zip));
}

TEST(ZipFile, ReadingAppendsButRefusesANameAlreadyHeld)
{
    ZipFile source;
    ASSERT_TRUE(Add(source, "a.txt", "abc"));
    ASSERT_TRUE(Add(source, "b.txt", "xyz"));
    ZipFile other;
    ASSERT_TRUE(Add(other, "c.txt", "new"));

    ZipFile zip;
    ASSERT_TRUE(Add(zip, "a.txt", "old"));
    std::istringstream clashing(Write(source));
    try
    {
        zip.Read(clashing);
        ADD_FAILURE() << "an archive entry over a held name was read";
    }
    catch (const Orvessa::CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("the zip entry a.txt is already in the ZipFile"));
    }
    ASSERT_EQ(zip.mEntries.size(), 1u);
    EXPECT_EQ(zip.mFiles.size(), 1u);

    std::istringstream distinct(Write(other));
    zip.Read(distinct);
    ASSERT_EQ(zip.mEntries.size(), 2u);
    EXPECT_EQ(zip.mFiles.at("a.txt"), "old");
    EXPECT_EQ(zip.mFiles.at("c.txt"), "new");
    // What was held and what was read are written back together, each with its own CRC.
    const ZipFile back = ReadBytes(Write(zip));
    EXPECT_EQ(back.mFiles, zip.mFiles);
}

TEST(ZipFile, AddingANameTwiceKeepsTheFirstContents)
{
    LogCapture log;
    ZipFile zip;
    ASSERT_TRUE(Add(zip, "a.txt", "first"));
    EXPECT_FALSE(Add(zip, "a.txt", "second"));
    EXPECT_EQ(zip.mFiles.at("a.txt"), "first");
    EXPECT_EQ(zip.mEntries.size(), 1u);
    EXPECT_TRUE(log.Contains("| warning | This file a.txt is already in the ZipFile"));
}

TEST(ZipFile, FailedAddLeavesTheNameMissing)
{
    LogCapture log;
    ZipFile zip;
    std::ifstream missing("/nonexistent/folder/file.preset", std::ios::binary);
    EXPECT_FALSE(zip.AddFile("file.preset", missing));
    EXPECT_EQ(zip.mFiles.count("file.preset"), 0u);

    // An entry that lost its contents: the next file cannot get an offset and must not be
    // left in the contents map, or the export would take it as written.
    ASSERT_TRUE(Add(zip, "a.txt", "abc"));
    zip.mFiles.erase("a.txt");
    EXPECT_FALSE(Add(zip, "b.txt", "xyz"));
    EXPECT_EQ(zip.mFiles.count("b.txt"), 0u);
    EXPECT_EQ(zip.mEntries.size(), 1u);
    EXPECT_TRUE(log.Contains("| warning | This file a.txt is in the directories entry but not in the data map"));

    std::ostringstream output;
    try
    {
        output << zip;
        FAIL() << "writing an entry without contents must throw";
    }
    catch (const Orvessa::CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("ZipFile is corrupted, a directory entry does not exist in datas"));
    }
    EXPECT_TRUE(log.Contains("| error   | ZipFile is corrupted, a directory entry does not exist in datas"));
}

TEST(ZipFile, WritingToAFailedStreamLeavesItFailed)
{
    ZipFile zip;
    ASSERT_TRUE(Add(zip, "a.txt", "abc"));
    std::ofstream closed;
    closed << zip;
    EXPECT_TRUE(closed.fail());
}

TEST(ZipFile, EntryNamesMustStayInsideTheirFolder)
{
    LogCapture log;
    const std::vector<std::string> refused = { "/etc/passwd", "\\abs", "C:\\x", "..", "../x", "a/../../b",
                                               "a/..", "a\\..\\b", std::string("a/..\0/b", 7) };
    for (const std::string& name : refused)
    {
        ZipFile zip;
        EXPECT_FALSE(zip.IsSafeEntryName(name)) << name;
        EXPECT_FALSE(Add(zip, name, "x")) << name;
        EXPECT_TRUE(zip.mFiles.empty() && zip.mEntries.empty()) << name;
    }
    for (const char* name : { "a/b.txt", "..foo", "a..b/c", "./a", "dir/" })
        EXPECT_TRUE(ZipFile::IsSafeEntryName(name)) << name;
}

TEST(ZipFile, RefusesCorruptedArchives)
{
    const std::string good = GoodArchive();
    const Layout at(good);
    ASSERT_EQ(ReadBytes(good).mFiles.size(), 3u);

    struct Case
    {
        const char* what;
        std::function<void(std::string&)> corrupt;
        std::string message;
    };
    const std::vector<Case> cases = {
        { "4 GB sizes in both headers of a 1 KB file",
          [&](std::string& b) {
              for (size_t field : { at.local[0] + 18, at.local[0] + 22, at.central[0] + 20, at.central[0] + 24 })
                  Put32(b, field, 0xFFFFFFF0u);
          },
          "the local record at 0 runs past the end of the zip file" },
        { "4 GB sizes in the directory only",
          [&](std::string& b) {
              Put32(b, at.central[0] + 20, 0xFFFFFFF0u);
              Put32(b, at.central[0] + 24, 0xFFFFFFF0u);
          },
          "incorrect local header always" },
        { "huge local name length", [&](std::string& b) { Put16(b, at.local[0] + 26, 0xFFFF); },
          "the local record at 0 runs past the end" },
        { "huge directory name length", [&](std::string& b) { Put16(b, at.central[1] + 28, 0xFFFF); },
          "runs past the end of the zip file" },
        { "local offset past the end", [&](std::string& b) { Put32(b, at.central[2] + 42, 0x7FFFFFFF); },
          "signature of local header in zip file is 0" },
        { "local offset inside another record", [&](std::string& b) { Put32(b, at.central[1] + 42, 1); },
          "signature of local header in zip file is" },
        { "two entries sharing one local record",
          [&](std::string& b) {
              b.replace(at.central[1] + 46, 5, "a.txt");
              Put32(b, at.central[1] + 42, 0);
          },
          "the zip entries a.txt and a.txt overlap" },
        { "two entries of one name",
          [&](std::string& b) {
              b.replace(at.local[1] + 30, 5, "a.txt");
              b.replace(at.central[1] + 46, 5, "a.txt");
          },
          "incorrect file format, the zip file holds two entries named a.txt" },
        { "CRC changed in both headers",
          [&](std::string& b) {
              Put32(b, at.local[2] + 14, 0x12345678);
              Put32(b, at.central[2] + 16, 0x12345678);
          },
          "corrupted zip entry dir/c.bin, its CRC-32 is" },
        { "data changed under its CRC", [&](std::string& b) { b[at.local[1] + 30 + 5] = 'X'; },
          "corrupted zip entry b.txt" },
        { "CRC changed in the directory only", [&](std::string& b) { Put32(b, at.central[0] + 16, 7); },
          "incorrect local header always <local value>[<directory value>]\n" + std::string(284, ' ')
              + "crc32, compressedsize, uncompressed, compressmethod, filename \n" + "891568578[7]\n3[3]\n3[3]\n0[0]\n"
              + "a.txt[a.txt]\n" },
        { "name changed in the directory only", [&](std::string& b) { b[at.central[0] + 46] = 'q'; },
          "a.txt[q.txt]\n" },
        { "deflated entry",
          [&](std::string& b) {
              Put16(b, at.local[0] + 8, 8);
              Put16(b, at.central[0] + 10, 8);
          },
          "unsupported compression method 8 for a.txt" },
        { "stored entry with two sizes",
          [&](std::string& b) {
              Put32(b, at.local[0] + 22, 5);
              Put32(b, at.central[0] + 24, 5);
          },
          "the stored entry a.txt has two different sizes" },
        { "name leaving the folder",
          [&](std::string& b) {
              b.replace(at.local[2] + 30, 9, "../xc.bin");
              b.replace(at.central[2] + 46, 9, "../xc.bin");
          },
          "refused zip entry name ../xc.bin" },
        { "absolute name",
          [&](std::string& b) {
              b.replace(at.local[2] + 30, 9, "/ir/c.bin");
              b.replace(at.central[2] + 46, 9, "/ir/c.bin");
          },
          "refused zip entry name /ir/c.bin" },
        { "bad directory signature", [&](std::string& b) { b[at.central[0]] = 'Q'; },
          "signature of end dir central in zip file is " + std::to_string(0x02014b51u) },
        { "bad end signature", [&](std::string& b) { b[at.end + 3] = 7; },
          "signature of end dir central in zip file is " + std::to_string(0x07054b50u) },
        { "two disks", [&](std::string& b) { Put16(b, at.end + 4, 1); },
          "We dont support more than one disk, this disk id is 1the central dir records start on disk 0" },
        { "entry counts that differ", [&](std::string& b) { Put16(b, at.end + 8, 2); },
          "We dont support more than one disk, this disk id is (" },
        { "end record counting more entries",
          [&](std::string& b) {
              Put16(b, at.end + 8, 4);
              Put16(b, at.end + 10, 4);
          },
          "counts 4 entries but the central directory holds 3" },
    };

    for (const Case& c : cases)
    {
        std::string bytes = good;
        c.corrupt(bytes);
        ZipFile zip;
        std::istringstream input(bytes);
        try
        {
            zip.Read(input);
            ADD_FAILURE() << c.what << ": read without error";
        }
        catch (const Orvessa::CException& error)
        {
            EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.what;
        }
        EXPECT_TRUE(zip.mFiles.empty() && zip.mEntries.empty()) << c.what;
    }
}

TEST(ZipFile, EveryTruncationFailsCleanly)
{
    LogCapture log;
    const std::string good = GoodArchive();
    for (size_t length = 0; length < good.size(); ++length)
    {
        ZipFile zip;
        std::istringstream input(good.substr(0, length));
        try
        {
            zip.Read(input);
            EXPECT_TRUE(log.Contains("there is no data in this zip")) << length;
        }
        catch (const Orvessa::CException&)
        {
        }
        EXPECT_TRUE(zip.mFiles.empty() && zip.mEntries.empty()) << length;
    }
}

TEST(ZipFile, MisplacedDirectoryOffsetIsLoggedAndIgnored)
{
    LogCapture log;
    std::string bytes = GoodArchive();
    Put32(bytes, Layout(bytes).end + 16, 5);
    EXPECT_EQ(ReadBytes(bytes).mFiles.size(), 3u);
    EXPECT_TRUE(log.Contains("| error   | the position of the central directory computed by parsing the file and the "
                             "one using the end central dir are different"));
}

TEST(ZipFile, ReadsLocalExtraFieldsOfOtherWriters)
{
    const std::string name = "x.txt";
    const std::string data = "hi";
    const std::string extra = LE16(0xCAFE) + LE16(4) + "\x01\x02\x03\x04";
    const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), 2));
    const std::string local = LE32(0x04034b50) + LE16(10) + LE16(0) + LE16(0) + LE16(0) + LE16(0) + LE32(crc)
        + LE32(2) + LE32(2) + LE16(5) + LE16(static_cast<uint16_t>(extra.size())) + name + extra + data;
    const std::string central = LE32(0x02014b50) + LE16(0x031E) + LE16(10) + LE16(0) + LE16(0) + LE16(0) + LE16(0)
        + LE32(crc) + LE32(2) + LE32(2) + LE16(5) + LE16(0) + LE16(0) + LE16(0) + LE16(0) + LE32(0) + LE32(0) + name;
    const std::string end = LE32(0x06054b50) + LE16(0) + LE16(0) + LE16(1) + LE16(1)
        + LE32(static_cast<uint32_t>(central.size())) + LE32(static_cast<uint32_t>(local.size())) + LE16(0);

    ZipFile zip = ReadBytes(local + central + end);
    ASSERT_EQ(zip.mEntries.size(), 1u);
    EXPECT_EQ(zip.mFiles.at("x.txt"), "hi");
}

// The archives must open in the standard tool; run only where it is installed.
TEST(ZipFile, StandardToolAcceptsWrittenArchive)
{
    if (std::system("command -v unzip >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "unzip is not installed";

    std::string pattern = (std::filesystem::temp_directory_path() / "ziptest.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path folder = pattern;
    const std::filesystem::path archive = folder / "pack.zip";
    {
        ZipFile zip;
        ASSERT_TRUE(Add(zip, "a.txt", "abc"));
        ASSERT_TRUE(Add(zip, "images/b.bin", kBinary));
        std::ofstream output(archive, std::ios::binary);
        output << zip;
        ASSERT_TRUE(output.good());
    }
    const std::string command = "cd '" + folder.string() + "' && unzip -qq pack.zip >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream extracted(folder / "images" / "b.bin", std::ios::binary);
    const std::string contents((std::istreambuf_iterator<char>(extracted)), std::istreambuf_iterator<char>());
    EXPECT_EQ(contents, kBinary);
    std::filesystem::remove_all(folder);
}
