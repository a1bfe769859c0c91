#include "engine/modulation/MultiPointEnvelope.h"

#include "basictools/math/mapping/PotardMappingUtils.h"

#include <algorithm>
#include <cmath>

namespace Orvessa::dsp {

namespace {

// The slowest "Smooth" moves a full step of 1 in this many seconds.
constexpr float kSlowestSlewSeconds = 0.3f;
constexpr float kShortestSlewSeconds = 1e-12f;

float ClampOutput(float value)
{
    return FunctionCurve::Clamp(value, -1.0f, 1.0f);
}

// A stepped value read as a whole number 1..count; anything else lands on the nearer end.
uint32_t WholeInRange(float value, uint32_t count)
{
    if (!(value >= 1.0f))
        return 1;
    if (value >= static_cast<float>(count))
        return count;
    return static_cast<uint32_t>(value);
}

} // namespace

template <uint32_t N, bool Flag>
FunctionGenerator<N, Flag>::FunctionGenerator(std::string name, uint32_t capacity)
    : Observable<IGenerator>(std::move(name), kInputCount, 1, capacity)
{
    SetRateModulation(kRateModulationPerBlock, kRateInput);
    mSlew.mSampleRate = 0.0f;
    mSlew.UpdateCoefficients();
    this->mLastPointAtEnd = true;
    this->mLoopGap = 0.0f;

    Helper::RegisterCurveParameters();
    using MappingTools::kCodeLinear;
    AddParameter(ModuleParam::InitLinear("CntrlSrc"));
    AddParameter(ModuleParam::InitContinuous("OutputValue", kCodeLinear, false, -1.0f, 1.0f, 0.0f, 0.0f));
    AddParameter(ModuleParam::InitContinuous("Smooth", kCodeLinear, false, 0.00001f, 1.0f, 0.0f, 0.0f));
    AddParameter(ModuleParam::InitLinear("Destination"));
    AddParameter(ModuleParam::InitContinuous("Amount", kCodeLinear, false, -1.0f, 1.0f, 0.0f, 0.0f));
    AddParameter(ModuleParam::InitLinear("GateOut"));
    AddParameter(ModuleParam::InitLinear("ConfResetToLastAfterOneIsFinished"));
    mParams[kOutputValue].SetPlainValue(0.0f);

    Helper::SetInitialCurveValues();
    SetParameterValue(kConfResetToLastAfterOneIsFinished, 1.0f);

    FunctionGenerator::ResetState(true);
    SetDirty(true);
}

template <uint32_t N, bool Flag>
void FunctionGenerator<N, Flag>::WriteOutput(uint32_t index, float plain)
{
    ModuleParam& record = mParams[index];
    record.SetPlainValue(plain);
    if (mObservers != nullptr)
        NotifyObservers(index, record.GetNormalizedValue());
}

template <uint32_t N, bool Flag>
void FunctionGenerator<N, Flag>::ReportOutputValue()
{
    WriteOutput(kOutputValue, ClampOutput(mRunning));
}

template <uint32_t N, bool Flag>
void FunctionGenerator<N, Flag>::UpdateSlewStep()
{
    mSlew.mSamplesPerUpdate = GetParameterValue(kControlRate) > 0.5f ? mGeneratorBlockSize : 1u;
    mSlew.UpdateCoefficients();
}

template <uint32_t N, bool Flag>
void FunctionGenerator<N, Flag>::ApplySlewTime()
{
    // A plain value written directly may lie anywhere: the time stays inside what the knob reaches.
    const float seconds = kSlowestSlewSeconds * GetParameterPlainValue(kSmooth);
    mSlew.mTime = seconds >= kShortestSlewSeconds ? std::min(seconds, kSlowestSlewSeconds) : kShortestSlewSeconds;
    mSlew.UpdateCoefficients();
}

template <uint32_t N, bool Flag>
void FunctionGenerator<N, Flag>::SlewTowards(float target)
{
    const float step = mSlew.mStep;
    const float d = target - mRunning;
    if (d > step)
        mRunning += step;
    else if (d <= -step)
        mRunning -= step;
    else
        mRunning = target;
}

template <uint32_t N, bool Flag>
void FunctionGenerator<N, Flag>::PrepareToPlay(uint32_t maxBlockSize, float sampleRate)
{
    IGenerator::PrepareToPlay(maxBlockSize, sampleRate);
    mGeneratorBlockSize = maxBlockSize;
    mSlew.mSampleRate = sampleRate;
    UpdateSlewStep();
}

template <uint32_t N, bool Flag>
void FunctionGenerator<N, Flag>::ResetState(bool)
{
    mTransportRunning = false;
    Restart();
    const float start = Helper::Evaluate(0.0f, -1.0f);
    mSlew.mTarget = start;
    mSlew.mCurrent = start;
}

template <uint32_t N, bool Flag>
void FunctionGenerator<N, Flag>::Restart()
{
    IGenerator::Restart();
    mRunning = mSlew.mCurrent;
    WriteOutput(kFeedbackNextPoint, 0.0f);
    WriteOutput(kFeedbackPositionInSegment, 0.0f);
    ReportOutputValue();
}

template <uint32_t N, bool Flag>
bool FunctionGenerator<N, Flag>::PrepareBlock(BlockSpec& block)
{
    if (mAnyDirty && mDirty[kSmooth] != 0)
        ApplySlewTime();
    if (mAnyDirty && mDirty[kControlRate] != 0)
        UpdateSlewStep();
    IGenerator::PrepareBlock(block);
    if (mAnyDirty)
        Helper::PreparePoints();
    if (mAnyDirty && mDirty[kGateIn] != 0 && GetParameterValue(kGateIn) <= 0.5f)
    {
        WriteOutput(kFeedbackNextPoint, 0.0f);
        WriteOutput(kFeedbackPositionInSegment, 0.0f);
    }
    return true;
}

template <uint32_t N, bool Flag>
void FunctionGenerator<N, Flag>::Generate(BlockSpec& block)
{
    const uint32_t n = block.frameCount;
    float* out = block.outputs != nullptr && block.outputCount > 0 ? block.outputs[0] : nullptr;
    const float* phase = PhaseBuffer();
    const float* trigger = TriggerBuffer();

    bool triggered = false;
    for (uint32_t i = 0; i < n; ++i)
        triggered = triggered || trigger[i] > 0.5f;
    this->mScale = mParams[kScale].GetModulatedValue(block, kScaleInput);

    const bool holdLast = mMode == 0 && mOneShotFinished && GetParameterValue(kConfResetToLastAfterOneIsFinished) > 0.5f;
    for (uint32_t i = 0; i < n; ++i)
    {
        if (!holdLast)
        {
            SlewTowards(Helper::Evaluate(phase[i], -1.0f));
        }
        else
        {
            // A curve that ends on a vertical step holds the level before the step.
            const uint32_t last = this->GetLastActivePoint();
            const bool stepAtEnd = last > 0 && this->GetPointPosition(last) == this->GetPointPosition(last - 1);
            const float held = this->ShapeLevel(this->GetPointLevel(stepAtEnd ? last - 1 : last));
            if (held != mRunning)
                SlewTowards(held);
        }
        if (out != nullptr)
            out[i] = mRunning;
    }

    const bool closed = mMode == 0 ? (triggered || mOneShotFinished) : triggered;
    WriteOutput(kGateOut, closed ? 0.0f : 1.0f);
    ReportOutputValue();
}

template <uint32_t N>
MultiPointEnvelope<N>::MultiPointEnvelope() : Generator("MultiPointEnvelope", kParamCount)
{
    this->AddParameter(ModuleParam::InitStepped("LoopOn", 2, 0.0f, 1.0f));
    this->AddParameter(ModuleParam::InitStepped("SustainPoint", N, 1.0f, 1.0f));
    this->AddParameter(ModuleParam::InitStepped("LoopStartPoint", N, 1.0f, 1.0f));
    this->AddParameter(ModuleParam::InitStepped("EnvMode", 2, 0.0f, 1.0f));
    this->mLastPointAtEnd = false;
    MultiPointEnvelope::ResetState(true);
    this->SetDirty(true);
    this->UnitModule::SetParameterPlainValue(Generator::kMode, 0.0f);
    this->mParams[kEnvMode].SetPlainValue(1.0f);
}

template <uint32_t N>
uint32_t MultiPointEnvelope<N>::PointIndexOf(uint32_t param)
{
    return WholeInRange(this->GetParameterPlainValue(param), N) - 1;
}

template <uint32_t N>
float MultiPointEnvelope<N>::PositionOrZero(uint32_t k) const
{
    return k <= this->GetLastActivePoint() ? this->GetPointPosition(k) : 0.0f;
}

template <uint32_t N>
void MultiPointEnvelope<N>::ResetState(bool flag)
{
    Generator::ResetState(flag);
    this->mOneShotFinished = true;
}

template <uint32_t N>
void MultiPointEnvelope<N>::Restart()
{
    Generator::Restart();
    mReleased = false;
    mReleaseLevel = 0.0f;
    mHeldPhase = 0.0f;
    mGapHold = false;
}

template <uint32_t N>
bool MultiPointEnvelope<N>::PrepareBlock(BlockSpec& block)
{
    if (this->mAnyDirty && (this->mDirty[kEnvMode] != 0 || this->mDirty[Generator::kMode] != 0))
    {
        const float mode = this->GetParameterPlainValue(Generator::kMode);
        mEnvelopeMode = this->GetParameterPlainValue(kEnvMode) > 0.5f && mode > -1.0f && mode < 1.0f;
        this->mLoopGap = mEnvelopeMode ? kLoopGap : 0.0f;
    }
    if (!mEnvelopeMode)
        return Generator::PrepareBlock(block);

    // An envelope parked on its sustain point follows the point while it is dragged.
    {
        const uint32_t k = PointIndexOf(kSustainPoint);
        const float s = PositionOrZero(k);
        const float drawn = this->GetParameterPlainValue(Generator::PointX(k));
        if (s != drawn && this->GetParameterPlainValue(Generator::kGateIn) > 0.5f && mHeldPhase == s && s != 0.0f
            && this->mLoopGap + s < 1.0f)
            mHeldPhase = drawn;
    }

    const bool gateChanged = this->mAnyDirty && this->mDirty[Generator::kGateIn] != 0;
    Generator::PrepareBlock(block);

    if (gateChanged && this->GetParameterPlainValue(Generator::kGateIn) <= 0.5f)
    {
        const uint32_t k = PointIndexOf(kSustainPoint);
        const float s = PositionOrZero(k);
        const bool last = k == N - 1;
        if (this->mSynced)
        {
            if (last)
                this->mOneShotFinished = true;
            else
                this->mSyncedPhase = s;
            mReleased = true;
        }
        else if (this->IsPrepared() && s > this->PhaseBuffer()[0])
        {
            if (last)
                this->mOneShotFinished = true;
            else
                this->mFreePhase = s;
            mReleased = true;
        }
        if (mReleased)
        {
            const float running = this->mRunning;
            mReleaseLevel = this->GetParameterPlainValue(Generator::kBipolar) < 0.5f ? running : running * 0.5f + 0.5f;
        }
    }
    return true;
}

template <uint32_t N>
void MultiPointEnvelope<N>::Generate(BlockSpec& block)
{
    if (!mEnvelopeMode)
    {
        Generator::Generate(block);
        return;
    }

    const uint32_t count = block.frameCount;
    float* out = block.outputs != nullptr && block.outputCount > 0 ? block.outputs[0] : nullptr;
    const float* phase = this->PhaseBuffer();
    this->mScale = this->mParams[Generator::kScale].GetModulatedValue(block, Generator::kScaleInput);

    const uint32_t n = this->GetLastActivePoint();
    const uint32_t sustain = PointIndexOf(kSustainPoint) + 1;
    const uint32_t k = sustain - 1;
    const float s = PositionOrZero(k);
    const float end = this->GetPointPosition(n);
    const float heldNext = static_cast<float>(sustain % N);
    const float afterSustain = sustain <= n ? this->GetPointPosition(sustain) : 0.0f;
    const float sustainLevel = this->ShapeLevel(k <= n ? this->GetPointLevel(k) : 0.0f);
    const bool gateOn = this->GetParameterValue(Generator::kGateIn) > 0.5f;
    const bool loopOn = this->GetParameterValue(kLoopOn) > 0.5f;
    const uint32_t loopStart = PointIndexOf(kLoopStartPoint) + 1;
    const float loopStartPosition = PositionOrZero(loopStart - 1);
    // Where a sustain point at the curve's end stands once the gap has moved it back.
    const float gapEnd = 1.0f - kLoopGap;

    bool phaseMoved = false;
    bool held = false;
    bool wrapped = false;
    for (uint32_t i = 0; i < count; ++i)
    {
        const float ph = phase[i];
        float p = ph;
        if (gateOn && ph >= s)
        {
            phaseMoved = true;
            if (!loopOn)
            {
                p = s;
                held = true;
            }
            else if (loopStart == sustain)
            {
                p = s;
            }
            else
            {
                const bool c = mGapHold;
                if (!wrapped && !c && s == gapEnd)
                {
                    mGapHold = true;
                    p = ph - kLoopGap;
                    wrapped = true;
                }
                else
                {
                    const float p0 = wrapped && c ? ph - kLoopGap : ph;
                    if (s == gapEnd && c == wrapped)
                    {
                        p = p0;
                    }
                    else
                    {
                        p = ph - s + loopStartPosition;
                        mGapHold = false;
                        wrapped = true;
                    }
                }
            }
        }

        if (p > end)
        {
            this->mOneShotFinished = true;
            p = end;
        }

        if (held || mGapHold)
        {
            this->SlewTowards(sustainLevel);
            this->WriteOutput(Generator::kFeedbackNextPoint, heldNext);
            this->WriteOutput(Generator::kFeedbackPositionInSegment, 0.0f);
            if (!mGapHold)
                p = s;
        }
        else if (this->mOneShotFinished)
        {
            const float v = this->Evaluate(k == N - 1 ? p : end, -1.0f);
            if (v != this->mRunning)
                this->SlewTowards(v);
        }
        else
        {
            const float start = mReleased && p < afterSustain ? mReleaseLevel : -1.0f;
            this->SlewTowards(this->Evaluate(p, start));
        }

        if (out != nullptr)
            out[i] = this->mRunning;
        mHeldPhase = p;
    }

    this->WriteOutput(Generator::kGateOut, this->mOneShotFinished ? 0.0f : 1.0f);
    this->ReportOutputValue();
    if (phaseMoved)
    {
        if (this->mSynced)
            this->mSyncedPhase = mHeldPhase;
        else
            this->mFreePhase = mHeldPhase;
    }
}

template class FunctionGenerator<64, false>;
template class MultiPointEnvelope<64>;

} // namespace Orvessa::dsp
