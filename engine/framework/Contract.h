#pragma once
// ORV_ASSERT: a contract the audio path relies on (an index inside its table, a buffer that
// exists), checked in debug builds only. A broken contract stops the program at once with the
// condition and its place; optimised builds compile the check away.

namespace Orvessa::dsp {

[[noreturn]] void ContractBroken(const char* condition, const char* file, int line) noexcept;

} // namespace Orvessa::dsp

#ifdef NDEBUG
#define ORV_ASSERT(condition) static_cast<void>(0)
#else
#define ORV_ASSERT(condition) \
    ((condition) ? static_cast<void>(0) : ::Orvessa::dsp::ContractBroken(#condition, __FILE__, __LINE__))
#endif
