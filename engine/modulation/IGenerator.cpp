#include "engine/modulation/IGenerator.h"

#include "basictools/math/mapping/PotardMappingUtils.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace Orvessa::dsp {

namespace {

constexpr float kRateTypeFactors[] = { 1.0f, 0.6666667f, 1.5f };
constexpr float kDegreesToCycles = 0.0027777778f;
// 1 / 261.6256 Hz (middle C): key tracking is neutral there.
constexpr float kMiddleCInverse = 0.003822256f;
constexpr double kAlmostOneCycle = 0.999999;
// The cycle counter is a float: past 2^24 adding 1 no longer changes it and the swing parity
// would freeze. Folding it back by an even amount keeps its parity and its sign.
constexpr float kCycleCounterLimit = 8388608.0f;
constexpr float kCycleCounterFold = 4194304.0f;
constexpr float kSwingMin = 0.5f;
constexpr float kSwingMax = 0.75f;

double Frac(double x)
{
    return x - std::trunc(x);
}

// NaN lands on 0, so a bad phase never reaches the derived class.
float ClampPhase(double phase)
{
    const float value = static_cast<float>(phase);
    return value > 0.0f ? (value < IGenerator::kPhaseCeiling ? value : IGenerator::kPhaseCeiling) : 0.0f;
}

// A rate of 0 (or below, or not a number) holds the phase instead of dividing by zero.
double InverseOrZero(double x)
{
    return x > 0.0 && std::isfinite(x) ? 1.0 / x : 0.0;
}

// A plain value written directly may lie anywhere; converting it must stay defined.
int32_t TruncateToInt(float value)
{
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return 0;
    return static_cast<int32_t>(value);
}

size_t TableIndex(float plainIndex, size_t size)
{
    if (size == 0 || !(plainIndex >= 1.0f))
        return 0;
    if (plainIndex >= static_cast<float>(size - 1))
        return size - 1;
    return static_cast<size_t>(plainIndex);
}

// Stretches even cycles and squeezes odd ones so that a pair keeps its length.
double SwingWarp(double v, double swing)
{
    const double h = Frac(v * 0.5) * 2.0;
    const double s = 2.0 * swing;
    const double warped = h < s ? h / s : (h - s) / (2.0 - s) + 1.0;
    return v - h + warped;
}

} // namespace

const std::vector<float>& IGenerator::DefaultSyncedRates()
{
    static const std::vector<float> rates { 8.0f, 4.0f, 2.0f, 1.0f, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f };
    return rates;
}

std::vector<float> IGenerator::BuildAllRates(const std::vector<float>& source)
{
    std::vector<float> all;
    all.reserve(source.size() * 3);
    for (float x : source)
    {
        all.push_back(x * 1.5f);
        all.push_back(x);
        all.push_back(x * 0.6666667f);
    }
    std::sort(all.begin(), all.end(), std::greater<float>());
    return all;
}

IGenerator::IGenerator(std::string name, uint32_t numInputs, uint32_t numOutputs, uint32_t capacity)
    : UnitModule(std::move(name), numInputs, numOutputs, std::max<uint32_t>(capacity, kBaseParamCount))
{
    RegisterBaseParameters();
}

IGenerator::IGenerator(std::string name, uint32_t numInputs, uint32_t numOutputs,
    const std::vector<std::string>& extraNames)
    : UnitModule(std::move(name), numInputs, numOutputs, kBaseParamCount + static_cast<uint32_t>(extraNames.size()))
{
    RegisterBaseParameters();
    for (const std::string& extra : extraNames)
        AddParameter(ModuleParam::InitLinear(extra));
}

