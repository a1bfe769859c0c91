#include "engine/effects/Resampler.h"

#include "engine/effects/OversamplingTables.h"

#include <algorithm>
#include <cstring>

namespace Orvessa::dsp {

namespace {

constexpr uint32_t kHistoryGuard = 4;

uint32_t RoundUp(uint32_t value, uint32_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

} // namespace

void Resampler::Init(uint32_t factor, int32_t mode, uint32_t blockCapacity)
{
    mLatency = 0;
    mNumerators.clear();
    mDenominators.clear();
    mUpStates.clear();
    mDownStates.clear();
    mScratch.Resize(0);
    mSectionCount = 0;
    mGain = 0.0f;
    mUpsamplingGain = 0.0f;
    mFir = Polyphase {};
    // A factor of 0 would divide by zero; past 32 the tables end.
    mFactor = std::clamp(factor, 1u, kMaxFactor);
    mMode = mode;
    const int32_t key = static_cast<int32_t>(mFactor);
    if (mode == kPolyphase)
    {
        const FirKernelTable& kernels = OversamplingFirKernels();
        const auto found = kernels.find(key);
        const std::vector<float>& kernel = found != kernels.end() ? *found->second : IdentityFirKernel();
        SetUpPolyphase(kernel, blockCapacity);
        mLatency = static_cast<int32_t>((kernel.size() - 1) / mFactor);
    }
    else if (mode == kRecursive)
    {
        const IirDesignTable& designs = OversamplingIirDesigns();
        const auto found = designs.find(key);
        const IirFilterDesign& design = found != designs.end() ? *found->second : DefaultIirDesign();
        mScratch.Resize(mFactor);
        mSectionCount = static_cast<uint32_t>(design.sectionCount);
        mGain = design.gain;
        mLatency = design.latency;
        mUpsamplingGain = static_cast<float>(mFactor) * mGain;
        for (uint32_t s = 0; s < mSectionCount; ++s)
        {
            mNumerators.push_back(design.numerators[s]);
            mDenominators.emplace_back(design.denominators[2 * s], design.denominators[2 * s + 1]);
            mUpStates.emplace_back(0.0f, 0.0f);
            mDownStates.emplace_back(0.0f, 0.0f);
        }
    }
}

void Resampler::SetUpPolyphase(const std::vector<float>& kernel, uint32_t capacity)
{
    Polyphase& fir = mFir;
    const uint32_t factor = mFactor;
    const auto length = static_cast<uint32_t>(kernel.size());
    // Calls longer than the capacity are cut into pieces of it, so at least one sample must fit.
    fir.capacity = std::max(capacity, 1u);
    fir.factor = factor;
    fir.paddedLength = RoundUp(std::max(length, 4u), factor);
    const uint32_t phaseLength = fir.paddedLength / factor;
    const uint32_t blocks = (phaseLength + 3) / 4;
    fir.subFilters.assign(factor, std::vector<float>(static_cast<size_t>(blocks) * 4, 0.0f));
    for (uint32_t k = 0; k < length; ++k)
    {
        const uint32_t m = k / factor;
        fir.subFilters[k % factor][(m / 4) * 4 + 3 - m % 4] = kernel[k];
    }
    // The last block of a phase may reach up to three samples before the kept history; its taps
    // there are zero, and the guard keeps the reads inside the buffer.
    fir.upHistory.Resize(kHistoryGuard + fir.paddedLength + fir.capacity);
    fir.interpolationGain = static_cast<float>(factor);
    fir.decimationLength = RoundUp(length, 4);
    fir.decimationKept = fir.decimationLength - 1;
    fir.decimationKernel.Resize(fir.decimationLength);
    for (uint32_t r = 0; r < length; ++r)
        fir.decimationKernel[fir.decimationLength - length + r] = kernel[length - 1 - r];
    fir.downHistory.Resize(static_cast<size_t>(fir.decimationLength) + static_cast<size_t>(fir.capacity) * factor - 1);
}

void Resampler::ClearState() noexcept
{
    for (StatePair& state : mUpStates)
        state = { 0.0f, 0.0f };
    for (StatePair& state : mDownStates)
        state = { 0.0f, 0.0f };
    std::fill(mFir.upHistory.begin(), mFir.upHistory.end(), 0.0f);
    std::fill(mFir.downHistory.begin(), mFir.downHistory.end(), 0.0f);
}

// Transposed direct form II sections with b0 = b2 = 1, each feeding the next.
float Resampler::RunSections(std::vector<StatePair>& states, float x) const noexcept
{
    for (uint32_t s = 0; s < mSectionCount; ++s)
    {
        StatePair& state = states[s];
        const float a1 = mDenominators[s].first;
        const float a2 = mDenominators[s].second;
        const float y = x + state.first;
        state.first = mNumerators[s] * x + state.second - a1 * y;
        state.second = x - a2 * y;
        x = y;
    }
    return x;
}

void Resampler::Upsample(const float* in, uint32_t count, float* out) noexcept
{
    const uint32_t factor = mFactor;
    if (mMode == kPolyphase)
    {
        UpsamplePolyphase(in, count, out);
        return;
    }
    std::fill(out, out + static_cast<size_t>(count) * factor, 0.0f);
    if (mMode != kRecursive)
        return;
    for (uint32_t i = 0; i < count; ++i)
        out[i * factor] = mUpsamplingGain * in[i];
    for (uint32_t i = 0; i < count * factor; ++i)
        out[i] = RunSections(mUpStates, out[i]);
}

void Resampler::Downsample(const float* in, uint32_t count, float* out) noexcept
{
    const uint32_t factor = mFactor;
    if (mMode == kPolyphase)
    {
        DownsamplePolyphase(in, count, out);
        return;
    }
    if (mMode != kRecursive)
    {
        std::fill(out, out + count, 0.0f);
        return;
    }
    float* group = mScratch.data();
    for (uint32_t i = 0; i < count; ++i)
    {
        for (uint32_t j = 0; j < factor; ++j)
            group[j] = RunSections(mDownStates, mGain * in[i * factor + j]);
        // The group's first sample is the one that lands on the base-rate grid.
        out[i] = group[0];
    }
}

void Resampler::UpsamplePolyphase(const float* in, uint32_t count, float* out) noexcept
{
    Polyphase& fir = mFir;
    const uint32_t factor = fir.factor;
    const uint32_t kept = fir.paddedLength;
    float* history = fir.upHistory.data() + kHistoryGuard;
    while (count > 0)
    {
        const uint32_t n = std::min(count, fir.capacity);
        std::memcpy(history + kept, in, n * sizeof(float));
        for (uint32_t i = 0; i < n; ++i)
        {
            // Block b multiplies x[i - 4b - 3] .. x[i - 4b].
            const float* newest = history + kept + i - 3;
            for (uint32_t j = 0; j < factor; ++j)
            {
                const std::vector<float>& taps = fir.subFilters[j];
                float sum[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
                for (size_t b = 0; b < taps.size(); b += 4)
                {
                    const float* x = newest - b;
                    for (uint32_t s = 0; s < 4; ++s)
                        sum[s] += taps[b + s] * x[s];
                }
                out[i * factor + j] = fir.interpolationGain * ((sum[0] + sum[1]) + (sum[2] + sum[3]));
            }
        }
        std::memmove(history, history + n, kept * sizeof(float));
        in += n;
        out += static_cast<size_t>(n) * factor;
        count -= n;
    }
}

void Resampler::DownsamplePolyphase(const float* in, uint32_t count, float* out) noexcept
{
    Polyphase& fir = mFir;
    const uint32_t factor = fir.factor;
    const uint32_t kept = fir.decimationKept;
    const uint32_t length = fir.decimationLength;
    float* history = fir.downHistory.data();
    const float* kernel = fir.decimationKernel.data();
    while (count > 0)
    {
        const uint32_t n = std::min(count, fir.capacity);
        std::memcpy(history + kept, in, static_cast<size_t>(n) * factor * sizeof(float));
        for (uint32_t i = 0; i < n; ++i)
        {
            const float* window = history + static_cast<size_t>(i) * factor;
            float sum[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
            for (uint32_t r = 0; r < length; r += 4)
                for (uint32_t s = 0; s < 4; ++s)
                    sum[s] += kernel[r + s] * window[r + s];
            out[i] = (sum[0] + sum[1]) + (sum[2] + sum[3]);
        }
        std::memmove(history, history + static_cast<size_t>(n) * factor, kept * sizeof(float));
        in += static_cast<size_t>(n) * factor;
        out += n;
        count -= n;
    }
}

} // namespace Orvessa::dsp
