#pragma once
// Drives one envelope module block by block through the shared harness and collects its output,
// so that tests can measure stage times and levels from the rendered signal.

#include "support/ModuleHarness.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Orvessa::Test {

// The stages as an envelope's "OutState" read-back reports them.
namespace EnvelopeStage {
enum EStage
{
    kIdle = 0,
    kAttack = 1,
    kDecay = 2,
    kSustain = 3,
    kRelease = 4
};
} // namespace EnvelopeStage

// Index of the first sample at or after `from` equal to `value` exactly.
inline size_t FirstEqual(const std::vector<float>& out, float value, size_t from = 0)
{
    for (size_t i = from; i < out.size(); ++i)
        if (out[i] == value)
            return i;
    return out.size();
}

template <typename Envelope>
class EnvelopeRig
{
public:
    EnvelopeRig(float sampleRate, uint32_t blockSize = 64)
        : mHarness(Envelope::kInputCount, 1, blockSize), mBlockSize(blockSize)
    {
        env.SetSampleRate(blockSize, sampleRate);
        for (uint32_t i = 0; i < Envelope::kInputCount; ++i)
            mHarness.SetInputActive(i, false);
    }

    void Set(uint32_t index, float normalized) { env.SetParameterValue(index, normalized); }
    void SetPlain(uint32_t index, float plain) { env.SetParameterPlainValue(index, plain); }
    void Gate(bool on) { Set(Envelope::kGateIn, on ? 1.0f : 0.0f); }

    // Makes input channel `input` active with `value` in every frame (or inactive).
    void Modulate(uint32_t input, float value, bool active = true)
    {
        mHarness.FillInput(input, value);
        mHarness.SetInputActive(input, active);
    }

    // Renders whole blocks until at least `frames` frames have been produced; returns them and
    // appends them to `all`.
    std::vector<float> Render(size_t frames)
    {
        std::vector<float> out;
        while (out.size() < frames)
        {
            mHarness.Render(env, mBlockSize);
            const float* channel = mHarness.Output(0);
            out.insert(out.end(), channel, channel + mBlockSize);
        }
        all.insert(all.end(), out.begin(), out.end());
        return out;
    }

    // Renders until the envelope's read-back stage equals `stage` (at a block end), at most
    // `maxFrames` frames; returns the frames rendered.
    size_t RenderUntilStage(int stage, size_t maxFrames)
    {
        size_t rendered = 0;
        while (rendered < maxFrames && Stage() != stage)
            rendered += Render(mBlockSize).size();
        return rendered;
    }

    int Stage() { return static_cast<int>(env.GetParameterPlainValue(Envelope::kOutState)); }
    float Phase() { return env.GetParameterPlainValue(Envelope::kOutStatePhase); }
    ModuleHarness& Harness() { return mHarness; }
    uint32_t BlockSize() const { return mBlockSize; }

    Envelope env;
    std::vector<float> all;

private:
    ModuleHarness mHarness;
    uint32_t mBlockSize;
};

} // namespace Orvessa::Test
