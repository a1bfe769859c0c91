#include "engine/instrument/TarsynNoise.h"

#include "engine/framework/FiniteMath.h"
#include "engine/framework/Float4.h"

#include "engine/instrument/InstanceSeed.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

namespace Orvessa::Processor {

namespace {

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
    static const std::vector<std::string> names(TarsynNoise::kParamCount);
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
    mTwoPiOverSampleRate = dsp::kTwoPi / sampleRate;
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

    // The four filters run side by side, one per lane, each a sample behind the one before it:
    // lane k filters sample t - k, so no filter waits on the others within a step. A lane outside
    // the block keeps its memories, while the pipeline fills and drains at the block's ends. Each
    // lane's arithmetic is that of the filter run on its own.
    const Biquad* f = mFilters;
    const Float4 b0 { f[0].b0, f[1].b0, f[2].b0, f[3].b0 };
    const Float4 b1 { f[0].b1, f[1].b1, f[2].b1, f[3].b1 };
    const Float4 b2 { f[0].b2, f[1].b2, f[2].b2, f[3].b2 };
    const Float4 a1 { f[0].a1, f[1].a1, f[2].a1, f[3].a1 };
    const Float4 a2 { f[0].a2, f[1].a2, f[2].a2, f[3].a2 };
    Float4 x1 { f[0].x1, f[1].x1, f[2].x1, f[3].x1 };
    Float4 x2 { f[0].x2, f[1].x2, f[2].x2, f[3].x2 };
    Float4 y1 { f[0].y1, f[1].y1, f[2].y1, f[3].y1 };
    Float4 y2 { f[0].y2, f[1].y2, f[2].y2, f[3].y2 };
    Float4 y {};

    const float scale = 2.0f * mOutputGain;
    const auto finish = [&](uint32_t n, float filtered) {
        const float coloured = std::clamp(filtered, -kLimit, kLimit) * scale;
        const float low = mPoleK * mPreviousOutput + mZeroGainL * mPreviousInput + mGainL * coloured;
        mPreviousInput = coloured;
        mPreviousOutput = low;
        if (out0 != nullptr)
            out0[n] = coloured;
        if (out1 != nullptr)
            out1[n] = low;
    };
    const auto step = [&](uint32_t t, auto masked) {
        const float white = t < frames ? static_cast<float>(mRandom.Next()) * dsp::kTwoPowMinus31 - 1.0f : 0.0f;
        const Float4 x { white, y[0], y[1], y[2] };
        const Float4 next = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        if constexpr (decltype(masked)::value)
        {
            const auto lane = [&](uint32_t k) { return t >= k && t - k < frames ? -1 : 0; };
            const Mask4 valid { lane(0), lane(1), lane(2), lane(3) };
            x2 = Select4(valid, x1, x2);
            x1 = Select4(valid, x, x1);
            y2 = Select4(valid, y1, y2);
            y1 = Select4(valid, next, y1);
        }
        else
        {
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = next;
        }
        y = next;
        if (t >= kFilterCount - 1)
            finish(t - (kFilterCount - 1), next[kFilterCount - 1]);
    };
    constexpr uint32_t kFill = kFilterCount - 1;
    uint32_t t = 0;
    for (; t < kFill && t < frames + kFill; ++t)
        step(t, std::true_type {});
    for (; t < frames; ++t)
        step(t, std::false_type {});
    for (; t < frames + kFill; ++t)
        step(t, std::true_type {});

    for (uint32_t k = 0; k < kFilterCount; ++k)
    {
        mFilters[k].x1 = x1[k];
        mFilters[k].x2 = x2[k];
        mFilters[k].y1 = y1[k];
        mFilters[k].y2 = y2[k];
    }
    return true;
}

} // namespace Orvessa::Processor
