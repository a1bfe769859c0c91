#pragma once
// The switch among alternative modules: owns one of each, runs the one "ModuleType" chooses, and
// wraps it in a bypass mix (at once or crossfaded over 50 ms, to the input or to silence) and a
// fade out and in (25 ms each) when the choice changes. S input channels are shared by every
// alternative; the further channels an alternative declares are private to it, handed out in
// alternative order from channel S on. O output channels are mixed and faded.

#include "engine/effects/PassInput.h"
#include "engine/framework/AlignedFloatVector.h"
#include "engine/framework/ModuleContainer.h"
#include "engine/framework/ModuleParam.h"
#include "engine/framework/RunChild.h"
#include "engine/framework/SmootherSRL.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Orvessa::engine {

template <uint32_t S, uint32_t O, typename... Alternatives>
class ModuleVariant : public dsp::ModuleContainer<Alternatives...>
{
    using Base = dsp::ModuleContainer<Alternatives...>;

public:
    static constexpr uint32_t kAlternativeCount = static_cast<uint32_t>(sizeof...(Alternatives));
    static constexpr uint32_t kSharedInputs = S;
    static constexpr uint32_t kMixedOutputs = O;
    static constexpr float kBypassFadeSeconds = 0.05f;
    static constexpr float kModuleChangeFadeSeconds = 0.025f;

    // Own parameters, in the order they follow the alternatives' parameters.
    enum EVariantParam : uint32_t
    {
        kModuleType = 0,
        kBypass,
        kCopyOnBypass,
        kCrossfadeOnBypass,
        kFadeOnModuleChange,
        kVariantParamCount
    };

    // Every alternative by its default constructor.
    ModuleVariant(std::string name, uint32_t numInputs, uint32_t numOutputs)
        : Base(std::move(name), numInputs, numOutputs)
    {
        Build();
    }

    // One tuple of constructor arguments per alternative, as for ModuleContainer.
    template <typename... Arguments>
        requires(sizeof...(Arguments) == sizeof...(Alternatives))
    ModuleVariant(std::string name, uint32_t numInputs, uint32_t numOutputs, std::piecewise_construct_t,
        Arguments&&... alternativeArguments)
        : Base(std::move(name), numInputs, numOutputs, std::piecewise_construct,
              std::forward<Arguments>(alternativeArguments)...)
    {
        Build();
    }

    // The input channels a block must carry: the shared ones and every private one.
    uint32_t GetRequiredInputCount() const { return mRequiredInputs; }
    // Where alternative k's private channels begin.
    uint32_t GetPrivateInputStart(uint32_t k) const { return k < kAlternativeCount ? mPrivateStart[k] : 0; }
    uint64_t GetCurrentModule() const { return mCurrentModule; }
    // The container index of an own parameter.
    uint32_t OwnId(uint32_t ownIndex) const { return this->GetOwnParameterStart() + ownIndex; }

    const dsp::SmootherSRL& GetBypassGain() const { return mBypassGain; }
    const dsp::SmootherSRL& GetModuleChangeGain() const { return mModuleChangeGain; }

    void SetActive(bool flag) override
    {
        ApplySelectionRule();
        ActivateAlternative(mCurrentModule, flag);
        this->ResetState(flag);
        this->mJustReset = true;
        if (flag)
            Base::SetDirty(true);
    }

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override
    {
        PrepareGain(mBypassGain, kBypassFadeSeconds, sampleRate, 0.0f);
        PrepareGain(mModuleChangeGain, kModuleChangeFadeSeconds, sampleRate, 1.0f);
        mCurrentModule = ChosenModule();
        mBlockSize = maxBlockSize;
        const size_t stride = LaneStride(maxBlockSize);
        const size_t previous = mGainRamps.size();
        mGainRamps.Resize(2 * stride);
        if (mGainRamps.size() < previous)
            mGainRamps.ShrinkToFit();
        mRampStride = stride;
    }

    void ResetState(bool) override
    {
        const float bypassGain = !IsOn(kCrossfadeOnBypass) ? 0.0f : (Plain(kBypass) >= 0.5f ? 0.0f : 1.0f);
        mBypassGain.SetValue(bypassGain);
        mModuleChangeGain.SetValue(1.0f);
        mCurrentModule = ChosenModule();
    }

