#pragma once
// N per-voice copies of one module presented as a single module with one parameter set: every
// parameter write reaches all copies, the copies' channels sit side by side in voice order, and
// fixed per-voice dispersion values are written into chosen parameters of the copies.

#include "engine/framework/Module.h"
#include "engine/framework/ModuleForwarding.h"
#include "engine/framework/ModuleParam.h"
#include "engine/framework/ParameterFlags.h"
#include "engine/framework/TableDisperser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Orvessa::engine {

enum class ClonerMode : uint32_t
{
    // The copies always run per voice.
    PolyOnly = 0,
    // Per voice, or copy 0 alone as one shared instance on an extra channel group (mIsPoly).
    MonoOrPoly = 1,
};

// A parameter of the copied module that receives one value per copy from an owned disperser.
struct DispersionSlot
{
    uint32_t paramIndex = 0;
    std::unique_ptr<TableDisperser> disperser;
};

// The voices to render in a block: count indices at voices.
struct VoiceList
{
    uint32_t count = 0;
    const uint32_t* voices = nullptr;
};

// MirroredCount default: the cloner mirrors every parameter of the copied module.
inline constexpr uint32_t kAllParameters = 0xFFFFFFFFu;

// MirroredCount limits the copied module's parameters that the cloner mirrors and forwards to
// the first ones (0 for a module whose only parameter is a placeholder nobody sets).
template <typename T, uint32_t N, ClonerMode Mode, uint32_t DispersedCount, uint32_t MirroredCount = kAllParameters>
class ModuleCloner : public dsp::Module
{
    static_assert(N > 0, "a cloner holds at least one copy");
    static_assert(DispersedCount <= 4, "at most four dispersion slots");

public:
    using DispersionSlots = std::array<DispersionSlot, DispersedCount>;
    static constexpr uint32_t kCopyCount = N;
    static constexpr ClonerMode kMode = Mode;
    static constexpr uint32_t kDispersedCount = DispersedCount;
    // Channel groups: one per copy, and the shared group last when the cloner can run mono.
    static constexpr uint32_t kGroupCount = Mode == ClonerMode::MonoOrPoly ? N + 1 : N;
    // The count when the cloner is built without extra parameters, where the copied type fixes its own.
    static constexpr uint32_t StaticParameterCount()
        requires dsp::StaticallyCounted<T>
    {
        return std::min(MirroredCount, dsp::StaticParameterCountOf<T>()) + DispersedCount;
    }

    explicit ModuleCloner(std::string name, DispersionSlots&& slots = {})
        : ModuleCloner(std::move(name), std::move(slots), std::vector<dsp::ModuleParam> {})
    {
    }

    // extraParameters follow the copied module's parameters and are never forwarded to copies.
    ModuleCloner(std::string name, DispersionSlots&& slots, std::vector<dsp::ModuleParam>&& extraParameters)
        : dsp::Module(std::move(name), 0, 0)
        , mIsPoly(true)
        , mDispersion(std::move(slots))
    {
        const uint32_t copied = CopyParameterCount();
        mParams.reserve(copied + extraParameters.size() + DispersedCount);
        for (uint32_t i = 0; i < copied; ++i)
        {
            const dsp::ModuleParam* record = dsp::ParameterRecordOf(mVoices[0], i);
            mParams.push_back(record != nullptr ? *record : dsp::ModuleParam());
        }
        for (dsp::ModuleParam& extra : extraParameters)
            mParams.push_back(std::move(extra));
        for (uint32_t s = 1; s <= DispersedCount; ++s)
            mParams.push_back(dsp::ModuleParam::InitStepped("DispersionSeed" + std::to_string(s), 100, 0.0f, 1.0f));
        mDirty.assign(mParams.size(), 0);

        mNumInputs = kGroupCount * mVoices[0].mNumInputs;
        mNumOutputs = kGroupCount * mVoices[0].mNumOutputs;

        for (DispersionSlot& slot : mDispersion)
        {
            if (slot.disperser != nullptr && slot.disperser->IsEmpty())
                slot.disperser->Resize(N);
        }
        for (uint32_t s = 0; s < DispersedCount; ++s)
            ApplyDispersion(s);
    }

    ~ModuleCloner() override = default;
    ModuleCloner(const ModuleCloner&) = delete;
    ModuleCloner& operator=(const ModuleCloner&) = delete;

    uint32_t GetParameterCount() const { return static_cast<uint32_t>(mParams.size()); }
    dsp::ModuleParam* GetParameterRecord(uint32_t index) { return index < mParams.size() ? &mParams[index] : nullptr; }
    // The copy of voice v, or null past the last copy.
    T* GetClone(uint32_t voice) { return voice < N ? &mVoices[voice] : nullptr; }

