#include "engine/effects/FX9Container.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/effects/PassInput.h"
#include "engine/framework/RunChild.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <tuple>

namespace Orvessa::Processor {

using dsp::ModuleParam;

namespace {

constexpr float kThird = 0.33333334f;

// Where a slot's modulation signals A and B go for each alternative, and the private channels
// of that alternative that carry nothing.
struct SlotWiring
{
    uint32_t a;
    uint32_t b;
    std::initializer_list<uint32_t> none;
};

// b of the delay (alternative 2) is decided by the rack's flag.
const SlotWiring kWiring[] = {
    { 0, 0, {} },
    { 3, 6, { 4, 5, 7, 8, 9, 11 } },
    { 12, 19, { 14, 15, 16, 17, 18 } },
    { 20, 21, { 22, 23, 24, 25 } },
    { 28, 29, { 30, 31, 32, 33, 34, 35, 36 } },
    { 37, 39, { 38 } },
    { 40, 41, {} },
    { 42, 43, { 44 } },
    { 45, 46, { 47, 48 } },
    { 49, 52, { 50, 51 } },
    { 55, 57, { 56, 58, 59, 60, 61, 62 } },
    { 63, 64, { 65 } },
    { 71, 72, { 73 } },
    { 74, 75, { 76, 77, 78, 79 } },
    { 91, 90, {} },
    { 93, 94, { 95, 96, 97, 98 } },
    { 99, 100, {} },
};

// A tail scaled down by the output gain must not land among the denormals.
float Scaled(float x, float gain)
{
    const float y = x * gain;
    return std::fabs(y) < FLT_MIN ? 0.0f : y;
}

const float* InputOf(const BlockSpec& block, uint32_t channel)
{
    return block.inputs != nullptr && channel < block.inputCount ? block.inputs[channel] : nullptr;
}

} // namespace

template <FX9ContainerMode Mode, bool Flag>
FX9Container<Mode, Flag>::FX9Container(bool altDelayModRouting)
    : FX9Bus(std::string(), kInputCount, kOutputCount, std::piecewise_construct, std::forward_as_tuple("FX1"),
          std::forward_as_tuple("FX2"), std::forward_as_tuple("FX3"), std::forward_as_tuple("FX4"))
    , mAltDelayModRouting(altDelayModRouting)
{
    AddParameter(ModuleParam::InitStepped("FX_Routing", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("FX_Enable", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitContinuous("__FX_InGainCompensated", MappingTools::kCodeLinear, false, -40.0f, 40.0f,
        1.0f, 0.5f));
    mParams[kInGainCompensated].SetPlainValue(0.0f);
    for (std::vector<float*>& inputs : mSlotInputs)
        inputs.assign(FXVariant::kInputCount, nullptr);
}

template <FX9ContainerMode Mode, bool Flag>
FXVariant& FX9Container<Mode, Flag>::Slot(uint32_t c)
{
    switch (c)
    {
    case kFX1:
        return GetChild<kFX1>();
    case kFX2:
        return GetChild<kFX2>();
    default:
        return GetChild<kFX3>();
    }
}

template <FX9ContainerMode Mode, bool Flag>
void FX9Container<Mode, Flag>::PrepareToPlay(uint32_t maxBlockSize, float sampleRate)
{
    FX9Bus::PrepareToPlay(maxBlockSize, sampleRate);
    ResizeBuffer(mRackBuffers, 6 * mStride);
}

template <FX9ContainerMode Mode, bool Flag>
void FX9Container<Mode, Flag>::ResetState(bool flag)
{
    FX9Bus::ResetState(flag);
}

template <FX9ContainerMode Mode, bool Flag>
bool FX9Container<Mode, Flag>::PrepareBlock(BlockSpec&)
{
    if (mDirty[kRouting] != 0)
        mRouting = static_cast<int32_t>(mParams[kRouting].GetPlainValue());
    // Off drops every slot's running state: tails stop at once, and on starts from silence.
    if (mDirty[kEnable] != 0 && mParams[kEnable].GetNormalizedValue() < 0.5f)
        SetActive(false);
    if (mDirty[kInGainCompensated] != 0)
    {
        mInGain = std::exp2(mParams[kInGainCompensated].GetPlainValue() * dsp::kDecibelToLog2);
        mInvInGain = 1.0f / mInGain;
    }
    return true;
}

template <FX9ContainerMode Mode, bool Flag>
void FX9Container<Mode, Flag>::RunElement(dsp::Module& element, const BlockSpec& block, float** inputs,
    uint32_t inputCount, float* const* outputs, uint32_t outputCount)
{
    BlockSpec own = block;
    own.inputs = inputs;
    own.inputCount = inputCount;
    own.outputs = const_cast<float**>(outputs);
    own.outputCount = outputCount;
    if (!dsp::RunChild(element, own).ran)
        dsp::PassInput(own, kOutputCount);
}

template <FX9ContainerMode Mode, bool Flag>
void FX9Container<Mode, Flag>::WireSlotInputs(uint32_t c, uint64_t alternative, float* a, float* b)
{
    if (alternative == 0 || alternative >= std::size(kWiring))
        return;
    std::vector<float*>& inputs = mSlotInputs[c];
    const SlotWiring& wiring = kWiring[alternative];
    for (uint32_t channel : wiring.none)
        inputs[channel] = nullptr;
    uint32_t bChannel = wiring.b;
    if (alternative == FXVariant::kDelay)
    {
        bChannel = mAltDelayModRouting ? 19 : 13;
        inputs[mAltDelayModRouting ? 13 : 19] = nullptr;
    }
    inputs[wiring.a] = a;
    inputs[bChannel] = b;
}

template <FX9ContainerMode Mode, bool Flag>
bool FX9Container<Mode, Flag>::ProcessBlock(BlockSpec& block)
{
    const uint32_t n = block.frameCount;
    if (block.outputs == nullptr || block.outputCount < kOutputCount || block.outputs[0] == nullptr
        || block.outputs[1] == nullptr)
        return true;
    // Off, or a block the rack was not prepared for: the input as it came.
    if (mParams[kEnable].GetNormalizedValue() < 0.5f || n > mStride)
    {
        dsp::PassInput(block, kOutputCount);
        return true;
    }

    float* scaledLeft = RackBuffer(4);
    float* scaledRight = RackBuffer(5);
    float* const scaled[2] = { scaledLeft, scaledRight };
    for (uint32_t ch = 0; ch < 2; ++ch)
    {
        const float* in = InputOf(block, ch);
        if (in == nullptr)
            std::fill(scaled[ch], scaled[ch] + n, 0.0f);
        else
            for (uint32_t i = 0; i < n; ++i)
                scaled[ch][i] = in[i] * mInGain;
    }
    for (uint32_t c = 0; c < kSlotCount; ++c)
    {
        std::vector<float*>& inputs = mSlotInputs[c];
        inputs[0] = scaledLeft;
        inputs[1] = scaledRight;
        float* a = const_cast<float*>(InputOf(block, 2 + c));
        float* b = const_cast<float*>(InputOf(block, 5 + c));
        inputs[FXVariant::kSendLevelInput] = a;
        WireSlotInputs(c, Slot(c).RunningAlternative(), a, b);
    }

    float* const returnPair[2] = { RackBuffer(0), RackBuffer(1) };
    float* const sendPair[2] = { RackBuffer(2), RackBuffer(3) };
    float* left = block.outputs[0];
    float* right = block.outputs[1];
    if (mRouting != 0)
    {
        RunElement(GetChild<kFX1>(), block, mSlotInputs[0].data(), FXVariant::kInputCount, block.outputs, kOutputCount);
        RunElement(GetChild<kFX2>(), block, mSlotInputs[1].data(), FXVariant::kInputCount, returnPair, kOutputCount);
        RunElement(GetChild<kFX3>(), block, mSlotInputs[2].data(), FXVariant::kInputCount, sendPair, kOutputCount);
        const float scale = kThird * mInvInGain;
        for (uint32_t i = 0; i < n; ++i)
        {
            left[i] = Scaled(returnPair[0][i] + left[i] + sendPair[0][i], scale);
            right[i] = Scaled(returnPair[1][i] + right[i] + sendPair[1][i], scale);
        }
        return true;
    }

    mFirstElementPending = true;
    std::fill(sendPair[0], sendPair[0] + n, 0.0f);
    std::fill(sendPair[1], sendPair[1] + n, 0.0f);
    BlockSpec chain = block;
    float* chainInputs[2] = { scaledLeft, scaledRight };
    chain.inputs = chainInputs;
    chain.inputCount = 2;
    chain.outputCount = kOutputCount;
    FX9Bus::ProcessBlock(chain);
    for (uint32_t c = 0; c < kSlotCount; ++c)
    {
        if (Slot(c).IsSendRouted())
        {
            for (uint32_t i = 0; i < n; ++i)
            {
                left[i] += sendPair[0][i];
                right[i] += sendPair[1][i];
            }
            break;
        }
    }
    if (mInvInGain != 1.0f)
    {
        for (uint32_t i = 0; i < n; ++i)
        {
            left[i] = Scaled(left[i], mInvInGain);
            right[i] = Scaled(right[i], mInvInGain);
        }
    }
    return true;
}

template <FX9ContainerMode Mode, bool Flag>
void FX9Container<Mode, Flag>::ProcessElement(BlockSpec& block, uint8_t element, const float* const* inputs,
    float* const* outputs)
{
    std::vector<float*>& slotInputs = mSlotInputs[element];
    if (!mFirstElementPending)
    {
        slotInputs[0] = const_cast<float*>(inputs[0]);
        slotInputs[1] = const_cast<float*>(inputs[1]);
    }
    mFirstElementPending = false;
    const uint32_t n = block.frameCount;
    if (element == kFX4)
    {
        float* pair[2] = { const_cast<float*>(inputs[0]), const_cast<float*>(inputs[1]) };
        RunElement(GetChild<kFX4>(), block, pair, 2, outputs, kOutputCount);
        return;
    }
    FXVariant& slot = Slot(element);
    if (!slot.IsSendRouted())
    {
        RunElement(slot, block, slotInputs.data(), FXVariant::kInputCount, outputs, kOutputCount);
        return;
    }
    float* const returnPair[2] = { RackBuffer(0), RackBuffer(1) };
    float* const sendPair[2] = { RackBuffer(2), RackBuffer(3) };
    RunElement(slot, block, slotInputs.data(), FXVariant::kInputCount, returnPair, kOutputCount);
    // The chain goes on past a send slot as the slot found it.
    for (uint32_t ch = 0; ch < 2; ++ch)
    {
        std::copy(slotInputs[ch], slotInputs[ch] + n, outputs[ch]);
        for (uint32_t i = 0; i < n; ++i)
            sendPair[ch][i] += returnPair[ch][i];
    }
}

template class FX9Container<FX9ContainerMode::kDefault, false>;

} // namespace Orvessa::Processor
