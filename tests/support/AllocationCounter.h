#pragma once
// Counts heap allocations made through operator new on the current thread while a
// ScopedAllocationCheck is alive, so that a test can prove a block of code allocated nothing.
// The test program that includes this must link tests/engine/support/AllocationCounter.cpp,
// which replaces the global operator new and delete.

#include <cstddef>

namespace Orvessa::Test {

class ScopedAllocationCheck
{
public:
    ScopedAllocationCheck();
    ~ScopedAllocationCheck();
    ScopedAllocationCheck(const ScopedAllocationCheck&) = delete;
    ScopedAllocationCheck& operator=(const ScopedAllocationCheck&) = delete;

    // Allocations and releases on this thread since this check began (nested checks included).
    size_t Allocations() const;
    size_t Deallocations() const;

private:
    size_t mAllocationsAtStart;
    size_t mDeallocationsAtStart;
};

} // namespace Orvessa::Test

// Runs the statement (commas allowed) and expects it to have allocated and released nothing on this thread.
#define EXPECT_NO_ALLOCATION(...)                                                                  \
    do                                                                                             \
    {                                                                                              \
        size_t allocations_ = 0;                                                                   \
        size_t deallocations_ = 0;                                                                 \
        {                                                                                          \
            ::Orvessa::Test::ScopedAllocationCheck check_;                                         \
            __VA_ARGS__;                                                                           \
            allocations_ = check_.Allocations();                                                   \
            deallocations_ = check_.Deallocations();                                               \
        }                                                                                          \
        EXPECT_EQ(allocations_, 0u) << "allocated in: " #__VA_ARGS__;                              \
        EXPECT_EQ(deallocations_, 0u) << "released in: " #__VA_ARGS__;                            \
    } while (false)
