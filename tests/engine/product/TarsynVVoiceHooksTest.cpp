// The product's voice hooks: what a voice start, release, stop and free set on the voice's copies,
// the editor LED and the modulation matrix.

#include "engine/product/TarsynVParameters.h"
#include "engine/product/TarsynVProcessor.h"

#include "engine/framework/MidiEventQueue.h"

#include "support/AllocationCounter.h"
#include "support/LimiterCosts.h"
#include "support/ParameterRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace Orvessa;
using namespace Orvessa::Processor;
using TestSupport::PlainOf;

namespace {

using P = TarsynVProcessor;

engine::NoteInfo Note(uint8_t number, uint8_t velocity, uint8_t channel = 0)
{
    engine::NoteInfo note;
    note.note = number;
    note.velocity = velocity;
    note.channel = channel;
    return note;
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

    // Plays a note through the voice manager and answers the voice it took.
    uint32_t NoteOn(uint8_t note, uint8_t channel = 0)
    {
        synth->HandleNoteEvent(static_cast<uint8_t>(0x90 | channel), note, 100);
        for (uint32_t v = 0; v < 8; ++v)
        {
            const auto& info = synth->GetVoice(v);
            if (info.active != 0 && info.noteInfo.note == note && info.noteInfo.channel == channel
                && info.released == 0)
                return v;
        }
        ADD_FAILURE() << "no voice for note " << int { note };
        return 0;
    }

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

TEST_F(TarsynVVoiceHooksTest, TheInitialPitchBendStartsBelowTheNoteByVelocity)
{
    // Bend strength by velocity, written out from its two straight segments.
    auto strength = [](float velocity) {
        return velocity / 127.0f < 0.7f ? velocity * 0.0011248594f : velocity * 0.023622045f - 1.9999999f;
    };
    struct Case
    {
        uint8_t note;
        uint8_t velocity;
        float amount;
        float start;
    };
    const std::vector<Case> cases = {
        { 60, 127, 1.0f, 58.0f },
        { 60, 0, 1.0f, 60.0f },
        { 60, 127, 0.0f, 60.0f },
        { 72, 89, 1.0f, 72.0f - 2.0f * strength(89.0f) },
        { 72, 64, 0.5f, 72.0f - strength(64.0f) },
        // Below note 2 the bend stops at note 0.
        { 1, 127, 1.0f, 0.0f },
    };
    auto& bendGlider = synth->GetChild<P::kGliderInitialBend>();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << int { c.note } << " at " << int { c.velocity } << " x " << c.amount);
        synth->SetParameterPlainValue(kInitialPitchBend, c.amount);
        synth->OnVoiceStart(2, Note(c.note, c.velocity), false);
        EXPECT_NEAR(synth->mBendStartPitch[2], c.start, 1e-4f);
        EXPECT_NEAR(bendGlider.smoothers[2].mCurrent, c.start, 1e-4f);
        EXPECT_EQ(bendGlider.smoothers[2].mTarget, static_cast<float>(c.note));
        EXPECT_EQ(synth->GetChild<P::kGlider>().smoothers[2].mTarget, static_cast<float>(c.note));
    }

    // From 2 semitones below, the bend reaches the note in 0.18 s: 270 blocks of 32 frames.
    synth->SetParameterPlainValue(kInitialPitchBend, 1.0f);
    synth->OnVoiceStart(4, Note(48, 127), false);
    BlockSpec block;
    block.frameCount = 32;
    for (uint32_t i = 0; i < 135; ++i)
        bendGlider.ProcessBlock(block);
    EXPECT_NEAR(bendGlider.GetPitch(4), 47.0f, 1e-3f);
    for (uint32_t i = 0; i < 135; ++i)
        bendGlider.ProcessBlock(block);
    EXPECT_NEAR(bendGlider.GetPitch(4), 48.0f, 1e-3f);
}

