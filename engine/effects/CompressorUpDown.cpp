#include "engine/effects/CompressorUpDown.h"

#include "engine/framework/BlockChannels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>
#include <vector>

namespace Orvessa::dsp {

namespace {

constexpr float kUpDownLowestFloor = -100.0f;
constexpr float kUpDownMeterFloor = -80.0f;
// The gate opens while the key is no more than this far below the floor.
constexpr float kUpDownGateRange = 20.0f;

std::vector<ModuleParam> UpDownRecords()
{
    using Base = DynamicsModuleInterface<DynamicsTools::SmootherFixed, DynamicsTools::SmootherFixed,
        DynamicsTools::SmootherAR, DynamicsTools::SmootherAR, DynamicsTools::SmootherAR>;
    std::vector<ModuleParam> records;
    records.push_back(Base::Linear("InputGain", -24.0f, 24.0f));
    records.push_back(Base::Linear("OutputGain", -24.0f, 24.0f));
    for (const char* time : { "AttackGR", "ReleaseGR", "EnvFollowerAttack", "EnvFollowerRelease" })
        records.push_back(Base::Exponential(time, 0.1f, 5000.0f, 10.0f));
    records.push_back(Base::Linear("ThresholdBelow", -80.0f, 0.0f));
    records.push_back(Base::Linear("ThresholdAbove", -80.0f, 0.0f));
    records.push_back(Base::Exponential("RatioBelow", 0.25f, 101.0f, 9.75f));
    records.push_back(Base::Exponential("RatioAbove", 0.75f, 101.0f, 9.75f));
    records.push_back(Base::Linear("KneeWidth", 0.0f, 30.0f));
    records.push_back(Base::Switch("StereoMode"));
    records.push_back(Base::Switch("RMS"));
    records.push_back(Base::Linear("Amount", 0.0f, 100.0f));
    records.push_back(Base::Exponential("Time", 10.0f, 1000.0f, 4.6f));
    for (const char* meter : { "OutInputLevelL", "OutInputLevelR", "OutOutputLevelL", "OutOutputLevelR" })
        records.push_back(Base::Linear(meter, -80.0f, 0.0f));
    records.push_back(ModuleParam::InitLinear("LinkedInputGains"));
    records.push_back(Base::Exponential("Attack", 0.2f, 50.0f, 8.23f));
    records.push_back(Base::Exponential("Release", 0.1f, 20.0f, 6.1f));
    records.push_back(ModuleParam::InitLinear("BelowEnabled"));
    return records;
}

// The polynomial of the fast exponential before it is scaled into a float's bit pattern. The
// exponent is kept where the pattern fits a float (and an int) whatever the gain asked for.
float Pow2Polynomial(float p)
{
    const float y = std::clamp(p, -126.0f, 127.99f);
    const float z = y - std::trunc(y) + (p < 0.0f ? 1.0f : 0.0f);
    return y + 121.274055f + 27.728024f / (4.8425255f - z) - 1.4901291f * z;
}

float UpDownSquareRoot(float x)
{
    return std::fabs(x) < 1.17549435e-38f ? 0.0f : std::sqrt(x);
}

} // namespace

CompressorUpDown::CompressorUpDown(std::string name)
    : DynamicsModuleInterface(std::move(name), kInputCount, 2, UpDownRecords())
{
    GetSmoother<kMeterSmoother>().mTime = 0.01f;
    GetSmoother<kKeySmoother>().mTime = 0.001f;
    SetParameterPlainValue(kInputGain, 0.0f);
    SetParameterPlainValue(kOutputGain, 0.0f);
    SetParameterPlainValue(kKneeWidth, 20.0f);
    SetParameterPlainValue(kThresholdBelow, -60.0f);
    SetParameterPlainValue(kThresholdAbove, -20.0f);
    SetParameterPlainValue(kRatioBelow, 1.0f);
    SetParameterPlainValue(kRatioAbove, 1.0f);
    SetParameterPlainValue(kTime, 100.0f);
    SetParameterPlainValue(kAmount, 100.0f);
    SetParameterValue(kStereoMode, 0.0f);
    SetParameterValue(kRMS, 1.0f);
}

void CompressorUpDown::SetFloorCoefficients(float c0, float c1, float c2)
{
    mFloorCoefficients = { c0, c1, c2 };
}

float CompressorUpDown::Pow2Fast(float p)
{
    return std::bit_cast<float>(static_cast<uint32_t>(Pow2Polynomial(p) * 8388608.0f));
}

float CompressorUpDown::Pow2FastRounded(float p)
{
    const float half = Pow2Polynomial(p) * 4194304.0f;
    const uint32_t i = static_cast<uint32_t>(half);
    const uint32_t bits = 2u * i + (half - static_cast<float>(i) >= 0.5f ? 1u : 0u);
    return std::bit_cast<float>(bits);
}

float CompressorUpDown::DecibelsFast(float x)
{
    const float shifted = x + 1e-10f;
    const uint32_t bits = std::bit_cast<uint32_t>(shifted);
    const float m = std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F000000u);
    return 6.0206003f
        * (static_cast<float>(bits) * 1.1920929e-7f - 124.22552f - 1.4980303f * m - 1.72588f / (0.35208872f + m));
}

