#include "support/ModuleHarness.h"

#include <cmath>
#include <sstream>

namespace Orvessa::Test {

namespace {

std::vector<ModuleHarnessEntry>& Registry()
{
    static std::vector<ModuleHarnessEntry> entries;
    return entries;
}

// Four floats ahead of each channel keep its first sample 16-byte aligned and give the
// activation value its place just before it.
constexpr uint32_t kLeadFloats = 4;

} // namespace

bool RegisterModuleForSweep(ModuleHarnessEntry entry)
{
    Registry().push_back(std::move(entry));
    return true;
}

const std::vector<ModuleHarnessEntry>& RegisteredModules()
{
    return Registry();
}

ModuleHarness::ModuleHarness(uint32_t inputs, uint32_t outputs, uint32_t maxFrames)
    : mMaxFrames(maxFrames), mInputStore(inputs), mOutputStore(outputs)
{
    for (auto& store : mInputStore)
    {
        store.Resize(maxFrames + kLeadFloats);
        mInputPtrs.push_back(store.data() + kLeadFloats);
    }
    for (auto& store : mOutputStore)
    {
        store.Resize(maxFrames + kLeadFloats);
        mOutputPtrs.push_back(store.data() + kLeadFloats);
    }
    mBlock.inputs = mInputPtrs.empty() ? nullptr : mInputPtrs.data();
    mBlock.outputs = mOutputPtrs.empty() ? nullptr : mOutputPtrs.data();
    mBlock.inputCount = inputs;
    mBlock.outputCount = outputs;
    mBlock.tempo = 120.0f;
}

BlockSpec& ModuleHarness::Block(uint32_t frameCount)
{
    mBlock.frameCount = frameCount;
    return mBlock;
}

void ModuleHarness::SetInputActive(uint32_t i, bool active)
{
    mInputPtrs[i][-1] = active ? ModulationMarker : 0.0f;
}

void ModuleHarness::FillInput(uint32_t i, float value)
{
    for (uint32_t f = 0; f < mMaxFrames; ++f)
        mInputPtrs[i][f] = value;
}

bool ModuleHarness::Render(dsp::Module& module, uint32_t frameCount)
{
    BlockSpec& block = Block(frameCount);
    bool rendered = false;
    if (module.PrepareBlock(block) && block.inputCount <= module.mNumInputs && block.outputCount <= module.mNumOutputs)
        rendered = module.ProcessBlock(block);
    module.SetDirty(false);
    module.mJustReset = false;
    return rendered;
}

bool ModuleHarness::OutputsAreClean(uint32_t frameCount, std::string& why) const
{
    for (size_t c = 0; c < mOutputPtrs.size(); ++c)
    {
        for (uint32_t f = 0; f < frameCount; ++f)
        {
            const float v = mOutputPtrs[c][f];
            if (!std::isfinite(v) || std::fpclassify(v) == FP_SUBNORMAL)
            {
                std::ostringstream text;
                text << "output " << c << " frame " << f << " is " << v;
                why = text.str();
                return false;
            }
        }
    }
    return true;
}

std::vector<float> RenderThrough(dsp::Module& module, ModuleHarness& harness, uint32_t input, uint32_t output,
    const std::vector<float>& signal, const std::function<void(uint32_t)>& beforeBlock)
{
    const uint32_t blocks = static_cast<uint32_t>((signal.size() + kMeasureBlock - 1) / kMeasureBlock);
    std::vector<float> result;
    result.reserve(static_cast<size_t>(blocks) * kMeasureBlock);
    for (uint32_t b = 0; b < blocks; ++b)
    {
        for (uint32_t f = 0; f < kMeasureBlock; ++f)
        {
            const size_t n = static_cast<size_t>(b) * kMeasureBlock + f;
            harness.Input(input)[f] = n < signal.size() ? signal[n] : 0.0f;
        }
        if (beforeBlock)
            beforeBlock(b);
        harness.Render(module, kMeasureBlock);
        result.insert(result.end(), harness.Output(output), harness.Output(output) + kMeasureBlock);
    }
    return result;
}

} // namespace Orvessa::Test
