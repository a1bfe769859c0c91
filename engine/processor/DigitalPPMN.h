#pragma once
// The output level meter the editor shows: a peak programme meter per input channel that rises
// at once to a new peak and falls by 20 dB in 1.7 s, publishing each channel's level (limited
// to 1) as the normalised value of its parameter "Level<channel>".

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/framework/Float4.h"
#include "engine/framework/UnitModule.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace Orvessa::dsp {

template <uint32_t Channels>
class DigitalPPMN : public UnitModule
{
    static_assert(Channels >= 1 && Channels <= 4, "the channels share one four-lane vector");

public:
    // ln 10 / 1.7: the fall rate, per second, of 20 dB in 1.7 s.
    static constexpr float kFallRate = 1.3544618f;

    DigitalPPMN() : UnitModule("DigitalPPM", Channels, 0, Parameters()) {}

    void PrepareToPlay(uint32_t, float sampleRate) override
    {
        // A rate that is no positive number would divide by zero: the meter then holds.
        const bool usable = sampleRate > 0.0f && std::isfinite(sampleRate);
        const float weight = usable ? kFallRate / sampleRate : 0.0f;
        for (uint32_t lane = 0; lane < 4; ++lane)
        {
            mWeight[lane] = weight;
            mNegativeFall[lane] = -std::exp(-weight);
        }
    }

    void ResetState(bool) override
    {
        std::fill(std::begin(mLevel), std::end(mLevel), 0.0f);
    }

    bool PrepareBlock(BlockSpec&) override { return true; }

    bool ProcessBlock(BlockSpec& block) override
    {
        // Channels the block does not carry read silence.
        static constexpr float kSilence = 0.0f;
        const float* source[4] = { &kSilence, &kSilence, &kSilence, &kSilence };
        uint32_t stride[4] = { 0, 0, 0, 0 };
        const uint32_t present = block.inputs != nullptr ? std::min(block.inputCount, Channels) : 0;
        for (uint32_t c = 0; c < present; ++c)
        {
            if (block.inputs[c] != nullptr)
            {
                source[c] = block.inputs[c];
                stride[c] = 1;
            }
        }

        const Float4 weight = Load4(mWeight);
        const Float4 negativeFall = Load4(mNegativeFall);
        const Float4 largest = Splat4(FLT_MAX);
        const Float4 fullScale = Splat4(1.0f);
        Float4 level = Load4(mLevel);
        for (uint32_t i = 0; i < block.frameCount; ++i)
        {
            Float4 x = Abs4(Float4 { source[0][i * stride[0]], source[1][i * stride[1]], source[2][i * stride[2]],
                source[3][i * stride[3]] });
            // A NaN or infinite sample counts as full scale: it would otherwise hold the level
            // at NaN or infinity for good.
            x = Select4(x <= largest, x, fullScale);
            // level x e^-a + a x, the fall factor being kept negated.
            const Float4 falling = weight * x - level * negativeFall;
            level = Select4(level < x, x, falling);
        }
        Store4(mLevel, level);

        for (uint32_t c = 0; c < Channels; ++c)
        {
            // Far below anything shown, and before the decay reaches denormal numbers.
            if (mLevel[c] < 1e-30f)
                mLevel[c] = 0.0f;
            mParams[c].SetNormalizedValue(std::clamp(mLevel[c], 0.0f, 1.0f));
        }
        return true;
    }

    // Per lane: the input weight a = kFallRate / sample rate, the fall factor e^-a kept
    // negated, and the level (not limited to 1: a peak above full scale falls from where it was).
    alignas(16) float mWeight[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    alignas(16) float mNegativeFall[4] = { -1.0f, -1.0f, -1.0f, -1.0f };
    alignas(16) float mLevel[4] = { 0.0f, 0.0f, 0.0f, 0.0f };

private:
    static std::vector<ModuleParam> Parameters()
    {
        std::vector<ModuleParam> parameters;
        for (uint32_t channel = 1; channel <= Channels; ++channel)
        {
            parameters.push_back(
                ModuleParam::InitContinuous("Level" + std::to_string(channel), MappingTools::kCodeLinear, false, 0.0f, 1.0f, 1.0f, 0.5f));
        }
        return parameters;
    }
};

} // namespace Orvessa::dsp
