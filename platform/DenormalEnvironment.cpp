#include "platform/DenormalEnvironment.h"

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define TARSYN_HAVE_MXCSR 1
#endif

namespace Orvessa::Platform {

namespace {

#if defined(TARSYN_HAVE_MXCSR)
constexpr unsigned kFlushToZero = 0x8000;
constexpr unsigned kDenormalsAreZero = 0x0040;
#endif

} // namespace

ScopedFlushDenormals::ScopedFlushDenormals() noexcept
{
    std::fegetenv(&mSaved);
#if defined(TARSYN_HAVE_MXCSR)
    _mm_setcsr(_mm_getcsr() | kFlushToZero | kDenormalsAreZero);
#endif
}

ScopedFlushDenormals::~ScopedFlushDenormals()
{
    std::fesetenv(&mSaved);
}

bool IsFlushingDenormals() noexcept
{
#if defined(TARSYN_HAVE_MXCSR)
    const unsigned both = kFlushToZero | kDenormalsAreZero;
    return (_mm_getcsr() & both) == both;
#else
    return false;
#endif
}

} // namespace Orvessa::Platform
