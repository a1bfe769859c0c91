#pragma once
// The fade-out a preset load asks of a slot before it changes the slot's values: the load
// requests it (transition state 1) and the audio thread ramps the slot down (2) to silence (3).

#include <atomic>
#include <chrono>
#include <cstdint>

namespace Orvessa::WrapperLib {

namespace SlotTransition {
inline constexpr int32_t kIdle = 0;
inline constexpr int32_t kFadeRequested = 1;
inline constexpr int32_t kFading = 2;
inline constexpr int32_t kSilent = 3;
} // namespace SlotTransition

// Requests the fade when the slot is idle and waits, 1 ms at a time, while it is requested or
// running, for at most `limit`; true when the slot is no longer fading (silent or idle). The
// caller resets or keeps the state afterwards.
bool FadeOutSlot(std::atomic<int32_t>& state, std::chrono::microseconds limit = std::chrono::microseconds(99999));

} // namespace Orvessa::WrapperLib
