#pragma once
// The processor's time-stamp counter: the cheapest clock there is, read at both ends of a measure.

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#else
#include <chrono>
#endif

inline int64_t ReadTimeStampCounter()
{
#if defined(__x86_64__) || defined(__i386__)
    return static_cast<int64_t>(__rdtsc());
#else
    // Without a readable counter the steady clock stands in, one tick per nanosecond.
    return static_cast<int64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}
