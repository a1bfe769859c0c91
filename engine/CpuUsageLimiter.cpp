#include "engine/CpuUsageLimiter.h"

#include "basictools/timing/PerfLogger.h"

#include <algorithm>
#include <cmath>

namespace Orvessa::engine {

void CpuUsageLimiter::CostHistory::Push(int64_t value)
{
    if (count < 3)
    {
        values[count++] = value;
        return;
    }
    values[0] = values[1];
    values[1] = values[2];
    values[2] = value;
}

int64_t CpuUsageLimiter::CostHistory::Max() const
{
    if (count == 0)
        return 0;
    int64_t largest = values[0];
    for (uint64_t i = 1; i < count; ++i)
        largest = std::max(largest, values[i]);
    return largest;
}

int64_t CpuUsageLimiter::CostHistory::Newest() const
{
    return count == 0 ? 0 : values[count - 1];
}

CpuUsageLimiter::CpuUsageLimiter()
    : mSection(PerfLogger::CreateSection({ "FullProcess", "VoicesProcess", "StartVoice" }, PerfSection::kMicroseconds))
{
}

CpuUsageLimiter::~CpuUsageLimiter()
{
    PerfLogger::DestroySection(mSection);
}

void CpuUsageLimiter::SetLimitPercent(float percent)
{
    mLimitPercent = std::max(0.0f, percent);
    mEnabled = percent > 0.0f;
}

void CpuUsageLimiter::SetCostScale(double sampleRate, uint32_t blockSize)
{
    mCostScale = blockSize > 0 && sampleRate > 0.0 ? sampleRate / (static_cast<double>(blockSize) * 1e9) : 0.0;
}

void CpuUsageLimiter::StartMeasure(uint32_t m)
{
    if (!mEnabled || m >= kMeasureCount)
        return;
    mSection->StartMeasure(m);
    if (m == kFullProcess)
    {
        mInBlock = true;
        mStartsInBlock = 0;
    }
    else if (m == kStartVoice && mInBlock)
        ++mStartsInBlock;
}

void CpuUsageLimiter::StopMeasure(uint32_t m)
{
    if (!mEnabled || m >= kMeasureCount)
        return;
    const Measure& measure = mSection->GetMeasure(m);
    const bool anything = measure.startTick != 0 || measure.accumulatedNs != 0;
    const int64_t duration = mSection->ElapsedNs(m);
    if (anything)
        mSection->RecordMeasure(m, duration);

    switch (m)
    {
    case kFullProcess:
    {
        mFullHistory.Push(duration);
        mInBlock = false;
        const int64_t voices = mVoicesHistory.Newest();
        const int64_t starts = mStartsInBlock == 0 ? 0 : mStartHistory.Max() * mStartsInBlock;
        mFixedHistory.Push(duration - (voices + starts));
        break;
    }
    case kVoicesProcess:
    {
        mVoicesHistory.Push(duration);
        const uint32_t counted = mTarget != nullptr ? mTarget->GetCountedVoiceCount() : 0;
        if (counted != 0)
            mPerVoiceHistory.Push(duration / counted);
        break;
    }
    default:
        mStartHistory.Push(duration);
        break;
    }
}

uint32_t CpuUsageLimiter::GetStartVerdict(bool hint) const
{
    if (!mEnabled || (hint && mStartsInBlock == 0) || mTarget == nullptr)
        return kStart;
    const uint32_t started = mTarget->GetStartedVoiceCount();
    if (started == 0)
        return kStart;
    const double perVoice = static_cast<double>(mPerVoiceHistory.Max());
    if (perVoice == 0.0)
        return kDefer;

    int64_t voices = started;
    if (!hint)
    {
        voices += static_cast<int64_t>(mTarget->GetWaitingNoteCount()) - mTarget->GetUnchargedVoiceCount();
        // More uncharged voices than voices must not turn into a huge unsigned count.
        voices = std::max<int64_t>(voices, 0);
    }
    const double fixed = static_cast<double>(mFixedHistory.Max());
    const double start = static_cast<double>(mStartHistory.Max());
    const double scale = mCostScale * 100.0;
    const double limit = mLimitPercent;

    const double current = (static_cast<double>(voices) * perVoice + fixed) * scale;
    const double oneMore = current + perVoice * scale;
    const double oneStart = start * scale;
    const double withStart = oneMore + oneStart;
    if (withStart + mStartsInBlock * start * scale < limit)
        return kStart;
    if (withStart < limit)
        return kDefer;
    if (oneMore < limit && current + oneStart < limit)
        return kStartOnProbation;
    return kRefuse;
}

CpuUsageLimiter::Headroom CpuUsageLimiter::GetVoiceHeadroom() const
{
    if (!mEnabled)
        return {};
    const double scale = mCostScale * 100.0;
    const double perVoice = static_cast<double>(mPerVoiceHistory.Max()) * scale;
    if (!(perVoice > 0.0))
        return {};
    const double fixed = static_cast<double>(mFixedHistory.Max()) * scale;
    const double start = std::max(static_cast<double>(mStartHistory.Max()) * scale, perVoice);
    const double remaining = mLimitPercent - (fixed + start);
    if (remaining < 0.0)
        return { true, 0 };
    // A tiny per-voice cost must not overflow the count.
    const double voices = std::floor(remaining / perVoice) + 1.0;
    return { true, voices >= static_cast<double>(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(voices) };
}

void CpuUsageLimiter::ResetHistory()
{
    mFullHistory = {};
    mVoicesHistory = {};
    mStartHistory = {};
    mPerVoiceHistory = {};
    mFixedHistory = {};
    mStartsInBlock = 0;
}

} // namespace Orvessa::engine
