#pragma once
// The process's start-up time origin, taken when the library's static data is initialised: the
// start-up milestones are measured from the module's load.

#include <chrono>

namespace Orvessa {

std::chrono::steady_clock::time_point GetStartupTimeOrigin();

} // namespace Orvessa
