#pragma once
// Base of every periodic modulation source: turns its rate, sync and trigger parameters and the
// host's tempo and transport into per-sample phase, trigger and cycle buffers, from which the
// derived generator renders its output in Generate.

#include "engine/framework/AlignedFloatVector.h"
#include "engine/framework/UnitModule.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Orvessa::dsp {

class IGenerator : public UnitModule
{
public:
    enum EParam : uint32_t
    {
        kMode = 0,
        kMidiSync,
        kRateUnSynced,
        kRateSynced,
        kAllRateSynced,
        kRateSyncedType,
        kPhaseInit,
        kKbTracking,
        kKbTrackingAmount,
        kKbTrackingFreq,
        kGateIn,
        kControlRate,
        kSppHardFollow,
        kSwing,
        kBaseParamCount
    };

    // How the rate input channel modulates the rate.
    enum ERateModulation : int32_t
    {
        kRateModulationNone = 0,
        kRateModulationPerSample = 1,
        kRateModulationPerBlock = 2
    };

    // The largest float below 1: every written phase stays below a whole cycle.
    static constexpr float kPhaseCeiling = 0.99999994f;

    // Default note lengths in whole notes, longest first.
    static const std::vector<float>& DefaultSyncedRates();
    // Each source length straight, dotted and triplet, longest first.
    static std::vector<float> BuildAllRates(const std::vector<float>& source);

    // capacity is raised to the base's fourteen parameters when smaller.
    IGenerator(std::string name, uint32_t numInputs, uint32_t numOutputs, uint32_t capacity);
    // Each extra name becomes a raw 0..1 parameter after "Swing".
    IGenerator(std::string name, uint32_t numInputs, uint32_t numOutputs, const std::vector<std::string>& extraNames);

    // Gives the generator its own note lengths; an empty allRatesSource derives the all-rates
    // table from rates. An empty rates list is refused (a synced rate must always exist).
    void SetSyncedRates(const std::vector<float>& rates, const std::vector<float>& allRatesSource);

    // Which input carries the rate modulation, and how it is applied.
    void SetRateModulation(ERateModulation mode, uint32_t input);

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;

    // Starts the cycle again from the start phase at the next block.
    virtual void Restart();
    // Renders the output from the phase, trigger and cycle buffers; block.frameCount is the
    // number of computed samples (1 under control rate).
    virtual void Generate(BlockSpec& block) = 0;
    virtual void UpdateRate();
    virtual void FillRateBuffer(const BlockSpec& block);

    const std::vector<float>& GetSyncedRates() const { return mSyncedRates; }
    const std::vector<float>& GetAllRates() const { return mAllRates; }
    // Hertz when free, whole notes when synced.
    float GetCurrentRate() const { return mCurrentRate; }
    bool IsSynced() const { return mSynced; }
    bool IsControlRate() const { return mControlRate; }

protected:
    bool IsPrepared() const { return !mBuffers.empty(); }
    float* RateBuffer() { return mBuffers.data(); }
    float* PhaseBuffer() { return mBuffers.data() + mBufferStride; }
    float* TriggerBuffer() { return mBuffers.data() + 2 * mBufferStride; }
    float* CycleBuffer() { return mBuffers.data() + 3 * mBufferStride; }

    // The rate as a note length when synced: factor times the table entry the plain value selects.
    float SyncedRateFor(float plainIndex) const;
    void UpdateBeatsPerSample();

    double mBeatPosition = 0.0;
    double mSyncedPhase = 0.0;
    double mFreePhase = 0.0;
    uint32_t mBlockSize = 0;
    float mCurrentRate = 0.0f;
    std::vector<float> mSyncedRates;
    // Four buffers of mBufferStride floats: rate, phase, trigger, cycle.
    AlignedFloatVector mBuffers;
    uint32_t mBufferStride = 0;
    double mBeatsPerSamplePerBpm = 0.0;
    double mBeatsPerSample = 0.0;
    double mSyncReference = 0.0;
    float mLastSongPosition = 0.0f;
    int32_t mMode = 0;
    float mRateTypeFactor = 1.0f;
    float mSampleRate = 1.0f;
    float mPreviousRate = 0.0f;
    float mStartPhase = 0.0f;
    double mStartPhaseD = 0.0;
    double mStartPhaseComplement = 1.0;
    float mTempo = 1.0f;
    float mCycleCounter = -1.0f;
    int32_t mRateModulationMode = kRateModulationNone;
    uint32_t mRateModulationInput = 0;
    std::vector<float> mAllRates;
    float mSwing = 0.5f;
    bool mSwingOn = false;
    bool mRestartPending = false;
    bool mSynced = false;
    bool mOneShotFinished = false;
    bool mTransportRunning = false;
    bool mControlRate = false;
    bool mHardFollow = false;

private:
    void RegisterBaseParameters();
    void AdvanceCycleCounter();
    // Silence on every output for a block the buffers cannot hold.
    static void WriteSilence(BlockSpec& block);
};

} // namespace Orvessa::dsp