TEST_F(TarsynVVoiceHooksTest, AVoiceRestartedInMonoModeKeepsItsGatesOpen)
{
    ASSERT_EQ(synth->GetPlayMode(), 1);
    synth->OnVoiceStart(0, Note(60, 100), false);
    auto& ampEnvelope = *synth->GetChild<P::kVcaEnv1>().GetClone(0);
    ampEnvelope.SetDirty(false);
    // Mono: the sounding voice takes the new note without a new attack.
    synth->OnVoiceStart(0, Note(62, 100), false);
    EXPECT_EQ(ampEnvelope.mDirty[TarsynVcaEnv::kGateIn], 0);
    EXPECT_EQ(AmpGate(0, 0), 1.0f);
}

TEST_F(TarsynVVoiceHooksTest, AVoiceRestartedWhileSoundingInPolyModeClosesAndReopensItsGates)
{
    synth->SetParameterPlainValue(P::kPlayMode, 8.0f);
    BlockSpec block;
    block.frameCount = 32;
    synth->UpdateControls(block);
    synth->SetDirty(false);
    ASSERT_EQ(synth->GetPlayMode(), 8);

    synth->OnVoiceStart(1, Note(60, 100), false);
    auto& ampEnvelope = *synth->GetChild<P::kVcaEnv2>().GetClone(1);
    auto& filterEnvelope = *synth->GetChild<P::kVcfEnv1>().GetClone(1);
    ampEnvelope.SetDirty(false);
    filterEnvelope.SetDirty(false);
    synth->OnVoiceStart(1, Note(64, 100), false);
    // The gate went down and up again: the envelopes see a new note.
    EXPECT_NE(ampEnvelope.mDirty[TarsynVcaEnv::kGateIn], 0);
    EXPECT_NE(filterEnvelope.mDirty[TarsynVcfEnv::kGateIn], 0);
    EXPECT_EQ(AmpGate(1, 1), 1.0f);
    EXPECT_EQ(FilterGate(0, 1), 1.0f);
}

TEST_F(TarsynVVoiceHooksTest, VoicesInTheirReleaseFollowANewNoteOnlyWithTheFollowSwitch)
{
    auto& glider = synth->GetChild<P::kGlider>();
    for (float follow : { 0.0f, 1.0f })
    {
        SCOPED_TRACE(follow);
        synth->SetParameterValue(P::kPanicId, 1.0f);
        synth->SetParameterValue(P::kPanicId, 0.0f);
        synth->SetParameterPlainValue(kReleaseMode, follow);
        const uint32_t released = NoteOn(60);
        synth->HandleNoteEvent(0x80, 60, 0);
        ASSERT_NE(synth->GetVoice(released).released, 0);
        const uint32_t voice = NoteOn(67);
        ASSERT_NE(voice, released);
        EXPECT_EQ(glider.smoothers[voice].mTarget, 67.0f);
        EXPECT_EQ(glider.smoothers[released].mTarget, follow > 0.5f ? 67.0f : 60.0f);
    }
}

TEST_F(TarsynVVoiceHooksTest, TheEditorCellsShowTheMixerInputsOfTheStartedVoice)
{
    ModulationsHandler& handler = synth->GetChild<P::kModulationsHandler>();
    synth->OnVoiceStart(3, Note(60, 100), false);
    EXPECT_EQ(synth->mEditorCells[0], &handler.mZero);
    EXPECT_EQ(synth->mEditorCells[1], &handler.mZero);

    handler.mSrc1 = 9;
    handler.mSrc1Mono = false;
    handler.mSrc2 = 7;
    handler.mSrc2Mono = true;
    synth->OnVoiceStart(5, Note(62, 100), false);
    EXPECT_EQ(synth->mEditorCells[0], Matrix().GetVoiceSource(5, 9));
    EXPECT_EQ(synth->mEditorCells[1], Matrix().GetMonoSource(7));
    EXPECT_EQ(handler.mDisplaySrc1, synth->mEditorCells[0]);
    EXPECT_EQ(handler.mDisplaySrc2, synth->mEditorCells[1]);

    // Pressure made shared: the editor reads the shared value from then on.
    synth->SetPressureSourcesShared(true);
    EXPECT_EQ(synth->mEditorCells[0], Matrix().GetMonoSource(9));
}