    bool PrepareBlock(BlockSpec&) override
    {
        const bool fadeOn = IsOn(kFadeOnModuleChange);
        if (this->mDirty[kFadeOnModuleChange] && !fadeOn)
        {
            mModuleChangeGain.SetValue(1.0f);
            mCurrentModule = ChosenModule();
        }
        const bool typeChanged = this->mDirty[kModuleType] != 0;
        if (typeChanged || (this->mDirty[kBypass] && Plain(kBypass) < 0.5f))
        {
            const uint64_t old = mCurrentModule;
            const uint64_t chosen = ChosenModule();
            if (typeChanged && chosen != old)
            {
                if (!fadeOn)
                {
                    mCurrentModule = chosen;
                    mModuleChangeGain.SetTarget(1.0f);
                }
                else
                {
                    mModuleChangeGain.SetTarget(0.0f);
                }
            }
            // The newcomer, or the alternative back from bypass, starts from a clean state.
            if (!this->mJustReset || chosen != old)
                ActivateAlternative(chosen, false);
        }
        if (IsOn(kCrossfadeOnBypass) && this->mDirty[kBypass])
            mBypassGain.SetTarget(Plain(kBypass) <= 0.5f ? 1.0f : 0.0f);
        else if (this->mDirty[kCrossfadeOnBypass] && Plain(kCrossfadeOnBypass) < 0.5f)
            mBypassGain.SetValue(0.0f);
        return true;
    }

    bool ProcessBlock(BlockSpec& block) override
    {
        // A block the variant cannot serve passes its input on rather than leaving the outputs
        // as they were.
        if (block.inputCount < mRequiredInputs || block.frameCount > mBlockSize)
        {
            PassInput(block);
            return false;
        }
        const bool bypassMoving = !Resting(mBypassGain);
        if (bypassMoving || IsOn(kBypass))
        {
            // The alternative runs while any of it is heard: during the crossfade, and (only
            // after an odd sequence of settings) at a bypass gain that rests above 0, which
            // would otherwise mix in whatever the outputs held.
            if (bypassMoving || mBypassGain.mCurrent != 0.0f)
                RunCurrentAlternative(block);
            ApplyBypassMix(block);
            return true;
        }
        return RunCurrentAlternative(block);
    }

protected:
    // SetActive on one alternative only; an index past the last does nothing.
    void ActivateAlternative(uint64_t k, bool flag)
    {
        VisitAlternative(k, [&](dsp::Module& alternative, uint32_t) { alternative.SetActive(flag); });
    }

    // The alternative "ModuleType" names: its plain value truncated, past the last when the
    // value lies outside the list.
    uint64_t ChosenModule()
    {
        const float plain = this->mParams[kModuleType].GetPlainValue();
        if (!(plain >= 0.0f && plain < static_cast<float>(kAlternativeCount)))
            return kAlternativeCount;
        return static_cast<uint64_t>(plain);
    }

    // A change of choice is taken at once without a fade; with one, only at the switch.
    void ApplySelectionRule()
    {
        const uint64_t chosen = ChosenModule();
        if (chosen != mCurrentModule && !IsOn(kFadeOnModuleChange))
            mCurrentModule = chosen;
    }

    float Plain(uint32_t ownIndex) { return this->mParams[ownIndex].GetPlainValue(); }
    bool IsOn(uint32_t ownIndex) { return Plain(ownIndex) > 0.5f; }
    static bool Resting(const dsp::SmootherSRL& gain) { return !(gain.mCurrent < gain.mTarget || gain.mCurrent > gain.mTarget); }

    bool RunCurrentAlternative(BlockSpec& block)
    {
        ApplySelectionRule();
        if (mCurrentModule >= kAlternativeCount)
        {
            PassInput(block);
            return false;
        }
        return RunAlternative(mCurrentModule, block);
    }

    dsp::SmootherSRL mBypassGain { kBypassFadeSeconds };
    dsp::SmootherSRL mModuleChangeGain { kModuleChangeFadeSeconds };
    uint32_t mBlockSize = 0;
    uint64_t mCurrentModule = 0;

private:
    void Build()
    {
        this->AddParameter(dsp::ModuleParam::InitStepped("ModuleType", kAlternativeCount, 0.0f, 1.0f));
        for (const char* name : { "Bypass", "CopyOnBypass", "CrossfadeOnBypass", "FadeOnModuleChange" })
            this->AddParameter(dsp::ModuleParam::InitStepped(name, 2, 0.0f, 1.0f));
        uint32_t next = S;
        uint32_t k = 0;
        size_t pointers = 0;
        this->ForEachChild([&](dsp::Module& alternative) {
            mDeclaredInputs[k] = alternative.mNumInputs;
            mPrivateStart[k] = next;
            mPointerStart[k] = pointers;
            next += alternative.mNumInputs > S ? alternative.mNumInputs - S : 0;
            pointers += alternative.mNumInputs;
            ++k;
        });
        mRequiredInputs = next;
        mAlternativeInputs.assign(pointers, nullptr);
        mBypassGain.SetValue(0.0f);
        mModuleChangeGain.SetValue(0.0f);
    }