    void SetSampleRate(uint32_t maxBlockSize, float sampleRate) override
    {
        for (T& copy : mVoices)
            copy.SetSampleRate(maxBlockSize, sampleRate);
        PrepareToPlay(maxBlockSize, sampleRate);
        ResetState(true);
        mJustReset = true;
        std::fill(mDirty.begin(), mDirty.end(), 1);
    }

    void Reset() override
    {
        for (T& copy : mVoices)
            copy.Reset();
    }

    void SetActive(bool flag) override
    {
        for (T& copy : mVoices)
            copy.SetActive(flag);
        ResetState(flag);
        mJustReset = true;
        if (flag)
            std::fill(mDirty.begin(), mDirty.end(), 1);
    }

    bool SetParameterValue(uint32_t index, float normalized) override
    {
        if (index >= mParams.size())
            return false;
        if (index < CopyParameterCount())
        {
            for (T& copy : mVoices)
                copy.SetParameterValue(index, normalized);
        }
        dsp::ModuleParam& record = mParams[index];
        if (mDirty[index] == 0 && dsp::ValueDiffers(normalized, record.GetNormalizedValue()))
            mDirty[index] = 1;
        if (IsSeed(index) && mDirty[index] != 0)
            Reseed(index, record.NormalizedToPlain(normalized));
        record.SetNormalizedValue(normalized);
        return true;
    }

    // Not a virtual slot: the container's plain-value dispatch calls it directly.
    bool SetParameterPlainValue(uint32_t index, float plain)
    {
        if (index >= mParams.size())
            return false;
        if (index < CopyParameterCount())
        {
            for (T& copy : mVoices)
                dsp::ForwardPlainValue(copy, index, plain);
        }
        dsp::ModuleParam& record = mParams[index];
        // Unlike a unit module, the conversion for the comparison stays cached in the record.
        if (mDirty[index] == 0 && dsp::ValueDiffers(plain, record.GetPlainValue()))
            mDirty[index] = 1;
        if (IsSeed(index) && mDirty[index] != 0)
            Reseed(index, plain);
        record.SetPlainValue(plain);
        return true;
    }

    // 0.0 past the last parameter.
    float GetParameterValue(uint32_t index) override
    {
        return index < mParams.size() ? mParams[index].GetNormalizedValue() : 0.0f;
    }

    // Writes nothing past the last parameter.
    void GetParameterName(uint32_t index, dsp::ParamNameWriter& out) const override
    {
        if (index >= mParams.size())
            return;
        if (!mName.empty())
        {
            out.Append(mName);
            out.Append("_");
        }
        if (index < CopyParameterCount())
            mVoices[0].GetParameterName(index, out);
        else
            out.Append(mParams[index].mName);
    }

    void PrepareToPlay(uint32_t, float) override {}
    void ResetState(bool) override {}
    bool PrepareBlock(BlockSpec&) override { return true; }

    // The cloner's own flags only: each copy is cleared when it renders.
    void SetDirty(bool flag) override { std::fill(mDirty.begin(), mDirty.end(), flag ? 1 : 0); }

    bool ProcessBlock(BlockSpec& block) override
    {
        if (Mode == ClonerMode::MonoOrPoly && !mIsPoly)
            return RunShared(block);
        if (!HasExactChannels(block))
            return false;
        bool result = true;
        for (uint32_t i = 0; i < N; ++i)
            result = RunCopy(i, block, i) && result;
        return result;
    }

    // Renders only the listed copies (voice indices of N or more are skipped), or copy 0 alone on
    // the shared group while a MonoOrPoly cloner runs mono, and ends the cloner's block: it
    // prepares itself before and clears its own flags after. A block with more channels than the
    // cloner runs nothing and keeps the flags; one with fewer runs no copy but ends the block.
    void ProcessVoices(BlockSpec& block, const VoiceList& voices)
    {
        if (!PrepareBlock(block) || block.inputCount > mNumInputs || block.outputCount > mNumOutputs)
            return;
        if (Mode == ClonerMode::MonoOrPoly && !mIsPoly)
            RunShared(block);
        else if (HasExactChannels(block))
            RunListed(block, voices);
        mJustReset = false;
        SetDirty(false);
    }

    // Re-shape parameter index of every copy (below the copied module's count) and of the
    // cloner's own record, and mark it changed everywhere. False, with nothing changed, for an
    // index past the last parameter.
    bool SetParameterStepped(uint32_t index, uint32_t count, float first, float step)
    {
        if (index >= mParams.size())
            return false;
        if (index < CopyParameterCount())
        {
            for (T& copy : mVoices)
                dsp::ForwardSetStepped(copy, index, count, first, step);
        }
        mParams[index].SetStepped(count, first, step);
        mDirty[index] = 1;
        return true;
    }