TEST_F(TarsynVVoiceHooksTest, AFreedVoiceLeavesTheExpressionLists)
{
    synth->OnVoiceStart(2, Note(60, 100, 5), false);
    EXPECT_TRUE(synth->IsExpressionVoice(2));
    EXPECT_TRUE(synth->ChannelVoices(5).Contains(2));
    synth->OnVoiceFinished(2);
    EXPECT_FALSE(synth->IsExpressionVoice(2));
    EXPECT_FALSE(synth->ChannelVoices(5).Contains(2));
}

TEST_F(TarsynVVoiceHooksTest, CountsTheSoundingVoicesOfANote)
{
    NoteOn(60, 0);
    NoteOn(60, 1);
    NoteOn(62, 0);
    EXPECT_EQ(synth->CountVoicesWithNote(60), 2u);
    EXPECT_EQ(synth->CountVoicesWithNote(62), 1u);
    EXPECT_EQ(synth->CountVoicesWithNote(61), 0u);
    EXPECT_EQ(synth->CountVoicesWithNote(300), 0u);
}

TEST_F(TarsynVVoiceHooksTest, PresetLoadingStopsTheVoicesAndItsEndResetsThePluginsControls)
{
    const uint32_t voice = NoteOn(60);
    ASSERT_EQ(Generate(voice), 1.0f);
    Matrix().SetParameterPlainValue(ModulationsManager::RouteIndex(20, 5), 0.5f);
    Matrix().SetParameterPlainValue(ModulationsManager::RouteIndex(21, 40), -0.5f);
    Matrix().SetParameterPlainValue(ModulationsManager::RouteIndex(19, 40), 0.25f);
    synth->SetParameterValue(kSustainPedal, 1.0f);
    ParameterPacket* packets = nullptr;
    int32_t count = 0;
    // The preparation's reset reported the wheel it centred.
    synth->ValuePackets().Take(packets, count);

    synth->SetParameterValue(P::kPresetLoadingId, 1.0f);
    EXPECT_EQ(Generate(voice), 0.0f);
    EXPECT_NE(synth->GetVoice(voice).killed, 0);
    EXPECT_FALSE(synth->ValuePackets().Take(packets, count));

    synth->SetParameterValue(P::kPresetLoadingId, 0.0f);
    ASSERT_TRUE(synth->ValuePackets().Take(packets, count));
    ASSERT_EQ(count, 3);
    const std::vector<std::pair<uint32_t, float>> expected = { { kSustainPedal, 0.0f },
        { kHardwarePresetChannel1, 1.0f }, { kHardwarePresetChannel2, 1.0f } };
    for (int32_t i = 0; i < count; ++i)
    {
        EXPECT_EQ(packets[i].id, expected[static_cast<size_t>(i)].first) << i;
        EXPECT_EQ(packets[i].value, expected[static_cast<size_t>(i)].second) << i;
        EXPECT_EQ(synth->GetParameterValue(expected[static_cast<size_t>(i)].first),
            expected[static_cast<size_t>(i)].second)
            << i;
    }
    // A repeated end of loading is no new end.
    synth->SetParameterValue(P::kPresetLoadingId, 0.0f);
    EXPECT_FALSE(synth->ValuePackets().Take(packets, count));

    // The mixer inputs' routes are gone; the others stay.
    EXPECT_EQ(Matrix().mAmounts[ModulationsManager::RouteIndex(20, 5)], 0.0f);
    EXPECT_EQ(Matrix().mAmounts[ModulationsManager::RouteIndex(21, 40)], 0.0f);
    EXPECT_EQ(Matrix().mAmounts[ModulationsManager::RouteIndex(19, 40)], 0.25f);
}

