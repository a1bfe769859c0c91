#pragma once
// The floating-point environment engine blocks run in: denormal inputs and results flushed to
// zero. The platform's own default environment of that kind does not exist here, so the SSE
// control bits are set directly; the caller's whole environment comes back afterwards.

#include <cfenv>

namespace Orvessa::Platform {

class ScopedFlushDenormals
{
public:
    ScopedFlushDenormals() noexcept;
    ~ScopedFlushDenormals();
    ScopedFlushDenormals(const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator=(const ScopedFlushDenormals&) = delete;

private:
    std::fenv_t mSaved;
};

// Whether the calling thread currently flushes denormals (both bits set).
bool IsFlushingDenormals() noexcept;

} // namespace Orvessa::Platform
