#pragma once
// One harness for every engine module: a module registers a factory once, and the shared sweep
// drives it through extreme parameter values and inputs, requiring finite, non-denormal output
// and no allocation inside the block calls.

#include "engine/framework/BlockSpec.h"
#include "engine/framework/Module.h"
#include "engine/framework/AlignedFloatVector.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Orvessa::Test {

struct ModuleHarnessEntry
{
    std::string name;
    std::function<std::unique_ptr<dsp::Module>()> create;
    // How many parameters the sweep sets (the module's own count).
    uint32_t parameterCount = 0;
    // Inputs that carry audio are driven with extreme signals; the others get modulation
    // channels with an activation marker (see ModuleHarness::ModulationMarker).
    uint32_t audioInputs = 0;
};

// Registers a module with the shared sweep; returns true so it can initialise a static.
bool RegisterModuleForSweep(ModuleHarnessEntry entry);
const std::vector<ModuleHarnessEntry>& RegisteredModules();

// Owns channel buffers laid out as the engine lays them out: 16-byte aligned, with one float
// before each channel's first sample that holds its activation value.
class ModuleHarness
{
public:
    static constexpr float ModulationMarker = 1.23456f;

    ModuleHarness(uint32_t inputs, uint32_t outputs, uint32_t maxFrames);

    // The block record for the next call, with frameCount frames (a multiple of 4).
    BlockSpec& Block(uint32_t frameCount);
    float* Input(uint32_t i) { return mInputPtrs[i]; }
    float* Output(uint32_t i) { return mOutputPtrs[i]; }
    // Sets the activation value stored just before input i's first sample.
    void SetInputActive(uint32_t i, bool active);
    void FillInput(uint32_t i, float value);

    // Runs PrepareBlock and, when it says so, ProcessBlock, then clears the changed flags, as
    // the owner of a module does each block.
    bool Render(dsp::Module& module, uint32_t frameCount);

    // True when every output sample of the last block is finite and not denormal; otherwise
    // describes the first bad sample in `why`.
    bool OutputsAreClean(uint32_t frameCount, std::string& why) const;

private:
    uint32_t mMaxFrames;
    std::vector<AlignedFloatVector> mInputStore;
    std::vector<AlignedFloatVector> mOutputStore;
    std::vector<float*> mInputPtrs;
    std::vector<float*> mOutputPtrs;
    BlockSpec mBlock;
};

// The block size RenderThrough renders with.
constexpr uint32_t kMeasureBlock = 64;

// Feeds `signal` into audio input `input` (other inputs as the harness holds them) and returns
// what output `output` gave, rounded up to whole blocks. `beforeBlock(b)` runs before block b.
std::vector<float> RenderThrough(dsp::Module& module, ModuleHarness& harness, uint32_t input, uint32_t output,
    const std::vector<float>& signal, const std::function<void(uint32_t)>& beforeBlock = {});

} // namespace Orvessa::Test

// Registers a module with the shared extreme-value sweep, from any test file.
#define TARSYN_REGISTER_MODULE_SWEEP(id, ...) \
    static const bool id##_sweepRegistered = ::Orvessa::Test::RegisterModuleForSweep(__VA_ARGS__)
