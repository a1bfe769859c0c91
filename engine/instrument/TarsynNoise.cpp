#include "engine/instrument/TarsynNoise.h"

#include "engine/instrument/InstanceSeed.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Orvessa::Processor {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kTwoPowMinus31 = 4.656612873077393e-10f;
// fs / 96000: the level is set so that a 96 kHz render peaks at 1.
constexpr float kLevelPerHertz = 1.0416667e-05f;
// 2^(0.0830482 G) = 10^(G / 40).
constexpr float kDbToShelfExponent = 0.0830482f;
// 2 pi * 69.5 Hz.
constexpr float kOnePoleOmega = 436.6814f;
constexpr float kOnePoleGain = 0.89285713f;
constexpr float kOnePoleZero = 0.12f;
constexpr float kLimit = 0.5f;

const std::vector<std::string>& ParameterNames()
{
    static const std::vector<std::string> names { std::string() };
    return names;
}

} // namespace

TarsynNoise::TarsynNoise(std::string name)
    : UnitModule(std::move(name), 0, 2, ParameterNames())
    , mRandom(NextInstanceSeed())
    , mFilters {
        { EFilterType::kLowpass, 3000.0f, 0.8f, 0.0f },
        { EFilterType::kLowShelf, 175.0f, 0.45f, 10.49f },
        { EFilterType::kLowpass, 21950.0f, 0.72f, 0.0f },
        { EFilterType::kLowShelf, 40.0f, 0.7f, -20.49f },
    }
{
}

void TarsynNoise::Design(Biquad& filter) const
{
    if (filter.type == EFilterType::kLowpass)
    {
        const float w = mTwoPiOverSampleRate * filter.frequency;
        const float alpha = std::sin(w) / (2.0f * filter.q);
        const float n = 1.0f / (1.0f + alpha);
        const float cosW = std::cos(w);
        filter.b0 = (1.0f - cosW) * n / 2.0f;
        filter.b2 = filter.b0;
        filter.b1 = (1.0f - cosW) * n;
        filter.a1 = -2.0f * cosW * n;
        filter.a2 = (1.0f - alpha) * n;
        return;
    }
    const float a = std::exp2(kDbToShelfExponent * filter.gainDb);
    const float w = mTwoPiOverSampleRate * (filter.frequency * mShelfFrequencyScale);
    const float cosW = std::cos(w);
    const float beta = 2.0f * std::sqrt(a) * std::sin(w) / (2.0f * filter.q);
    const float n = 1.0f / ((a + 1.0f) + (a - 1.0f) * cosW + beta);
    filter.b0 = a * ((a + 1.0f) - (a - 1.0f) * cosW + beta) * n;
    filter.b1 = 2.0f * a * ((a - 1.0f) - (a + 1.0f) * cosW) * n;
    filter.b2 = a * ((a + 1.0f) - (a - 1.0f) * cosW - beta) * n;
    filter.a1 = -2.0f * ((a - 1.0f) + (a + 1.0f) * cosW) * n;
    filter.a2 = ((a + 1.0f) + (a - 1.0f) * cosW - beta) * n;
}

void TarsynNoise::PrepareToPlay(uint32_t, float sampleRate)
{
    mPrepared = sampleRate > 0.0f && std::isfinite(sampleRate);
    if (!mPrepared)
        return;
    mSampleRate = sampleRate;
    mInverseSampleRate = 1.0f / sampleRate;
    mTwoPiOverSampleRate = kTwoPi / sampleRate;
    mOutputGain = std::sqrt(sampleRate * kLevelPerHertz);
    for (Biquad& filter : mFilters)
        Design(filter);
    mPoleK = std::exp(-kOnePoleOmega / sampleRate);
    mGainL = kOnePoleGain * (1.0f - mPoleK);
    mZeroGainL = kOnePoleZero * mGainL;
    ResetState(true);
}

void TarsynNoise::ResetState(bool)
{
    for (Biquad& filter : mFilters)
        filter.x1 = filter.x2 = filter.y1 = filter.y2 = 0.0f;
    mPreviousInput = 0.0f;
    mPreviousOutput = 0.0f;
}

bool TarsynNoise::PrepareBlock(BlockSpec&)
{
    return true;
}

bool TarsynNoise::ProcessBlock(BlockSpec& block)
{
    const uint32_t frames = block.frameCount;
    float* out0 = block.outputs != nullptr && block.outputCount > 0 ? block.outputs[0] : nullptr;
    float* out1 = block.outputs != nullptr && block.outputCount > 1 ? block.outputs[1] : nullptr;
    if (!mPrepared)
    {
        if (out0 != nullptr)
            std::fill(out0, out0 + frames, 0.0f);
        if (out1 != nullptr)
            std::fill(out1, out1 + frames, 0.0f);
        return false;
    }

    const float scale = 2.0f * mOutputGain;
    for (uint32_t n = 0; n < frames; ++n)
    {
        float y = static_cast<float>(mRandom.Next()) * kTwoPowMinus31 - 1.0f;
        for (Biquad& f : mFilters)
        {
            const float x = y;
            y = f.b0 * x + f.b1 * f.x1 + f.b2 * f.x2 - f.a1 * f.y1 - f.a2 * f.y2;
            f.x2 = f.x1;
            f.x1 = x;
            f.y2 = f.y1;
            f.y1 = y;
        }
        const float coloured = std::clamp(y, -kLimit, kLimit) * scale;
        const float low = mPoleK * mPreviousOutput + mZeroGainL * mPreviousInput + mGainL * coloured;
        mPreviousInput = coloured;
        mPreviousOutput = low;
        if (out0 != nullptr)
            out0[n] = coloured;
        if (out1 != nullptr)
            out1[n] = low;
    }
    return true;
}

} // namespace Orvessa::Processor
