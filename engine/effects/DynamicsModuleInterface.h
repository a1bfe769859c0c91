#pragma once
// The skeleton the dynamics modules are written on: a container of small smoothers rather than
// child modules, with the switch "ConfOnlyComputeGain", parameters bound to smoother setters,
// and a block that asks the derived module only for a gain signal, which it then multiplies
// into the outputs (unless the switch is on).

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/framework/AlignedFloatVector.h"
#include "engine/effects/DynamicsTools.h"
#include "engine/framework/BlockChannels.h"
#include "engine/framework/ModuleContainer.h"
#include "engine/framework/ModuleParam.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace Orvessa::dsp {

template <typename... Smoothers>
class DynamicsModuleInterface : public ModuleContainer<>, public DynamicsTools
{
public:
    enum EBaseParam : uint32_t
    {
        kConfOnlyComputeGain = 0,
        kBaseParamCount
    };

    // A parameter bound to a smoother setter, with the float its setter takes second (the
    // derived module's sample rate).
    struct ParameterConnection
    {
        uint32_t paramId;
        SmootherAR* smoother;
        void (SmootherAR::*setter)(float, float);
        const float* second;

        void Invoke(float value) const { (smoother->*setter)(value, *second); }
    };

    DynamicsModuleInterface(std::string name, uint32_t numInputs, uint32_t numOutputs,
        std::vector<ModuleParam>&& derivedParameters)
        : ModuleContainer<>(std::move(name), numInputs, numOutputs)
    {
        AddParameter(ModuleParam::InitLinear("ConfOnlyComputeGain"));
        for (ModuleParam& record : derivedParameters)
            AddParameter(std::move(record));
    }

    void SetSampleRate(uint32_t maxBlockSize, float sampleRate) override
    {
        const ProcessingSpec spec = AdjustProcessingSpec(maxBlockSize, sampleRate);
        ForEachSmoother([&](auto& smoother) {
            if constexpr (requires { smoother.SetSampleRate(spec.sampleRate); })
                smoother.SetSampleRate(spec.sampleRate);
            else
                smoother.ClearState();
        });
        PrepareToPlay(spec.maxBlockSize, spec.sampleRate);
        ResetState(true);
        mJustReset = true;
        SetDirty(true);
    }

    void SetActive(bool flag) override
    {
        ForEachSmoother([](auto& smoother) { smoother.ClearState(); });
        ResetState(flag);
        mJustReset = true;
        if (flag)
            SetDirty(true);
    }

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) final { PrepareDynamics(maxBlockSize, sampleRate); }
    void ResetState(bool) final { ResetDynamics(); }

    bool PrepareBlock(BlockSpec& block) final
    {
        const bool result = UpdateDynamics(block);
        if (mDirty[kConfOnlyComputeGain] != 0)
            mOnlyComputeGain = mParams[kConfOnlyComputeGain].GetNormalizedValue() > 0.5f;
        for (const ParameterConnection& connection : mConnections)
            if (mDirty[connection.paramId] != 0)
                connection.Invoke(mParams[connection.paramId].GetPlainValue());
        return result;
    }

    bool ProcessBlock(BlockSpec& block) final
    {
        ComputeDynamics(block);
        if (!mOnlyComputeGain)
        {
            for (uint32_t c = 0; c < mGainChannels; ++c)
            {
                const float* in = InputChannel(block, c);
                float* out = OutputChannel(block, c);
                if (in == nullptr || out == nullptr)
                    continue;
                for (uint32_t k = 0; k < block.frameCount; ++k)
                    out[k] *= in[k];
            }
        }
        FinishDynamics(block);
        return true;
    }

    // The record kinds the dynamics modules declare: linear or exponential over a range, and
    // two-item switches.
    static ModuleParam Linear(const char* name, float min, float max)
    {
        return ModuleParam::InitContinuous(name, MappingTools::kCodeLinear, false, min, max, 1.0f, 0.5f);
    }
    static ModuleParam Exponential(const char* name, float min, float max, float curve)
    {
        return ModuleParam::InitContinuous(name, MappingTools::kCodeExp, false, min, max, curve, 0.5f);
    }
    static ModuleParam Switch(const char* name) { return ModuleParam::InitStepped(name, 2, 0.0f, 1.0f); }

    template <std::size_t I>
    auto& GetSmoother()
    {
        return std::get<I>(mSmoothers);
    }

    bool IsOnlyComputingGain() const { return mOnlyComputeGain; }

protected:
    virtual void PrepareDynamics(uint32_t blockSize, float sampleRate) = 0;
    virtual void ResetDynamics() = 0;
    virtual bool UpdateDynamics(BlockSpec& block) = 0;
    virtual void ComputeDynamics(BlockSpec& block) = 0;
    virtual void FinishDynamics(BlockSpec&) {}

    // Only derived constructors bind parameters; the bindings never change afterwards.
    void ConnectParameter(uint32_t paramId, SmootherAR& smoother, void (SmootherAR::*setter)(float, float),
        const float& second)
    {
        mConnections.push_back({ paramId, &smoother, setter, &second });
    }

    uint32_t mGainChannels = 2;

private:
    template <typename Visitor>
    void ForEachSmoother(Visitor&& visitor)
    {
        std::apply([&](auto&... smoother) { (visitor(smoother), ...); }, mSmoothers);
    }

    std::tuple<Smoothers...> mSmoothers;
    std::vector<ParameterConnection> mConnections;
    bool mOnlyComputeGain = false;
};

} // namespace Orvessa::dsp
