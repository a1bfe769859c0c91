// The instrument's parameter numbering as the plug-in binds to it, and the stand-in modules in
// the shared extreme-value sweep.

#include "engine/product/TarsynVProcessor.h"

#include "engine/product/DigitalPPMN.h"
#include "engine/product/StandInModule.h"
#include "support/LogCapture.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Orvessa;
using namespace Orvessa::Processor;

namespace {

std::string NameOf(const TarsynVProcessor& synth, uint32_t id)
{
    char buffer[256];
    dsp::ParamNameWriter writer(buffer, sizeof(buffer));
    synth.GetParameterName(id, writer);
    return std::string(buffer, writer.length);
}

TEST(TarsynVProcessor, NumbersModuleAndOwnParametersWhereThePluginExpectsThem)
{
    auto synth = std::make_unique<TarsynVProcessor>();
    EXPECT_EQ(synth->GetOwnParameterStart(), 7102u);
    EXPECT_EQ(synth->GetParameterCount(), 7267u);
    EXPECT_EQ(synth->mNumInputs, 0u);
    EXPECT_EQ(synth->mNumOutputs, 2u);
    EXPECT_TRUE(synth->ProductQueryA());
    EXPECT_EQ(NameOf(*synth, 7102), "VST3_PitchBend");
    EXPECT_EQ(NameOf(*synth, 7110), "Synth_Master_Volume");
    EXPECT_EQ(NameOf(*synth, 7121), "__FX_InGainCompensated");
    EXPECT_FALSE(NameOf(*synth, 0).empty());
    EXPECT_FALSE(NameOf(*synth, 7101).empty());
    EXPECT_FALSE(NameOf(*synth, 7266).empty());

    // One past the own parameters names nothing and says why.
    TestSupport::LogCapture log;
    EXPECT_EQ(NameOf(*synth, 7267), "");
    ASSERT_EQ(log.Texts("error").size(), 1u);
    EXPECT_EQ(log.Texts("error")[0], "ModuleContainer::GetParameterName: paramId 7267 out of bounds. Accessing 166 "
                                     "additional parameters but only 165 ModuleParam are initialized");
}

// The stand-in's parameters are identical inert records, so a handful stands for all of them
// (sweeping each of the 7102 against all the others would take minutes).
TARSYN_REGISTER_MODULE_SWEEP(StandInModule,
    { "StandInModule", [] { return std::make_unique<StandInModule>(); }, 16, 0 });
TARSYN_REGISTER_MODULE_SWEEP(DigitalPPMN2,
    { "DigitalPPMN<2>", [] { return std::make_unique<dsp::DigitalPPMN<2>>(); }, 2, 2 });

} // namespace
