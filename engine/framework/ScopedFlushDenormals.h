#pragma once
// Flushes denormal results and operands to zero for the lifetime of the object, restoring the
// thread's previous floating-point mode afterwards: the circuit models decay through the
// denormal range after every note and would otherwise slow down and emit denormals.

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace Orvessa::dsp {

class ScopedFlushDenormals
{
public:
#if defined(__SSE__) || defined(__x86_64__)
    // Flush-to-zero (bit 15) and denormals-are-zero (bit 6).
    static constexpr unsigned kFlushBits = 0x8040u;

    ScopedFlushDenormals() noexcept : mSaved(_mm_getcsr()) { _mm_setcsr(mSaved | kFlushBits); }
    ~ScopedFlushDenormals() { _mm_setcsr(mSaved); }

private:
    unsigned mSaved;

public:
#else
    ScopedFlushDenormals() noexcept = default;
#endif
    ScopedFlushDenormals(const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator=(const ScopedFlushDenormals&) = delete;
};

} // namespace Orvessa::dsp
