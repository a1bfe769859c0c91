#include "support/AllocationCounter.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

using Orvessa::Test::ScopedAllocationCheck;

namespace {

// Kept opaque so that the optimiser cannot remove an allocation paired with its release.
[[gnu::noipa]] std::unique_ptr<std::vector<int>> MakeVector(size_t count)
{
    return std::make_unique<std::vector<int>>(count, 1);
}

[[gnu::noipa]] double* NewArray(size_t count)
{
    return new double[count];
}

[[gnu::noipa]] void DeleteArray(double* array)
{
    delete[] array;
}

[[gnu::noipa]] float* NewAligned()
{
    return new (std::align_val_t { 64 }) float[4];
}

[[gnu::noipa]] void DeleteAligned(float* array)
{
    ::operator delete[](array, std::align_val_t { 64 });
}

} // namespace

TEST(AllocationCounter, CountsAllocationsOnlyInsideTheScope)
{
    auto before = MakeVector(4); // outside any check: not counted anywhere
    ScopedAllocationCheck check;
    EXPECT_EQ(check.Allocations(), 0u);

    auto vector = MakeVector(16);
    EXPECT_EQ(check.Allocations(), 2u); // the vector object and its storage
    vector.reset();
    EXPECT_EQ(check.Deallocations(), 2u);

    DeleteArray(NewArray(3));
    float* aligned = NewAligned();
    const bool alignedTo64 = reinterpret_cast<uintptr_t>(aligned) % 64 == 0;
    DeleteAligned(aligned);
    const size_t allocations = check.Allocations();
    const size_t deallocations = check.Deallocations();
    EXPECT_TRUE(alignedTo64);
    EXPECT_EQ(allocations, 4u);
    EXPECT_EQ(deallocations, 4u);
}

TEST(AllocationCounter, NestedChecksAndOtherThreads)
{
    ScopedAllocationCheck outer;
    {
        ScopedAllocationCheck inner;
        auto empty = MakeVector(0); // the vector object only
        EXPECT_EQ(inner.Allocations(), 1u);
    }
    EXPECT_EQ(outer.Allocations(), 1u);
    EXPECT_EQ(outer.Deallocations(), 1u);

    // A thread without a check of its own is not counted here, nor are its allocations.
    size_t otherThreadCount = 99;
    std::thread worker([&] {
        ScopedAllocationCheck own;
        auto vector = MakeVector(8);
        otherThreadCount = own.Allocations();
    });
    worker.join();
    EXPECT_EQ(otherThreadCount, 2u);
    const size_t afterThread = outer.Allocations(); // std::thread's own state counts here
    auto vector = MakeVector(8);
    EXPECT_EQ(outer.Allocations(), afterThread + 2);
}

TEST(AllocationCounter, ExpectNoAllocationCatchesAnAllocation)
{
    std::vector<float> buffer;
    buffer.reserve(8);
    EXPECT_NO_ALLOCATION(buffer.push_back(1.0f), buffer.push_back(2.0f));

    // The failing form, run under a spy so that its failure is checked instead of reported.
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter spy(::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        EXPECT_NO_ALLOCATION(buffer.resize(1000));
    }
    ASSERT_EQ(failures.size(), 2);
    EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find("allocated in: buffer.resize(1000)"), std::string::npos);
    EXPECT_NE(std::string(failures.GetTestPartResult(1).message()).find("released in: buffer.resize(1000)"), std::string::npos);
}
