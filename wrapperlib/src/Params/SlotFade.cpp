#include "wrapperlib/src/Params/SlotFade.h"

#include <thread>

namespace Orvessa::WrapperLib {

bool FadeOutSlot(std::atomic<int32_t>& state, std::chrono::microseconds limit)
{
    int32_t idle = SlotTransition::kIdle;
    state.compare_exchange_strong(idle, SlotTransition::kFadeRequested);
    const auto start = std::chrono::steady_clock::now();
    const auto fading = [&] {
        const int32_t now = state.load();
        return now == SlotTransition::kFadeRequested || now == SlotTransition::kFading;
    };
    while (fading() && std::chrono::steady_clock::now() - start <= limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return !fading();
}

} // namespace Orvessa::WrapperLib