float CompressorUpDown::TimeCoefficient(float ms, float sampleRate)
{
    const float t = std::clamp(ms, 0.1f, 5000.0f);
    if (!(0.10811f * t > 0.0f))
        return 1.0f;
    return 1.0f - std::exp(-1.0f / (t * 0.000108110005f * sampleRate));
}

void CompressorUpDown::PrepareDynamics(uint32_t blockSize, float sampleRate)
{
    mSampleRate = sampleRate;
    mBlockSize = blockSize;
    mStride = LaneStride(blockSize);
    const std::size_t previous = mWork.size();
    mWork.Resize(kBufferCount * mStride);
    if (mWork.size() < previous)
        mWork.ShrinkToFit();
    for (SmootherLPF* smoother : { &mInputGainSmoother, &mRatioBelowSmoother, &mRatioAboveSmoother,
             &mThresholdBelowSmoother, &mThresholdAboveSmoother })
    {
        smoother->mSampleRate = sampleRate;
        smoother->mSamplesPerUpdate = std::max(blockSize, 1u);
        smoother->UpdateCoefficients();
    }
    mOutputGainSmoother.mSampleRate = sampleRate;
    mOutputGainSmoother.mSamplesPerUpdate = 1;
    mOutputGainSmoother.UpdateCoefficients();
    mAmountSmoother.mSampleRate = sampleRate;
    mAmountSmoother.mSamplesPerUpdate = 1;
    mAmountSmoother.SetInterpSteps(blockSize);
    mAmountSmoother.UpdateCoefficients();
    SmootherAR& gate = GetSmoother<kGateSmoother>();
    gate.mAttack = 1.0f - std::exp(-308.3279f / sampleRate);
    gate.mRelease = 1.0f - std::exp(-924.98376f / sampleRate);
}

void CompressorUpDown::ResetDynamics()
{
    mInputGainSmoother.SetValue(Pow2Fast(Plain(kAmount) * kPercentDecibelToLog2 * Plain(kInputGain)));
    mRatioBelowSmoother.SetValue(Plain(kRatioBelow));
    mRatioAboveSmoother.SetValue(Plain(kRatioAbove));
    mThresholdBelowSmoother.SetValue(Plain(kThresholdBelow));
    mThresholdAboveSmoother.SetValue(Plain(kThresholdAbove));
    mAmountSmoother.SetValue(Plain(kAmount));
    for (uint32_t meter = kOutInputLevelL; meter <= kOutOutputLevelR; ++meter)
        SetParameterValue(meter, 0.0f);
}

