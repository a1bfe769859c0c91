#include "engine/framework/AlignedFloatVector.h"

#include <gtest/gtest.h>

#include <numeric>
#include <stdexcept>

using Orvessa::AlignedFloatVector;

namespace {

bool IsAligned(const float* pointer)
{
    return reinterpret_cast<uintptr_t>(pointer) % 16 == 0;
}

} // namespace

TEST(AlignedFloatVector, NewStorageIsAlignedAndZeroed)
{
    AlignedFloatVector empty;
    EXPECT_EQ(empty.data(), nullptr);
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_EQ(empty.capacity(), 0u);

    for (size_t count : { 1u, 3u, 5u, 17u, 1000u })
    {
        AlignedFloatVector vector;
        vector.Resize(count);
        ASSERT_EQ(vector.size(), count);
        EXPECT_TRUE(IsAligned(vector.data()));
        for (float value : vector)
            EXPECT_EQ(value, 0.0f);

        AlignedFloatVector sized(count);
        EXPECT_EQ(sized.size(), count);
        EXPECT_EQ(sized.capacity(), count);
        EXPECT_TRUE(IsAligned(sized.data()));
    }
}

TEST(AlignedFloatVector, GrowthWithinAndBeyondCapacity)
{
    AlignedFloatVector vector(8);
    std::iota(vector.begin(), vector.end(), 1.0f);
    vector.Resize(6);
    EXPECT_EQ(vector.capacity(), 8u) << "shrinking keeps the storage";
    const float* storage = vector.data();

    vector.Resize(8);
    EXPECT_EQ(vector.data(), storage) << "spare capacity is used in place";
    EXPECT_EQ(vector[5], 6.0f);
    EXPECT_EQ(vector[6], 0.0f);
    EXPECT_EQ(vector[7], 0.0f);

    vector[7] = 8.0f;
    vector.Resize(9);
    EXPECT_EQ(vector.capacity(), 16u);
    EXPECT_TRUE(IsAligned(vector.data()));
    const float expected[] = { 1, 2, 3, 4, 5, 6, 0, 8, 0 };
    ASSERT_EQ(vector.size(), 9u);
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(vector[i], expected[i]) << i;

    // A jump beyond double the capacity allocates exactly what is required.
    vector.Resize(40);
    EXPECT_EQ(vector.capacity(), 40u);
}

TEST(AlignedFloatVector, ShrinkToFit)
{
    AlignedFloatVector vector(10);
    vector.Resize(0);
    vector.ShrinkToFit();
    EXPECT_EQ(vector.data(), nullptr);
    EXPECT_EQ(vector.capacity(), 0u);

    AlignedFloatVector full(6);
    const float* storage = full.data();
    full.ShrinkToFit();
    EXPECT_EQ(full.data(), storage);

    AlignedFloatVector partial(12);
    partial[2] = 3.0f;
    partial.Resize(3);
    partial.ShrinkToFit();
    EXPECT_EQ(partial.capacity(), 3u);
    EXPECT_TRUE(IsAligned(partial.data()));
    EXPECT_EQ(partial[2], 3.0f);
}

TEST(AlignedFloatVector, BeyondTheLargestCountThrowsAndChangesNothing)
{
    EXPECT_EQ(AlignedFloatVector::kMaxSize, 4611686018427387899ull);
    AlignedFloatVector vector(4);
    vector[0] = 1.0f;
    EXPECT_THROW(vector.Resize(AlignedFloatVector::kMaxSize + 1), std::length_error);
    EXPECT_EQ(vector.size(), 4u);
    EXPECT_EQ(vector[0], 1.0f);
}

TEST(AlignedFloatVector, CopyAndMove)
{
    AlignedFloatVector source(5);
    source[4] = 4.0f;
    AlignedFloatVector copy(source);
    EXPECT_NE(copy.data(), source.data());
    EXPECT_TRUE(IsAligned(copy.data()));
    EXPECT_EQ(copy[4], 4.0f);

    AlignedFloatVector assigned(2);
    assigned = source;
    EXPECT_EQ(assigned.size(), 5u);
    EXPECT_EQ(assigned[4], 4.0f);

    const float* storage = source.data();
    AlignedFloatVector moved(std::move(source));
    EXPECT_EQ(moved.data(), storage);
    EXPECT_EQ(source.data(), nullptr);

    assigned = std::move(moved);
    EXPECT_EQ(assigned.data(), storage);
    EXPECT_EQ(moved.size(), 0u);
}
