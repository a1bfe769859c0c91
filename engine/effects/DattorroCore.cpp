#include "engine/effects/DattorroCore.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/framework/BlockChannels.h"
#include "engine/framework/Float4.h"
#include "engine/framework/ScopedDenormalFlush.h"
#include "engine/framework/SinCos4.h"

#include <algorithm>
#include <cmath>

namespace Orvessa::dsp {

namespace {

// Nominal lengths at the design rate, in the order of DattorroCore::ELength, then the taps.
constexpr std::array<float, DattorroCore::kLengthCount> kPlateNominal = { 142, 407, 379, 277, 908, 2656, 672, 1800,
    4217, 3163, 4453, 3720, 266, 2974, 1913, 1996, 1990, 187, 1066, 353, 3627, 1228, 2673, 2111, 335, 121 };

// Where each tap reads: the four tank delays by ELength, or a tank all-pass's own line.
enum EPlateTapSource : uint32_t
{
    kTap1A,
    kTap1B,
    kTap2A,
    kTap2B,
    kTapAllPass1,
    kTapAllPass2
};

struct PlateTap
{
    EPlateTapSource source;
    float sign;
};

// The first seven form output 0, the last seven output 1.
constexpr std::array<PlateTap, DattorroCore::kTapCount> kPlateTaps = { {
    { kTap1A, 1.0f },
    { kTap1A, 1.0f },
    { kTapAllPass1, -1.0f },
    { kTap1B, 1.0f },
    { kTap2A, -1.0f },
    { kTapAllPass2, -1.0f },
    { kTap2B, -1.0f },
    { kTap2A, 1.0f },
    { kTap2A, 1.0f },
    { kTapAllPass2, -1.0f },
    { kTap2B, 1.0f },
    { kTap1A, -1.0f },
    { kTapAllPass1, -1.0f },
    { kTap1B, -1.0f },
} };

constexpr float kPlateTwoPi = 6.28318548f;
constexpr float kPlateMaxPredelaySeconds = 0.2f;

float LinearRead(const DelayLineBase<float>& line, int32_t offset, float fraction)
{
    const float a = line.Read(offset);
    const float b = line.Read(offset + 1);
    return a + fraction * (b - a);
}

// Rounds halves away from zero.
float RoundHalfAway(float x)
{
    return std::round(x);
}

} // namespace

DattorroCore::DattorroCore(std::string name) : UnitModule(std::move(name), kInputCount, 2, kParamCount)
{
    AddParameter(ModuleParam::InitContinuous("Predelay", MappingTools::kCodeExp, false, 0.0f, 0.2f, 3.0f, 0.5f));
    AddParameter(ModuleParam::InitLinear("E_Id1"));
    AddParameter(ModuleParam::InitLinear("E_Id2"));
    AddParameter(ModuleParam::InitContinuous("Decay", MappingTools::kCodeLinear, false, 0.0f, 0.925f, 1.0f, 0.5f));
    AddParameter(ModuleParam::InitLinear("E_Dd1"));
    AddParameter(ModuleParam::InitLinear("E_Dd2"));
    AddParameter(ModuleParam::InitContinuous("Damping", MappingTools::kCodeLinear, false, 0.0f, 1.0f, 1.0f, 0.5f));
    AddParameter(ModuleParam::InitLinear("E_Excursion"));
    AddParameter(ModuleParam::InitLinear("E_MKFosc"));
    AddParameter(ModuleParam::InitLinear("E_MDFosc"));
    AddParameter(ModuleParam::InitContinuous("E_Size", MappingTools::kCodeLinear, false, 0.1f, 1.9f, 1.0f, 0.5f));
    AddParameter(ModuleParam::InitLinear("SmoothTimeDelay"));
    AddParameter(ModuleParam::InitStepped("Freeze", 2, 0.0f, 1.0f));

    SetParameterValue(kPredelay, 0.0001f);
    SetParameterPlainValue(kId1, 0.75f);
    SetParameterPlainValue(kId2, 0.625f);
    SetParameterValue(kDecay, 0.5f);
    SetParameterPlainValue(kDd1, 0.7f);
    SetParameterPlainValue(kDd2, 0.5f);
    SetParameterValue(kDamping, 0.0005f);
    SetParameterPlainValue(kExcursion, 0.8f);
    SetParameterPlainValue(kMKFosc, 1.0f);
    SetParameterPlainValue(kMDFosc, 0.02f);
    SetParameterPlainValue(kSize, 1.0f);
    SetParameterPlainValue(kSmoothTimeDelay, 0.5f);
}

void DattorroCore::PrepareToPlay(uint32_t maxBlockSize, float sampleRate)
{
    mSampleRate = sampleRate > 10000.0f && std::isfinite(sampleRate) ? sampleRate : kDesignRate;
    // In double: the single-precision product is 0.99999994 at the design rate itself, which
    // would shorten every line there by a sample.
    mRateRatio = static_cast<float>(static_cast<double>(mSampleRate) / kDesignRate);
    mBlockSize = std::max(maxBlockSize, 1u);
    mSizeMin = mParams[kSize].NormalizedToPlain(0.0f);
    mSizeMax = mParams[kSize].NormalizedToPlain(1.0f);

    const float ratio = mRateRatio;
    const float sizeMax = mSizeMax;
    const float excursionMax = mParams[kExcursion].NormalizedToPlain(1.0f);
    mPredelay.Resize(static_cast<int32_t>(std::floor(kPlateMaxPredelaySeconds * mSampleRate)) + 5);
    for (uint32_t d = 0; d < mTankDelays.size(); ++d)
    {
        const uint32_t entry = kTank1DelayA + d;
        const float scaled = entry == kTank1DelayA ? std::floor(mSampleRate * 0.141695499f)
                                                   : std::floor(ratio * kPlateNominal[entry]);
        mTankDelays[d].Resize(static_cast<int32_t>(std::floor(scaled * sizeMax)) + 5);
    }
    const int32_t excursionRoom = 2 * static_cast<int32_t>(std::floor(mSampleRate * 0.001f * excursionMax));
    for (uint32_t a = 0; a < mAllPasses.size(); ++a)
    {
        AllPassLine& stage = mAllPasses[a];
        stage.mMaxLength = static_cast<int32_t>(std::floor(ratio * sizeMax * kPlateNominal[a]));
        const bool modulated = a == kTank1ModAllPass || a == kTank2ModAllPass;
        stage.mLine.Resize(stage.mMaxLength + (modulated ? excursionRoom : 0) + 5);
    }

    mStride = static_cast<uint32_t>(LaneStride(mBlockSize));
    mScratch.AssignZeros(static_cast<size_t>(kBufferCount) * mStride);
    std::fill(Buffer(kZeroBuffer), Buffer(kZeroBuffer) + mStride, 0.0f);

    for (SmootherLPF* smoother : { &mPredelaySmoother, &mDecaySmoother, static_cast<SmootherLPF*>(&mSizeSmoother),
             static_cast<SmootherLPF*>(&mDepthSmoother) })
    {
        smoother->mSampleRate = mSampleRate;
        smoother->mSamplesPerUpdate = 1;
        smoother->UpdateCoefficients();
    }
    mSizeSmoother.SetInterpSteps(mBlockSize);
    mDepthSmoother.SetInterpSteps(mBlockSize);
}

void DattorroCore::UpdateDelayLengths()
{
    const float k = mRateRatio * mSize;
    for (uint32_t entry = 0; entry < kLengthCount; ++entry)
    {
        float x = k * kPlateNominal[entry];
        if (entry < kTank1DelayA)
            x = std::max(x, 1.0f);
        const float whole = std::floor(x);
        mLengths[entry] = static_cast<int32_t>(whole);
        mFractions[entry] = x - whole;
        if (entry < kTank1DelayA)
        {
            mAllPasses[entry].mLength = mLengths[entry];
            mAllPasses[entry].mLengthF = whole;
        }
    }
}

void DattorroCore::ResetState(bool)
{
    mPredelay.Reset();
    for (auto& line : mTankDelays)
        line.Reset();
    for (auto& stage : mAllPasses)
        stage.mLine.Reset();
    mDampState = {};
    mPredelaySmoother.SetValue(GetParameterPlainValue(kPredelay) * mSampleRate);
    mDecaySmoother.SetValue(GetParameterPlainValue(kDecay));
    mSizeSmoother.SetValue(GetParameterPlainValue(kSize));
    mDepthSmoother.SetValue(GetParameterPlainValue(kExcursion) * 0.001f * mSampleRate);
    mExcursionSettled = false;
    mLfoPhase = { 0.0f, 1.0f };
    mLastModulation = {};
    mSize = static_cast<float>(mSizeSmoother.mCurrent);
    UpdateDelayLengths();
    if (mScratch.size() != 0)
    {
        std::fill(Buffer(kMod1Buffer), Buffer(kMod1Buffer) + mStride, 0.0f);
        std::fill(Buffer(kMod2Buffer), Buffer(kMod2Buffer) + mStride, 0.0f);
    }
}

bool DattorroCore::PrepareBlock(BlockSpec&)
{
    if (mDirty[kFreeze])
        mFreeze = GetParameterValue(kFreeze) > 0.5f;
    const bool excursionChanged = mDirty[kExcursion] != 0;
    if (excursionChanged)
    {
        const float depth = GetParameterPlainValue(kExcursion) * 0.001f * mSampleRate;
        mDepthSmoother.SetTarget(depth);
        mExcursion = depth;
        mExcursionSettled = false;
    }
    if ((excursionChanged || !mExcursionSettled) && mScratch.size() != 0)
    {
        if (mDepthSmoother.mCurrent != mDepthSmoother.mTarget)
        {
            mDepthSmoother.FillBlock(Buffer(kDepthBuffer), mBlockSize);
        }
        else
        {
            mExcursionSettled = true;
            mExcursion = mDepthSmoother.Next();
        }
    }
    if (mDirty[kMKFosc] || mDirty[kMDFosc])
    {
        const float omega = GetParameterPlainValue(kMKFosc) * kPlateTwoPi / mSampleRate;
        mLfoIncrement = { omega, (1.0f - GetParameterPlainValue(kMDFosc)) * omega };
    }
    if (mDirty[kId1])
    {
        mId1 = GetParameterPlainValue(kId1);
        mAllPasses[kDiffuser1].mCoefficient = mAllPasses[kDiffuser2].mCoefficient = mId1;
    }
    if (mDirty[kId2])
    {
        mId2 = GetParameterPlainValue(kId2);
        mAllPasses[kDiffuser3].mCoefficient = mAllPasses[kDiffuser4].mCoefficient = mId2;
    }
    if (mDirty[kDd1])
    {
        mDd1 = GetParameterPlainValue(kDd1);
        mAllPasses[kTank1ModAllPass].mCoefficient = mAllPasses[kTank2ModAllPass].mCoefficient = -mDd1;
    }
    if (mDirty[kDd2])
    {
        mDd2 = GetParameterPlainValue(kDd2);
        mAllPasses[kTank1AllPass].mCoefficient = mAllPasses[kTank2AllPass].mCoefficient = mDd2;
    }
    if (mDirty[kSmoothTimeDelay])
    {
        const double time = std::max(static_cast<double>(GetParameterPlainValue(kSmoothTimeDelay)), 1e-12);
        mPredelaySmoother.mTime = time;
        mPredelaySmoother.UpdateCoefficients();
        mSizeSmoother.mTime = time;
        mSizeSmoother.UpdateCoefficients();
    }
    return true;
}

void DattorroCore::RunOscillators(uint32_t frames)
{
    float* mod1 = Buffer(kMod1Buffer);
    float* mod2 = Buffer(kMod2Buffer);
    if (mFreeze)
    {
        // Whole-sample offsets: a frozen tank then circulates without interpolation loss.
        std::fill(mod1, mod1 + frames, RoundHalfAway(mLastModulation[0]));
        std::fill(mod2, mod2 + frames, RoundHalfAway(mLastModulation[1]));
    }
    else
    {
        float* phase1 = Buffer(kPhase1Buffer);
        float* phase2 = Buffer(kPhase2Buffer);
        for (uint32_t n = 0; n < frames; ++n)
        {
            mLfoPhase[0] += mLfoIncrement[0];
            phase1[n] = mLfoPhase[0];
            mLfoPhase[1] += mLfoIncrement[1];
            phase2[n] = mLfoPhase[1];
        }
        const float* depth = Buffer(kDepthBuffer);
        for (uint32_t n = 0; n < frames; n += 4)
        {
            const Float4 d = mExcursionSettled ? Splat4(mExcursion) : Load4(depth + n);
            Store4(mod1 + n, SinCos4(Load4(phase1 + n)).sin * d);
            Store4(mod2 + n, SinCos4(Load4(phase2 + n)).sin * d);
        }
        mLfoPhase[0] = std::fmod(mLfoPhase[0], kPlateTwoPi);
        mLfoPhase[1] = std::fmod(mLfoPhase[1], kPlateTwoPi);
    }
    mLastModulation = { mod1[frames - 1], mod2[frames - 1] };
}

void DattorroCore::RunPredelay(const float* in, uint32_t frames)
{
    const float* delays = Buffer(kPredelayBuffer);
    float* out = Buffer(kPredelayedBuffer);
    const bool steady = mPredelaySmoother.mCurrent == mPredelaySmoother.mTarget && delays[0] == delays[frames - 1];
    if (steady)
    {
        const int32_t d = static_cast<int32_t>(std::floor(delays[0]));
        for (uint32_t n = 0; n < frames; ++n)
        {
            out[n] = d <= 0 ? in[n] : mPredelay.Read(d);
            mPredelay.Push(in[n]);
        }
        return;
    }
    for (uint32_t n = 0; n < frames; ++n)
    {
        const float whole = std::floor(delays[n]);
        out[n] = whole <= 0.0f ? in[n] : LinearRead(mPredelay, static_cast<int32_t>(whole), delays[n] - whole);
        mPredelay.Push(in[n]);
    }
}

template <bool Moving>
float DattorroCore::ReadAt(const DelayLineBase<float>& line, uint32_t entry) const
{
    if constexpr (Moving)
        return LinearRead(line, mLengths[entry], mFractions[entry]);
    else
        return line.Read(mLengths[entry]);
}

template <bool Moving>
float DattorroCore::AllPass(AllPassLine& stage, uint32_t entry, float x) const
{
    const float v = ReadAt<Moving>(stage.mLine, entry);
    const float w = x - stage.mCoefficient * v;
    stage.mLine.Push(w);
    return stage.mCoefficient * w + v;
}

float DattorroCore::ModulatedAllPass(AllPassLine& stage, float length, float x) const
{
    const float whole = std::floor(length);
    const float v = whole < 1.0f ? stage.mLine.Read(1)
                                 : LinearRead(stage.mLine, static_cast<int32_t>(whole), length - whole);
    const float w = x - stage.mCoefficient * v;
    stage.mLine.Push(w);
    return stage.mCoefficient * w + v;
}

template <bool Moving>
void DattorroCore::RunTank(float* out0, float* out1, uint32_t frames, float damping)
{
    const float* input = Buffer(kPredelayedBuffer);
    const float* decay = Buffer(kDecayBuffer);
    const float* mod1 = Buffer(kMod1Buffer);
    const float* mod2 = Buffer(kMod2Buffer);
    const float keep = 1.0f - damping;
    auto fraction = [this](uint32_t entry) { return Moving ? mFractions[entry] : 0.0f; };
    DelayLineBase<float>& delay1A = mTankDelays[kTank1DelayA - kTank1DelayA];
    DelayLineBase<float>& delay1B = mTankDelays[kTank1DelayB - kTank1DelayA];
    DelayLineBase<float>& delay2A = mTankDelays[kTank2DelayA - kTank1DelayA];
    DelayLineBase<float>& delay2B = mTankDelays[kTank2DelayB - kTank1DelayA];
    const DelayLineBase<float>* tapLines[] = { &delay1A, &delay1B, &delay2A, &delay2B,
        &mAllPasses[kTank1AllPass].mLine, &mAllPasses[kTank2AllPass].mLine };

    for (uint32_t n = 0; n < frames; ++n)
    {
        if constexpr (Moving)
        {
            const float size = mSizeSmoother.Next();
            if (size != mSize)
            {
                mSize = size;
                UpdateDelayLengths();
            }
        }

        float x = input[n];
        for (uint32_t d = kDiffuser1; d <= kDiffuser4; ++d)
            x = AllPass<Moving>(mAllPasses[d], d, x);

        // Delay B lines are read one sample short of their length.
        auto readDelayB = [&](const DelayLineBase<float>& line, uint32_t entry) {
            return Moving ? LinearRead(line, mLengths[entry] - 1, mFractions[entry]) : line.Read(mLengths[entry] - 1);
        };
        const float e2 = readDelayB(delay2B, kTank2DelayB);

        float t = decay[n] * e2 + x;
        t = ModulatedAllPass(mAllPasses[kTank1ModAllPass],
            mAllPasses[kTank1ModAllPass].mLengthF + fraction(kTank1ModAllPass) + mod1[n], t);
        float r = ReadAt<Moving>(delay1A, kTank1DelayA);
        delay1A.Push(t);
        mDampState[0] = mDampState[0] * damping + r * keep;
        t = AllPass<Moving>(mAllPasses[kTank1AllPass], kTank1AllPass, mDampState[0]);
        delay1B.Push(t);
        const float e1 = readDelayB(delay1B, kTank1DelayB);

        t = decay[n] * e1 + x;
        t = ModulatedAllPass(mAllPasses[kTank2ModAllPass],
            mAllPasses[kTank2ModAllPass].mLengthF + fraction(kTank2ModAllPass) + mod2[n], t);
        r = ReadAt<Moving>(delay2A, kTank2DelayA);
        delay2A.Push(t);
        mDampState[1] = mDampState[1] * damping + r * keep;
        t = AllPass<Moving>(mAllPasses[kTank2AllPass], kTank2AllPass, mDampState[1]);
        delay2B.Push(t);

        float sums[2] = { 0.0f, 0.0f };
        for (uint32_t k = 0; k < kTapCount; ++k)
        {
            const PlateTap& tap = kPlateTaps[k];
            sums[k / 7] += tap.sign * ReadAt<Moving>(*tapLines[tap.source], kLineLengthCount + k);
        }
        out0[n] = sums[0];
        out1[n] = sums[1];
    }
}

bool DattorroCore::ProcessBlock(BlockSpec& block)
{
    const uint32_t frames = block.frameCount;
    float* out0 = OutputChannel(block, 0);
    if (out0 == nullptr)
        return true;
    if (frames == 0 || frames > mBlockSize || mScratch.size() == 0)
    {
        // A block longer than the lines were prepared for is not rendered: silence, not stale output.
        std::fill(out0, out0 + frames, 0.0f);
        if (float* out1 = OutputChannel(block, 1))
            std::fill(out1, out1 + frames, 0.0f);
        return true;
    }
    float* out1 = OutputChannelOr(block, 1, Buffer(kDiscardBuffer));
    const ScopedDenormalFlush flushDenormals;

    RunOscillators(frames);

    const float* source = Buffer(kZeroBuffer);
    float damping = 0.0f;
    if (mFreeze)
    {
        mDecaySmoother.SetTarget(1.0f);
    }
    else
    {
        source = InputChannelOr(block, kAudioInput, Buffer(kZeroBuffer));
        mDecaySmoother.SetTarget(mParams[kDecay].GetModulatedValue(block, kDecayInput));
        const float d = mParams[kDamping].GetModulatedValue(block, kDampingInput);
        damping = 1.0f - (1.0f - d) / ((1.0f - d) + d * mRateRatio);
    }
    float* decay = Buffer(kDecayBuffer);
    for (uint32_t n = 0; n < frames; ++n)
        decay[n] = mDecaySmoother.Next();

    mPredelaySmoother.SetTarget(mParams[kPredelay].GetModulatedValue(block, kPredelayInput) * mSampleRate);
    float* predelay = Buffer(kPredelayBuffer);
    for (uint32_t n = 0; n < frames; ++n)
        predelay[n] = mPredelaySmoother.Next();

    float size = mParams[kSize].GetModulatedValue(block, kSizeInput);
    const float* offset = InputChannel(block, kSizeOffsetInput);
    if (offset != nullptr && offset[-1] != 0.0f)
        size = std::clamp(size + 0.1f * offset[0], mSizeMin, mSizeMax);
    mSizeSmoother.SetTarget(size);

    RunPredelay(source, frames);
    if (mSizeSmoother.mCurrent != mSizeSmoother.mTarget)
        RunTank<true>(out0, out1, frames, damping);
    else
        RunTank<false>(out0, out1, frames, damping);
    return true;
}

} // namespace Orvessa::dsp
