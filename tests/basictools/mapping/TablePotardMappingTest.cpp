#include "basictools/math/mapping/PotardMappingValue.h"
#include "basictools/math/mapping/TablePotardMapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

using Orvessa::MappingTools::TablePotardMapping;

TEST(TablePotardMapping, InterpolatesBetweenEqualSegments)
{
    const TablePotardMapping table({ 0.0f, 10.0f, 100.0f });
    struct Case { float n, value; };
    const Case cases[] = { { 0.0f, 0.0f }, { 0.25f, 5.0f }, { 0.5f, 10.0f }, { 0.75f, 55.0f }, { 1.0f, 100.0f } };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(table.Map(c.n), c.value) << c.n;
        EXPECT_FLOAT_EQ(table.Unmap(c.value), c.n) << c.value;
    }
    EXPECT_EQ(table.Unmap(-3.0f), 0.0f);
    EXPECT_EQ(table.GetMinValue(), 0.0f);
    EXPECT_EQ(table.GetMaxValue(), 100.0f);
    EXPECT_TRUE(table.IsAbsoluteMapping());
    EXPECT_EQ(table.GetCoefficientA(), 0.0f);
    EXPECT_EQ(table.GetCoefficientB(), 0.0f);
}

TEST(TablePotardMapping, EndsOfTravelForValuesOutsideTheTable)
{
    const TablePotardMapping table({ -5.0f, 10.0f, 100.0f });
    EXPECT_EQ(table.Unmap(1000.0f), 1.0f) << "above the last entry is the end of travel, not infinity";
    EXPECT_EQ(table.Unmap(-1000.0f), 0.0f);
    EXPECT_EQ(table.Map(1.5f), 100.0f);
    EXPECT_EQ(table.Map(-0.5f), -5.0f);
    EXPECT_EQ(table.Map(std::nanf("")), -5.0f);
}

TEST(TablePotardMapping, SingleEntryIsConstant)
{
    const TablePotardMapping table({ 7.0f });
    for (const float n : { 0.0f, 0.3f, 1.0f })
        EXPECT_EQ(table.Map(n), 7.0f);
    EXPECT_EQ(table.Unmap(7.0f), 0.0f);
    EXPECT_EQ(table.Unmap(8.0f), 1.0f);
    EXPECT_EQ(table.GetMinValue(), 7.0f);
    EXPECT_EQ(table.GetMaxValue(), 7.0f);
    float block[6] = { 0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f };
    table.MapBlock(block, 6);
    for (const float value : block)
        EXPECT_EQ(value, 7.0f);
}

TEST(TablePotardMapping, RefusesEmptyAndNotIncreasingLists)
{
    struct Case { std::vector<float> entries; const char* message; };
    const std::vector<Case> cases = {
        { {}, "TablePotardMapping: empty table." },
        { { 1.0f, 1.0f, 2.0f }, "TablePotardMapping: table is not striclty increasing." },
        { { 2.0f, 1.0f }, "TablePotardMapping: table is not striclty increasing." },
        { { 0.0f, std::nanf(""), 2.0f }, "TablePotardMapping: table is not striclty increasing." },
    };
    for (const Case& c : cases)
    {
        std::vector<float> entries = c.entries;
        try
        {
            TablePotardMapping table(std::move(entries));
            ADD_FAILURE() << "accepted " << c.message;
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(TablePotardMapping, BlockOfEightEqualsEightCallsOfMap)
{
    const TablePotardMapping table({ 1.0f, 2.0f, 4.0f, 8.0f, 16.0f, 32.0f });
    alignas(16) float block[8] = { 0.0f, 0.13f, 0.2f, 0.41f, 0.5f, 0.77f, 0.95f, 1.0f };
    float expected[8];
    for (int i = 0; i < 8; ++i)
        expected[i] = table.Map(block[i]);
    table.MapBlock(block, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(block[i], expected[i]) << i;
}

TEST(TablePotardMapping, HolderRefersToTheTableAndTakesItsRange)
{
    const TablePotardMapping table({ 0.0f, 10.0f, 100.0f });
    Orvessa::MappingTools::PotardMappingValue holder;
    holder.mPrecision = 2;
    holder.SetCustomMapping(table);
    EXPECT_EQ(holder.mKind, Orvessa::MappingTools::kKindCustom);
    EXPECT_EQ(holder.mActiveMapping, &table);
    EXPECT_TRUE(holder.mIsAbsolute);
    EXPECT_EQ(holder.mMin, 0.0f);
    EXPECT_EQ(holder.mMax, 100.0f);
    EXPECT_EQ(holder.mPrecision, 2);
}
