#include "engine/framework/ParamNameWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using Orvessa::dsp::ParamNameWriter;

TEST(ParamNameWriter, CutsLongNamesAndAlwaysTerminates)
{
    struct Case { std::size_t capacity; std::vector<const char*> pieces; const char* text; std::size_t needed; bool truncated; };
    const std::vector<Case> cases = {
        { 8, { "VCF1", "_", "LpfCutoffFreq" }, "VCF1_Lp", 18, true },
        { 19, { "VCF1", "_", "LpfCutoffFreq" }, "VCF1_LpfCutoffFreq", 18, false },
        { 18, { "VCF1", "_", "LpfCutoffFreq" }, "VCF1_LpfCutoffFre", 18, true },
        { 5, { "VCF1", "_", "X" }, "VCF1", 6, true },
        { 1, { "abc" }, "", 3, true },
        { 4, {}, "", 0, false },
        { 4, { "", "ab", "" }, "ab", 2, false },
    };
    for (const Case& c : cases)
    {
        char buffer[32];
        std::memset(buffer, '#', sizeof(buffer));
        ParamNameWriter writer(buffer, c.capacity);
        for (const char* piece : c.pieces)
            writer.Append(piece);
        EXPECT_STREQ(buffer, c.text) << c.capacity;
        EXPECT_EQ(writer.length, std::strlen(c.text)) << c.capacity;
        EXPECT_EQ(writer.neededLength, c.needed) << c.capacity;
        EXPECT_EQ(writer.IsTruncated(), c.truncated) << c.capacity;
        for (std::size_t i = c.capacity; i < sizeof(buffer); ++i)
            ASSERT_EQ(buffer[i], '#') << "wrote past a capacity of " << c.capacity;
    }
}

TEST(ParamNameWriter, WritesNothingWithoutRoomOrArray)
{
    char buffer[4] = { '#', '#', '#', '#' };
    ParamNameWriter noRoom(buffer, 0);
    noRoom.Append("name");
    EXPECT_EQ(buffer[0], '#');
    EXPECT_EQ(noRoom.length, 0u);
    EXPECT_EQ(noRoom.neededLength, 4u);

    ParamNameWriter noArray(nullptr, 64);
    noArray.Append("name");
    EXPECT_EQ(noArray.length, 0u);
    EXPECT_EQ(noArray.neededLength, 4u);
    EXPECT_TRUE(noArray.IsTruncated());
}
