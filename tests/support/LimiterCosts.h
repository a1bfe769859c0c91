#pragma once
// Timings handed to a CPU-usage limiter as if its blocks had measured them, so that a test can
// make the limiter answer a chosen start verdict.

#include "basictools/timing/PerfSection.h"
#include "engine/CpuUsageLimiter.h"

#include <cstdint>

namespace Orvessa::Test {

inline void FeedMeasure(engine::CpuUsageLimiter& limiter, uint32_t m, int64_t ns)
{
    Measure& measure = limiter.GetSection().GetMeasure(m);
    measure.startTick = 0;
    measure.accumulatedNs = ns;
    limiter.StopMeasure(m);
}

// A 1 ms block in which the counted voices cost 1 % each, one start 0.5 % and the rest 5.5 %;
// leaves the next block open with no start in it.
inline void FeedBlockCosts(engine::CpuUsageLimiter& limiter, uint32_t countedVoices)
{
    using engine::CpuUsageLimiter;
    limiter.SetCostScale(48000.0, 48);
    limiter.StartMeasure(CpuUsageLimiter::kFullProcess);
    limiter.StartMeasure(CpuUsageLimiter::kStartVoice);
    FeedMeasure(limiter, CpuUsageLimiter::kStartVoice, 5000);
    FeedMeasure(limiter, CpuUsageLimiter::kVoicesProcess, 10000 * countedVoices);
    FeedMeasure(limiter, CpuUsageLimiter::kFullProcess, 10000 * countedVoices + 5000 + 55000);
    limiter.StartMeasure(CpuUsageLimiter::kFullProcess);
}

} // namespace Orvessa::Test
