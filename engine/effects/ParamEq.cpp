#include "engine/effects/ParamEq.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/effects/PassInput.h"
#include "engine/framework/BlockChannels.h"
#include "engine/framework/SampleRate.h"
#include "engine/framework/ScopedDenormalFlush.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Orvessa::dsp {

namespace {

constexpr float kEqPi = 3.1415927f;
// 10^(dB / 40) is 2^(dB × kQuarterDecibelToLog2): the square root of the band's gain factor.
constexpr float kQuarterDecibelToLog2 = 0.0830482f;
// The highest normalised band frequency: tan(pi f) stays positive and finite below one half.
constexpr float kHighestNormalizedFrequency = 0.49f;

ModuleParam EqLinear(std::string name, float min, float max, float plain)
{
    ModuleParam record = ModuleParam::InitContinuous(std::move(name), MappingTools::kCodeLinear, false, min, max, 1.0f, 0.5f);
    record.SetPlainValue(plain);
    return record;
}

} // namespace

template <uint32_t Bands>
ParamEq<Bands>::ParamEq(std::string name)
    : UnitModule(std::move(name), kInputCount, 2, kParamCount)
{
    AddParameter(ModuleParam::InitStepped("Stereo", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitLinear("Scale"));
    AddParameter(ModuleParam::InitLinear("SmoothOn"));
    for (uint32_t b = 1; b <= Bands; ++b)
        AddParameter(ModuleParam::InitStepped("On" + std::to_string(b), 2, 0.0f, 1.0f));
    for (uint32_t b = 1; b <= Bands; ++b)
        AddParameter(ModuleParam::InitStepped("Mode" + std::to_string(b), kBandTypeCount, 0.0f, 1.0f));
    for (uint32_t b = 1; b <= Bands; ++b)
        AddParameter(EqLinear("Gain" + std::to_string(b), -20.0f, 20.0f, -20.0f));
    for (uint32_t b = 1; b <= Bands; ++b)
        AddParameter(EqLinear("Cutoff" + std::to_string(b), 20.0f, 20000.0f, 20.0f));
    for (uint32_t b = 1; b <= Bands; ++b)
        AddParameter(EqLinear("Q" + std::to_string(b), 0.1f, 20.0f, 0.1f));
    for (uint32_t b = 0; b < Bands; ++b)
    {
        mGainSmoothers[b].mTime = 0.02;
        mFrequencySmoothers[b].mTime = 0.02;
        mQSmoothers[b].mTime = 0.05;
    }
    SetParameterValue(kStereo, 1.0f);
}

template <uint32_t Bands>
void ParamEq<Bands>::PrepareToPlay(uint32_t maxBlockSize, float sampleRate)
{
    const float rate = dsp::UsableSampleRate(sampleRate);
    mInverseSampleRate = 1.0f / rate;
    mMaxFrames = std::max(maxBlockSize, 1u);
    mInverseMaxFrames = 1.0f / static_cast<float>(mMaxFrames);
    const size_t stride = LaneStride(mMaxFrames);
    mBuffers.AssignZeros(stride * kCoefficientCount * Bands);
    for (uint32_t b = 0; b < Bands; ++b)
    {
        Band& band = mBands[b];
        for (uint32_t k = 0; k < kCoefficientCount; ++k)
        {
            band.buffers[k] = mBuffers.data() + (static_cast<size_t>(b) * kCoefficientCount + k) * stride;
            band.holdsRamp[k] = true;
        }
    }
    for (auto* list : { &mGainSmoothers, &mFrequencySmoothers, &mQSmoothers })
        for (SmootherLPF& smoother : *list)
        {
            smoother.mSampleRate = rate;
            smoother.mSamplesPerUpdate = mMaxFrames;
            smoother.UpdateCoefficients();
        }
}

template <uint32_t Bands>
void ParamEq<Bands>::ClearBand(Band& band)
{
    band.s1 = {};
    band.s2 = {};
    band.jump = true;
}

template <uint32_t Bands>
void ParamEq<Bands>::ResetState(bool)
{
    for (Band& band : mBands)
        ClearBand(band);
}

template <uint32_t Bands>
void ParamEq<Bands>::UpdateBand(Band& band, int32_t type, float gain, float frequency, float inverseQ)
{
    const bool typeChanged = !band.typeValid || band.type != type;
    const bool frequencyChanged = !band.frequencyValid || band.frequency != frequency;
    if (typeChanged)
    {
        band.type = type;
        band.typeValid = true;
        ClearBand(band);
    }
    if (typeChanged || frequencyChanged)
    {
        band.frequency = frequency;
        band.frequencyValid = true;
        band.g0 = std::tan(kEqPi * std::min(frequency, kHighestNormalizedFrequency));
    }
    band.gain = gain;
    band.gainValid = true;
    band.inverseQ = inverseQ;
    band.inverseQValid = true;

    const float a = gain;
    const float q = inverseQ;
    float shelf = 1.0f;
    float r = 0.5f * q;
    float lp = 0.0f, bp = 0.0f, hp = 0.0f;
    switch (type)
    {
    case kLowPass:
        lp = 1.0f;
        break;
    case kBandPass:
        bp = 1.0f;
        break;
    case kHighPass:
        hp = 1.0f;
        break;
    case kLowShelf:
        shelf = 1.0f / std::sqrt(a);
        lp = a * a, bp = q * a, hp = 1.0f;
        break;
    case kBell:
        r = q / (2.0f * a);
        lp = 1.0f, bp = q * a, hp = 1.0f;
        break;
    default: // high shelf
        shelf = std::sqrt(a);
        lp = 1.0f, bp = q * a, hp = a * a;
        break;
    }
    band.shelf = shelf;
    const float g = band.g0 * shelf;
    band.target[kR] = r;
    band.target[kG] = g;
    band.target[kLpMix] = lp;
    band.target[kBpMix] = bp;
    band.target[kHpMix] = hp;
    band.target[kD] = 1.0f / ((2.0f * r + g) * g + 1.0f);
    if (band.jump)
    {
        band.current = band.target;
        band.holdsRamp.fill(true);
        band.jump = false;
    }
}

template <uint32_t Bands>
void ParamEq<Bands>::RenderRamps(Band& band)
{
    const uint32_t n = mMaxFrames;
    bool ramped[kD] = {};
    for (uint32_t k = 0; k < kD; ++k)
    {
        float* out = band.buffers[k];
        const float from = band.current[k];
        const float to = band.target[k];
        if (to != from)
        {
            const float step = (to - from) * mInverseMaxFrames;
            for (uint32_t i = 0; i < n; ++i)
                out[i] = from + static_cast<float>(i) * step;
            band.current[k] = to;
            ramped[k] = true;
        }
        else if (band.holdsRamp[k])
        {
            std::fill(out, out + n, to);
        }
    }
    const bool shapeRamped = ramped[kR] || ramped[kG];
    const bool shapeHeldRamp = band.holdsRamp[kR] || band.holdsRamp[kG] || band.holdsRamp[kD];
    float* d = band.buffers[kD];
    if (shapeRamped)
    {
        const float* r = band.buffers[kR];
        const float* g = band.buffers[kG];
        for (uint32_t i = 0; i < n; ++i)
            d[i] = 1.0f / ((2.0f * r[i] + g[i]) * g[i] + 1.0f);
    }
    else if (shapeHeldRamp)
    {
        std::fill(d, d + n, band.target[kD]);
    }
    band.current[kD] = band.target[kD];
    for (uint32_t k = 0; k < kD; ++k)
        band.holdsRamp[k] = ramped[k];
    band.holdsRamp[kD] = shapeRamped;
}

template <uint32_t Bands>
bool ParamEq<Bands>::PrepareBlock(BlockSpec& block)
{
    if (Dirty(kStereo))
    {
        mStereo = mParams[kStereo].GetNormalizedValue() > 0.5f;
        for (Band& band : mBands)
            ClearBand(band);
    }
    mScale = mParams[kScale].GetModulatedValue(block, kScaleInput);
    if (Dirty(kSmoothOn))
        mSmoothing = mParams[kSmoothOn].GetPlainValue() > 0.5f;

    const float inverseRate = mInverseSampleRate;
    auto gainFactor = [this](float db) { return std::exp2(db * mScale * kQuarterDecibelToLog2); };
    if (mJustReset)
    {
        for (uint32_t b = 0; b < Bands; ++b)
        {
            mGainSmoothers[b].SetValue(gainFactor(mParams[kGain1 + b].GetModulatedValue(block, kGainInput1 + b)));
            mFrequencySmoothers[b].SetValue(mParams[kCutoff1 + b].GetModulatedValue(block, kCutoffInput1 + b) * inverseRate);
            mQSmoothers[b].SetValue(1.0f / mParams[kQ1 + b].GetModulatedValue(block, kQInput1 + b));
        }
    }

    for (uint32_t b = 0; b < Bands; ++b)
    {
        Band& band = mBands[b];
        if (Dirty(kOn1 + b))
        {
            mActive[b] = mParams[kOn1 + b].GetNormalizedValue() > 0.5f;
            ClearBand(band);
        }
        const bool modeChanged = Dirty(kMode1 + b);
        if (modeChanged)
        {
            // The index is clamped to the six types, whatever plain value was stored.
            const float plain = mParams[kMode1 + b].GetPlainValue();
            mTypes[b] = plain >= 0.0f ? static_cast<int32_t>(std::min(plain, static_cast<float>(kBandTypeCount - 1))) : 0;
        }
        const int32_t type = mTypes[b];
        float gain = 0.0f;
        if (type >= kLowShelf)
            gain = gainFactor(mParams[kGain1 + b].GetModulatedValue(block, kGainInput1 + b));
        float frequency = mParams[kCutoff1 + b].GetModulatedValue(block, kCutoffInput1 + b) * inverseRate;
        float inverseQ = 1.0f / mParams[kQ1 + b].GetModulatedValue(block, kQInput1 + b);
        if (mSmoothing)
        {
            if (modeChanged)
                mGainSmoothers[b].SetValue(gain);
            else
                mGainSmoothers[b].SetTarget(gain);
            mFrequencySmoothers[b].SetTarget(frequency);
            mQSmoothers[b].SetTarget(inverseQ);
            gain = mGainSmoothers[b].Next();
            frequency = mFrequencySmoothers[b].Next();
            inverseQ = mQSmoothers[b].Next();
        }
        UpdateBand(band, type, gain, frequency, inverseQ);
        RenderRamps(band);
    }
    return true;
}

template <uint32_t Bands>
bool ParamEq<Bands>::ProcessBlock(BlockSpec& block)
{
    const StereoInputs inputs = StereoInputsOrPassOn(block, mMaxFrames);
    if (inputs.left == nullptr)
        return true;
    const ScopedDenormalFlush flushDenormals;
    const uint32_t frames = block.frameCount;
    float* out[2] = { block.outputs[0], OutputChannel(block, 1) };
    if (out[0] == nullptr)
        return true;
    const uint32_t channels = mStereo && out[1] != nullptr ? 2u : 1u;
    const float* source[2] = { inputs.left, inputs.right };
    bool first = true;
    for (uint32_t b = 0; b < Bands; ++b)
    {
        if (!mActive[b])
            continue;
        Band& band = mBands[b];
        const float* r = band.buffers[kR];
        const float* g = band.buffers[kG];
        const float* d = band.buffers[kD];
        const float* lpMix = band.buffers[kLpMix];
        const float* bpMix = band.buffers[kBpMix];
        const float* hpMix = band.buffers[kHpMix];
        for (uint32_t c = 0; c < channels; ++c)
        {
            const float* x = first ? source[c] : out[c];
            float* y = out[c];
            float s1 = band.s1[c];
            float s2 = band.s2[c];
            for (uint32_t i = 0; i < frames; ++i)
            {
                const float hp = (x[i] - (2.0f * r[i] + g[i]) * s1 - s2) * d[i];
                const float bp = s1 + g[i] * hp;
                s1 = bp + g[i] * hp;
                const float lp = s2 + g[i] * bp;
                s2 = lp + g[i] * bp;
                y[i] = hpMix[i] * hp + bpMix[i] * bp + lpMix[i] * lp;
            }
            band.s1[c] = s1;
            band.s2[c] = s2;
        }
        first = false;
    }
    if (first)
        for (uint32_t c = 0; c < channels; ++c)
            if (out[c] != source[c])
                std::copy(source[c], source[c] + frames, out[c]);
    return true;
}

template class ParamEq<5>;

} // namespace Orvessa::dsp
