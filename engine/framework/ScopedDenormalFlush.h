#pragma once
// Flushes denormal floats to zero (FTZ and DAZ in the MXCSR) for the life of the object and puts
// the caller's MXCSR back afterwards, so the engine never slows down on denormals whatever the
// host set, and the host's own settings survive the call.

#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
#include <xmmintrin.h>
#define ORV_HAS_MXCSR 1
#else
#define ORV_HAS_MXCSR 0
#endif

namespace Orvessa::dsp {

class ScopedDenormalFlush
{
public:
    static constexpr uint32_t kFlushToZero = 0x8000;
    static constexpr uint32_t kDenormalsAreZero = 0x0040;

#if ORV_HAS_MXCSR
    ScopedDenormalFlush() noexcept : mSaved(_mm_getcsr()) { _mm_setcsr(mSaved | kFlushToZero | kDenormalsAreZero); }
    ~ScopedDenormalFlush() { _mm_setcsr(mSaved); }
#else
    ScopedDenormalFlush() noexcept = default;
#endif
    ScopedDenormalFlush(const ScopedDenormalFlush&) = delete;
    ScopedDenormalFlush& operator=(const ScopedDenormalFlush&) = delete;

private:
#if ORV_HAS_MXCSR
    uint32_t mSaved;
#endif
};

} // namespace Orvessa::dsp
