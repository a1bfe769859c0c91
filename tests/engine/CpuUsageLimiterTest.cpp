#include "engine/CpuUsageLimiter.h"

#include "basictools/timing/PerfLogger.h"
#include "voices/AudioPathAllocations.h"

#include <gtest/gtest.h>

using Orvessa::engine::CpuUsageLimiter;

namespace {

struct CountingTarget : CpuUsageLimiter::Target
{
    uint32_t counted = 0;
    uint32_t started = 0;
    uint32_t uncharged = 0;
    uint32_t waiting = 0;
    uint32_t GetCountedVoiceCount() override { return counted; }
    uint32_t GetStartedVoiceCount() override { return started; }
    uint32_t GetUnchargedVoiceCount() override { return uncharged; }
    uint32_t GetWaitingNoteCount() override { return waiting; }
};

// Stops measure m with exactly `ns` nanoseconds, as if it had run that long.
void Feed(CpuUsageLimiter& limiter, uint32_t m, int64_t ns)
{
    Measure& measure = limiter.GetSection().GetMeasure(m);
    measure.startTick = 0;
    measure.accumulatedNs = ns;
    limiter.StopMeasure(m);
}

// One block: `starts` voice starts of startNs each, voice rendering voicesNs, the whole block fullNs.
void RunBlock(CpuUsageLimiter& limiter, int64_t voicesNs, int64_t startNs, uint32_t starts, int64_t fullNs)
{
    limiter.StartMeasure(CpuUsageLimiter::kFullProcess);
    for (uint32_t i = 0; i < starts; ++i)
    {
        limiter.StartMeasure(CpuUsageLimiter::kStartVoice);
        Feed(limiter, CpuUsageLimiter::kStartVoice, startNs);
    }
    Feed(limiter, CpuUsageLimiter::kVoicesProcess, voicesNs);
    Feed(limiter, CpuUsageLimiter::kFullProcess, fullNs);
}

// A 1 ms block (48 samples at 48 kHz): 10 us cost 1 %.
class CpuUsageLimiterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mLimiter.SetTarget(&mTarget);
        mLimiter.SetCostScale(48000.0, 48);
        mLimiter.SetLimitPercent(50.0f);
    }

    // Per voice 10 us (1 %), one start 5 us (0.5 %), fixed cost 55 us (5.5 %).
    void FeedTypicalBlock()
    {
        mTarget.counted = 4;
        RunBlock(mLimiter, 40000, 5000, 1, 100000);
        // The next block has begun, with no voice started yet.
        mLimiter.StartMeasure(CpuUsageLimiter::kFullProcess);
    }

    CountingTarget mTarget;
    CpuUsageLimiter mLimiter;
};

} // namespace

TEST_F(CpuUsageLimiterTest, HistoriesKeepTheNewestThreeAndDeriveVoiceAndFixedCosts)
{
    FeedTypicalBlock();
    EXPECT_EQ(mLimiter.GetPerVoiceHistory().Max(), 10000);
    EXPECT_EQ(mLimiter.GetFixedHistory().Max(), 55000);
    EXPECT_EQ(mLimiter.GetStartHistory().Max(), 5000);
    EXPECT_FALSE(mLimiter.IsInBlock() && mLimiter.GetStartsInBlock() != 0);

    for (int64_t ns : { 1000, 2000, 3000, 4000 })
        Feed(mLimiter, CpuUsageLimiter::kStartVoice, ns);
    const auto& starts = mLimiter.GetStartHistory();
    EXPECT_EQ(starts.count, 3u);
    EXPECT_EQ(starts.values[0], 2000);
    EXPECT_EQ(starts.values[2], 4000);
    EXPECT_EQ(starts.Max(), 4000);

    // Voice rendering measured longer than the whole block: the fixed cost goes negative and stays so.
    CpuUsageLimiter limiter;
    limiter.SetTarget(&mTarget);
    limiter.SetLimitPercent(10.0f);
    mTarget.counted = 2;
    RunBlock(limiter, 200000, 0, 0, 100000);
    EXPECT_EQ(limiter.GetPerVoiceHistory().Max(), 100000);
    EXPECT_EQ(limiter.GetFixedHistory().Max(), -100000);

    // A stop without a start still counts as a 0 ns measure; no counted voice, no per-voice cost.
    mTarget.counted = 0;
    limiter.StopMeasure(CpuUsageLimiter::kVoicesProcess);
    EXPECT_EQ(limiter.GetVoicesHistory().Newest(), 0);
    EXPECT_EQ(limiter.GetPerVoiceHistory().count, 1u);
    limiter.StopMeasure(7); // no such measure
}

