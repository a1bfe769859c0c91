// Values the shared sweep does not try: NaN, infinities and huge numbers in every parameter of
// the envelopes and the amplifier, one at a time and all together, through a note's gate. The
// output must stay finite and normal, and the module must recover once sane values return.

#include "engine/instrument/TarsynVcaEnv.h"
#include "engine/instrument/TarsynVcfEnv.h"
#include "engine/instrument/VCA.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

using namespace Orvessa::Processor;
using Orvessa::Test::ModuleHarness;

namespace {

struct Subject
{
    const char* name;
    std::function<std::unique_ptr<Orvessa::dsp::UnitModule>()> create;
    uint32_t gate; // index of "GateIn", or the parameter count when there is none
};

constexpr uint32_t kExtremeFrames = 64;
const float kWild[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
    -std::numeric_limits<float>::infinity(), 1e30f, -1e30f, 3e38f, 1e-40f };

} // namespace

TEST(InstrumentExtremes, NonFiniteAndHugeParameterValuesKeepTheOutputClean)
{
    const Subject subjects[] = {
        { "TarsynVcaEnv", [] { return std::make_unique<TarsynVcaEnv>(); }, TarsynVcaEnv::kGateIn },
        { "TarsynVcfEnv", [] { return std::make_unique<TarsynVcfEnv>(); }, TarsynVcfEnv::kGateIn },
        { "VCA", [] { return std::make_unique<VCA>(); }, VCA::kParamCount },
    };
    for (const Subject& subject : subjects)
    {
        SCOPED_TRACE(subject.name);
        for (float wild : kWild)
        {
            SCOPED_TRACE(testing::Message() << "value " << wild);
            auto module = subject.create();
            const uint32_t count = static_cast<uint32_t>(module->mParams.size());
            ModuleHarness harness(module->mNumInputs, module->mNumOutputs, kExtremeFrames);
            for (uint32_t i = 0; i < module->mNumInputs; ++i)
            {
                harness.SetInputActive(i, true);
                harness.FillInput(i, 0.5f);
            }
            module->SetSampleRate(kExtremeFrames, 44100.0f);
            std::string why;
            auto renderClean = [&](int blocks) {
                for (int b = 0; b < blocks; ++b)
                {
                    harness.Render(*module, kExtremeFrames);
                    if (!harness.OutputsAreClean(kExtremeFrames, why))
                        return false;
                }
                return true;
            };
            auto sane = [&] {
                for (uint32_t p = 0; p < count; ++p)
                    module->SetParameterValue(p, 0.5f);
            };
            for (uint32_t p = 0; p < count; ++p)
            {
                sane();
                module->SetParameterValue(p, wild);
                module->SetParameterValue(subject.gate, 1.0f);
                ASSERT_TRUE(renderClean(8)) << "parameter " << p << ": " << why;
                module->SetParameterPlainValue(p, wild);
                module->SetParameterValue(subject.gate, 0.0f);
                ASSERT_TRUE(renderClean(8)) << "plain parameter " << p << ": " << why;
            }
            for (uint32_t p = 0; p < count; ++p)
                module->SetParameterValue(p, wild);
            ASSERT_TRUE(renderClean(8)) << "all parameters: " << why;
            module->SetActive(true);
            ASSERT_TRUE(renderClean(8)) << "after a reset: " << why;

            // Sane values again: the module sounds again (nothing stuck at NaN).
            sane();
            module->SetActive(true);
            module->SetParameterValue(subject.gate, 1.0f);
            ASSERT_TRUE(renderClean(40)) << why;
            float energy = 0.0f;
            for (uint32_t f = 0; f < kExtremeFrames; ++f)
                energy += std::fabs(harness.Output(0)[f]);
            EXPECT_GT(energy, 0.0f);
        }
    }
}
