#pragma once
// What the hardware commands share: their usage events, all in one category, and the hold timer
// of their validate buttons.

#include <nlohmann/json.hpp>

#include <string>

namespace Orvessa::DuzeZeroduzOze {
class PresetManager;
}

namespace Orvessa::WrapperLib {

class BaseControllerMessageListener;

// One event; `content` is its value (1 unless the event carries a number or a label).
void RecordHardwareUsage(DuzeZeroduzOze::PresetManager& manager, const std::string& event,
                         nlohmann::json content = 1);

// A press starts the one-second hold timer and answers true; a release stops it and answers false.
bool SwitchHoldTimer(BaseControllerMessageListener* listener, bool pressed);

} // namespace Orvessa::WrapperLib
