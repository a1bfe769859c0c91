#include "duzezeroduzoze/src/Preset/TextArchive.h"
#include "tests/duzezeroduzoze/support/GuiTestEnvironment.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Orvessa::DuzeZeroduzOze;
using EditorTest::Thrown;

namespace {

template <typename F>
std::string Written(F&& write)
{
    std::ostringstream out;
    TextOArchive archive(out);
    write(archive);
    archive.Finish();
    return out.str();
}

} // namespace

TEST(TextArchive, TokensAreSeparatedByOneSpaceAndTheArchiveEndsWithALineFeed)
{
    const std::string text = Written([](TextOArchive& archive) {
        archive.WriteInt(5);
        archive.WriteString("");
        archive.WriteInt(7);
        archive.WriteString("a b\nc");
        archive.WriteBool(true);
        archive.WriteByte(255);
        archive.WriteInt(-1);
        archive.WriteUInt64(18446744073709551615u);
    });
    EXPECT_EQ(text, "22 serialization::archive 10 5 0  7 5 a b\nc 1 255 -1 18446744073709551615\n");
}

TEST(TextArchive, FloatsKeepEightSignificantDigits)
{
    const std::vector<std::pair<float, std::string>> cases = {
        { 0.5f, "0.5" },           { 1.0f, "1" },     { 0.1f, "0.1" },   { 0.123456789f, "0.12345679" },
        { 1e-5f, "9.9999997e-06" }, { 1e8f, "1e+08" }, { 123456789.0f, "1.2345679e+08" },
        { -2.5f, "-2.5" },         { 0.0001f, "9.9999997e-05" }, { 0.001f, "0.001" },
    };
    for (const auto& [value, expected] : cases)
    {
        const std::string text = Written([&](TextOArchive& archive) { archive.WriteFloat(value); });
        EXPECT_EQ(text, "22 serialization::archive 10 " + expected + "\n") << expected;
        std::istringstream in(text);
        TextIArchive reader(in);
        EXPECT_EQ(reader.ReadFloat(), std::stof(expected));
    }
}

TEST(TextArchive, PreamblesPrecedeOnlyTheFirstObjectOfAType)
{
    const std::string text = Written([](TextOArchive& archive) {
        archive.BeginObject(EArchiveType::kStringMap, 0);
        archive.WriteCount(0);
        archive.WriteItemVersion(0);
        archive.BeginObject(EArchiveType::kStringMap, 0);
        archive.WriteCount(1);
        archive.WriteItemVersion(0);
        archive.BeginObject(EArchiveType::kStringMapEntry, 0);
        archive.WriteString("k");
        archive.WriteString("v");
    });
    EXPECT_EQ(text, "22 serialization::archive 10 0 0 0 0 1 0 0 0 1 k 1 v\n");

    std::istringstream in(text);
    TextIArchive reader(in);
    EXPECT_EQ(reader.BeginObject(EArchiveType::kStringMap), 0u);
    EXPECT_EQ(reader.ReadCount(), 0u);
    EXPECT_EQ(reader.ReadItemVersion(), 0u);
    EXPECT_EQ(reader.BeginObject(EArchiveType::kStringMap), 0u);
    EXPECT_EQ(reader.ReadCount(), 1u);
    EXPECT_EQ(reader.ReadItemVersion(), 0u);
    EXPECT_EQ(reader.BeginObject(EArchiveType::kStringMapEntry), 0u);
    EXPECT_EQ(reader.ReadString(), "k");
    EXPECT_EQ(reader.ReadString(), "v");
}

TEST(TextArchive, ReadingSkipsBlanksBetweenTokensButExactlyOneCharacterBeforeStringBytes)
{
    std::istringstream in("22 serialization::archive\n\n10   \t 3\n x \r\n 2 \n\n -12\t1e+03");
    TextIArchive reader(in);
    EXPECT_EQ(reader.GetLibraryVersion(), 10);
    EXPECT_EQ(reader.ReadString(), " x ");
    EXPECT_EQ(reader.ReadString(), "\n\n");
    EXPECT_EQ(reader.ReadInt(), -12);
    EXPECT_EQ(reader.ReadFloat(), 1000.0f);
}

TEST(TextArchive, FramingFailuresHaveTheirMessages)
{
    const auto reading = [](const std::string& text, auto read) {
        return Thrown([&] {
            std::istringstream in(text);
            TextIArchive reader(in);
            read(reader);
        });
    };
    const auto nothing = [](TextIArchive&) {};
    EXPECT_EQ(reading("22 serialization::archive 11", nothing), "unsupported version");
    EXPECT_EQ(reading("22 serialization::archivX 10", nothing), "invalid signature");
    EXPECT_EQ(reading("", nothing), "input stream error");
    EXPECT_EQ(reading("22 serialization::archive 10", [](TextIArchive& r) { r.ReadInt(); }), "input stream error");
    EXPECT_EQ(reading("22 serialization::archive 10 9 short", [](TextIArchive& r) { r.ReadString(); }),
              "input stream error");
    EXPECT_EQ(reading("22 serialization::archive 10 2", [](TextIArchive& r) { r.ReadBool(); }), "input stream error");
    EXPECT_EQ(reading("22 serialization::archive 10 x", [](TextIArchive& r) { r.ReadInt(); }), "input stream error");
    EXPECT_EQ(reading("22 serialization::archive 10 4294967296", [](TextIArchive& r) { r.ReadUInt(); }),
              "input stream error");
    EXPECT_EQ(reading("22 serialization::archive 10 2147483648", [](TextIArchive& r) { r.ReadInt(); }),
              "input stream error");
    EXPECT_EQ(reading("22 serialization::archive 10 1e99", [](TextIArchive& r) { r.ReadFloat(); }),
              "input stream error");
    EXPECT_EQ(reading("22 serialization::archive 10 1 7",
                      [](TextIArchive& r) { r.BeginObject(EArchiveType::kPresetData); }),
              "unsupported tracking flag");
    // A byte is read as a 16-bit number and keeps its low eight bits.
    std::istringstream byte("22 serialization::archive 10 258");
    EXPECT_EQ(TextIArchive(byte).ReadByte(), 2);
}

TEST(TextArchive, WritingToAFailedStreamFails)
{
    std::ostringstream out;
    out.setstate(std::ios::badbit);
    EXPECT_EQ(Thrown([&] { TextOArchive archive(out); }), "output stream error");
}
