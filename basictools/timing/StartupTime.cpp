#include "basictools/timing/StartupTime.h"

namespace Orvessa {

namespace {
const std::chrono::steady_clock::time_point kStartupOrigin = std::chrono::steady_clock::now();
}

std::chrono::steady_clock::time_point GetStartupTimeOrigin()
{
    return kStartupOrigin;
}

} // namespace Orvessa
