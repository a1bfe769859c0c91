#pragma once
// The base of an instrument: the main module container over all of its modules, plus what every
// instrument needs around them: the master gain with a smoothed ramp, the output meter for the
// editor, the output packet queues, the preset-loading and panic handling, the tuning-master
// poll and the block protocol that the processor adapter drives. The product supplies the voice
// work through the hooks at the end.

#include "engine/framework/AlignedFloatVector.h"
#include "engine/framework/BlockSpec.h"
#include "engine/framework/ModuleContainer.h"
#include "engine/framework/Smoother.h"
#include "engine/framework/SmootherLPF.h"
#include "engine/interface/ProcessorInterface.h"
#include "engine/processor/IMtsClient.h"
#include "engine/processor/DigitalPPMN.h"
#include "processorsdk/tools/OutputPacketManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>

namespace Orvessa::Processor {

template <typename... Modules>
class SynthProcessor : public dsp::ModuleContainer<Modules...>
{
    using Container = dsp::ModuleContainer<Modules...>;

public:
    // Positions of the own parameters this base reads or writes, after the module parameters.
    static constexpr uint32_t kPanic = 5;
    static constexpr uint32_t kPresetLoading = 6;
    static constexpr uint32_t kGuiVisible = 7;
    static constexpr uint32_t kMasterVolume = 8;
    static constexpr uint32_t kMtsHasMaster = 13;
    static constexpr uint32_t kVuLevelLeft = 15;
    static constexpr uint32_t kVuLevelRight = 16;

    // The master gain settles within this time after a volume change.
    static constexpr double kGainTime = 0.005;

    // No inputs, a stereo output and an empty name, so own parameters go by their names alone.
    SynthProcessor() : Container(std::string(), 0, 2) {}
    // One tuple of constructor arguments per module, in declaration order.
    template <typename... Arguments>
    explicit SynthProcessor(std::piecewise_construct_t, Arguments&&... moduleArguments)
        : Container(std::string(), 0, 2, std::piecewise_construct, std::forward<Arguments>(moduleArguments)...)
    {
    }
    // The tuning client goes first: it deregisters from a library the other members do not use.
    ~SynthProcessor() override { mMtsClient.reset(); }

    // The container's routing, then the panic and the end of a preset load.
    bool SetParameterValue(uint32_t id, float normalized) override
    {
        const bool known = Container::SetParameterValue(id, normalized);
        const uint32_t first = this->GetOwnParameterStart();
        if (!known || id < first)
            return known;
        const uint32_t own = id - first;
        if (own == kPanic && normalized >= 0.5f)
        {
            this->SetActive(true);
            OnPanic();
        }
        else if (own == kPresetLoading)
        {
            mPresetLoading = this->mParams[kPresetLoading].GetNormalizedValue() >= 0.5f;
            if (!mPresetLoading)
            {
                this->SetActive(false);
                mPresetLoaded = true;
            }
            OnPresetLoading(mPresetLoading);
        }
        return true;
    }

    void PrepareToPlay(uint32_t blockSize, float sampleRate) override
    {
        mMasterGain.mSampleRate = sampleRate;
        mMasterGain.UpdateCoefficients();
        mGainBuffer.Resize((static_cast<size_t>(blockSize) + 3) / 4 * 4);
        mGainBuffer.ShrinkToFit();
        mMeter.PrepareToPlay(blockSize, sampleRate);
        mMeter.ResetState(true);
        MarkMeterReset(true);
        OnPrepareToPlay(blockSize, sampleRate);
    }

    void ResetState(bool flag) override
    {
        const double gain = MasterVolumeGain();
        mMasterGain.mTarget = gain;
        mMasterGain.mCurrent = gain;
        mMeter.ResetState(flag);
        MarkMeterReset(flag);
        OnResetState(flag);
    }

    bool PrepareBlock(BlockSpec& block) override
    {
        if (OwnChanged(kGuiVisible))
            mGuiVisible = this->mParams[kGuiVisible].GetNormalizedValue() >= 0.5f;
        if (OwnChanged(kMasterVolume))
        {
            const double gain = MasterVolumeGain();
            // A NaN volume is no change: the gain would otherwise never settle again.
            if (!dsp::EqualOrUnordered(gain, mMasterGain.mTarget))
            {
                mMasterGain.mTarget = gain;
                mMasterGain.mThreshold = std::max(gain * 1e-12, 1e-20);
            }
        }
        if (mMtsClient != nullptr && HasOwn(kMtsHasMaster))
            SetOwnNormalized(kMtsHasMaster, mMtsClient->HasMaster() ? 1.0f : 0.0f);
        return UpdateControls(block);
    }

    bool ProcessBlock(BlockSpec& block) override
    {
        const uint32_t result = RenderVoices(block);
        if (block.outputCount >= 2 && block.outputs != nullptr)
            ApplyMasterGain(block.outputs[0], block.outputs[1], block.frameCount);
        if (block.transportFlag != 0 || mPresetLoading || !mPresetLoaded || !mGuiVisible)
            return result != 0;
        RunMeter(block);
        return result != 0;
    }

    // --- product hooks ---------------------------------------------------------------------------

    virtual void OnPrepareToPlay(uint32_t blockSize, float sampleRate) = 0;
    virtual void OnResetState(bool flag) = 0;
    // Renders the instrument into the block's outputs; the result is ProcessBlock's.
    virtual uint32_t RenderVoices(BlockSpec& block) = 0;
    // The per-block control update; false skips the rendering of the block.
    virtual bool UpdateControls(BlockSpec& block) = 0;
    virtual void OnPanic() {}
    virtual void OnPresetLoading(bool loading) {}
    // Asked by nobody in this engine; the product answers true.
    virtual bool ProductQueryA() { return false; }
    // The data block of a data parameter: size in bytes and where it is; (0, null) for none.
    virtual std::pair<uint32_t, const void*> GetParameterData(uint32_t id) const { return { 0u, nullptr }; }

