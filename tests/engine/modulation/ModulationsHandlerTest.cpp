// The modulation routing handler: its numbering and names, free routes through it, the mixer
// routes and their two modes, the master switches, the fixed sub-oscillator and aftertouch routes
// checked against their formulas, and fixed routes that never pile up over blocks.

#include "engine/modulation/ModulationsHandler.h"

#include "engine/framework/ParamNameWriter.h"
#include "engine/instrument/VcoTestRig.h"
#include "support/AllocationCounter.h"
#include "support/ParameterNames.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

using Orvessa::BlockSpec;
using Orvessa::Processor::ModulationsHandler;
using Orvessa::Processor::ModulationsManager;
using H = Orvessa::Processor::ModulationsHandler;

namespace {

constexpr float kMarker = 1.23456f;

uint32_t Own(H::EOwnParam k)
{
    return H::kOwnFirst + k;
}

uint32_t Route(uint32_t source, uint32_t destination)
{
    return ModulationsManager::RouteIndex(source, destination);
}

uint32_t Activation(uint32_t source, uint32_t destination)
{
    return ModulationsManager::kFirstActivation + Route(source, destination);
}

// The parameter laws, written out independently of the mapping library.
double Reverse(double max, double n)
{
    return max * (1.0 - n);
}
double Exponential(double max, double k, double n)
{
    return max * (std::exp(k * n) - 1.0) / (std::exp(k) - 1.0);
}
double Clamp01(double x)
{
    return std::fmin(std::fmax(x, 0.0), 1.0);
}

const double kDispersion[10][8] = {
    { 0.21, -0.28, 0.27, -0.21, 0.2, -0.15, 0.12, -0.19 },
    { 0.13, -0.23, 0.27, -0.09, 0.21, 0.15, -0.12, -0.36 },
    { 0, -0.17, 0.27, -0.16, -0.03, -0.28, 0.22, -0.24 },
    { 0.1, -0.16, 0.16, -0.05, 0.11, -0.05, -0.2, 0.27 },
    { 0, -0.45, -0.13, 0.31, 0.16, -0.25, 0.44, -0.27 },
    { 0.38, -0.24, -0.41, 0.12, 0.26, -0.29, 0.16, -0.23 },
    { 0, 0.29, -0.28, -0.05, 0.38, 0.21, -0.32, -0.55 },
    { 0, 0.42, -0.18, -0.26, 0.5, 0.21, -0.42, 0.23 },
    { 0.13, -0.05, -0.33, 0.18, 0.12, 0, 0.3, 0.17 },
    { -0.14, 0.19, 0.5, -0.41, 0, 0.42, -0.54, 0.08 },
};

double Factor(uint32_t list, double depth, uint32_t voice)
{
    return 1.0 + 0.5 * depth * kDispersion[list][voice];
}

class HandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        voices.reserve(8);
        voices = { 0, 1, 2, 3, 4, 5, 6, 7 };
        handler.SetVoiceList(&voices);
        handler.SetSampleRate(64, 48000.0f);
        Matrix().mVoiceMask = 0xFF;
    }

    ModulationsManager& Matrix() { return handler.Matrix(); }

    void Render(uint32_t frames = 64)
    {
        BlockSpec block;
        block.frameCount = frames;
        if (handler.PrepareBlock(block))
            handler.ProcessBlock(block);
        handler.SetDirty(false);
        handler.mJustReset = false;
    }

    void Set(H::EOwnParam k, float normalized) { handler.SetParameterValue(Own(k), normalized); }
    void SetPlain(H::EOwnParam k, float plain) { handler.SetParameterPlainValue(Own(k), plain); }
    void FreeRoute(uint32_t source, uint32_t destination, float amount, bool on = true)
    {
        handler.SetParameterPlainValue(Route(source, destination), amount);
        handler.SetParameterValue(Activation(source, destination), on ? 1.0f : 0.0f);
    }
    float Amount(uint32_t source, uint32_t destination) { return Matrix().mAmounts[Route(source, destination)]; }
    bool IsMono(uint32_t source) { return ((Matrix().mMonoSources >> source) & 1u) != 0; }
    float& VoiceSource(uint32_t v, uint32_t s) { return *Matrix().GetVoiceSource(v, s); }
    float& MonoSource(uint32_t s) { return *Matrix().GetMonoSource(s); }
    float Voice(uint32_t v, uint32_t d) { return *Matrix().GetVoiceDestination(v, d); }
    float Mono(uint32_t d) { return *Matrix().GetMonoDestination(d); }
    void FillVoices(uint32_t s, float value)
    {
        for (uint32_t v = 0; v < 8; ++v)
            VoiceSource(v, s) = value;
    }

    std::vector<uint32_t> voices;
    ModulationsHandler handler;
};

} // namespace