void IGenerator::RegisterBaseParameters()
{
    using MappingTools::kCodeLinear;
    mSyncedRates = DefaultSyncedRates();
    mAllRates = BuildAllRates(mSyncedRates);

    AddParameter(ModuleParam::InitStepped("Mode", 3, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitLinear("MidiSync"));
    AddParameter(ModuleParam::InitLinear("RateUnSynced"));
    AddParameter(ModuleParam::InitStepped("RateSynced", static_cast<uint32_t>(mSyncedRates.size()), 0.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("AllRateSynced", static_cast<uint32_t>(mAllRates.size()), 0.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("RateSyncedType", 3, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitContinuous("PhaseInit", kCodeLinear, false, 0.0f, 360.0f, 0.0f, 0.0f));
    AddParameter(ModuleParam::InitLinear("KbTracking"));
    AddParameter(ModuleParam::InitLinear("KbTrackingAmount"));
    AddParameter(ModuleParam::InitContinuous("KbTrackingFreq", kCodeLinear, false, 1.0f, 40000.0f, 0.0f, 0.0f));
    AddParameter(ModuleParam::InitLinear("GateIn"));
    AddParameter(ModuleParam::InitLinear("ControlRate"));
    AddParameter(ModuleParam::InitLinear("SppHardFollow"));
    AddParameter(ModuleParam::InitContinuous("Swing", kCodeLinear, false, 50.0f, 75.0f, 0.0f, 0.0f));

    SetParameterValue(kControlRate, 0.0f);
    SetParameterValue(kKbTracking, 0.0f);
    SetParameterValue(kSwing, 0.0f);
}

void IGenerator::SetSyncedRates(const std::vector<float>& rates, const std::vector<float>& allRatesSource)
{
    if (rates.empty())
        return;
    mSyncedRates = rates;
    SetParameterStepped(kRateSynced, static_cast<uint32_t>(mSyncedRates.size()), 0.0f, 1.0f);
    mAllRates = BuildAllRates(allRatesSource.empty() ? rates : allRatesSource);
    SetParameterStepped(kAllRateSynced, static_cast<uint32_t>(mAllRates.size()), 0.0f, 1.0f);
}

void IGenerator::SetRateModulation(ERateModulation mode, uint32_t input)
{
    mRateModulationMode = mode;
    mRateModulationInput = input;
}

void IGenerator::UpdateBeatsPerSample()
{
    mBeatsPerSample = static_cast<double>(mTempo) * mBeatsPerSamplePerBpm;
}

void IGenerator::PrepareToPlay(uint32_t maxBlockSize, float sampleRate)
{
    const bool usable = maxBlockSize > 0 && sampleRate > 0.0f && std::isfinite(sampleRate);
    mBlockSize = usable ? maxBlockSize : 0;
    if (usable)
    {
        mSampleRate = sampleRate;
        mBeatsPerSamplePerBpm = (1.0 / 60.0) / static_cast<double>(sampleRate);
    }
    UpdateBeatsPerSample();
    if (!usable)
    {
        // Without a block size or a rate there is nothing to render; ProcessBlock writes silence.
        mBuffers.Resize(0);
        mBuffers.ShrinkToFit();
        mBufferStride = 0;
        return;
    }
    const uint64_t stride = (static_cast<uint64_t>(maxBlockSize) + 3u) & ~uint64_t { 3u };
    mBuffers.Resize(static_cast<size_t>(stride * 4u));
    std::fill(mBuffers.begin(), mBuffers.end(), 0.0f);
    mBufferStride = static_cast<uint32_t>(stride);
}

void IGenerator::ResetState(bool)
{
    mTransportRunning = false;
    Restart();
}

void IGenerator::Restart()
{
    if (IsPrepared())
    {
        std::fill(PhaseBuffer(), PhaseBuffer() + mBlockSize, 0.0f);
        std::fill(CycleBuffer(), CycleBuffer() + mBlockSize, 0.0f);
    }
    mCycleCounter = -1.0f;
    mBeatPosition = 0.0;
    mSyncReference = 0.0;
    mRestartPending = true;
}

float IGenerator::SyncedRateFor(float plainIndex) const
{
    if (mSyncedRates.empty())
        return 0.0f;
    return mRateTypeFactor * mSyncedRates[TableIndex(plainIndex, mSyncedRates.size())];
}

void IGenerator::UpdateRate()
{
    mCurrentRate = mSynced ? SyncedRateFor(GetParameterPlainValue(kRateSynced)) : GetParameterPlainValue(kRateUnSynced);
}

void IGenerator::FillRateBuffer(const BlockSpec& block)
{
    float* rate = RateBuffer();
    const uint32_t frames = block.frameCount;
    const uint32_t input = mRateModulationInput;
    const bool connected = mRateModulationMode != kRateModulationNone && input < block.inputCount
        && block.inputs != nullptr && block.inputs[input] != nullptr && block.inputs[input][-1] != 0.0f;
    if (!connected)
    {
        std::fill(rate, rate + frames, mCurrentRate);
        return;
    }
    ModuleParam& param = mParams[mSynced ? kRateSynced : kRateUnSynced];
    if (mRateModulationMode == kRateModulationPerBlock)
    {
        float value = param.GetModulatedValue(block, input);
        if (mSynced)
            value = SyncedRateFor(value);
        std::fill(rate, rate + frames, value);
        return;
    }
    param.GetModulatedBlock(block, input, rate);
    if (mSynced)
        for (uint32_t f = 0; f < frames; ++f)
            rate[f] = SyncedRateFor(rate[f]);
}

bool IGenerator::PrepareBlock(BlockSpec& block)
{
    // A tempo that is not a number would poison every later position.
    if (block.tempo != mTempo && std::isfinite(block.tempo))
    {
        mTempo = block.tempo;
        UpdateBeatsPerSample();
    }
    if (!mAnyDirty)
        return true;

    if (mDirty[kMode])
    {
        mMode = TruncateToInt(GetParameterPlainValue(kMode));
        if (mMode == 2)
            mSyncReference = 0.0;
    }

    if (mDirty[kMidiSync] || mDirty[kRateUnSynced] || mDirty[kRateSynced] || mDirty[kAllRateSynced]
        || mDirty[kRateSyncedType])
    {
        if (mDirty[kMidiSync])
        {
            mSynced = GetParameterValue(kMidiSync) >= 0.5f;
            Restart();
        }
        if (mDirty[kMidiSync] || mDirty[kRateSyncedType])
        {
            // The factor needs a value strictly above one half, unlike the sync switch itself.
            mRateTypeFactor = 1.0f;
            if (GetParameterValue(kMidiSync) > 0.5f)
                mRateTypeFactor = kRateTypeFactors[TableIndex(GetParameterPlainValue(kRateSyncedType), 3)];
        }
        UpdateRate();
    }

    if (mDirty[kPhaseInit])
    {
        const float e = GetParameterPlainValue(kPhaseInit) * kDegreesToCycles;
        // Shifts the running phases by the change, so the waveform moves without a restart.
        const float synced = ((e + 1.0f) - mStartPhase) + static_cast<float>(mSyncedPhase);
        const float free = ((static_cast<float>(mFreePhase) + e) + 1.0f) - mStartPhase;
        mSyncedPhase = Frac(synced);
        mFreePhase = Frac(free);
        mStartPhase = e;
        mStartPhaseD = e;
        mStartPhaseComplement = 1.0 - static_cast<double>(e);
    }

    if (mDirty[kGateIn] && GetParameterValue(kGateIn) > 0.5f && mMode != 2)
    {
        mOneShotFinished = false;
        Restart();
    }

    if (mDirty[kControlRate])
        mControlRate = GetParameterValue(kControlRate) >= 0.5f;
    if (mDirty[kSppHardFollow])
        mHardFollow = GetParameterValue(kSppHardFollow) >= 0.5f;
    if (mDirty[kSwing])
    {
        mSwingOn = GetParameterValue(kSwing) > 0.0f;
        // A plain value written directly could leave the range and make a swing divisor 0.
        mSwing = std::clamp(GetParameterPlainValue(kSwing) * 0.01f, kSwingMin, kSwingMax);
        if (!std::isfinite(mSwing))
            mSwing = kSwingMin;
    }
    return true;
}

void IGenerator::AdvanceCycleCounter()
{
    mCycleCounter += 1.0f;
    if (mCycleCounter >= kCycleCounterLimit)
        mCycleCounter -= kCycleCounterFold;
}

void IGenerator::WriteSilence(BlockSpec& block)
{
    if (block.outputs == nullptr)
        return;
    for (uint32_t o = 0; o < block.outputCount; ++o)
        if (block.outputs[o] != nullptr)
            std::fill(block.outputs[o], block.outputs[o] + block.frameCount, 0.0f);
}

bool IGenerator::ProcessBlock(BlockSpec& block)
{
    const uint32_t frames = block.frameCount;
    if (!IsPrepared() || frames > mBufferStride)
    {
        WriteSilence(block);
        return false;
    }
    if (frames == 0)
        return true;

    const uint32_t n = mControlRate ? 1u : frames;
    const double ratio = static_cast<double>(frames) / static_cast<double>(n);
    float* rate = RateBuffer();
    float* phase = PhaseBuffer();
    float* trigger = TriggerBuffer();
    float* cycle = CycleBuffer();

    // 1, 2: triggers and the transport edge.
    std::fill(trigger, trigger + frames, 0.0f);
    const bool running = block.playing != 0;
    const bool transportChanged = running != mTransportRunning;
    if (transportChanged)
    {
        mTransportRunning = running;
        if (running && mMode == 2)
            Restart();
    }

    // 3.
    FillRateBuffer(block);

    // 4: a jump back of the song position (a loop) moves the own position with it.
    const float songPosition = block.positionBeats;
    if (std::isfinite(songPosition) && songPosition != mLastSongPosition)
    {
        if ((!transportChanged || !running) && songPosition < mLastSongPosition && (mMode != 2 || running))
        {
            const float jump = (mLastSongPosition - songPosition) + static_cast<float>(mBeatsPerSample * frames);
            mBeatPosition -= jump;
            if (mMode != 2)
                mSyncReference -= jump;
        }
        mLastSongPosition = std::max(songPosition, 0.0f);
    }

    // 5, 6.
    const double blockBeats = ratio * mBeatsPerSample;
    if (transportChanged && mMode != 2)
    {
        if (running)
            mSyncReference = (mSyncReference + mLastSongPosition) - (mBeatPosition + blockBeats);
        mBeatPosition = mLastSongPosition - blockBeats;
    }
    const double position = running ? static_cast<double>(mLastSongPosition) : mBeatPosition + blockBeats;

    // 7: key tracking, whole octaves when synced.
    double k = 1.0;
    if (GetParameterValue(kKbTracking) > 0.5f)
    {
        float x = (GetParameterPlainValue(kKbTrackingAmount) * 0.01f)
            * std::log2(GetParameterPlainValue(kKbTrackingFreq) * kMiddleCInverse);
        if (mSynced)
            x = std::round(x);
        if (!std::isfinite(x))
            x = 0.0f;
        k = static_cast<double>(std::exp2(x));
    }

    const double bps = mBeatsPerSample;
    const double start = mStartPhaseD;

    // 8: load the start phase one step back, so that the first computed sample lands on it.
    if (mRestartPending)
    {
        const float r0 = rate[0];
        mPreviousRate = r0;
        const double w = mSwingOn ? 0.5 / static_cast<double>(mSwing) : 1.0;
        const double inverseCycle = InverseOrZero(static_cast<double>(r0) * 4.0);
        if (!mSynced)
        {
            if (!(running && mMode == 2 && !transportChanged))
            {
                mFreePhase = (mMode == 0 && mOneShotFinished)
                    ? Frac(start + kAlmostOneCycle)
                    : start - static_cast<double>(r0) * w * k * ratio / static_cast<double>(mSampleRate);
            }
        }
        else if (running && mMode == 2)
        {
            mSyncReference = 0.0;
            mBeatPosition = position - k * bps * ratio;
            mSyncedPhase = Frac(start + position * k * inverseCycle) - w * bps * k * ratio * inverseCycle;
        }
        else
        {
            mSyncReference = (mHardFollow && running) ? 0.0 : position;
            mBeatPosition = position - k * bps * ratio;
            mSyncedPhase = (mMode == 0 && mOneShotFinished) ? Frac(start + kAlmostOneCycle)
                                                             : start - w * bps * k * ratio * inverseCycle;
        }
        mRestartPending = false;
    }

    // 9.
    const double swing = static_cast<double>(mSwing);
    double previousPosition = mBeatPosition;
    double samplePosition = position;
    for (uint32_t i = 0; i < n; ++i)
    {
        if (mMode == 0 && mOneShotFinished)
        {
            // A: the one-shot holds at the end of its cycle.
            phase[i] = ClampPhase(mSynced ? mSyncedPhase : mFreePhase);
            cycle[i] = 0.0f;
        }
        else if (mMode == 0 && mSynced)
        {
            // B: synced one-shot.
            const double step = (ratio * k * InverseOrZero(static_cast<double>(rate[i]) * 4.0)) * bps;
            const double before = mSyncedPhase - start + 1.0;
            if (std::trunc(before) == std::trunc(before + step))
            {
                mSyncedPhase = Frac(mSyncedPhase + step);
            }
            else
            {
                trigger[i] = 1.0f;
                AdvanceCycleCounter();
                cycle[i] = mCycleCounter;
                if (mCycleCounter > 0.0f)
                {
                    mOneShotFinished = true;
                    mSyncedPhase = Frac(start + kAlmostOneCycle);
                    trigger[i] = 0.0f;
                    cycle[i] = 0.0f;
                }
                else
                {
                    mSyncedPhase = Frac(mSyncedPhase + step);
                }
            }
            phase[i] = ClampPhase(mSyncedPhase);
        }
        else if (!mSynced)
        {
            // C: free running in hertz.
            double step = static_cast<double>(mPreviousRate) * ratio * k / static_cast<double>(mSampleRate);
            if (mSwingOn)
                step /= Frac(static_cast<double>(mCycleCounter) * 0.5) * 2.0 < 1.0 ? 2.0 * swing : 2.0 - 2.0 * swing;
            const double before = mStartPhaseComplement + mFreePhase;
            if (std::trunc(before) != std::trunc(before + step))
            {
                trigger[i] = 1.0f;
                AdvanceCycleCounter();
                if (mCycleCounter > 0.0f)
                    mOneShotFinished = true;
            }
            if (mMode == 0 && mOneShotFinished)
            {
                mFreePhase = Frac(start + kAlmostOneCycle);
                trigger[i] = 0.0f;
            }
            else
            {
                mFreePhase = Frac(step + 1.0 + mFreePhase);
            }
            phase[i] = ClampPhase(mFreePhase);
            cycle[i] = mCycleCounter;
            mPreviousRate = rate[i];
        }
        else
        {
            // D: synced and free running: cycles counted from the sync reference.
            const double inverseCycle = InverseOrZero(static_cast<double>(rate[i]) * 4.0);
            const double q = k * inverseCycle;
            double now = (samplePosition - mSyncReference) * q;
            double before = (previousPosition - mSyncReference) * q;
            if (mSwingOn)
            {
                now = SwingWarp(now, swing);
                before = SwingWarp(before, swing);
            }
            const double cycleNow = std::floor(now);
            cycle[i] = static_cast<float>(cycleNow);
            if (cycleNow == std::floor(before))
            {
                if (mMode == 2 && mHardFollow)
                {
                    mSyncedPhase = Frac(now + start);
                }
                else
                {
                    double step = (ratio * k * inverseCycle) * bps;
                    if (mSwingOn)
                        step /= Frac(cycleNow * 0.5) * 2.0 < 1.0 ? 2.0 * swing : 2.0 - 2.0 * swing;
                    mSyncedPhase = Frac(mSyncedPhase + step);
                }
            }
            else
            {
                trigger[i] = 1.0f;
                mSyncedPhase = Frac(now + start);
                if (cycleNow > 0.0)
                    mOneShotFinished = true;
            }
            phase[i] = ClampPhase(mSyncedPhase);
        }
        previousPosition = samplePosition;
        samplePosition += bps;
    }

    // 10, 11.
    mBeatPosition = previousPosition;
    BlockSpec computed = block;
    computed.frameCount = n;
    Generate(computed);
    return true;
}

} // namespace Orvessa::dsp