TEST_F(TarsynVVoiceHooksTest, TheFunctionReadBacksComeFromTheDisplayedVoicesCopy)
{
    constexpr std::array<uint32_t, 3> kFirst = { P::kFirstIndex[P::kFunction1], P::kFirstIndex[P::kFunction2],
        P::kFirstIndex[P::kFunction3] };
    EXPECT_EQ(kFirst[0] + 18, 4494u);
    EXPECT_EQ(kFirst[2] + 19, 5197u);
    auto& bank = synth->GetChild<P::kFunction2>();
    for (uint32_t local : { 18u, 19u })
    {
        SCOPED_TRACE(local);
        bank.GetClone(0)->SetParameterValue(local, 0.75f);
        bank.GetClone(6)->SetParameterValue(local, 0.25f);
        const uint32_t id = kFirst[1] + local;

        bank.mIsPoly = true;
        Matrix().ApplyVoiceSources(6);
        EXPECT_EQ(synth->GetParameterValue(id), 0.25f);
        bank.mIsPoly = false;
        EXPECT_EQ(synth->GetParameterValue(id), 0.75f);
        bank.mIsPoly = true;
        Matrix().ApplyVoiceSources(-1);
        EXPECT_EQ(synth->GetParameterValue(id), 0.75f);
    }
}

TEST_F(TarsynVVoiceHooksTest, TheVoiceHooksAllocateNothing)
{
    synth->SetParameterPlainValue(kReleaseMode, 1.0f);
    const uint32_t voice = NoteOn(60);
    synth->HandleNoteEvent(0x80, 60, 0);
    EXPECT_NO_ALLOCATION(NoteOn(64, 2), synth->OnVoiceStart(voice, Note(67, 127, 4), true),
        synth->OnVoiceRelease(voice), synth->OnVoiceKill(voice), synth->OnVoiceFinished(voice),
        synth->CountVoicesWithNote(64), synth->GetParameterValue(4494));
    EXPECT_NO_ALLOCATION(synth->SetParameterValue(P::kPresetLoadingId, 1.0f),
        synth->SetParameterValue(P::kPresetLoadingId, 0.0f));
}

} // namespace

namespace {

// The whole processor block by block, as the engine library drives it: controls, then the render.
class TarsynVVoiceLifecycleTest : public ::testing::Test
{
protected:
    static constexpr uint32_t kFrames = 32;

    void SetUp() override
    {
        synth->SetSampleRate(kFrames, 48000.0f);
        for (auto& channel : outputs)
            channel.fill(0.0f);
        pointers = { outputs[0].data(), outputs[1].data() };
        spec.outputs = pointers.data();
        spec.outputCount = 2;
        spec.frameCount = kFrames;
        spec.midiIn = &events;
        // Sounding voices need open envelopes: a sustained level and a quick release.
        for (EModule bank : { P::kVcaEnv1, P::kVcaEnv2 })
            synth->SetParameterPlainValue(P::kFirstIndex[bank] + TarsynVcaEnv::kSustain, 0.8f);
        Blocks(1);
    }

    using EModule = P::EModule;

    void Blocks(uint32_t count)
    {
        for (uint32_t b = 0; b < count; ++b)
        {
            if (synth->PrepareBlock(spec))
                synth->ProcessBlock(spec);
            synth->SetDirty(false);
            events.Clear();
        }
    }

    void Press(uint8_t note) { events.Push(0x90, note, 100); }
    void Lift(uint8_t note) { events.Push(0x80, note, 0); }
    void Set(uint32_t id, float plain) { synth->SetParameterPlainValue(id, plain); }
    void Panic()
    {
        synth->SetParameterValue(P::kPanicId, 1.0f);
        synth->SetParameterValue(P::kPanicId, 0.0f);
    }
    uint32_t Playing(uint8_t note)
    {
        uint32_t count = 0;
        for (uint32_t v = 0; v < 8; ++v)
        {
            const auto& info = synth->GetVoice(v);
            count += info.active != 0 && info.killed == 0 && info.noteInfo.note == note ? 1u : 0u;
        }
        return count;
    }

