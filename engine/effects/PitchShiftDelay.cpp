#include "engine/effects/PitchShiftDelay.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/framework/BlockChannels.h"
#include "engine/framework/SampleRate.h"
#include "engine/framework/ScopedDenormalFlush.h"

#include <algorithm>
#include <cmath>

namespace Orvessa::dsp {

namespace {

enum EShiftLane : uint32_t
{
    kShiftLaneDelay = 0,
    kShiftLaneHalfOffset,
    kShiftLaneSilence,
    kShiftLaneSpare,
    kShiftLaneCount
};

enum EShiftLine : uint32_t
{
    kShiftGrainA = 0,
    kShiftGrainB,
    kShiftEcho,
};

constexpr float kShiftTwoPi = 6.2831855f;
constexpr float kShiftPi = 3.1415927f;
constexpr float kShiftCentredRamp = 0.00019997f;
constexpr float kShiftCentredPhase = 0.4999f;
constexpr float kShiftSilence = 1e-30f;
constexpr float kShiftLowPassRange = 19750.0f;
constexpr float kShiftHighPassRange = 9980.0f;

float ShiftFrac(float x)
{
    return x - std::floor(x);
}

} // namespace

bool PitchShiftDelay::Glide::Fill(float* out, uint32_t count)
{
    if (current == target)
    {
        std::fill(out, out + count, static_cast<float>(target));
        return false;
    }
    const double snap = std::max(std::fabs(target) * 1e-12, floor);
    for (uint32_t i = 0; i < count; ++i)
    {
        const double step = (target - current) * coefficient;
        current = std::fabs(step) < snap ? target : current + step;
        out[i] = static_cast<float>(current);
    }
    return true;
}

PitchShiftDelay::PitchShiftDelay(std::string name) : UnitModule(std::move(name), kInputCount, 2, kParamCount)
{
    const int32_t linear = MappingTools::kCodeLinear;
    const int32_t exponential = MappingTools::kCodeExp;
    AddParameter(ModuleParam::InitStepped("Stereo", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitContinuous("DelayTimeMs", linear, false, 1.0f, 2000.0f, 1.0f, 0.5f));
    AddParameter(ModuleParam::InitStepped("DelayTimeSynced", static_cast<uint32_t>(kSyncedTimes.size()), 0.0f, 1.0f));
    AddParameter(ModuleParam::InitLinear("Feedback"));
    AddParameter(ModuleParam::InitContinuous("PitchShift", linear, false, -24.0f, 24.0f, 1.0f, 0.5f));
    AddParameter(ModuleParam::InitStepped("Window", 3, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitContinuous("Spray", exponential, false, 0.0f, 500.0f, 3.0f, 0.5f));
    AddParameter(ModuleParam::InitContinuous("HPFreq", exponential, false, 20.0f, 10000.0f, 6.0f, 0.5f));
    AddParameter(ModuleParam::InitContinuous("LPFreq", exponential, false, 250.0f, 20000.0f, 6.0f, 0.5f));
    AddParameter(ModuleParam::InitLinear("MidiSync"));
    AddParameter(ModuleParam::InitStepped("RateSyncedType", 3, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitContinuous("DelayOffset", linear, false, -20.0f, 20.0f, 1.0f, 0.5f));
    AddParameter(ModuleParam::InitContinuous("Detune", linear, false, -100.0f, 100.0f, 1.0f, 0.5f));
    AddParameter(ModuleParam::InitLinear("ModDelayConnected"));
    AddParameter(ModuleParam::InitLinear("ModOffsetConnected"));
    AddParameter(ModuleParam::InitLinear("ModPitchShiftConnected"));
    SetParameterValue(kStereo, 1.0f);
}

float PitchShiftDelay::FastSine(float angle)
{
    if (angle > kShiftPi)
        angle -= kShiftTwoPi;
    const float y = angle * (4.0f / kShiftPi - (4.0f / (kShiftPi * kShiftPi)) * std::fabs(angle));
    return y + 0.225f * (y * std::fabs(y) - y);
}

float PitchShiftDelay::Window(int32_t kind, float x, float q)
{
    const float edge = x < q ? x : (1.0f - x < q ? 1.0f - x : -1.0f);
    if (edge < 0.0f)
        return 1.0f;
    switch (kind)
    {
    case kQuarterSine:
        return FastSine(kShiftTwoPi * ShiftFrac(edge / (4.0f * q)));
    case kLinearFade:
        return edge / q;
    default:
        return 0.5f + 0.5f * FastSine(kShiftTwoPi * ShiftFrac(edge / (2.0f * q) + 0.75f));
    }
}

float PitchShiftDelay::WindowSeconds(float semitones)
{
    const float p = std::fabs(semitones);
    if (p <= 2.63155f)
        return 0.029985627f;
    return 0.0100279f * p - 0.000216331f
        + (0.02872614f - 0.008806685f * p) / (std::pow(0.34744045f * p, 8.770802f) + 1.0f);
}

void PitchShiftDelay::PrepareToPlay(uint32_t maxBlockSize, float sampleRate)
{
    mSampleRate = dsp::UsableSampleRate(sampleRate);
    mInverseRate = 1.0f / mSampleRate;
    mSamplesPerMs = 0.001f * mSampleRate;
    const float upper = mParams[kDelayTimeMs].mHigh;
    mLongest = upper < 4000.0f ? mSampleRate * 4.02f : mSampleRate * (upper / 1000.0f + 0.02f);
    mShortest = mSamplesPerMs * mParams[kDelayTimeMs].mLow;
    const int32_t grainLength = static_cast<int32_t>(std::ceil(2.0f * mSampleRate)) + 5;
    for (auto& lines : mLines)
    {
        lines[kShiftGrainA].Resize(grainLength);
        lines[kShiftGrainB].Resize(grainLength);
        lines[kShiftEcho].Resize(static_cast<int32_t>(mLongest) + 5);
    }
    for (Voice& voice : mVoices)
        for (SmootherLPF* smoother : { &voice.pitch, &voice.window, &voice.compensation, &voice.overlap })
        {
            smoother->mSampleRate = mSampleRate;
            smoother->mSamplesPerUpdate = 1;
            smoother->UpdateCoefficients();
        }
    mBypass.mSampleRate = mSampleRate;
    mBypass.mSamplesPerUpdate = 1;
    mBypass.mRange = 1.0f;
    mBypass.UpdateCoefficients();
    mMaxFrames = std::max(maxBlockSize, 1u);
    mDetuneSplit.mSampleRate = mSampleRate;
    mDetuneSplit.mSamplesPerUpdate = 1;
    mDetuneSplit.SetInterpSteps(mMaxFrames);
    mDetuneSplit.UpdateCoefficients();
    for (auto [limit, range] : { std::pair { &mLowPassLimit, kShiftLowPassRange }, std::pair { &mHighPassLimit, kShiftHighPassRange } })
    {
        limit->mSampleRate = mSampleRate;
        limit->mSamplesPerUpdate = mMaxFrames;
        limit->mRange = range;
        limit->UpdateCoefficients();
    }
    mDelay.coefficient = 1.0 - std::exp(-10.0 / mSampleRate);
    mOffset.coefficient = mDelay.coefficient;
    mStride = static_cast<uint32_t>(LaneStride(mMaxFrames));
    mLanes.AssignZeros(static_cast<size_t>(kShiftLaneCount) * mStride);
}

void PitchShiftDelay::CentreGrains()
{
    for (Voice& voice : mVoices)
    {
        voice.previousRamp = kShiftCentredRamp;
        voice.phase = kShiftCentredPhase;
    }
}

void PitchShiftDelay::ResetState(bool)
{
    for (auto& lines : mLines)
        for (DelayLineBase<float>& line : lines)
            line.Reset();
    for (Voice& voice : mVoices)
        voice.sprayA = voice.sprayB = 0.0f;
    CentreGrains();
}

double PitchShiftDelay::TargetDelay(bool clampToLine)
{
    double samples = 0.0;
    if (mSynced)
    {
        const size_t item = std::min(static_cast<size_t>(std::max(Plain(kDelayTimeSynced), 0.0f)), kSyncedTimes.size() - 1);
        double seconds = std::clamp(static_cast<double>(kSyncedTimes[item]) * 240.0 / mTempo, 0.0001, 4.0);
        if (mSyncedType == 1)
            seconds *= 2.0 / 3.0;
        else if (mSyncedType == 2)
            seconds *= 1.5;
        samples = seconds * mSampleRate;
    }
    else
    {
        samples = static_cast<double>(mSamplesPerMs) * Plain(kDelayTimeMs);
    }
    return clampToLine ? std::clamp(samples, static_cast<double>(mShortest), static_cast<double>(mLongest)) : samples;
}

void PitchShiftDelay::UpdateVoice(Voice& voice, float semitones, bool jump)
{
    if (!jump && voice.updated && semitones == voice.lastPitch)
        return;
    const float seconds = WindowSeconds(semitones);
    const float rate = (std::exp2(semitones / 12.0f) - 1.0f) / seconds;
    const float overlap = std::clamp(0.498f * std::fabs(rate) / (1.0f + 0.498f * std::fabs(rate)), 0.0f, 0.5f);
    const float length = mSampleRate * seconds;
    if (jump)
    {
        voice.overlap.SetValue(overlap);
        voice.window.SetValue(length);
        voice.compensation.SetValue(length);
    }
    else
    {
        voice.overlap.SetTarget(overlap);
        voice.window.SetTarget(length);
        voice.compensation.SetTarget(length);
    }
    voice.grainRate = rate;
    voice.lastPitch = semitones;
    voice.updated = true;
}

void PitchShiftDelay::DesignFilters(bool highPass, bool lowPass)
{
    const auto design = [this](Biquad& filter, float hertz, bool isHighPass) {
        const float w = kShiftTwoPi * hertz / mSampleRate;
        const float cosine = std::cos(w);
        const float alpha = std::sin(w) * 0.7071035504341125f;
        const float norm = 1.0f / (1.0f + alpha);
        if (isHighPass)
        {
            filter.b0 = filter.b2 = (1.0f + cosine) * 0.5f * norm;
            filter.b1 = -(1.0f + cosine) * norm;
        }
        else
        {
            filter.b0 = filter.b2 = (1.0f - cosine) * 0.5f * norm;
            filter.b1 = (1.0f - cosine) * norm;
        }
        filter.a1 = -2.0f * cosine * norm;
        filter.a2 = (1.0f - alpha) * norm;
    };
    if (highPass)
        design(mHighPass, mHighPassHz, true);
    if (lowPass)
        design(mLowPass, mLowPassHz, false);
}

void PitchShiftDelay::ApplyParametersImmediately(float tempo)
{
    if (tempo > 0.0f && std::isfinite(tempo))
        mTempo = tempo;
    mSyncedType = static_cast<int32_t>(Plain(kRateSyncedType));
    mSynced = Plain(kMidiSync) >= 0.5f;
    mDelay.current = mDelay.target = TargetDelay(false);
    mOffset.current = mOffset.target = 0.5 * mSamplesPerMs * Plain(kDelayOffset);
    mLowPass.ClearState();
    mHighPass.ClearState();
    const float detune = Plain(kDetune);
    mDetuneSplit.SetValue(std::min(std::fabs(detune) * 0.5f, 1.0f));
    const float shift = Plain(kPitchShift);
    const std::array<float, kVoices> pitches = { shift - 0.005f * detune, shift + 0.005f * detune };
    for (uint32_t v = 0; v < kVoices; ++v)
    {
        mVoices[v].pitch.SetValue(pitches[v]);
        UpdateVoice(mVoices[v], pitches[v], true);
    }
    mBypass.SetValue(shift == 0.0f ? 1.0f : 0.0f);
}

bool PitchShiftDelay::PrepareBlock(BlockSpec& block)
{
    const bool first = mJustReset;
    if (first)
        ApplyParametersImmediately(block.tempo);
    if (mAnyDirty)
    {
        mChannels = Plain(kStereo) > 0.5f ? 2 : 1;
        mWindowKind = std::clamp(static_cast<int32_t>(Plain(kWindow)), 0, 2);
        mSynced = Plain(kMidiSync) >= 0.5f;
        mSyncedType = static_cast<int32_t>(Plain(kRateSyncedType));
    }
    const float shift = Plain(kPitchShift);
    const float detune = Plain(kDetune);
    mVoices[0].pitch.SetTarget(shift - 0.005f * detune);
    mVoices[1].pitch.SetTarget(shift + 0.005f * detune);

    const bool unshifted = shift == 0.0f && Plain(kModPitchShiftConnected) <= 0.5f && detune == 0.0f;
    mBypass.SetTarget(unshifted ? 1.0f : 0.0f);
    if (unshifted && mBypass.mCurrent == 1.0f)
        CentreGrains();
    mDetuneSplit.SetTarget(std::min(std::fabs(0.5f * detune), 1.0f));
    mSpraySamples = mSamplesPerMs * Plain(kSpray);

    const uint32_t frames = std::min(block.frameCount, mMaxFrames);
    mDelay.target = TargetDelay(true);
    mOffset.target = 0.5 * mSamplesPerMs * Plain(kDelayOffset);
    const bool delayMoving = mDelay.Fill(Lane(kShiftLaneDelay), frames);
    const bool offsetMoving = mOffset.Fill(Lane(kShiftLaneHalfOffset), frames);
    mDelayMoving = delayMoving || offsetMoving;

    const float highPass = Plain(kHPFreq);
    const float lowPass = Plain(kLPFreq);
    if (first)
    {
        mHighPassLimit.SetValue(highPass);
        mLowPassLimit.SetValue(lowPass);
    }
    else
    {
        mHighPassLimit.SetTarget(highPass);
        mLowPassLimit.SetTarget(lowPass);
    }
    const float highPassHz = mHighPassLimit.Next();
    const float lowPassHz = mLowPassLimit.Next();
    const bool highPassChanged = first || highPassHz != mHighPassHz;
    const bool lowPassChanged = first || lowPassHz != mLowPassHz;
    mHighPassHz = highPassHz;
    mLowPassHz = lowPassHz;
    DesignFilters(highPassChanged, lowPassChanged);
    mFeedbackGain = Plain(kFeedback);
    return true;
}

bool PitchShiftDelay::ProcessBlock(BlockSpec& block)
{
    const uint32_t frames = block.frameCount;
    if (block.tempo > 0.0f && std::isfinite(block.tempo))
        mTempo = block.tempo;
    float* spare = Lane(kShiftLaneSpare);
    if (frames > mMaxFrames)
    {
        for (uint32_t c = 0; c < 2; ++c)
            if (float* out = OutputChannel(block, c))
                std::fill(out, out + frames, 0.0f);
        return false;
    }
    const ScopedDenormalFlush flushDenormals;
    const float* silence = Lane(kShiftLaneSilence);
    const std::array<const float*, 2> inputs = { InputChannelOr(block, 0, silence), InputChannelOr(block, 1, silence) };
    const std::array<float*, 2> outputs = { OutputChannelOr(block, 0, spare), OutputChannelOr(block, 1, spare) };
    const float* delayLane = Lane(kShiftLaneDelay);
    const float* offsetLane = Lane(kShiftLaneHalfOffset);
    const bool interpolate = mDelayMoving || Plain(kModDelayConnected) > 0.5f || Plain(kModOffsetConnected) > 0.5f;
    const uint32_t channels = static_cast<uint32_t>(mChannels);
    const int32_t kind = mWindowKind;

    for (uint32_t i = 0; i < frames; ++i)
    {
        std::array<float, kVoices> pitch {};
        std::array<float, kVoices> win {};
        std::array<float, kVoices> len {};
        std::array<float, kVoices> rampA {};
        std::array<float, kVoices> rampB {};
        for (uint32_t v = 0; v < channels; ++v)
        {
            Voice& voice = mVoices[v];
            pitch[v] = voice.pitch.Next();
            UpdateVoice(voice, pitch[v], false);
            win[v] = voice.window.Next();
            len[v] = voice.compensation.Next();
            const float t = voice.phase + voice.grainRate * mInverseRate;
            voice.phase = t - std::trunc(t);
            rampA[v] = 1.0f - ShiftFrac(voice.phase);
            rampB[v] = 1.0f - ShiftFrac(voice.phase + 0.5f);
        }

        const bool compensationMoving = mVoices[0].compensation.mCurrent != mVoices[0].compensation.mTarget
            || (channels > 1 && mVoices[1].compensation.mCurrent != mVoices[1].compensation.mTarget);
        const std::array<float, 2> distance = {
            std::clamp(delayLane[i] - offsetLane[i] - 0.5f * len[0], mShortest, mLongest),
            std::clamp(delayLane[i] + offsetLane[i] - 0.5f * len[1], mShortest, mLongest),
        };
        std::array<float, 2> echo {};
        for (uint32_t c = 0; c < channels; ++c)
        {
            const int32_t whole = static_cast<int32_t>(distance[c]);
            echo[c] = interpolate || compensationMoving
                ? mLines[c][kShiftEcho].ReadInterpolated(whole, distance[c] - static_cast<float>(whole))
                : mLines[c][kShiftEcho].Read(whole);
        }

        const float u1 = static_cast<float>(mRandom.Next()) * 2.3283064e-10f;
        const float u2 = static_cast<float>(mRandom.Next()) * 2.3283064e-10f;
        const float split = mDetuneSplit.Next();
        const float bypass = mBypass.Next();

        std::array<float, kVoices> wA {};
        std::array<float, kVoices> wB {};
        std::array<float, kVoices> w0 {};
        std::array<float, kVoices> posA {};
        std::array<float, kVoices> posB {};
        std::array<float, kVoices> pos0 {};
        for (uint32_t v = 0; v < channels; ++v)
        {
            Voice& voice = mVoices[v];
            const float gS = voice.overlap.Next();
            const float q = gS == 0.0f ? 1e-8f : gS;
            const float p = pitch[v];
            const float amount = mSpraySamples * std::fabs(p) / (std::fabs(p) + 0.01f);
            const float ramp = rampA[v];
            const float previous = voice.previousRamp;
            if (p >= 0.0f)
            {
                if (ramp > previous)
                    voice.sprayA = u1 * amount;
                if (ramp <= 0.5f && previous > 0.5f)
                    voice.sprayB = u2 * amount;
            }
            else
            {
                if (ramp < previous)
                    voice.sprayA = u1 * amount;
                if (ramp >= 0.5f && previous < 0.5f)
                    voice.sprayB = u2 * amount;
            }
            voice.previousRamp = ramp;
            const float narrowing = 1.0f - gS;
            wA[v] = Window(kind, std::clamp(1.0f - 2.0f * ShiftFrac(voice.phase) * narrowing, 0.0f, 1.0f), q);
            wB[v] = Window(kind, std::clamp(1.0f - 2.0f * ShiftFrac(voice.phase + 0.5f) * narrowing, 0.0f, 1.0f), q);
            w0[v] = Window(kind, std::clamp(0.00020003319f * narrowing + gS, 0.0f, 1.0f), q);
            posA[v] = 1.0f + voice.sprayA + win[v] * ramp;
            posB[v] = 1.0f + voice.sprayB + win[v] * rampB[v];
            pos0[v] = 1.0f + 0.5001f * win[v];
        }

        const auto tap = [](const DelayLineBase<float>& line, float position) {
            const int32_t whole = static_cast<int32_t>(position);
            const float fraction = position - static_cast<float>(whole);
            const float a = line.Read(whole);
            return a + (line.Read(whole + 1) - a) * fraction;
        };
        std::array<float, 2> shifted {};
        {
            const auto& lines = mLines[0];
            const float grains = tap(lines[kShiftGrainA], posA[0]) * wA[0] + tap(lines[kShiftGrainB], posB[0]) * wB[0];
            const float centre = tap(lines[kShiftGrainA], pos0[0]);
            shifted[0] = (1.0f - bypass) * grains + bypass * w0[0] * centre;
        }
        if (channels > 1)
        {
            const auto& lines = mLines[1];
            const float v0 = tap(lines[kShiftGrainA], posA[0]) * wA[0] + tap(lines[kShiftGrainB], posB[0]) * wB[0];
            const float v1 = tap(lines[kShiftGrainA], posA[1]) * wA[1] + tap(lines[kShiftGrainB], posB[1]) * wB[1];
            const float c0 = tap(lines[kShiftGrainA], pos0[0]);
            const float c1 = tap(lines[kShiftGrainA], pos0[1]);
            shifted[1] = bypass * ((1.0f - split) * w0[0] * c0 + split * w0[1] * c1)
                + (1.0f - bypass) * ((1.0f - split) * v0 + split * v1);
        }

        for (uint32_t c = 0; c < channels; ++c)
        {
            mLines[c][kShiftGrainA].Push(echo[c]);
            mLines[c][kShiftGrainB].Push(echo[c]);
            float y = mLowPass.Process(mHighPass.Process(shifted[c], c), c);
            // The loop settles on a floor near 1e-35 instead of reaching zero: end the tail.
            if (std::fabs(y) < kShiftSilence)
                y = 0.0f;
            outputs[c][i] = y;
            mLines[c][kShiftEcho].Push(inputs[c][i] + mFeedbackGain * y);
        }
    }
    return true;
}

} // namespace Orvessa::dsp
