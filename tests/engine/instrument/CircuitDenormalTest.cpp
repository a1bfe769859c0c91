// The circuit models decay through the denormal range after every sound; signals that small must
// come out as normal numbers or zero, whatever floating-point mode the caller runs in.

#include "support/ModuleHarness.h"
#include "support/SignalMeasure.h"
#include "support/ModuleHarness.h"

#include "engine/instrument/TarsynHWOutput.h"
#include "engine/instrument/TarsynWah.h"
#include "engine/instrument/VCF.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>

using Orvessa::dsp::Module;
using Orvessa::Processor::TarsynHWOutput;
using Orvessa::Processor::TarsynWah;
using Orvessa::Processor::VCF;
using Orvessa::Test::ModuleHarness;

TEST(CircuitModels, TinySignalsNeverComeOutDenormal)
{
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<Module>()> create;
        std::function<void(Module&)> setup;
    };
    auto vcf = [](float lp, float hp) {
        return [lp, hp](Module& m) {
            auto& filter = static_cast<VCF&>(m);
            filter.SetParameterValue(VCF::kLpfOn, lp);
            filter.SetParameterValue(VCF::kHpfOn, hp);
            filter.SetParameterValue(VCF::kLpfCutoffFreq, 0.3f);
            filter.SetParameterValue(VCF::kHpfCutoffFreq, 0.3f);
            filter.SetParameterPlainValue(VCF::kKeytrackFreq, 220.0f);
        };
    };
    const Case cases[] = {
        { "wah node", [] { return std::make_unique<TarsynWah>(); },
            [](Module& m) { m.SetParameterValue(TarsynWah::kBypass, 1.0f); } },
        { "wah input node", [] { return std::make_unique<TarsynWah>(); }, [](Module&) {} },
        { "output amplifier", [] { return std::make_unique<TarsynHWOutput>(); }, [](Module&) {} },
        { "lowpass", [] { return std::make_unique<VCF>(); }, vcf(1.0f, 0.0f) },
        { "highpass", [] { return std::make_unique<VCF>(); }, vcf(0.0f, 1.0f) },
        { "both filters", [] { return std::make_unique<VCF>(); }, vcf(1.0f, 1.0f) },
        { "both filters off", [] { return std::make_unique<VCF>(); }, vcf(0.0f, 0.0f) },
    };
    for (const Case& c : cases)
        for (float fs : { 44100.0f, 96000.0f })
        {
            SCOPED_TRACE(testing::Message() << c.name << " at " << fs);
            auto module = c.create();
            ModuleHarness harness(module->mNumInputs, module->mNumOutputs, Orvessa::Test::kMeasureBlock);
            module->SetSampleRate(Orvessa::Test::kMeasureBlock, fs);
            c.setup(*module);
            std::mt19937 random(5);
            std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
            for (int block = 0; block < 200; ++block)
            {
                // A few blocks of a signal at the bottom of the normal range, then silence.
                for (uint32_t f = 0; f < Orvessa::Test::kMeasureBlock; ++f)
                    harness.Input(0)[f] = block < 4 ? 1e-37f * unit(random) : 0.0f;
                harness.Render(*module, Orvessa::Test::kMeasureBlock);
                std::string why;
                ASSERT_TRUE(harness.OutputsAreClean(Orvessa::Test::kMeasureBlock, why)) << "block " << block << ": " << why;
            }
        }
}