bool CompressorUpDown::UpdateDynamics(BlockSpec& block)
{
    const float amount = Plain(kAmount);
    if (mJustReset)
    {
        const float decibels = mParams[kOutputGain].GetModulatedValue(block, kOutputGainInput);
        mOutputGainSmoother.SetValue(std::exp2(decibels * amount * kPercentDecibelToLog2));
    }
    if (Dirty(kBelowEnabled))
        mBelowAmount = Plain(kBelowEnabled);
    if (Dirty(kLinkedInputGains))
        mLinkedInputGains = Plain(kLinkedInputGains) > 0.5f;
    const bool time = Dirty(kTime);
    const bool attack = time || Dirty(kAttack);
    const bool release = time || Dirty(kRelease);
    SmootherAR& gain = GetSmoother<kGainSmoother>();
    SmootherAR& envelope = GetSmoother<kEnvelope>();
    if (attack || Dirty(kAttackGR))
        gain.mAttack = TimeCoefficient(TimeScale(kAttack, kAttackGR), mSampleRate);
    if (release || Dirty(kReleaseGR))
        gain.mRelease = TimeCoefficient(TimeScale(kRelease, kReleaseGR), mSampleRate);
    if (attack || Dirty(kEnvFollowerAttack))
        envelope.mAttack = TimeCoefficient(TimeScale(kAttack, kEnvFollowerAttack), mSampleRate);
    if (release || Dirty(kEnvFollowerRelease))
        envelope.mRelease = TimeCoefficient(TimeScale(kRelease, kEnvFollowerRelease), mSampleRate);
    if (Dirty(kThresholdBelow))
        mThresholdBelowSmoother.SetTarget(Plain(kThresholdBelow));
    if (Dirty(kThresholdAbove))
        mThresholdAboveSmoother.SetTarget(Plain(kThresholdAbove));
    if (Dirty(kRatioBelow))
        mRatioBelowSmoother.SetTarget(Plain(kRatioBelow));
    if (Dirty(kRatioAbove))
        mRatioAboveSmoother.SetTarget(Plain(kRatioAbove));
    if (Dirty(kAmount))
    {
        if (mJustReset)
            mAmountSmoother.SetValue(amount);
        else
            mAmountSmoother.SetTarget(amount);
    }
    if (Dirty(kStereoMode))
        mLinked = Normalized(kStereoMode) >= 0.5f;
    if (Dirty(kRMS))
    {
        mRms = Normalized(kRMS) >= 0.5f;
        envelope.ClearState();
    }
    if (Dirty(kKneeWidth))
    {
        mKneeWidth = Plain(kKneeWidth);
        mHardKnee = mKneeWidth == 0.0f;
    }
    if (Dirty(kInputGain) || (Dirty(kAmount) && !mLinkedInputGains))
        mInputGainSmoother.SetTarget(Pow2Fast(amount * kPercentDecibelToLog2 * Plain(kInputGain)));
    const float outputDb = mParams[kOutputGain].GetModulatedValue(block, kOutputGainInput);
    mOutputGainSmoother.SetTarget(Pow2Fast(amount * kPercentDecibelToLog2 * outputDb));
    return true;
}

