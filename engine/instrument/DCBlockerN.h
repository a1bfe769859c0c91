#pragma once
// First-order high-pass of N channels that removes the DC offset a circuit model leaves on its
// output: the bilinear transform of a 1 / (1 + 1 / (s tau)) section, without prewarping (the
// corner is a few hertz, where warping does not matter).

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/framework/Smoother.h"
#include "engine/framework/UnitModule.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace Orvessa::dsp {

template <uint32_t N>
class DCBlockerN : public UnitModule
{
public:
    static_assert(N >= 1, "a DC blocker needs a channel");

    static constexpr uint32_t kConfCutoff = 0;
    static constexpr float kMinCutoff = 1.0f;
    static constexpr float kMaxCutoff = 20.0f;
    static constexpr float kDefaultCutoff = 2.0f;

    explicit DCBlockerN(std::string name = std::string())
        : UnitModule(std::move(name), N, N, 1u)
    {
        AddParameter(ModuleParam::InitContinuous("ConfCutoff", MappingTools::kCodeLinear, false, kMinCutoff,
            kMaxCutoff, 0.0f, 0.0f));
        SetParameterPlainValue(kConfCutoff, kDefaultCutoff);
    }

    void PrepareToPlay(uint32_t, float sampleRate) override
    {
        mPrepared = sampleRate > 0.0f && std::isfinite(sampleRate);
        if (!mPrepared)
            return;
        mSampleRate = sampleRate;
        UpdateCoefficients();
        ClearState();
    }

    void ResetState(bool) override { ClearState(); }

    bool PrepareBlock(BlockSpec&) override
    {
        if (mDirty[kConfCutoff] != 0)
        {
            UpdateCoefficients();
            ClearState();
        }
        return true;
    }

    // In place is allowed: each frame reads its input before it writes its output.
    bool ProcessBlock(BlockSpec& block) override
    {
        if (block.outputs == nullptr)
            return true;
        const uint32_t frames = block.frameCount;
        for (uint32_t ch = 0; ch < N && ch < block.outputCount; ++ch)
        {
            float* out = block.outputs[ch];
            if (out == nullptr)
                continue;
            const float* in = block.inputs != nullptr && ch < block.inputCount ? block.inputs[ch] : nullptr;
            if (!mPrepared || in == nullptr)
            {
                // Nothing to filter yet: silence, and the state stays as it is.
                for (uint32_t i = 0; i < frames; ++i)
                    out[i] = 0.0f;
                continue;
            }
            float z = mState[ch];
            for (uint32_t i = 0; i < frames; ++i)
            {
                const float x = in[i];
                const float y = FlushDenormal(mB0 * x + z);
                z = mB1 * x - mA1 * y;
                out[i] = y;
            }
            mState[ch] = FlushDenormal(z);
        }
        return true;
    }

    float GetB0() const { return mB0; }
    float GetB1() const { return mB1; }
    float GetA1() const { return mA1; }

private:
    void UpdateCoefficients()
    {
        float cutoff = GetParameterPlainValue(kConfCutoff);
        // A plain value written directly may lie anywhere; the corner stays in its range.
        if (!(cutoff >= kMinCutoff))
            cutoff = kMinCutoff;
        if (cutoff > kMaxCutoff)
            cutoff = kMaxCutoff;
        mCutoff = cutoff;
        const double r = 2.0 * static_cast<double>(mSampleRate) / (2.0 * M_PI * static_cast<double>(mCutoff));
        const double d = 1.0 / (r + 1.0);
        mB0 = static_cast<float>(d * r);
        mB1 = static_cast<float>(-d * r);
        mA1 = static_cast<float>((1.0 - r) * d);
    }

    void ClearState()
    {
        for (float& z : mState)
            z = 0.0f;
    }

    float mSampleRate = 1.0f;
    float mCutoff = 1.0f;
    float mB0 = 0.0f;
    float mB1 = 0.0f;
    float mA1 = 0.0f;
    float mState[N] = {};
    bool mPrepared = false;
};

} // namespace Orvessa::dsp
