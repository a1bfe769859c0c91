// The block form of every mapping kind: every value of the block is mapped, and each agrees
// with the scalar Map within the accuracy of the vector approximations.

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "basictools/math/mapping/TablePotardMapping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Orvessa::MappingTools;

namespace {

struct BlockCase
{
    const char* label;
    int code;
    float order;
    float center;
};

const BlockCase kEveryKind[] = {
    { "none", kCodeNone, 1, 0.5f },
    { "linear", kCodeLinear, 1, 0.5f },
    { "reverse", kCodeReverse, 1, 0.5f },
    { "X(2.5)", kCodeX, 2.5f, 0.5f },
    { "X(0.3)", kCodeX, 0.3f, 0.5f },
    { "InvX(3)", kCodeInvX, 3, 0.5f },
    { "Exp(5)", kCodeExp, 5, 0.5f },
    { "Exp(-2)", kCodeExp, -2, 0.5f },
    { "BipolarExp(4)", kCodeBipolarExp, 4, 0.5f },
    { "BipolarX(3)", kCodeBipolarX, 3, 0.5f },
    { "BipolarVariableCenterInvPow(3,0.3)", kCodeBipolarVariableCenterInvPow, 3, 0.3f },
    { "BipolarVariableCenterInvPow(0.5,0.8)", kCodeBipolarVariableCenterInvPow, 0.5f, 0.8f },
    { "PotA", kCodePotA, 1, 0.5f },
    { "EnveloppeTime", kCodeEnveloppeTime, 1, 0.5f },
    { "MixerTime", kCodeMixerTime, 1, 0.5f },
    { "VuMeter", kCodeVuMeter, 1, 0.5f },
    { "Harmonic(4)", kCodeHarmonic, 4, 0.5f },
    { "PiecewiseLinear(0.2)", kCodePiecewiseLinear, 0.2f, 0.5f },
    { "Inverse(0.1,10)", kCodeInverse, 0.1f, 10 },
    { "StToFreq(8.1758,128)", kCodeStToFreq, 8.1758f, 128 },
};

// 0, 1 and 0.5 are exact special points of several kinds; the length is deliberately not a
// multiple of four.
std::vector<float> Positions()
{
    std::vector<float> values = { 0.0f, 1.0f, 0.5f, 0.3f };
    for (int i = 0; i <= 40; ++i)
        values.push_back(std::min(1.0f, static_cast<float>(i) / 40.0f + 0.0013f * static_cast<float>(i % 3)));
    values.push_back(0.99999994f);
    values.push_back(1e-6f);
    return values;
}

} // namespace

TEST(MapBlock, AgreesWithMapOnEveryValueForEveryKind)
{
    const std::vector<float> positions = Positions();
    ASSERT_NE(positions.size() % 4, 0u);
    for (const BlockCase& c : kEveryKind)
    {
        const PotardMappingValue holder = CreatePotardMapping(c.code, -1, 0.0f, 1.0f, c.order, c.center);
        const IPotardMapping& mapping = *holder.mActiveMapping;
        std::vector<float> block = positions;
        mapping.MapBlock(block.data(), static_cast<unsigned>(block.size()));
        for (std::size_t i = 0; i < positions.size(); ++i)
        {
            const float expected = mapping.Map(positions[i]);
            EXPECT_NEAR(block[i], expected, 2e-5f * std::max(1.0f, std::fabs(expected)))
                << c.label << " at " << positions[i] << " (index " << i << ")";
        }
    }
}

TEST(MapBlock, MapsTheValuesAfterTheLastGroupOfFour)
{
    for (const BlockCase& c : kEveryKind)
    {
        const PotardMappingValue holder = CreatePotardMapping(c.code, -1, 0.0f, 1.0f, c.order, c.center);
        const IPotardMapping& mapping = *holder.mActiveMapping;
        for (unsigned count = 0; count <= 9; ++count)
        {
            std::vector<float> block(count + 1);
            for (unsigned i = 0; i < count; ++i)
                block[i] = 0.15f + 0.08f * static_cast<float>(i);
            const float guard = 12345.0f;
            block[count] = guard;
            mapping.MapBlock(block.data(), count);
            for (unsigned i = 0; i < count; ++i)
            {
                const float expected = mapping.Map(0.15f + 0.08f * static_cast<float>(i));
                EXPECT_NEAR(block[i], expected, 2e-5f * std::max(1.0f, std::fabs(expected)))
                    << c.label << " count " << count << " index " << i;
            }
            EXPECT_EQ(block[count], guard) << c.label << " wrote past a block of " << count;
        }
    }
}

TEST(MapBlock, KeepsTheExactEndsOfThePowerCurves)
{
    struct Case { const char* label; int code; float order, center, input, expected; };
    const Case cases[] = {
        { "X maps 0 to 0", kCodeX, 2.5f, 0.5f, 0.0f, 0.0f },
        { "X maps 1 to 1", kCodeX, 2.5f, 0.5f, 1.0f, 1.0f },
        { "InvX maps 1 to 1", kCodeInvX, 3, 0.5f, 1.0f, 1.0f },
        { "InvX maps 0 to 0", kCodeInvX, 3, 0.5f, 0.0f, 0.0f },
        { "BipolarVariableCenterInvPow maps 0 to 0", kCodeBipolarVariableCenterInvPow, 3, 0.3f, 0.0f, 0.0f },
        { "BipolarVariableCenterInvPow maps 1 to 1", kCodeBipolarVariableCenterInvPow, 3, 0.3f, 1.0f, 1.0f },
        { "Harmonic centre", kCodeHarmonic, 4, 0.5f, 0.5f, 1.0f },
        { "BipolarExp centre", kCodeBipolarExp, 4, 0.5f, 0.5f, 0.5f },
        { "reverse", kCodeReverse, 1, 0.5f, 0.25f, 0.75f },
    };
    for (const Case& c : cases)
    {
        const PotardMappingValue holder = CreatePotardMapping(c.code, -1, 0.0f, 1.0f, c.order, c.center);
        float block[4] = { c.input, c.input, c.input, c.input };
        holder.mActiveMapping->MapBlock(block, 4);
        float tail[1] = { c.input };
        holder.mActiveMapping->MapBlock(tail, 1);
        EXPECT_NEAR(block[0], c.expected, 1e-6f) << c.label;
        EXPECT_EQ(tail[0], block[0]) << c.label << ": the tail takes the same arithmetic";
    }
}

TEST(MapBlock, LinearLeavesTheBlockAsItIs)
{
    const PotardMappingValue holder = CreatePotardMapping(kCodeLinear, -1, 0.0f, 1.0f, 1, 0.5f);
    std::vector<float> block = { -1.0f, 0.25f, 7.0f, 0.5f, 2.0f };
    const std::vector<float> before = block;
    holder.mActiveMapping->MapBlock(block.data(), 5);
    EXPECT_EQ(block, before);
}

TEST(MapBlock, TableBlockMatchesMapIncludingOutOfRangeInputs)
{
    const TablePotardMapping table({ 0.0f, 10.0f, 100.0f, 150.0f, 1000.0f });
    std::vector<float> positions = { 0.0f, 0.1f, 0.25f, 0.3f, 0.5f, 0.6f, 0.75f, 0.99f, 1.0f, -0.5f, 1.5f, std::nanf("") };
    std::vector<float> block = positions;
    table.MapBlock(block.data(), static_cast<unsigned>(block.size()));
    for (std::size_t i = 0; i < positions.size(); ++i)
        EXPECT_FLOAT_EQ(block[i], table.Map(positions[i])) << positions[i];
}