void CompressorUpDown::ComputeDynamics(BlockSpec& block)
{
    const uint32_t n = block.frameCount;
    const float* mainLeft = InputChannel(block, kLeftInput);
    const float* mainRight = InputChannel(block, kRightInput);
    float* out0 = OutputChannel(block, 0);
    float* out1 = OutputChannel(block, 1);
    mMono = mainRight == nullptr;
    mGainChannels = mMono ? 1 : 2;

    const float inputGain = mInputGainSmoother.Next();
    const float thresholdBelow = mThresholdBelowSmoother.Next();
    const float thresholdAbove = mThresholdAboveSmoother.Next();
    const float ratioAbove = mRatioAboveSmoother.Next();
    const float ratioBelow = mRatioBelowSmoother.Next();
    const uint32_t passes = mMono || mLinked ? 1 : 2;

    if (mainLeft == nullptr || out0 == nullptr || n > mStride)
    {
        // Unity gain for a block longer than prepared: the skeleton then passes the input on.
        // Without a main input there is nothing to apply a gain to.
        mGainChannels = mainLeft == nullptr ? 0 : mGainChannels;
        const float fill = mainLeft == nullptr ? 0.0f : 1.0f;
        for (float* out : { out0, out1 })
            if (out != nullptr)
                std::fill(out, out + n, fill);
        WriteMeters(passes, mMono);
        return;
    }

    float* outputGain = Buffer(kOutputGainBuffer);
    for (uint32_t k = 0; k < n; ++k)
        outputGain[k] = mOutputGainSmoother.Next();
    // A key that is not connected is the main signal itself.
    const float* keyLeft = InputChannelOr(block, kKeyLeftInput, mainLeft);
    const float* keyRight = mMono ? nullptr : InputChannelOr(block, kKeyRightInput, mainRight);
    const float* sources[4] = { mainLeft, mainRight, keyLeft, keyRight };
    for (uint32_t s = 0; s < 4; ++s)
    {
        if (sources[s] == nullptr)
            continue;
        float* scaled = Buffer(kMainLeftBuffer + s);
        for (uint32_t k = 0; k < n; ++k)
            scaled[k] = sources[s][k] * inputGain;
    }
    mAmountSmoother.FillBlock(Buffer(kAmountBuffer), n);

    const float invRB = ratioBelow > 100.0f ? 0.0f : 1.0f / ratioBelow;
    const float invRA = ratioAbove > 100.0f ? 0.0f : 1.0f / ratioAbove;
    float* outs[2] = { out0, out1 };
    for (uint32_t c = 0; c < passes; ++c)
        RunPass(c, n, mLinked && !mMono, thresholdBelow, thresholdAbove, invRB, invRA, ratioBelow, inputGain, outs);
    WriteMeters(passes, mMono);
}

void CompressorUpDown::RunPass(uint32_t c, uint32_t n, bool linkedStereo, float thresholdBelow, float thresholdAbove,
    float invRB, float invRA, float ratioBelow, float inputGain, float* const* outs)
{
    float* amount = Buffer(kAmountBuffer);
    float* belowSlope = Buffer(kBelowSlopeBuffer);
    float* level = Buffer(kLevelBuffer);
    float* floor = Buffer(kFloorBuffer);
    float* key = Buffer(kKeyBuffer);
    float* gainDb = Buffer(kGainBuffer);
    const float* outputGain = Buffer(kOutputGainBuffer);
    const float* main[2] = { Buffer(kMainLeftBuffer), Buffer(kMainRightBuffer) };
    const float* keys[2] = { Buffer(kKeyLeftBuffer), Buffer(kKeyRightBuffer) };

    for (uint32_t k = 0; k < n; ++k)
    {
        if (linkedStereo)
        {
            key[k] = std::max(keys[0][k] * keys[0][k], keys[1][k] * keys[1][k]);
            level[k] = mRms ? std::max(main[0][k] * main[0][k], main[1][k] * main[1][k])
                            : std::max(std::fabs(main[0][k]), std::fabs(main[1][k]));
        }
        else
        {
            key[k] = keys[c][k] * keys[c][k];
            level[k] = mRms ? main[c][k] * main[c][k] : std::fabs(main[c][k]);
        }
    }

    SmootherFixed& meter = GetSmoother<kMeterSmoother>();
    SmootherFixed& keySmoother = GetSmoother<kKeySmoother>();
    SmootherAR& envelope = GetSmoother<kEnvelope>();
    for (uint32_t k = 0; k < n; ++k)
    {
        meter.Process(level[k], c);
        level[k] = envelope.Process(level[k], c);
        key[k] = keySmoother.Process(key[k], c);
    }

    const auto& [c0, c1, c2] = mFloorCoefficients;
    for (uint32_t k = 0; k < n; ++k)
    {
        const float s = 1.0f + (amount[k] * 0.01f * mBelowAmount) * (invRB - 1.0f);
        belowSlope[k] = s;
        const float detected = mRms ? UpDownSquareRoot(level[k]) : level[k];
        floor[k] = std::max(thresholdBelow + (c2 * s + c1) * s + c0, kUpDownLowestFloor);
        level[k] = std::max(DecibelsFast(detected), floor[k]);
        key[k] = DecibelsFast(UpDownSquareRoot(key[k])) >= floor[k] - kUpDownGateRange ? 1.0f : 0.0f;
    }

    SmootherAR& gate = GetSmoother<kGateSmoother>();
    SmootherAR& gainSmoother = GetSmoother<kGainSmoother>();
    const float w = mHardKnee ? 0.0f : mKneeWidth;
    const bool gated = mRms && ratioBelow > 1.0f;
    for (uint32_t k = 0; k < n; ++k)
    {
        const float held = gate.Process(key[k], c);
        const float sA = 1.0f + amount[k] * 0.01f * (invRA - 1.0f);
        const float s = belowSlope[k];
        const float below = level[k] - thresholdBelow;
        const float above = level[k] - thresholdAbove;
        float gb;
        float ga;
        if (w == 0.0f)
        {
            gb = below < 0.0f ? below * (s - 1.0f) : 0.0f;
            ga = above > 0.0f ? above * (sA - 1.0f) : 0.0f;
        }
        else
        {
            if (std::fabs(2.0f * below) > w)
                gb = 2.0f * below >= -w ? 0.0f : below * (s - 1.0f);
            else
                gb = (1.0f - s) * (below - 0.5f * w) * (below - 0.5f * w) / (2.0f * w);
            if (std::fabs(2.0f * above) > w)
                ga = 2.0f * above > w ? above * (sA - 1.0f) : 0.0f;
            else
                ga = (sA - 1.0f) * (above + 0.5f * w) * (above + 0.5f * w) / (2.0f * w);
        }
        const float g = gated ? held * gb + ga : gb + ga;
        float& state = gainSmoother.mState[c];
        state += (g - state) * (std::fabs(g) > std::fabs(state) ? gainSmoother.mAttack : gainSmoother.mRelease);
        gainDb[k] = state;
    }

    for (uint32_t k = 0; k < n; ++k)
    {
        const float factor = outputGain[k] * inputGain * Pow2FastRounded(gainDb[k] * kDecibelToLog2);
        if (linkedStereo)
        {
            outs[0][k] = factor;
            if (outs[1] != nullptr)
                outs[1][k] = factor;
        }
        else if (outs[c] != nullptr)
        {
            outs[c][k] = factor;
        }
    }
}

