// The product's voice hooks: what a voice start, release, stop and free set on the voice's copies,
// the editor LED and the modulation matrix.

#include "engine/product/TarsynVProcessor.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Orvessa;
using namespace Orvessa::Processor;

namespace {

using P = TarsynVProcessor;

constexpr uint32_t kDispersionLed1 = 7255;

template <typename Copy>
float PlainOf(Copy& copy, uint32_t index)
{
    dsp::ModuleParam* record = dsp::ParameterRecordOf(copy, index);
    return record != nullptr ? record->GetPlainValue() : -1.0f;
}

class TarsynVVoiceHooksTest : public ::testing::Test
{
protected:
    void SetUp() override { synth->SetSampleRate(32, 48000.0f); }

    ModulationsManager& Matrix() { return synth->GetChild<P::kModulationsHandler>().Matrix(); }
    float AmpGate(uint32_t layer, uint32_t v)
    {
        return PlainOf(*(layer == 0 ? synth->GetChild<P::kVcaEnv1>() : synth->GetChild<P::kVcaEnv2>()).GetClone(v),
            TarsynVcaEnv::kGateIn);
    }
    float FilterGate(uint32_t layer, uint32_t v)
    {
        return PlainOf(*(layer == 0 ? synth->GetChild<P::kVcfEnv1>() : synth->GetChild<P::kVcfEnv2>()).GetClone(v),
            TarsynVcfEnv::kGateIn);
    }
    float Generate(uint32_t v) { return PlainOf(*synth->GetChild<P::kVco2>().GetClone(v), VCO::kGenerateOutput); }

    std::unique_ptr<TarsynVProcessor> synth = std::make_unique<TarsynVProcessor>();
};

TEST_F(TarsynVVoiceHooksTest, StartOpensTheVoiceAndItsGatesAndFreeingClosesItAgain)
{
    engine::NoteInfo note;
    note.note = 127;
    note.velocity = 64;
    // Stale values the start must replace.
    *Matrix().GetVoiceSource(3, 8) = 0.77f;
    *Matrix().GetVoiceSource(3, 10) = 0.77f;
    EXPECT_NO_ALLOCATION(synth->OnVoiceStart(3, note, false));

    EXPECT_EQ(synth->GetParameterValue(kDispersionLed1 + 3), 1.0f);
    EXPECT_EQ(synth->GetParameterValue(kDispersionLed1 + 2), 0.0f);
    EXPECT_EQ(Generate(3), 1.0f);
    for (uint32_t layer = 0; layer < 2; ++layer)
    {
        EXPECT_EQ(AmpGate(layer, 3), 1.0f) << layer;
        EXPECT_EQ(FilterGate(layer, 3), 1.0f) << layer;
    }
    EXPECT_FLOAT_EQ(PlainOf(*synth->GetChild<P::kVcf1>().GetClone(3), VCF::kKeyFollowNote), 1.0f);
    EXPECT_FLOAT_EQ(PlainOf(*synth->GetChild<P::kVca2>().GetClone(3), VCA::kVelocity), 64.0f / 127.0f);
    EXPECT_EQ(PlainOf(*synth->GetChild<P::kLfo1>().GetClone(3), dsp::IGenerator::kGateIn), 1.0f);
    EXPECT_NE(Matrix().mVoiceMask & (1u << 3), 0u);
    EXPECT_EQ(Matrix().mDisplayedVoice, 3);
    // Key and velocity reach the matrix through their curves, and the matrix hears of it.
    EXPECT_EQ(*Matrix().GetVoiceSource(3, 10), synth->GetChild<P::kKbdCurve>().Evaluate(1.0f));
    EXPECT_EQ(*Matrix().GetVoiceSource(3, 8), synth->GetChild<P::kVelocityCurve>().Evaluate(64.0f / 127.0f));
    EXPECT_NE(Matrix().mChangedSources & (1u << 8), 0u);
    EXPECT_NE(Matrix().mChangedSources & (1u << 10), 0u);
    EXPECT_FALSE(synth->IsVoiceFinished(3));

    // Released, the gates close; nothing rendered, so the envelopes stand idle at once.
    synth->OnVoiceRelease(3);
    EXPECT_EQ(AmpGate(1, 3), 0.0f);
    EXPECT_EQ(FilterGate(0, 3), 0.0f);
    EXPECT_TRUE(synth->IsVoiceFinished(3));

    *Matrix().GetVoiceDestination(3, 14) = 0.5f;
    EXPECT_NO_ALLOCATION(synth->OnVoiceFinished(3));
    EXPECT_EQ(synth->GetParameterValue(kDispersionLed1 + 3), 0.0f);
    EXPECT_EQ(Generate(3), 0.0f);
    EXPECT_EQ(Matrix().mVoiceMask & (1u << 3), 0u);
    EXPECT_EQ(*Matrix().GetVoiceDestination(3, 14), 0.0f);
    EXPECT_EQ(PlainOf(*synth->GetChild<P::kLfo1>().GetClone(3), dsp::IGenerator::kGateIn), 0.0f);
}

TEST_F(TarsynVVoiceHooksTest, AVoiceIsIdleOnlyWhenEveryEnvelopeIsClosedAndAtRest)
{
    EXPECT_TRUE(synth->IsVoiceFinished(5));
    // An envelope still in its release keeps the voice busy.
    dsp::ForwardPlainValue(*synth->GetChild<P::kVcfEnv2>().GetClone(5), TarsynVcfEnv::kOutState, 3.0f);
    EXPECT_FALSE(synth->IsVoiceFinished(5));
    EXPECT_TRUE(synth->IsVoiceFinished(4));
    EXPECT_TRUE(synth->IsVoiceFinished(8));
}

TEST_F(TarsynVVoiceHooksTest, StoppingASoundingVoiceFreesItAndSilencesItsOscillators)
{
    engine::NoteInfo note;
    note.note = 60;
    note.velocity = 100;
    synth->OnVoiceStart(6, note, false);
    ASSERT_EQ(Generate(6), 1.0f);
    EXPECT_NO_ALLOCATION(synth->OnVoiceKill(6));
    EXPECT_EQ(Generate(6), 0.0f);
    EXPECT_EQ(synth->GetParameterValue(kDispersionLed1 + 6), 0.0f);
    EXPECT_EQ(Matrix().mVoiceMask & (1u << 6), 0u);
}

} // namespace
