#pragma once
// Stand-in for naming the current thread through its thread object (NSThread on macOS).

#include <string>
#include <string_view>

namespace Orvessa::Platform {

// The kernel keeps at most this many bytes of a thread's name.
inline constexpr size_t kMaxThreadNameBytes = 15;

// Names the calling thread. Longer names are cut to the limit at a character boundary
// (never split inside a UTF-8 sequence) and at an embedded zero byte; naming never fails.
void SetCurrentThreadName(std::string_view utf8Name);

// The calling thread's name as the system holds it.
std::string GetCurrentThreadName();

} // namespace Orvessa::Platform