    std::unique_ptr<TarsynVProcessor> synth = std::make_unique<TarsynVProcessor>();
    MidiEventQueue events;
    std::array<std::array<float, kFrames>, 2> outputs {};
    std::array<float*, 2> pointers {};
    BlockSpec spec;
};

TEST_F(TarsynVVoiceLifecycleTest, AStoppedVoiceIsFreedEvenWithItsKeyHeld)
{
    Set(P::kPlayMode, 8.0f);
    Blocks(1);
    Press(60);
    Press(64);
    Press(67);
    Blocks(4);
    ASSERT_EQ(synth->GetCountedVoices().Size(), 3u);
    // Two voices left: the third stops, keys still held, and its voice becomes free.
    Set(P::kPlayMode, 2.0f);
    Blocks(4);
    EXPECT_EQ(synth->GetCountedVoices().Size(), 2u);
}

TEST_F(TarsynVVoiceLifecycleTest, APresetLoadForgetsTheUnisonLevel)
{
    Set(kUnisonOn, 1.0f);
    Set(kUnisonVoiceNb, 1.0f);
    Blocks(1);
    Press(60);
    Press(64);
    Press(67);
    Blocks(2);
    ASSERT_EQ(synth->GetUnisonLevel(), 2u);
    synth->SetParameterValue(P::kPresetLoadingId, 1.0f);
    synth->SetParameterValue(P::kPresetLoadingId, 0.0f);
    Press(72);
    Blocks(2);
    EXPECT_EQ(Playing(72), 8u);
}

TEST_F(TarsynVVoiceLifecycleTest, SwitchingAutomaticUnisonFreesTheVoicesItForgets)
{
    Set(P::kPlayMode, 8.0f);
    Blocks(1);
    Press(60);
    Press(64);
    Blocks(2);
    ASSERT_EQ(synth->GetParameterValue(kDispersionLed1 + 1), 1.0f);
    Set(kUnisonOn, 1.0f);
    Set(kUnisonVoiceNb, 1.0f);
    Blocks(1);
    for (uint32_t v = 0; v < 8; ++v)
        EXPECT_EQ(synth->GetParameterValue(kDispersionLed1 + v), 0.0f) << v;
    EXPECT_EQ(synth->GetChild<P::kModulationsHandler>().Matrix().mVoiceMask, 0u);
    EXPECT_FALSE(synth->IsExpressionVoice(0));
}

TEST_F(TarsynVVoiceLifecycleTest, ANoteThatRaisesTheUnisonLevelPlaysTheNewLayoutInItsOwnBlock)
{
    constexpr float d = 0.5f;
    Set(kUnisonOn, 1.0f);
    Set(kUnisonVoiceNb, 1.0f);
    Set(kUnisonDetune, d);
    Blocks(1);
    // Both keys in one block: the control update ran before them, at level 0.
    Press(60);
    Press(67);
    Blocks(1);
    ASSERT_EQ(synth->GetUnisonLevel(), 1u);
    const float a = 3.0f / 7.0f * d;
    const float b = 5.0f / 7.0f * d;
    const std::array<float, 8> level1 = { -a, a, a, -b, -b, b, b, -a };
    for (uint32_t v = 0; v < 8; ++v)
        EXPECT_FLOAT_EQ(synth->GetUnisonDetune()[v], level1[v]) << v;
}

// Every way a voice can be started at once: seven sounding (notes 60 to 66 on voices 0 to 6), one
// on probation under the CPU limiter (67 on voice 7) and a note waiting for the voice it steals
// (68 for voice 5, whose key is up). The product steals hard; a soft steal is what leaves a note
// waiting, as a ninth unison key does.
class TarsynVStopAllTest : public TarsynVVoiceLifecycleTest
{
protected:
    void StartVoicesInEveryState()
    {
        Set(P::kPlayMode, 8.0f);
        Blocks(1);
        synth->SetHardSteal(0);
        for (uint8_t note = 60; note <= 66; ++note)
            synth->HandleNoteEvent(0x90, note, 100);
        // Seven voices take 12.5 % of the budget, one more 13.5 %, with its start 14 %.
        engine::CpuUsageLimiter& limiter = synth->GetLimiter();
        limiter.SetLimitPercent(13.8f);
        Orvessa::Test::FeedBlockCosts(limiter, 7);
        synth->HandleNoteEvent(0x90, 67, 100);
        limiter.SetLimitPercent(0.0f);
        synth->HandleNoteEvent(0x80, 65, 0);
        synth->HandleNoteEvent(0x90, 68, 100);

        ASSERT_EQ(synth->GetCountedVoices().Size(), 7u);
        ASSERT_TRUE(synth->GetProbationVoices().Contains(7));
        ASSERT_EQ(synth->GetPendingNote(5).waiting, 1);
        ASSERT_EQ(synth->GetPendingNote(5).note.note, 68);
    }

