#pragma once
// Keeps the instrument inside the share of the real-time budget the user allows: times each
// block, the voice rendering and each voice start, and from the last three timings of each
// answers whether a voice may start now and how many voices fit.

#include <cstdint>

class PerfSection;

namespace Orvessa::engine {

class CpuUsageLimiter
{
public:
    // The source of voice counts (the voice manager).
    class Target
    {
    public:
        virtual ~Target() = default;
        virtual uint32_t GetCountedVoiceCount() = 0;
        virtual uint32_t GetStartedVoiceCount() = 0;
        // Voices the product does not want charged; subtracted from the voices to count.
        virtual uint32_t GetUnchargedVoiceCount() = 0;
        virtual uint32_t GetWaitingNoteCount() = 0;
    };

    enum EMeasure : uint32_t
    {
        kFullProcess = 0,
        kVoicesProcess = 1,
        kStartVoice = 2,
        kMeasureCount = 3,
    };

    // Start verdicts for a new voice.
    enum EVerdict : uint32_t
    {
        kStart = 0, // start it
        kStartOnProbation = 1, // start it, but count it again next block only while its key is held
        kDefer = 2, // wait for a later block
        kRefuse = 3, // do not start it
    };

    // The newest three durations of one kind, in nanoseconds.
    struct CostHistory
    {
        int64_t values[3] = { 0, 0, 0 };
        uint64_t count = 0;

        void Push(int64_t value);
        // Largest stored value (the first on ties), 0 when empty.
        int64_t Max() const;
        // Newest stored value, 0 when empty.
        int64_t Newest() const;
    };

    struct Headroom
    {
        bool valid = false;
        uint32_t voices = 0;
    };

    CpuUsageLimiter();
    ~CpuUsageLimiter();
    CpuUsageLimiter(const CpuUsageLimiter&) = delete;
    CpuUsageLimiter& operator=(const CpuUsageLimiter&) = delete;

    void SetTarget(Target* target) { mTarget = target; }

    // The allowed share of a block's duration, in percent; 0 or less switches limiting off.
    void SetLimitPercent(float percent);
    // Cost of one nanosecond as a share of one block; a block size of 0 leaves no budget known.
    void SetCostScale(double sampleRate, uint32_t blockSize);

    bool IsEnabled() const { return mEnabled; }
    float GetLimitPercent() const { return mLimitPercent; }
    double GetCostScale() const { return mCostScale; }

    // Starts measure m (only while enabled). The block measure also opens the block;
    // a voice-start measure inside a block counts one more start.
    void StartMeasure(uint32_t m);
    void StopMeasure(uint32_t m);

    uint32_t GetStartVerdict(bool hint) const;
    Headroom GetVoiceHeadroom() const;
    // Forgets every timing, as after a preset load.
    void ResetHistory();

    PerfSection& GetSection() { return *mSection; }
    bool IsInBlock() const { return mInBlock; }
    uint32_t GetStartsInBlock() const { return mStartsInBlock; }
    const CostHistory& GetFullHistory() const { return mFullHistory; }
    const CostHistory& GetVoicesHistory() const { return mVoicesHistory; }
    const CostHistory& GetStartHistory() const { return mStartHistory; }
    const CostHistory& GetPerVoiceHistory() const { return mPerVoiceHistory; }
    const CostHistory& GetFixedHistory() const { return mFixedHistory; }

private:
    Target* mTarget = nullptr;
    bool mInBlock = false;
    float mLimitPercent = 0.0f;
    bool mEnabled = false;
    double mCostScale = 0.0;
    PerfSection* mSection = nullptr;
    CostHistory mFullHistory;
    CostHistory mVoicesHistory;
    CostHistory mStartHistory;
    CostHistory mPerVoiceHistory;
    CostHistory mFixedHistory;
    uint32_t mStartsInBlock = 0;
};

} // namespace Orvessa::engine