    static void PrepareGain(dsp::SmootherSRL& gain, float seconds, float sampleRate, float value)
    {
        gain.mTime = seconds;
        gain.mSamplesPerUpdate = 1;
        gain.mRange = 1.0f;
        gain.mSampleRate = sampleRate;
        gain.UpdateCoefficients();
        gain.SetValue(value);
    }

    template <typename Visitor>
    void VisitAlternative(uint64_t k, Visitor&& visitor)
    {
        VisitAlternativeImpl(k, visitor, std::make_index_sequence<sizeof...(Alternatives)> {});
    }
    template <typename Visitor, std::size_t... Is>
    void VisitAlternativeImpl(uint64_t k, Visitor& visitor, std::index_sequence<Is...>)
    {
        static_cast<void>(((k == Is ? (visitor(this->template GetChild<Is>(), static_cast<uint32_t>(Is)), true) : false) || ...));
    }

    bool RunAlternative(uint64_t k, BlockSpec& block)
    {
        bool result = false;
        VisitAlternative(k, [&](dsp::Module& alternative, uint32_t index) {
            const uint32_t declared = mDeclaredInputs[index];
            float** inputs = mAlternativeInputs.data() + mPointerStart[index];
            const uint32_t shared = std::min(declared, S);
            for (uint32_t c = 0; c < shared; ++c)
                inputs[c] = block.inputs[c];
            for (uint32_t c = shared; c < declared; ++c)
                inputs[c] = block.inputs[mPrivateStart[index] + (c - shared)];
            BlockSpec own = block;
            own.inputs = declared > 0 ? inputs : nullptr;
            own.inputCount = declared;
            const dsp::ChildRun run = dsp::RunChild(alternative, own);
            // A skipped alternative leaves no stale output behind.
            if (!run.ran)
                PassInput(block);
            result = run.result;
        });
        if (IsOn(kFadeOnModuleChange) && !Resting(mModuleChangeGain))
        {
            float* ramp = mGainRamps.data() + mRampStride;
            mModuleChangeGain.FillBlock(ramp, block.frameCount);
            for (uint32_t c = 0; c < O && c < block.outputCount; ++c)
                if (float* out = block.outputs[c]; out != nullptr)
                    for (uint32_t i = 0; i < block.frameCount; ++i)
                        out[i] *= ramp[i];
            if (mModuleChangeGain.mCurrent == 0.0f && mModuleChangeGain.mTarget == 0.0f)
            {
                mCurrentModule = ChosenModule();
                mModuleChangeGain.SetTarget(1.0f);
            }
        }
        return result;
    }

    // The audio pair as it came in, or silence where an input is missing.
    static void PassInput(BlockSpec& block) { dsp::PassInput(block, O); }

    void ApplyBypassMix(BlockSpec& block)
    {
        const bool copy = IsOn(kCopyOnBypass);
        const uint32_t n = block.frameCount;
        const bool resting = Resting(mBypassGain);
        const float g = mBypassGain.mCurrent;
        const float* ramp = mGainRamps.data();
        if (!resting)
            mBypassGain.FillBlock(mGainRamps.data(), n);
        for (uint32_t c = 0; c < O && c < block.outputCount; ++c)
        {
            float* out = block.outputs[c];
            if (out == nullptr)
                continue;
            const float* in = c < block.inputCount ? block.inputs[c] : nullptr;
            if (resting && g == 1.0f)
                continue;
            if (!copy || in == nullptr)
            {
                if (resting && g == 0.0f)
                    std::fill(out, out + n, 0.0f);
                else
                    for (uint32_t i = 0; i < n; ++i)
                        out[i] *= resting ? g : ramp[i];
            }
            else if (resting)
            {
                if (g == 0.0f)
                {
                    if (in != out)
                        std::copy(in, in + n, out);
                }
                else
                {
                    for (uint32_t i = 0; i < n; ++i)
                        out[i] = out[i] * g + in[i] * (1.0f - g);
                }
            }
            else
            {
                for (uint32_t i = 0; i < n; ++i)
                    out[i] = (out[i] - in[i]) * ramp[i] + in[i];
            }
        }
    }

    AlignedFloatVector mGainRamps;
    size_t mRampStride = 0;
    uint32_t mRequiredInputs = S;
    std::array<uint32_t, sizeof...(Alternatives)> mDeclaredInputs {};
    std::array<uint32_t, sizeof...(Alternatives)> mPrivateStart {};
    std::array<size_t, sizeof...(Alternatives)> mPointerStart {};
    // The input lists handed to the alternatives, one run of pointers each.
    std::vector<float*> mAlternativeInputs;
};

} // namespace Orvessa::engine
