#pragma once
// The effects rack: three effect slots and the closing pass-through, run as a serial chain (with
// a send bus that a send-routed slot feeds) or in parallel (the average of the three slots), with
// an input gain that level-dependent effects see and that the output undoes, a master enable,
// and each slot's two modulation signals wired to the effect the slot runs.

#include "engine/effects/BypassedModule.h"
#include "engine/effects/FXVariant.h"
#include "engine/effects/OrderableBus.h"
#include "engine/framework/AlignedFloatVector.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Orvessa::Processor {

enum class FX9ContainerMode : int32_t
{
    kDefault = 0,
};

using FX9Bus = engine::OrderableBus<FXVariant, FXVariant, FXVariant, BypassedModule>;

template <FX9ContainerMode Mode, bool Flag>
class FX9Container : public FX9Bus
{
    static_assert(Mode == FX9ContainerMode::kDefault && !Flag, "the engine builds the rack in one configuration only");

public:
    enum EElement : uint8_t
    {
        kFX1 = 0,
        kFX2,
        kFX3,
        kFX4,
        kElements
    };

    // Own parameters, as own indices.
    enum EOwnParam : uint32_t
    {
        kRouting = 0,
        kEnable,
        kInGainCompensated,
        kOwnParamCount
    };

    static constexpr uint32_t kSlotCount = 3;
    static constexpr uint32_t kParamCount = kSlotCount * FXVariant::kParamCount + BypassedModule::kParamCount + kOwnParamCount;
    static constexpr uint32_t StaticParameterCount() { return kParamCount; }
    static constexpr uint32_t kInputCount = 8;
    static constexpr uint32_t kOutputCount = 2;

    // altDelayModRouting: a delay's second modulation signal goes to its channel 19, not 13.
    explicit FX9Container(bool altDelayModRouting);

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;

    FXVariant& Slot(uint32_t c);
    float GetInGain() const { return mInGain; }
    bool IsParallel() const { return mRouting != 0; }

protected:
    void ProcessElement(BlockSpec& block, uint8_t element, const float* const* inputs, float* const* outputs) override;

private:
    float* RackBuffer(size_t section) { return mRackBuffers.data() + section * mStride; }
    // Runs one element with the given channels; an element that does not run leaves its input
    // pair in its outputs rather than what they held.
    static void RunElement(dsp::Module& element, const BlockSpec& block, float** inputs, uint32_t inputCount,
        float* const* outputs, uint32_t outputCount);
    void WireSlotInputs(uint32_t c, uint64_t alternative, float* a, float* b);

    AlignedFloatVector mRackBuffers;
    bool mFirstElementPending = false;
    int32_t mRouting = 0;
    float mInGain = 1.0f;
    float mInvInGain = 1.0f;
    std::array<std::vector<float*>, kElements> mSlotInputs;
    bool mAltDelayModRouting;
};

extern template class FX9Container<FX9ContainerMode::kDefault, false>;

} // namespace Orvessa::Processor