    // As SetParameterStepped with a new mapping; a mapping the factory refuses changes nothing
    // on any copy and returns false.
    bool SetParameterContinuous(uint32_t index, int32_t mappingCode, bool flipped, float min, float max, float order,
        float center)
    {
        if (index >= mParams.size() || !dsp::CanBuildMapping(mappingCode, min, max, order, center))
            return false;
        if (index < CopyParameterCount())
        {
            for (T& copy : mVoices)
                dsp::ForwardSetContinuous(copy, index, mappingCode, flipped, min, max, order, center);
        }
        if (!mParams[index].SetContinuous(mappingCode, flipped, min, max, order, center))
            return false;
        mDirty[index] = 1;
        return true;
    }

    // A new kind, range and mapping for one parameter, as SetParameterContinuous (the copies
    // carry only the copied module's parameters); a refused mapping changes nothing.
    void RerangeParameter(uint32_t index, int32_t kind, bool reversed, float min, float max, float coefficient1,
        float coefficient2)
    {
        SetParameterContinuous(index, kind, reversed, min, max, coefficient1, coefficient2);
    }

    // The cloner's parameter set: the copied module's, then any added by a derived class, then
    // the DispersedCount seeds ("DispersionSeed1" ...).
    std::vector<dsp::ModuleParam> mParams;
    std::vector<uint8_t> mDirty;
    // Copy i serves voice i.
    std::array<T, N> mVoices;
    // Read only by a MonoOrPoly cloner; written by its owner between blocks.
    bool mIsPoly;
    DispersionSlots mDispersion;

private:
    uint32_t CopyParameterCount() const { return std::min(MirroredCount, dsp::ParameterCountOf(mVoices[0])); }

    bool IsSeed(uint32_t index) const
    {
        return DispersedCount > 0 && index < mParams.size() && index >= mParams.size() - DispersedCount;
    }

    // A seed changed: the slot's disperser hears the seed, then its values go to the copies again.
    void Reseed(uint32_t index, float seedValue)
    {
        const uint32_t slot = index - static_cast<uint32_t>(mParams.size() - DispersedCount);
        // A seed re-shaped to another range must still convert without overflow.
        uint32_t seed = 0;
        if (seedValue >= 1.0f)
            seed = seedValue < 4294967040.0f ? static_cast<uint32_t>(seedValue) : 4294967040u;
        if (mDispersion[slot].disperser != nullptr)
            mDispersion[slot].disperser->Update(seed);
        ApplyDispersion(slot);
    }

    void ApplyDispersion(uint32_t slot)
    {
        const DispersionSlot& entry = mDispersion[slot];
        // Any parameter of the copies, mirrored or not.
        if (entry.paramIndex >= dsp::ParameterCountOf(mVoices[0]))
            return;
        for (uint32_t j = 0; j < N; ++j)
        {
            const float value = entry.disperser != nullptr ? entry.disperser->Value(j) : 0.0f;
            dsp::ForwardPlainValue(mVoices[j], entry.paramIndex, value);
        }
    }

    bool HasExactChannels(const BlockSpec& block) const
    {
        return block.inputCount == mNumInputs && block.outputCount == mNumOutputs;
    }

    // The block as copy `copy` sees it on channel group `group`.
    BlockSpec ViewOf(const BlockSpec& block, uint32_t group) const
    {
        BlockSpec view = block;
        const uint32_t inputs = mVoices[0].mNumInputs;
        const uint32_t outputs = mVoices[0].mNumOutputs;
        view.inputs = block.inputs != nullptr ? block.inputs + group * inputs : nullptr;
        view.outputs = block.outputs != nullptr ? block.outputs + group * outputs : nullptr;
        view.inputCount = inputs;
        view.outputCount = outputs;
        return view;
    }

    // Prepares and renders one copy as an owner does: a copy that declines the block, or whose
    // view has more channels than it, is skipped and keeps its flags.
    bool RunCopy(uint32_t copyIndex, const BlockSpec& block, uint32_t group)
    {
        T& copy = mVoices[copyIndex];
        BlockSpec view = ViewOf(block, group);
        if (!copy.PrepareBlock(view) || view.inputCount > copy.mNumInputs || view.outputCount > copy.mNumOutputs)
            return false;
        const bool result = copy.ProcessBlock(view);
        copy.mJustReset = false;
        copy.SetDirty(false);
        return result;
    }

    // Copy 0 on the shared group N, which must lie inside the block's channel lists.
    bool RunShared(const BlockSpec& block)
    {
        if (block.inputCount < mNumInputs || block.outputCount < mNumOutputs)
            return false;
        return RunCopy(0, block, N);
    }

    void RunListed(const BlockSpec& block, const VoiceList& voices)
    {
        if (voices.voices == nullptr)
            return;
        for (uint32_t k = 0; k < voices.count; ++k)
        {
            const uint32_t voice = voices.voices[k];
            if (voice < N)
                RunCopy(voice, block, voice);
        }
    }
};

} // namespace Orvessa::engine