TEST_F(CpuUsageLimiterTest, StartVerdictsFromFedTimings)
{
    FeedTypicalBlock();
    // With 4 voices to count: now 9.5 %, one voice more 10.5 %, plus one start 11 %.
    struct Case
    {
        float limit;
        bool hint;
        uint32_t started;
        uint32_t waiting;
        uint32_t uncharged;
        uint32_t startsInBlock;
        uint32_t verdict;
    } const cases[] = {
        { 12.0f, false, 4, 0, 0, 0, CpuUsageLimiter::kStart },
        { 12.0f, false, 4, 0, 0, 3, CpuUsageLimiter::kDefer }, // 11 % + 3 starts x 0.5 % passes the limit
        { 10.8f, false, 4, 0, 0, 0, CpuUsageLimiter::kStartOnProbation },
        { 10.4f, false, 4, 0, 0, 0, CpuUsageLimiter::kRefuse },
        { 12.0f, false, 4, 3, 0, 0, CpuUsageLimiter::kRefuse }, // waiting notes count as voices
        { 11.9f, false, 4, 3, 2, 0, CpuUsageLimiter::kStartOnProbation }, // ... less the uncharged: 5 voices
        { 8.0f, false, 4, 0, 10, 0, CpuUsageLimiter::kStart }, // more uncharged than voices counts as none
        { 11.2f, true, 4, 3, 0, 1, CpuUsageLimiter::kDefer }, // the hint ignores waiting notes
        { 1.0f, true, 4, 3, 0, 0, CpuUsageLimiter::kStart }, // the hint with no start in this block
        { 1.0f, false, 0, 3, 0, 0, CpuUsageLimiter::kStart }, // nothing started yet
        { 0.0f, false, 8, 8, 0, 0, CpuUsageLimiter::kStart }, // limiting off
    };
    for (const Case& c : cases)
    {
        mLimiter.SetLimitPercent(c.limit);
        mLimiter.StartMeasure(CpuUsageLimiter::kFullProcess);
        for (uint32_t i = 0; i < c.startsInBlock; ++i)
            mLimiter.StartMeasure(CpuUsageLimiter::kStartVoice);
        mTarget.started = c.started;
        mTarget.waiting = c.waiting;
        mTarget.uncharged = c.uncharged;
        EXPECT_EQ(mLimiter.GetStartVerdict(c.hint), c.verdict)
            << "limit " << c.limit << " hint " << c.hint << " started " << c.started << " waiting " << c.waiting
            << " uncharged " << c.uncharged << " starts " << c.startsInBlock;
    }
}

TEST_F(CpuUsageLimiterTest, WithoutPerVoiceCostAStartIsDeferred)
{
    mTarget.started = 1;
    EXPECT_EQ(mLimiter.GetStartVerdict(false), CpuUsageLimiter::kDefer);
    mLimiter.SetTarget(nullptr);
    EXPECT_EQ(mLimiter.GetStartVerdict(false), CpuUsageLimiter::kStart);
}

TEST_F(CpuUsageLimiterTest, VoiceHeadroom)
{
    EXPECT_FALSE(mLimiter.GetVoiceHeadroom().valid); // no per-voice cost known yet
    FeedTypicalBlock();
    // Fixed 5.5 % plus the larger of one start (0.5 %) and one voice (1 %) leaves L - 6.5 %.
    struct
    {
        float limit;
        bool valid;
        uint32_t voices;
    } const cases[] = { { 12.0f, true, 6 }, { 6.5f, true, 1 }, { 6.0f, true, 0 }, { 0.0f, false, 0 } };
    for (const auto& c : cases)
    {
        mLimiter.SetLimitPercent(c.limit);
        const CpuUsageLimiter::Headroom headroom = mLimiter.GetVoiceHeadroom();
        EXPECT_EQ(headroom.valid, c.valid) << c.limit;
        EXPECT_EQ(headroom.voices, c.voices) << c.limit;
    }

    mLimiter.SetLimitPercent(1e30f);
    EXPECT_EQ(mLimiter.GetVoiceHeadroom().voices, UINT32_MAX);

    mLimiter.SetLimitPercent(12.0f);
    mLimiter.ResetHistory();
    EXPECT_FALSE(mLimiter.GetVoiceHeadroom().valid);
    EXPECT_EQ(mLimiter.GetStartsInBlock(), 0u);
}

TEST_F(CpuUsageLimiterTest, DisabledLimiterMeasuresNothingAndBadSettingsLeaveNoBudget)
{
    mLimiter.SetLimitPercent(-5.0f);
    EXPECT_FALSE(mLimiter.IsEnabled());
    EXPECT_EQ(mLimiter.GetLimitPercent(), 0.0f);
    RunBlock(mLimiter, 40000, 5000, 1, 100000);
    EXPECT_EQ(mLimiter.GetFullHistory().count, 0u);
    EXPECT_FALSE(mLimiter.IsInBlock());

    mLimiter.SetCostScale(48000.0, 0);
    EXPECT_EQ(mLimiter.GetCostScale(), 0.0);
    mLimiter.SetCostScale(48000.0, 64);
    EXPECT_DOUBLE_EQ(mLimiter.GetCostScale(), 48000.0 / (64 * 1e9));
}

TEST_F(CpuUsageLimiterTest, MeasuringAndAnsweringDoNotAllocate)
{
    if (!AudioPathAllocations::Available())
        GTEST_SKIP() << "allocations are counted in sanitizer builds only";
    FeedTypicalBlock();
    AudioPathAllocations::Scope scope;
    for (int block = 0; block < 50; ++block)
    {
        mLimiter.StartMeasure(CpuUsageLimiter::kFullProcess);
        mLimiter.StartMeasure(CpuUsageLimiter::kStartVoice);
        mLimiter.StopMeasure(CpuUsageLimiter::kStartVoice);
        mLimiter.StartMeasure(CpuUsageLimiter::kVoicesProcess);
        mLimiter.StopMeasure(CpuUsageLimiter::kVoicesProcess);
        mLimiter.GetStartVerdict(block % 2 == 0);
        mLimiter.GetVoiceHeadroom();
        mLimiter.StopMeasure(CpuUsageLimiter::kFullProcess);
    }
    EXPECT_EQ(scope.Count(), 0u);
}
