#pragma once
// Runs its elements as a serial chain in a stored order, alternating between two work pairs, and
// fades the chain's output around a change of order so that the switch happens at silence when
// asked to. The derived class says how one element is run (ProcessElement).

#include "engine/framework/AlignedFloatVector.h"
#include "engine/framework/ModuleContainer.h"
#include "engine/framework/SmootherSRL.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <string>
#include <utility>

namespace Orvessa::engine {

template <typename... Elements>
class OrderableBus : public dsp::ModuleContainer<Elements...>
{
    using Base = dsp::ModuleContainer<Elements...>;

public:
    static constexpr std::size_t kElementCount = sizeof...(Elements);
    static_assert(kElementCount >= 2, "a chain has a first and a last element");
    static constexpr float kReorderFadeSeconds = 0.005f;
    using Order = std::array<uint8_t, kElementCount>;

    template <typename... Arguments>
    OrderableBus(std::string name, uint32_t numInputs, uint32_t numOutputs, std::piecewise_construct_t,
        Arguments&&... elementArguments)
        : Base(std::move(name), numInputs, numOutputs, std::piecewise_construct,
              std::forward<Arguments>(elementArguments)...)
    {
        std::iota(mElementOrder.begin(), mElementOrder.end(), uint8_t { 0 });
        mPendingOrder = mElementOrder;
        mReorderFade.mSamplesPerUpdate = 1;
        mReorderFade.mRange = 1.0f;
        mReorderFade.SetValue(0.0f);
    }

    // Asks for a new order: taken at the next ResetState, or at the end of a block in which the
    // fade rests at its target. fadeOut first fades the chain's output to silence.
    void RequestOrder(const Order& order, bool fadeOut)
    {
        mPendingOrder = order;
        mHasPendingOrder = true;
        if (fadeOut)
            mReorderFade.SetTarget(0.0f);
    }
    const Order& GetElementOrder() const { return mElementOrder; }

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override
    {
        mStride = LaneStride(maxBlockSize);
        ResizeBuffer(mBusBuffers, 5 * mStride);
        mReorderFade.mSampleRate = sampleRate;
        mReorderFade.mSamplesPerUpdate = 1;
        mReorderFade.UpdateCoefficients();
    }

    void ResetState(bool) override
    {
        mReorderFade.SetValue(1.0f);
        if (mHasPendingOrder)
        {
            mElementOrder = mPendingOrder;
            mHasPendingOrder = false;
        }
    }

    bool PrepareBlock(BlockSpec&) override { return true; }

    // The chain from the block's input pair to its output pair. The caller checks that the
    // block fits the prepared size and carries both pairs.
    bool ProcessBlock(BlockSpec& block) override
    {
        float* const workA[2] = { WorkBuffer(0), WorkBuffer(2) };
        float* const workB[2] = { WorkBuffer(1), WorkBuffer(3) };
        const float* input[2] = { block.inputs[0], block.inputs[1] };
        float* const* work[2] = { workA, workB };
        for (std::size_t step = 0; step < kElementCount; ++step)
        {
            const float* in[2] = { input[0], input[1] };
            float* const* out = step + 1 == kElementCount ? block.outputs : work[step % 2];
            ProcessElement(block, mElementOrder[step], in, out);
            input[0] = out[0];
            input[1] = out[1];
        }

        const bool resting = mReorderFade.mCurrent == mReorderFade.mTarget;
        if (mHasPendingOrder && resting)
        {
            mElementOrder = mPendingOrder;
            mHasPendingOrder = false;
            this->ForEachChild([](dsp::Module& element) { element.SetActive(false); });
            mReorderFade.SetTarget(1.0f);
        }
        else if (!mHasPendingOrder && resting)
        {
            return true;
        }
        if (mReorderFade.mCurrent != mReorderFade.mTarget)
        {
            float* ramp = WorkBuffer(4);
            mReorderFade.FillBlock(ramp, block.frameCount);
            for (uint32_t c = 0; c < 2; ++c)
                for (uint32_t i = 0; i < block.frameCount; ++i)
                    block.outputs[c][i] *= ramp[i];
        }
        return true;
    }

protected:
    // Runs element e from the input pair into the output pair.
    virtual void ProcessElement(BlockSpec& block, uint8_t element, const float* const* inputs, float* const* outputs) = 0;

    static void ResizeBuffer(AlignedFloatVector& buffer, size_t size)
    {
        const size_t previous = buffer.size();
        buffer.Resize(size);
        if (buffer.size() < previous)
            buffer.ShrinkToFit();
    }

    size_t mStride = 0;
    dsp::SmootherSRL mReorderFade { kReorderFadeSeconds };

private:
    float* WorkBuffer(size_t section) { return mBusBuffers.data() + section * mStride; }

    Order mElementOrder {};
    Order mPendingOrder {};
    bool mHasPendingOrder = false;
    AlignedFloatVector mBusBuffers;
};

} // namespace Orvessa::engine
