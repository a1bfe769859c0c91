// Global operator new and delete for the engine tests, counting on the calling thread while a
// ScopedAllocationCheck is active. Storage still comes from malloc, which AddressSanitizer
// intercepts, so leak and overflow checks keep working.

#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {

// Plain integers with constant initialisation: reading them never allocates or runs an
// initialiser, which matters inside operator new.
constinit thread_local int tActiveChecks = 0;
constinit thread_local size_t tAllocations = 0;
constinit thread_local size_t tDeallocations = 0;

void* AllocateOrNull(size_t size, size_t alignment) noexcept
{
    if (size == 0)
        size = 1;
    if (tActiveChecks > 0)
        ++tAllocations;
    if (alignment <= alignof(std::max_align_t))
        return std::malloc(size);
    void* storage = nullptr;
    return posix_memalign(&storage, alignment, size) == 0 ? storage : nullptr;
}

void* Allocate(size_t size, size_t alignment)
{
    for (;;)
    {
        if (void* storage = AllocateOrNull(size, alignment))
            return storage;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr)
            throw std::bad_alloc();
        handler();
    }
}

void Release(void* storage) noexcept
{
    if (storage == nullptr)
        return;
    if (tActiveChecks > 0)
        ++tDeallocations;
    std::free(storage);
}

} // namespace

namespace Orvessa::Test {

ScopedAllocationCheck::ScopedAllocationCheck() : mAllocationsAtStart(tAllocations), mDeallocationsAtStart(tDeallocations)
{
    ++tActiveChecks;
}

ScopedAllocationCheck::~ScopedAllocationCheck()
{
    --tActiveChecks;
}

size_t ScopedAllocationCheck::Allocations() const
{
    return tAllocations - mAllocationsAtStart;
}

size_t ScopedAllocationCheck::Deallocations() const
{
    return tDeallocations - mDeallocationsAtStart;
}

} // namespace Orvessa::Test

constexpr size_t kDefaultAlignment = alignof(std::max_align_t);

void* operator new(size_t size) { return Allocate(size, kDefaultAlignment); }
void* operator new[](size_t size) { return Allocate(size, kDefaultAlignment); }
void* operator new(size_t size, std::align_val_t alignment) { return Allocate(size, static_cast<size_t>(alignment)); }
void* operator new[](size_t size, std::align_val_t alignment) { return Allocate(size, static_cast<size_t>(alignment)); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size, kDefaultAlignment); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size, kDefaultAlignment); }
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateOrNull(size, static_cast<size_t>(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateOrNull(size, static_cast<size_t>(alignment));
}

void operator delete(void* storage) noexcept { Release(storage); }
void operator delete[](void* storage) noexcept { Release(storage); }
void operator delete(void* storage, size_t) noexcept { Release(storage); }
void operator delete[](void* storage, size_t) noexcept { Release(storage); }
void operator delete(void* storage, std::align_val_t) noexcept { Release(storage); }
void operator delete[](void* storage, std::align_val_t) noexcept { Release(storage); }
void operator delete(void* storage, size_t, std::align_val_t) noexcept { Release(storage); }
void operator delete[](void* storage, size_t, std::align_val_t) noexcept { Release(storage); }
void operator delete(void* storage, const std::nothrow_t&) noexcept { Release(storage); }
void operator delete[](void* storage, const std::nothrow_t&) noexcept { Release(storage); }
void operator delete(void* storage, std::align_val_t, const std::nothrow_t&) noexcept { Release(storage); }
void operator delete[](void* storage, std::align_val_t, const std::nothrow_t&) noexcept { Release(storage); }
