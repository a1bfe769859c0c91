// Every registered module, every parameter at its ends and beyond, fed silence, full scale and
// huge inputs: the output stays finite and normal, and the block calls never allocate.

#include "support/AllocationCounter.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <random>

#include "engine/framework/UnitModule.h"

using Orvessa::Test::ModuleHarness;
using Orvessa::Test::RegisteredModules;

namespace {

constexpr uint32_t kFrames = 64;
constexpr float kSampleRates[] = { 44100.0f, 96000.0f, 384000.0f };
constexpr float kParameterValues[] = { 0.0f, 1.0f, 0.5f, -1.0f, 2.0f };
constexpr float kInputValues[] = { 0.0f, 1.0f, -1.0f, 1e5f, -1e5f };

bool RenderClean(Orvessa::dsp::Module& module, ModuleHarness& harness, int blocks, std::string& why)
{
    for (int b = 0; b < blocks; ++b)
    {
        bool allocated = false;
        {
            Orvessa::Test::ScopedAllocationCheck check;
            harness.Render(module, kFrames);
            allocated = check.Allocations() != 0;
        }
        if (allocated)
        {
            why = "allocated while rendering";
            return false;
        }
        if (!harness.OutputsAreClean(kFrames, why))
            return false;
    }
    return true;
}

} // namespace

TEST(ModuleSweep, ExtremeParametersAndInputsGiveCleanOutput)
{
    for (const auto& entry : RegisteredModules())
    {
        SCOPED_TRACE(entry.name);
        for (float sampleRate : kSampleRates)
        {
            auto module = entry.create();
            ModuleHarness harness(module->mNumInputs, module->mNumOutputs, kFrames);
            module->SetSampleRate(kFrames, sampleRate);
            std::string why;

            for (float input : kInputValues)
            {
                for (uint32_t i = 0; i < module->mNumInputs; ++i)
                {
                    harness.SetInputActive(i, true);
                    harness.FillInput(i, i < entry.audioInputs ? input : std::clamp(input, -1.0f, 1.0f));
                }
                for (float value : kParameterValues)
                {
                    for (uint32_t p = 0; p < entry.parameterCount; ++p)
                        module->SetParameterValue(p, value);
                    ASSERT_TRUE(RenderClean(*module, harness, 4, why))
                        << "rate " << sampleRate << " input " << input << " all parameters " << value << ": " << why;
                }
                // One parameter at a time at each end, the others random.
                std::mt19937 random(1234);
                std::uniform_real_distribution<float> unit(0.0f, 1.0f);
                for (uint32_t p = 0; p < entry.parameterCount; ++p)
                {
                    for (uint32_t q = 0; q < entry.parameterCount; ++q)
                        module->SetParameterValue(q, unit(random));
                    for (float end : { 0.0f, 1.0f })
                    {
                        module->SetParameterValue(p, end);
                        ASSERT_TRUE(RenderClean(*module, harness, 2, why))
                            << "rate " << sampleRate << " input " << input << " parameter " << p << " = " << end << ": " << why;
                    }
                }
            }
            // A long run of silence after loud input must decay without denormals.
            for (uint32_t i = 0; i < module->mNumInputs; ++i)
                harness.FillInput(i, 0.0f);
            ASSERT_TRUE(RenderClean(*module, harness, 2000, why)) << "rate " << sampleRate << " decay: " << why;
        }
    }
}

namespace {

// Writes the value of its one parameter's plain value, scaled into nonsense when asked.
class ProbeModule : public Orvessa::dsp::UnitModule
{
public:
    explicit ProbeModule(float out) : UnitModule("Probe", 0, 1, std::vector<std::string> { "P" }), mOut(out) {}
    void PrepareToPlay(uint32_t, float) override {}
    void ResetState(bool) override {}
    bool PrepareBlock(Orvessa::BlockSpec&) override { return true; }
    bool ProcessBlock(Orvessa::BlockSpec& block) override
    {
        for (uint32_t f = 0; f < block.frameCount; ++f)
            block.outputs[0][f] = mOut;
        return true;
    }

private:
    float mOut;
};

} // namespace

TEST(ModuleSweep, HarnessSpotsNonFiniteAndDenormalOutput)
{
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e-40f })
    {
        ProbeModule module(bad);
        ModuleHarness harness(0, 1, kFrames);
        module.SetSampleRate(kFrames, 48000.0f);
        harness.Render(module, kFrames);
        std::string why;
        EXPECT_FALSE(harness.OutputsAreClean(kFrames, why)) << bad;
        EXPECT_FALSE(why.empty());
    }
    ProbeModule fine(0.25f);
    ModuleHarness harness(0, 1, kFrames);
    harness.Render(fine, kFrames);
    std::string why;
    EXPECT_TRUE(harness.OutputsAreClean(kFrames, why)) << why;
}
