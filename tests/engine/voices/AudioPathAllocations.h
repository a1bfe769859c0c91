#pragma once
// Counts the heap allocations the calling thread makes while a Scope is open. Uses the
// sanitizer allocator's hooks, so it needs no replacement of the global operator new.

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define TARSYN_CAN_COUNT_ALLOCATIONS 1
// Part of the sanitizer runtime's public interface; GCC ships the runtime but not its header.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onAllocate)(const volatile void*, size_t),
                                                         void (*onFree)(const volatile void*));
#else
#define TARSYN_CAN_COUNT_ALLOCATIONS 0
#endif

namespace AudioPathAllocations {

inline thread_local bool tCounting = false;
inline thread_local size_t tCount = 0;

#if TARSYN_CAN_COUNT_ALLOCATIONS
inline void OnAllocate(const volatile void*, size_t)
{
    if (tCounting)
        ++tCount;
}

inline void OnFree(const volatile void*) {}
#endif

// False when allocations cannot be counted in this build.
inline bool Available()
{
#if TARSYN_CAN_COUNT_ALLOCATIONS
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(&OnAllocate, &OnFree) != 0;
    return installed;
#else
    return false;
#endif
}

class Scope
{
public:
    Scope()
    {
        tCount = 0;
        tCounting = true;
    }
    ~Scope() { tCounting = false; }
    size_t Count() const { return tCount; }
};

} // namespace AudioPathAllocations