    // Notes the instrument's own note lists lost since the last call: keys refused outright, and
    // the times a full list of held notes dropped its oldest quarter. Off the audio thread.
    struct SLostNotes
    {
        uint32_t refused = 0;
        uint32_t trims = 0;
    };
    virtual SLostNotes TakeLostNotes() { return {}; }

    // --- for the adapter and the product ------------------------------------------------------------

    OutputPacketManager<ParameterPacket>& ValuePackets() { return mValuePackets; }
    OutputPacketManager<DataPacket>& DataPackets() { return mDataPackets; }

    bool IsPresetLoaded() const { return mPresetLoaded; }
    bool IsPresetLoading() const { return mPresetLoading; }
    bool IsGuiVisible() const { return mGuiVisible; }
    const dsp::SmootherLPF& MasterGain() const { return mMasterGain; }
    const dsp::DigitalPPMN<2>& Meter() const { return mMeter; }

protected:
    // Set by the product when it registered a tuning client; released with the synth.
    std::unique_ptr<IMtsClient> mMtsClient;

private:
    bool HasOwn(uint32_t j) const { return j < this->mParams.size(); }
    bool OwnChanged(uint32_t j) const { return HasOwn(j) && j < this->mDirty.size() && this->mDirty[j] != 0; }

    // The own record takes the value as its newer, normalised one, without raising its flag.
    void SetOwnNormalized(uint32_t j, float normalized)
    {
        this->mParams[j].SetNormalizedValue(normalized);
    }

    // 10^(v/20) for the master volume v in decibels; unity when the product has no such parameter.
    double MasterVolumeGain()
    {
        if (!HasOwn(kMasterVolume))
            return 1.0;
        const double decibels = this->mParams[kMasterVolume].GetPlainValue();
        return std::exp2(decibels * static_cast<double>(0.1660964f));
    }

    void MarkMeterReset(bool markChanged)
    {
        mMeter.mJustReset = true;
        if (markChanged)
        {
            std::fill(mMeter.mDirty.begin(), mMeter.mDirty.end(), uint8_t { 1 });
            mMeter.mAnyDirty = true;
        }
    }

    void ApplyMasterGain(float* left, float* right, uint32_t frames)
    {
        if (left == nullptr || right == nullptr)
            return;
        // Whole groups of four, never more than the prepared gain buffer holds.
        const uint32_t scaled = std::min<uint32_t>(frames, static_cast<uint32_t>(mGainBuffer.size())) & ~3u;
        if (mMasterGain.mCurrent == mMasterGain.mTarget)
        {
            const float gain = static_cast<float>(mMasterGain.mCurrent);
            if (gain == 1.0f)
                return;
            for (uint32_t i = 0; i < scaled; ++i)
            {
                left[i] = gain == 0.0f ? 0.0f : left[i] * gain;
                right[i] = gain == 0.0f ? 0.0f : right[i] * gain;
            }
            return;
        }
        // A block too short for one group of four keeps the gain where it is.
        if (scaled < 4)
            return;

        const double decay = 1.0 - mMasterGain.mCoef;
        const double target = mMasterGain.mTarget;
        const double snap = decay < 1.0 ? mMasterGain.mThreshold * decay / (1.0 - decay) : 0.0;
        // Deviation from the target at samples 4g+1 .. 4g+4, advanced by decay^4 per group.
        double deviation[4];
        double step = decay;
        for (double& d : deviation)
        {
            d = (mMasterGain.mCurrent - target) * step;
            step *= decay;
        }
        float* gains = mGainBuffer.data();
        double last = mMasterGain.mCurrent;
        for (uint32_t i = 0; i < scaled; i += 4)
        {
            for (uint32_t k = 0; k < 4; ++k)
            {
                last = std::fabs(deviation[k]) < snap ? target : target + deviation[k];
                gains[i + k] = static_cast<float>(last);
                deviation[k] *= mMasterGain.mCoef4;
            }
        }
        mMasterGain.mCurrent = last;
        for (uint32_t i = 0; i < scaled; ++i)
        {
            left[i] *= gains[i];
            right[i] *= gains[i];
        }
    }

    // The meter runs as a sub-block over the synth's outputs and publishes its levels as the
    // VU parameters.
    void RunMeter(const BlockSpec& block)
    {
        BlockSpec meterBlock = block;
        meterBlock.inputs = block.outputs;
        meterBlock.inputCount = block.outputCount;
        meterBlock.outputs = nullptr;
        meterBlock.outputCount = 0;
        if (mMeter.PrepareBlock(meterBlock) && meterBlock.inputCount <= mMeter.mNumInputs
            && meterBlock.outputCount <= mMeter.mNumOutputs)
        {
            mMeter.ProcessBlock(meterBlock);
            mMeter.mJustReset = false;
            mMeter.SetDirty(false);
        }
        if (HasOwn(kVuLevelLeft))
            SetOwnNormalized(kVuLevelLeft, mMeter.GetParameterValue(0));
        if (HasOwn(kVuLevelRight))
            SetOwnNormalized(kVuLevelRight, mMeter.GetParameterValue(1));
    }

    bool mPresetLoaded = false;
    bool mPresetLoading = false;
    bool mGuiVisible = false;
    OutputPacketManager<ParameterPacket> mValuePackets;
    OutputPacketManager<DataPacket> mDataPackets;
    dsp::SmootherLPF mMasterGain { kGainTime };
    AlignedFloatVector mGainBuffer;
    dsp::DigitalPPMN<2> mMeter;
};

} // namespace Orvessa::Processor