TEST(ModulationsHandler, CountAndNamesAtTheEndsOfEachRange)
{
    ModulationsHandler handler;
    EXPECT_EQ(handler.GetParameterCount(), 3930u);
    EXPECT_EQ(handler.Matrix().GetParameterCount(), 3828u);
    EXPECT_EQ(handler.Mixers().GetParameterCount(), 70u);
    EXPECT_EQ(handler.GetOwnParameterStart(), 3898u);
    const struct
    {
        uint32_t index;
        const char* name;
    } cases[] = {
        { 0, "ModulationsHandler_Modulations_Dst1_Src1_Amount" },
        { 1913, "ModulationsHandler_Modulations_Dst87_Src22_Amount" },
        { 1914, "ModulationsHandler_Modulations_Dst1_Src1_Activated" },
        { 3827, "ModulationsHandler_Modulations_Dst87_Src22_Activated" },
        { 3895, "ModulationsHandler_ModMixer_Combinate_Amount" },
        { 3897, "ModulationsHandler_ModMixer_Operator" },
        { 3898, "ModulationsHandler_ModAfterTouchCutoffVcf1" },
        { 3911, "ModulationsHandler_ModWheel" },
        { 3917, "ModulationsHandler_ModMixer_Src1" },
        { 3919, "ModulationsHandler_ModMixer_MMOperator" },
        { 3926, "ModulationsHandler_ModDispAmt1" },
        { 3929, "ModulationsHandler_KeyboardEnable" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TestSupport::ParameterNameOf(handler, c.index), c.name) << c.index;

    // Past the end: writes answer true and change nothing, reads give 0.
    EXPECT_TRUE(handler.SetParameterValue(3930, 1.0f));
    EXPECT_TRUE(handler.SetParameterPlainValue(100000, 1.0f));
    EXPECT_EQ(handler.GetParameterValue(3930), 0.0f);
}

TEST(ModulationsHandler, OwnParametersHaveTheirLaws)
{
    ModulationsHandler handler;
    const struct
    {
        H::EOwnParam k;
        float normalized;
        double plain;
    } cases[] = {
        { H::kModAfterTouchCutoffVcf1, 0.5f, Exponential(0.5, 1.1, 0.5) },
        { H::kModAfterTouchVcaLevel2, 0.5f, 0.605 },
        { H::kModSubOscVcoCoarse, 0.25f, Reverse(0.0425, 0.25) },
        { H::kModSubOscVcfCutoff, 0.0f, 0.1175 },
        { H::kModSubOscVcaLevel, 0.25f, Exponential(0.54220194, 1.75, 0.75) },
        { H::kModAfterTouchSubOscSpeed, 0.2f, -0.46 },
        { H::kModAfterTouchSubOscVcf, 0.5f, 0.05375 },
        { H::kAfterTouchMaster, 0.3f, 0.3 },
        { H::kModWheelSubOscSpeed, 0.5f, -0.25 },
        { H::kModWheelSubOscVca, 1.0f, 0.0 },
        { H::kModWheelSubOscVcf, 0.0f, 0.1425 },
        { H::kModMixerSrc2, 0.99f, 14.0 },
        { H::kModMixerMMOperator, 0.9f, 6.0 },
        { H::kModMixerDest3, 1.0f, 87.0 },
        { H::kModMixerAmt2, 0.25f, -0.5 },
        { H::kKeyboardEnable, 0.6f, 1.0 },
    };
    for (const auto& c : cases)
    {
        handler.SetParameterValue(Own(c.k), c.normalized);
        EXPECT_NEAR(handler.mParams[c.k].GetPlainValue(), c.plain, 1e-6) << TestSupport::ParameterNameOf(handler, Own(c.k));
    }
}

TEST_F(HandlerTest, FreeRouteModulatesVoiceAndInstrumentDestinationsUntilSwitchedOff)
{
    FillVoices(2, 0.5f);
    VoiceSource(3, 2) = -0.5f;
    MonoSource(6) = 0.25f;
    FreeRoute(2, 30, 0.5f); // filter envelope to a filter input, per voice
    FreeRoute(6, 78, 1.0f); // sub-oscillator to the wah, for the instrument
    Render();
    EXPECT_FLOAT_EQ(Voice(0, 30), 0.25f);
    EXPECT_FLOAT_EQ(Voice(3, 30), -0.25f);
    EXPECT_FLOAT_EQ(Mono(78), 0.25f);
    EXPECT_EQ(Matrix().GetVoiceDestination(5, 30)[-1], kMarker);
    EXPECT_EQ(Matrix().GetMonoDestination(78)[-1], kMarker);

    FreeRoute(2, 30, 0.5f, false);
    handler.SetParameterValue(Route(6, 78), 0.5f); // normalized 0.5: amount 0
    Render();
    EXPECT_EQ(Voice(0, 30), 0.0f);
    EXPECT_EQ(Mono(78), 0.0f);
    EXPECT_EQ(Matrix().GetVoiceDestination(5, 30)[-1], 0.0f);
    EXPECT_EQ(Matrix().GetMonoDestination(78)[-1], 0.0f);
    EXPECT_EQ(Amount(2, 30), 0.5f);
}

TEST_F(HandlerTest, MasterSwitchesTurnWholeSourceGroupsOnAndOffKeepingAmounts)
{
    const uint32_t generators[] = { 11, 12, 13, 17, 18, 19, 20, 21 };
    const uint32_t keyboard[] = { 7, 8, 9, 10 };
    for (uint32_t s = 0; s < 22; ++s)
        FreeRoute(s, 40, 0.125f);
    SetPlain(H::kModulationsEnable, 1.0f);
    SetPlain(H::kKeyboardEnable, 1.0f);
    Render();
    for (uint32_t s = 0; s < 22; ++s)
        EXPECT_EQ(handler.GetParameterValue(Activation(s, 40)), 1.0f) << s;

    SetPlain(H::kModulationsEnable, 0.0f);
    Render();
    for (uint32_t s : generators)
        EXPECT_EQ(handler.GetParameterValue(Activation(s, 40)), 0.0f) << s;
    for (uint32_t s : keyboard)
        EXPECT_EQ(handler.GetParameterValue(Activation(s, 40)), 1.0f) << s;
    SetPlain(H::kKeyboardEnable, 0.0f);
    Render();
    for (uint32_t s : keyboard)
        EXPECT_EQ(handler.GetParameterValue(Activation(s, 40)), 0.0f) << s;
    for (uint32_t s : { 0u, 6u, 14u, 15u, 16u })
        EXPECT_EQ(handler.GetParameterValue(Activation(s, 40)), 1.0f) << s;
    for (uint32_t s = 0; s < 22; ++s)
        EXPECT_EQ(Amount(s, 40), 0.125f) << s;
}

TEST_F(HandlerTest, MixerRoutesEnterTheMatrixNegatedForInvertedDestinations)
{
    SetPlain(H::kModMixerAmt1, 0.5f);
    SetPlain(H::kModMixerDest1, 67.0f); // destination 66, inverted
    Render();
    EXPECT_EQ(Amount(17, 66), -0.5f);
    SetPlain(H::kModMixerDest1, 66.0f); // destination 65
    Render();
    EXPECT_EQ(Amount(17, 66), 0.0f);
    EXPECT_EQ(Amount(17, 65), 0.5f);
    SetPlain(H::kModMixerDest1, 0.0f); // none
    Render();
    EXPECT_EQ(Amount(17, 65), 0.0f);
    EXPECT_EQ(handler.mDest1, H::kNoDestination);
    SetPlain(H::kModMixerAmt1, -0.75f);
    Render();
    for (uint32_t d = 0; d < 87; ++d)
        EXPECT_EQ(Amount(17, d), 0.0f) << d;

    // The fixed mod-wheel and aftertouch amounts to the sub-oscillator rate, not negated.
    Set(H::kModWheelSubOscSpeed, 0.5f);
    Set(H::kModAfterTouchSubOscSpeed, 0.2f);
    Render();
    EXPECT_NEAR(Matrix().mAmounts[1467], -0.25f, 1e-6);
    EXPECT_NEAR(Matrix().mAmounts[1468], -0.46f, 1e-6);
}

TEST_F(HandlerTest, SplitOperatorMovesRoutesOneAndThreeAndClearsRouteTwo)
{
    SetPlain(H::kModMixerDest1, 12.0f);
    SetPlain(H::kModMixerDest2, 14.0f);
    SetPlain(H::kModMixerDest3, 15.0f);
    SetPlain(H::kModMixerAmt1, 0.25f);
    SetPlain(H::kModMixerAmt2, 0.5f);
    SetPlain(H::kModMixerAmt3, 0.75f);
    Render();
    const auto expectRoutes = [&](float r1, float r1split, float r2, float r3, float r3split) {
        EXPECT_EQ(Amount(17, 11), r1);
        EXPECT_EQ(Amount(20, 11), r1split);
        EXPECT_EQ(Amount(18, 13), r2);
        EXPECT_EQ(Amount(19, 14), r3);
        EXPECT_EQ(Amount(21, 14), r3split);
    };
    expectRoutes(0.25f, 0.0f, 0.5f, 0.75f, 0.0f);

    SetPlain(H::kModMixerMMOperator, 6.0f);
    Render();
    EXPECT_TRUE(handler.mSplitMode);
    expectRoutes(0.0f, 0.25f, 0.0f, 0.0f, 0.75f);
    // The bank's own operator follows through the link.
    EXPECT_EQ(handler.GetParameterValue(H::kMixerOperator), handler.GetParameterValue(Own(H::kModMixerMMOperator)));

    SetPlain(H::kModMixerAmt1, -0.5f);
    Render();
    expectRoutes(0.0f, -0.5f, 0.0f, 0.0f, 0.75f);

    SetPlain(H::kModMixerMMOperator, 1.0f);
    Render();
    EXPECT_FALSE(handler.mSplitMode);
    expectRoutes(-0.5f, 0.0f, 0.5f, 0.75f, 0.0f);
}

TEST_F(HandlerTest, OperatorAndDestinationChangingInOneBlockLeaveNoStaleRoute)
{
    SetPlain(H::kModMixerDest1, 12.0f);
    SetPlain(H::kModMixerDest3, 15.0f);
    SetPlain(H::kModMixerAmt1, 0.25f);
    SetPlain(H::kModMixerAmt3, 0.75f);
    Render();

    // A preset load writes the operator and the destinations before one block.
    SetPlain(H::kModMixerMMOperator, 6.0f);
    SetPlain(H::kModMixerDest1, 16.0f);
    SetPlain(H::kModMixerDest3, 17.0f);
    Render();
    for (uint32_t s = 17; s <= 21; ++s)
    {
        EXPECT_EQ(Amount(s, 11), 0.0f) << s;
        EXPECT_EQ(Amount(s, 14), 0.0f) << s;
    }
    EXPECT_EQ(Amount(20, 15), 0.25f);
    EXPECT_EQ(Amount(21, 16), 0.75f);
    EXPECT_EQ(Amount(17, 15), 0.0f);
    EXPECT_EQ(Amount(19, 16), 0.0f);

    SetPlain(H::kModMixerMMOperator, 0.0f);
    SetPlain(H::kModMixerDest1, 12.0f);
    Render();
    EXPECT_EQ(Amount(17, 11), 0.25f);
    EXPECT_EQ(Amount(19, 16), 0.75f);
    for (uint32_t s = 17; s <= 21; ++s)
        EXPECT_EQ(Amount(s, 15), 0.0f) << s;
    EXPECT_EQ(Amount(21, 16), 0.0f);
}

TEST_F(HandlerTest, MixerRunsSharedOrPerVoiceByTheScopeOfItsInputs)
{
    // No inputs: shared mixer, shared outputs, per-voice copies of the inputs.
    Render();
    EXPECT_FALSE(handler.mMixerPerVoice);
    EXPECT_FALSE(handler.Mixers().mIsPoly);
    for (uint32_t s : { 17u, 18u, 19u })
        EXPECT_TRUE(IsMono(s)) << s;
    EXPECT_FALSE(IsMono(20));
    EXPECT_FALSE(IsMono(21));
    EXPECT_TRUE(Matrix().mMonoDestinations.Test(77));
    EXPECT_EQ(handler.mDisplaySrc1, &handler.mZero);

    // A shared input (the sub-oscillator) keeps the mixer shared.
    SetPlain(H::kModulationsEnable, 1.0f);
    SetPlain(H::kModMixerSrc1, 7.0f);
    SetPlain(H::kModMixerDest1, 1.0f); // destination 0, for the instrument
    SetPlain(H::kModMixerAmt1, 0.5f);
    MonoSource(6) = 0.6f;
    Render();
    EXPECT_FALSE(handler.mMixerPerVoice);
    EXPECT_FLOAT_EQ(MonoSource(17), 0.6f);
    EXPECT_FLOAT_EQ(MonoSource(18), 0.6f);
    EXPECT_FLOAT_EQ(MonoSource(19), 0.6f);
    EXPECT_FLOAT_EQ(Mono(0), 0.3f);
    EXPECT_EQ(handler.mDisplaySrc1, Matrix().GetMonoSource(6));

    // A per-voice input (filter envelope 1) makes every mixer source and destination 77 per voice.
    voices = { 1, 4 };
    for (uint32_t v = 0; v < 8; ++v)
        VoiceSource(v, 2) = 0.1f * static_cast<float>(v);
    SetPlain(H::kModMixerSrc1, 3.0f);
    SetPlain(H::kModMixerDest1, 12.0f); // destination 11, per voice
    Render();
    EXPECT_TRUE(handler.mMixerPerVoice);
    EXPECT_TRUE(handler.Mixers().mIsPoly);
    for (uint32_t s : { 17u, 18u, 19u, 20u })
        EXPECT_FALSE(IsMono(s)) << s;
    EXPECT_FALSE(Matrix().mMonoDestinations.Test(77));
    EXPECT_EQ(handler.mDisplaySrc1, Matrix().GetVoiceSource(0, 2));
    for (uint32_t v : { 1u, 4u })
    {
        EXPECT_FLOAT_EQ(VoiceSource(v, 17), 0.1f * v) << v;
        EXPECT_FLOAT_EQ(VoiceSource(v, 18), 0.1f * v) << v;
        EXPECT_FLOAT_EQ(VoiceSource(v, 19), 0.1f * v) << v;
        EXPECT_FLOAT_EQ(Voice(v, 11), 0.05f * v) << v;
    }
    // Copies of voices that were not rendered keep their last output.
    EXPECT_EQ(VoiceSource(6, 17), 0.0f);
}

TEST_F(HandlerTest, SplitModeCopiesTheTwoInputsIntoSources20And21)
{
    for (uint32_t v = 0; v < 8; ++v)
        VoiceSource(v, 2) = -0.1f * static_cast<float>(v);
    MonoSource(6) = 0.7f;
    SetPlain(H::kModMixerSrc1, 3.0f); // per voice
    SetPlain(H::kModMixerSrc2, 7.0f); // shared
    SetPlain(H::kModMixerMMOperator, 6.0f);
    Render();
    EXPECT_FALSE(IsMono(20));
    EXPECT_TRUE(IsMono(21));
    for (uint32_t v = 0; v < 8; ++v)
        EXPECT_FLOAT_EQ(VoiceSource(v, 20), -0.1f * v) << v;
    EXPECT_FLOAT_EQ(MonoSource(21), 0.7f);

    // Operator 4 disconnects the second input; a change of an input source reads it again.
    SetPlain(H::kModMixerMMOperator, 4.0f);
    Render();
    EXPECT_EQ(handler.mSrc2, H::kNoSource);
    EXPECT_EQ(handler.mDisplaySrc2, &handler.mZero);
    SetPlain(H::kModMixerSrc1, 4.0f);
    Render();
    EXPECT_EQ(handler.mSrc2, 6u);
}

TEST_F(HandlerTest, SubOscillatorRoutesFollowTheirFormulas)
{
    voices = { 2, 5 };
    const double sub = 0.8;
    MonoSource(6) = static_cast<float>(sub);
    VoiceSource(2, 16) = 0.3f; // aftertouch, per voice
    VoiceSource(5, 16) = 0.3f;
    Set(H::kModWheel, 0.5f);
    Set(H::kModSubOscVcoCoarse, 0.2f);
    Set(H::kModWheelSubOscVco, 0.5f);
    Set(H::kModAfterTouchSubOscVco, 0.6f);
    Set(H::kModSubOscVcfCutoff, 0.1f);
    Set(H::kModWheelSubOscVcf, 0.3f);
    Set(H::kModAfterTouchSubOscVcf, 0.2f);
    Set(H::kModSubOscVcaLevel, 0.5f);
    Set(H::kModWheelSubOscVca, 0.4f);
    Set(H::kModSubOscChannelPanning, 0.6f);
    Set(H::kModWheelSubOscPan, 0.8f);
    Set(H::kModAfterTouchSubOscChannelPanning, 0.5f);
    // The pitch depth is moved by destination 67: mod wheel 0.4 through amount 0.5.
    MonoSource(15) = 0.4f;
    FreeRoute(15, 67, 0.5f);
    Render();

    const double wheel = 0.5;
    const double at = 0.3;
    const double pitch
        = 0.25 * sub * (Reverse(0.0425, 0.2 + 0.2) + wheel * Reverse(0.0425, 0.5) + at * Reverse(0.0425, 0.6));
    const double cutoff = Reverse(0.1175, 0.1);
    const double wheelCutoff = wheel * Reverse(0.1425, 0.3);
    const double atCutoff = at * Reverse(0.1075, 0.2);
    const double full = cutoff + wheelCutoff + atCutoff;
    const double reduced = 0.41860464 * cutoff + wheelCutoff + 0.25000012 * atCutoff;
    const double level = Exponential(0.54220194, 1.75, 0.5) + wheel * Exponential(0.5985, 1.75, 0.6);
    const double pan = Clamp01(Reverse(0.5, 0.6) + wheel * Reverse(0.5, 0.8) + at * Reverse(0.5, 0.5));
    for (uint32_t v : voices)
    {
        SCOPED_TRACE(v);
        EXPECT_NEAR(Voice(v, 14), pitch, 1e-6);
        EXPECT_NEAR(Voice(v, 21), pitch, 1e-6);
        EXPECT_NEAR(Voice(v, 36), sub * Clamp01(full), 1e-6);
        EXPECT_NEAR(Voice(v, 34), sub * Clamp01(reduced), 1e-6);
        EXPECT_NEAR(Voice(v, 41), sub * Clamp01(full), 1e-6);
        EXPECT_NEAR(Voice(v, 39), sub * Clamp01(reduced), 1e-6);
        EXPECT_NEAR(Voice(v, 55), sub * Clamp01(level), 1e-6);
        EXPECT_NEAR(Voice(v, 65), sub * Clamp01(level), 1e-6);
        EXPECT_NEAR(Voice(v, 2), pan * sub, 1e-6);
    }
    // Voices that are not rendered get nothing.
    EXPECT_EQ(Voice(3, 14), 0.0f);

    // A sub-oscillator wave shape of 1 makes the panning three times as deep.
    MonoSource(6) = 0.1f;
    handler.WaveformChanged(true);
    Render();
    EXPECT_NEAR(Voice(2, 2), pan * 0.1 * 3.0, 1e-6);
    handler.WaveformChanged(false);
    Render();
    EXPECT_NEAR(Voice(2, 2), pan * 0.1, 1e-6);
}

TEST_F(HandlerTest, AfterTouchRoutesFollowTheirFormulasWithDispersion)
{
    FillVoices(16, 0.5f);
    Set(H::kModAfterTouchVcaLevel1, 0.5f);
    Set(H::kModAfterTouchVcaLevel2, 0.25f);
    Set(H::kModAfterTouchCutoffVcf1, 0.5f);
    Set(H::kModAfterTouchCutoffVcf2, 1.0f);
    Set(H::kModDispAmt1, 1.0f);
    Set(H::kModDispAmt2, 0.5f);
    Render();
    const double at = 0.5;
    for (uint32_t v = 0; v < 8; ++v)
    {
        SCOPED_TRACE(v);
        const double c1 = Clamp01(Factor(2, 1.0, v) * Exponential(0.5, 1.1, 0.5));
        const double c2 = Clamp01(Factor(3, 0.5, v) * 0.5);
        EXPECT_NEAR(Voice(v, 55), Factor(0, 1.0, v) * 0.605 * at, 1e-6);
        EXPECT_NEAR(Voice(v, 65), Factor(1, 0.5, v) * 0.3025 * at, 1e-6);
        EXPECT_NEAR(Voice(v, 34), 0.344 * c1 * at, 1e-6);
        EXPECT_NEAR(Voice(v, 36), c1 * at, 1e-6);
        EXPECT_NEAR(Voice(v, 39), 0.344 * c2 * at, 1e-6);
        EXPECT_NEAR(Voice(v, 41), c2 * at, 1e-6);
    }

    // Shared pressure: every voice reads the shared value.
    Matrix().SetSourceShared(16, true, true);
    MonoSource(16) = 0.25f;
    Render();
    EXPECT_NEAR(Voice(3, 36), Clamp01(Factor(2, 1.0, 3) * Exponential(0.5, 1.1, 0.5)) * 0.25, 1e-6);
}

TEST_F(HandlerTest, WithoutDispersionEveryVoiceGetsTheSameFixedRoutes)
{
    MonoSource(6) = -0.6f;
    FillVoices(16, 0.4f);
    for (H::EOwnParam k : { H::kModSubOscVcoCoarse, H::kModSubOscVcfCutoff, H::kModSubOscVcaLevel,
             H::kModAfterTouchVcaLevel1, H::kModAfterTouchCutoffVcf2 })
        Set(k, 0.3f);
    Render();
    for (uint32_t d : H::kFixedRouteDestinations)
    {
        for (uint32_t v = 1; v < 8; ++v)
            EXPECT_EQ(Voice(v, d), Voice(0, d)) << d << " voice " << v;
    }
    Set(H::kModDispAmt1, 1.0f);
    Render();
    EXPECT_NE(Voice(1, 14), Voice(0, 14));
    EXPECT_EQ(Voice(1, 21), Voice(0, 21)); // layer 2 follows the second depth
}

TEST_F(HandlerTest, LevelRouteIsLimitedBeforeTheAfterTouchShare)
{
    Set(H::kModSubOscVcaLevel, 0.0f); // deepest
    Set(H::kModWheel, 1.0f);
    Set(H::kModWheelSubOscVca, 0.0f);
    MonoSource(6) = 1.0f;
    Render();
    EXPECT_EQ(Voice(0, 55), 0.54220194f);
    EXPECT_EQ(Voice(0, 65), 0.54220194f);
    MonoSource(6) = -1.0f;
    Render();
    EXPECT_EQ(Voice(0, 55), -0.54220194f);

    MonoSource(6) = 1.0f;
    FillVoices(16, 0.5f);
    Set(H::kModAfterTouchVcaLevel1, 1.0f);
    Render();
    EXPECT_NEAR(Voice(0, 55), 0.54220194 + 1.21 * 0.5, 1e-6);
}

// Fixed routes add into destinations the matrix does not rebuild in every block when only
// event-driven sources reach them: they must still not pile up, whatever routes exist.
TEST_F(HandlerTest, FixedRoutesNeverAccumulateOverBlocks)
{
    MonoSource(6) = 0.5f;
    FillVoices(16, 0.4f);
    for (H::EOwnParam k : { H::kModSubOscVcoCoarse, H::kModSubOscVcfCutoff, H::kModSubOscVcaLevel,
             H::kModSubOscChannelPanning, H::kModAfterTouchVcaLevel1, H::kModAfterTouchVcaLevel2,
             H::kModAfterTouchCutoffVcf1, H::kModAfterTouchCutoffVcf2 })
        Set(k, 0.2f);
    // Mod wheel (shared) and aftertouch (per voice) are written on events only.
    MonoSource(15) = 0.5f;
    for (uint32_t d : { 14u, 36u, 55u, 2u })
        FreeRoute(15, d, 0.1f);
    FreeRoute(16, 41, 0.2f);
    Render();
    std::vector<float> first;
    for (uint32_t v = 0; v < 8; ++v)
        for (uint32_t d : H::kFixedRouteDestinations)
            first.push_back(Voice(v, d));

    for (int block = 0; block < 1000; ++block)
    {
        Render();
        size_t i = 0;
        for (uint32_t v = 0; v < 8; ++v)
        {
            for (uint32_t d : H::kFixedRouteDestinations)
            {
                const float value = Voice(v, d);
                ASSERT_EQ(value, first[i++]) << "block " << block << " voice " << v << " destination " << d;
                ASSERT_LT(std::fabs(value), 2.0f);
            }
        }
    }

    // An event moves the free part by exactly its own share; the fixed part stays.
    MonoSource(15) = 0.9f;
    Matrix().mChangedSources |= uint64_t { 1 } << 15;
    Render();
    Render();
    EXPECT_NEAR(Voice(3, 14) - first[3 * 9 + 0], 0.1 * 0.4, 1e-6);
}

// The sub-oscillator's vibrato reaches the oscillators even when no free route leads into the
// pitch destinations, which then stay unmarked.
TEST_F(HandlerTest, FixedPitchRoutesReachTheOscillatorsWithoutAFreeRoute)
{
    MonoSource(6) = 1.0f;
    Set(H::kModSubOscVcoCoarse, 0.0f); // full depth, 0.0425
    voices = { 2 };
    Render();
    const double expected = 440.0 * std::exp2(4.0 * 0.25 * 0.0425);
    for (uint32_t d : { 14u, 21u })
    {
        ASSERT_NE(Matrix().GetMonoDestination(d)[-1], kMarker) << "no free route into " << d;
        const float* cell = Matrix().GetVoiceDestination(2, d);
        EXPECT_NEAR(cell[0], 0.25 * 0.0425, 1e-7) << d;

        EXPECT_EQ(cell[-1], 0.0f) << d;

        // The oscillator as the voice wiring hands it the destination: marker and value.
        Orvessa::Test::VcoRig rig(48000.0f);
        rig.Set(Orvessa::Processor::VCO::kFreq, 440.0f);
        rig.Set(Orvessa::Processor::VCO::kSawOn, 1.0f);
        rig.Harness().SetInputActive(Orvessa::Processor::VCO::kInPitch1, cell[-1] != 0.0f);
        rig.Harness().FillInput(Orvessa::Processor::VCO::kInPitch1, cell[0]);
        std::vector<float> saw;
        rig.Render(48000 / 4, &saw);
        EXPECT_NEAR(Orvessa::Test::CrossingFrequency(saw, 48000.0, Orvessa::Test::Mean(saw)), expected, 0.5) << d;
    }

    // A free route into the destination still adds its own share under the same marker.
    FreeRoute(10, 14, 0.5f);
    VoiceSource(2, 10) = 0.2f;
    Render();
    EXPECT_EQ(Matrix().GetVoiceDestination(2, 14)[-1], kMarker);
    EXPECT_NEAR(Voice(2, 14), 0.5 * 0.2 + 0.25 * 0.0425, 1e-6);
}

TEST_F(HandlerTest, ResetRemovesMixerRoutesUntilTheNextBlockWritesThemAgain)
{
    SetPlain(H::kModMixerDest1, 12.0f);
    SetPlain(H::kModMixerAmt1, 0.25f);
    Render();
    EXPECT_EQ(Amount(17, 11), 0.25f);
    FillVoices(8, 0.7f);
    FillVoices(9, 0.7f);

    handler.SetActive(true);
    EXPECT_EQ(Amount(17, 11), 0.0f);
    EXPECT_EQ(VoiceSource(4, 8), 0.0f);
    EXPECT_EQ(VoiceSource(4, 9), 0.0f);
    Render();
    EXPECT_EQ(Amount(17, 11), 0.25f);

    // Without the flag the routes stay; the velocity and pressure values are cleared all the same.
    FillVoices(8, 0.7f);
    handler.SetActive(false);
    EXPECT_EQ(Amount(17, 11), 0.25f);
    EXPECT_EQ(VoiceSource(4, 8), 0.0f);
}

TEST_F(HandlerTest, VoiceIndexesOutsideTheVoicesAreSkipped)
{
    voices = { 9, 1 };
    MonoSource(6) = 0.5f;
    Set(H::kModSubOscVcoCoarse, 0.0f);
    Render();
    EXPECT_NE(Voice(1, 14), 0.0f);
}

TEST_F(HandlerTest, BlockCallsDoNotAllocate)
{
    Render();
    FillVoices(2, 0.3f);
    EXPECT_NO_ALLOCATION(SetPlain(H::kModMixerSrc1, 3.0f), SetPlain(H::kModMixerDest1, 12.0f),
        SetPlain(H::kModMixerMMOperator, 6.0f), SetPlain(H::kModulationsEnable, 1.0f), FreeRoute(15, 14, 0.5f),
        Render(), SetPlain(H::kModMixerMMOperator, 0.0f), Set(H::kModDispAmt1, 1.0f), Render(), Render(128));
}