void CompressorUpDown::WriteMeters(uint32_t passes, bool mono)
{
    const SmootherFixed& meter = GetSmoother<kMeterSmoother>();
    const SmootherAR& gain = GetSmoother<kGainSmoother>();
    float levels[2];
    float gains[2];
    for (uint32_t m = 0; m < 2; ++m)
    {
        // One pass measures both sides together (linked) or only the left (mono): the right
        // meters then mirror the left or read silence, never full scale.
        const uint32_t source = m < passes ? m : 0;
        const float state = meter.mState[source];
        levels[m] = DecibelsFast(mRms ? UpDownSquareRoot(state) : state);
        gains[m] = gain.mState[source];
    }
    const float floorDb = kUpDownMeterFloor;
    SetParameterPlainValue(kOutInputLevelL, std::clamp(levels[0], floorDb, 0.0f));
    SetParameterPlainValue(kOutOutputLevelL, std::clamp(levels[0] + gains[0], floorDb, 0.0f));
    const bool rightUnmeasured = mono;
    SetParameterPlainValue(kOutInputLevelR, rightUnmeasured ? floorDb : std::clamp(levels[1], floorDb, 0.0f));
    SetParameterPlainValue(
        kOutOutputLevelR, rightUnmeasured ? floorDb : std::clamp(levels[1] + gains[1], floorDb, 0.0f));
}

void CompressorUpDown::FinishDynamics(BlockSpec& block)
{
    // A mono block's right output mirrors the left instead of keeping what it held.
    float* out0 = OutputChannel(block, 0);
    float* out1 = OutputChannel(block, 1);
    if (mMono && out0 != nullptr && out1 != nullptr && out0 != out1 && InputChannel(block, kLeftInput) != nullptr)
        std::copy(out0, out0 + block.frameCount, out1);
}

} // namespace Orvessa::dsp