    // Nothing started from `first` up sounds, waits or keeps its LED.
    void ExpectStoppedFrom(uint32_t first)
    {
        for (uint32_t v = first; v < 8; ++v)
        {
            EXPECT_EQ(synth->GetVoice(v).active, 0) << "voice " << v << " plays " << int { synth->GetVoice(v).noteInfo.note };
            EXPECT_EQ(synth->GetPendingNote(v).waiting, 0) << "voice " << v;
            EXPECT_FALSE(synth->GetProbationVoices().Contains(v)) << "voice " << v;
            EXPECT_EQ(synth->GetParameterValue(kDispersionLed1 + v), 0.0f) << "voice " << v;
        }
    }
};

TEST_F(TarsynVStopAllTest, EveryStopAllPathStopsEveryStartedVoice)
{
    const std::vector<std::pair<const char*, std::vector<std::pair<uint32_t, float>>>> modeSwitches = {
        { "poly to mono", { { P::kPlayMode, 1.0f } } },
        { "a unison stack", { { kUnisonOn, 1.0f }, { kUnisonVoiceNb, 4.0f } } },
        { "automatic unison", { { kUnisonOn, 1.0f }, { kUnisonVoiceNb, 1.0f } } },
        { "a panic", {} },
        { "a preset load", {} },
    };
    for (const auto& [what, settings] : modeSwitches)
    {
        SCOPED_TRACE(what);
        synth = std::make_unique<TarsynVProcessor>();
        SetUp();
        StartVoicesInEveryState();
        if (std::string(what) == "a panic")
            Panic();
        else if (std::string(what) == "a preset load")
            synth->SetParameterValue(P::kPresetLoadingId, 1.0f);
        for (const auto& [id, plain] : settings)
            Set(id, plain);
        Blocks(3);
        ExpectStoppedFrom(0);
        EXPECT_EQ(synth->GetCountedVoices().Size(), 0u);
    }
}

TEST_F(TarsynVStopAllTest, FewerVoicesStopEveryStartedVoiceAboveTheNewCount)
{
    StartVoicesInEveryState();
    Set(P::kPlayMode, 4.0f);
    Blocks(3);
    ExpectStoppedFrom(4);
    for (uint32_t v = 0; v < 4; ++v)
        EXPECT_EQ(synth->GetVoice(v).noteInfo.note, 60 + v) << "voice " << v;
    EXPECT_EQ(synth->GetCountedVoices().Size(), 4u);
}

TEST_F(TarsynVVoiceLifecycleTest, APanicTurnsTheVoiceLedsOff)
{
    Set(P::kPlayMode, 8.0f);
    Blocks(1);
    Press(60);
    Blocks(2);
    ASSERT_EQ(synth->GetParameterValue(kDispersionLed1), 1.0f);
    Panic();
    EXPECT_EQ(synth->GetParameterValue(kDispersionLed1), 0.0f);
    EXPECT_EQ(synth->GetChild<P::kModulationsHandler>().Matrix().mVoiceMask, 0u);
}

} // namespace
