// Copying and moving the mapping holder: every kind is rebuilt in the copy's own storage,
// a referenced table is shared, and a moved-from holder is Linear.

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "basictools/math/mapping/TablePotardMapping.h"

#include <gtest/gtest.h>

#include <utility>

using namespace Orvessa::MappingTools;

namespace {

bool PointsInside(const PotardMappingValue& holder)
{
    const auto* begin = reinterpret_cast<const unsigned char*>(&holder);
    const auto* at = reinterpret_cast<const unsigned char*>(holder.mActiveMapping);
    return at >= begin && at < begin + sizeof(holder);
}

PotardMappingValue Sample(int code)
{
    const float order = code == kCodePiecewiseLinear ? 0.3f : 3.0f;
    const float center = code == kCodeBipolarVariableCenterInvPow ? 0.4f : 7.0f;
    PotardMappingValue value = CreatePotardMapping(code, 2, -4.0f, 6.0f, order, center);
    value.mPrecisionFinetune = 5;
    value.mFlipped = true;
    return value;
}

void ExpectSameAs(const PotardMappingValue& copy, const PotardMappingValue& source, int code)
{
    EXPECT_EQ(copy.mKind, source.mKind) << code;
    EXPECT_EQ(copy.mMin, source.mMin) << code;
    EXPECT_EQ(copy.mMax, source.mMax) << code;
    EXPECT_EQ(copy.mPrecision, source.mPrecision) << code;
    EXPECT_EQ(copy.mPrecisionFinetune, source.mPrecisionFinetune) << code;
    EXPECT_EQ(copy.mFlipped, source.mFlipped) << code;
    EXPECT_EQ(copy.mIsAbsolute, source.mIsAbsolute) << code;
    EXPECT_EQ(copy.mActiveMapping->GetCoefficientA(), source.mActiveMapping->GetCoefficientA()) << code;
    EXPECT_EQ(copy.mActiveMapping->GetCoefficientB(), source.mActiveMapping->GetCoefficientB()) << code;
    for (const float n : { 0.0f, 0.35f, 0.5f, 1.0f })
        EXPECT_EQ(copy.mActiveMapping->Map(n), source.mActiveMapping->Map(n)) << code;
    EXPECT_TRUE(PointsInside(copy)) << code << ": a copy uses its own storage";
}

} // namespace

TEST(PotardMappingValue, DefaultIsLinearOverZeroToOne)
{
    const PotardMappingValue value;
    EXPECT_EQ(value.mKind, kKindLinear);
    EXPECT_EQ(value.mMin, 0.0f);
    EXPECT_EQ(value.mMax, 1.0f);
    EXPECT_EQ(value.mPrecision, -1);
    EXPECT_EQ(value.mPrecisionFinetune, -1);
    EXPECT_FALSE(value.mIsAbsolute);
    EXPECT_FALSE(value.mFlipped);
    EXPECT_TRUE(PointsInside(value));
}

TEST(PotardMappingValue, CopyAssignAndMoveRebuildEveryKind)
{
    for (int code = kCodeNone; code <= kCodeStToFreq; ++code)
    {
        const PotardMappingValue source = Sample(code);

        const PotardMappingValue copied(source);
        ExpectSameAs(copied, source, code);

        PotardMappingValue assigned = CreatePotardMapping(kCodeInverse, -1, 0.0f, 1.0f, 1.0f, 2.0f);
        assigned = source;
        ExpectSameAs(assigned, source, code);

        PotardMappingValue moving = Sample(code);
        const PotardMappingValue moved(std::move(moving));
        ExpectSameAs(moved, source, code);
        EXPECT_EQ(moving.mKind, kKindLinear) << code;
        EXPECT_FALSE(moving.mIsAbsolute) << code;
        EXPECT_TRUE(PointsInside(moving)) << code;
        EXPECT_EQ(moving.mActiveMapping->Map(0.25f), 0.25f) << code;
    }
}

TEST(PotardMappingValue, SelfAssignmentChangesNothing)
{
    PotardMappingValue value = Sample(kCodeHarmonic);
    const PotardMappingValue& alias = value;
    value = alias;
    ExpectSameAs(value, Sample(kCodeHarmonic), kCodeHarmonic);
}

TEST(PotardMappingValue, CopiesAndMovesShareAReferencedTable)
{
    const TablePotardMapping table({ 1.0f, 2.0f, 5.0f });
    PotardMappingValue holder;
    holder.SetCustomMapping(table);
    holder.mFlipped = true;

    const PotardMappingValue copied(holder);
    EXPECT_EQ(copied.mKind, kKindCustom);
    EXPECT_EQ(copied.mActiveMapping, &table);
    EXPECT_TRUE(copied.mIsAbsolute);
    EXPECT_TRUE(copied.mFlipped);
    EXPECT_EQ(copied.mMax, 5.0f);

    PotardMappingValue assigned;
    assigned = holder;
    EXPECT_EQ(assigned.mActiveMapping, &table);

    const PotardMappingValue moved(std::move(holder));
    EXPECT_EQ(moved.mActiveMapping, &table);
    EXPECT_EQ(holder.mKind, kKindLinear);
    EXPECT_TRUE(PointsInside(holder));

    // Replacing a reference with an inline kind leaves the table alone.
    assigned = Sample(kCodeX);
    EXPECT_EQ(assigned.mKind, kKindPolynomial);
    EXPECT_EQ(table.Map(1.0f), 5.0f);
}
