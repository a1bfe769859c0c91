// The product's expression handling: key pressure, channel aftertouch and MPE into the modulation
// matrix and the voices' own bend, through the control update and the voice rendering hooks.

#include "engine/product/TarsynVProcessor.h"

#include "engine/framework/MidiEventQueue.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Orvessa;
using namespace Orvessa::Processor;

namespace {

using P = TarsynVProcessor;

constexpr uint32_t kAfterTouchId = 7106;
constexpr uint32_t kMpeEnabledId = 7111;
constexpr uint32_t kMpePitchRangeId = 7112;
constexpr uint32_t kAfterTouchMaster = ModulationsHandler::kOwnFirst + ModulationsHandler::kAfterTouchMaster;
// 48 kHz in blocks of 48 frames: the 40 ms ramps take 40 blocks, and one more where the sum of
// the steps falls short of the target by a rounding error.
constexpr uint32_t kExpressionFrames = 48;
constexpr uint32_t kRampBlocks = 40;
constexpr uint32_t kSettleBlocks = kRampBlocks + 1;

class TarsynVExpressionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        synth->SetSampleRate(kExpressionFrames, 48000.0f);
        block.frameCount = kExpressionFrames;
        block.midiIn = &events;
    }

    ModulationsHandler& Handler() { return synth->GetChild<P::kModulationsHandler>(); }
    ModulationsManager& Matrix() { return Handler().Matrix(); }

    // One control update, with the parameter changes of the block, then their flags cleared.
    void Controls()
    {
        synth->UpdateExpressionControls();
        synth->SetDirty(false);
    }

    void Render(uint32_t blocks = 1)
    {
        for (uint32_t i = 0; i < blocks; ++i)
        {
            synth->ProcessExpression(block);
            events.Clear();
        }
    }

    // Plays a note through the voice manager and answers the voice it took.
    uint32_t NoteOn(uint8_t note, uint8_t channel)
    {
        synth->HandleNoteEvent(static_cast<uint8_t>(0x90 | channel), note, 100);
        for (uint32_t v = 0; v < 8; ++v)
        {
            const auto& info = synth->GetVoice(v);
            if (info.active != 0 && info.noteInfo.note == note && info.noteInfo.channel == channel)
                return v;
        }
        ADD_FAILURE() << "no voice for note " << int { note };
        return 0;
    }

    void SwitchMpe(bool on)
    {
        synth->SetParameterValue(kMpeEnabledId, on ? 1.0f : 0.0f);
        Controls();
    }

    float MonoSource(uint32_t s) { return *Matrix().GetMonoSource(s); }
    float VoiceSource(uint32_t v, uint32_t s) { return *Matrix().GetVoiceSource(v, s); }

    std::unique_ptr<TarsynVProcessor> synth = std::make_unique<TarsynVProcessor>();
    MidiEventQueue events;
    BlockSpec block;
};

TEST_F(TarsynVExpressionTest, SharingThePressureSourcesZeroesThemOnlyWhenTheirScopeChanges)
{
    ModulationsManager& matrix = Matrix();
    constexpr uint64_t kBits = (uint64_t { 1 } << 9) | (uint64_t { 1 } << 16);
    auto prime = [&](float value) {
        *matrix.GetMonoSource(9) = value;
        *matrix.GetMonoSource(16) = value;
        matrix.mChangedSources = 0;
    };

    // Per voice already: nothing moves.
    prime(0.4f);
    synth->SetPressureSourcesShared(false);
    EXPECT_EQ(MonoSource(9), 0.4f);
    EXPECT_EQ(MonoSource(16), 0.4f);
    EXPECT_EQ(matrix.mChangedSources & kBits, 0u);

    synth->SetPressureSourcesShared(true);
    EXPECT_EQ(matrix.mMonoSources & kBits, kBits);
    EXPECT_EQ(MonoSource(9), 0.0f);
    EXPECT_EQ(MonoSource(16), 0.0f);
    EXPECT_EQ(matrix.mChangedSources & kBits, kBits);

    prime(0.3f);
    synth->SetPressureSourcesShared(true);
    EXPECT_EQ(MonoSource(9), 0.3f);
    EXPECT_EQ(MonoSource(16), 0.3f);
    EXPECT_EQ(matrix.mChangedSources & kBits, 0u);

    synth->SetPressureSourcesShared(false);
    EXPECT_EQ(matrix.mMonoSources & kBits, 0u);
    EXPECT_EQ(MonoSource(16), 0.0f);
}

TEST_F(TarsynVExpressionTest, TheSharedPressureFollowsTheHardestPressedMarkedVoice)
{
    const uint32_t low = NoteOn(60, 0);
    const uint32_t high = NoteOn(64, 0);
    events.Push(0xA0, 64, 127);
    Render(kSettleBlocks);
    EXPECT_EQ(VoiceSource(high, 16), 1.0f);
    EXPECT_EQ(MonoSource(16), 1.0f);
    EXPECT_EQ(MonoSource(9), synth->GetChild<P::kAfterTouchCurve>().Evaluate(1.0f));
    EXPECT_EQ(Handler().GetParameterValue(kAfterTouchMaster), 1.0f);

    // A lighter key changes its own value, not the shared one.
    events.Push(0xA0, 60, 64);
    Render(kSettleBlocks);
    EXPECT_NEAR(VoiceSource(low, 16), 64.0f / 127.0f, 1e-6f);
    EXPECT_EQ(MonoSource(16), 1.0f);

    // Once the pressed voice is gone, its smoother no longer counts although it stands higher.
    synth->OnVoiceFinished(high);
    events.Push(0xA0, 60, 32);
    Render(kSettleBlocks);
    EXPECT_NEAR(MonoSource(16), 32.0f / 127.0f, 1e-6f);
    EXPECT_NEAR(Handler().GetParameterValue(kAfterTouchMaster), 32.0f / 127.0f, 1e-6f);

    // With no marked voice left the highest smoother leads: the freed voice's, whose value the
    // free cleared.
    synth->OnVoiceFinished(low);
    synth->SetVoicePressure(low, 0.2f);
    EXPECT_EQ(MonoSource(16), 0.0f);
    synth->SetVoicePressure(high, 0.9f);
    EXPECT_FLOAT_EQ(MonoSource(16), 0.9f);
}

TEST_F(TarsynVExpressionTest, ChannelAftertouchRampsTheSharedPressure)
{
    NoteOn(60, 0);
    synth->SetParameterValue(kAfterTouchId, 0.6f);
    Controls();
    EXPECT_NE(Matrix().mMonoSources & (uint64_t { 1 } << 16), 0u);
    Render(kRampBlocks / 2);
    EXPECT_NEAR(MonoSource(16), 0.3f, 1e-5f);
    Render(kSettleBlocks - kRampBlocks / 2);
    EXPECT_EQ(MonoSource(16), 0.6f);
    EXPECT_EQ(Handler().GetParameterValue(kAfterTouchMaster), 0.6f);
}

TEST_F(TarsynVExpressionTest, WithMpeOffTheChannelParametersChangeNothing)
{
    const uint32_t voice = NoteOn(60, 3);
    for (uint32_t round = 0; round < 5; ++round)
    {
        synth->SetParameterValue(P::kMpePitchBend0 + 3, round % 2 == 0 ? 1.0f : 0.0f);
        synth->SetParameterValue(P::kMpeAftertouch0 + 3, 0.2f * static_cast<float>(round));
        synth->SetParameterValue(P::kMpeBrightness0 + 3, 0.9f);
        Controls();
        Render(kSettleBlocks);
    }
    EXPECT_EQ(synth->mVoiceBend[voice], 0.0f);
    EXPECT_EQ(synth->mChannelBend[3].mTarget, 0.0f);
    EXPECT_EQ(VoiceSource(voice, 16), 0.0f);
    EXPECT_EQ(VoiceSource(voice, 14), 0.0f);
}

TEST_F(TarsynVExpressionTest, MpePerNoteBendReachesTheVoiceBend)
{
    SwitchMpe(true);
    ASSERT_TRUE(synth->IsMpeEnabled());
    EXPECT_EQ(Matrix().mMonoSources & ((uint64_t { 1 } << 9) | (uint64_t { 1 } << 16)), 0u);
    EXPECT_NE(Matrix().mDefaultChangedSources & (uint64_t { 1 } << 14), 0u);

    synth->SetParameterPlainValue(kMpePitchRangeId, 48.0f);
    synth->SetParameterPlainValue(P::kMpePitchBend0 + 3, 0.5f);
    synth->SetParameterPlainValue(P::kMpeBrightness0 + 3, 0.7f);
    Controls();
    Render(kSettleBlocks);
    // The note starts where its channel stands.
    const uint32_t bent = NoteOn(60, 3);
    const uint32_t other = NoteOn(67, 5);
    EXPECT_FLOAT_EQ(synth->mVoiceBend[bent], 24.0f);
    EXPECT_FLOAT_EQ(VoiceSource(bent, 14), 0.7f);
    EXPECT_EQ(synth->mVoiceBend[other], 0.0f);

    synth->SetParameterPlainValue(P::kMpePitchBend0 + 3, -0.25f);
    synth->SetParameterPlainValue(P::kMpeAftertouch0 + 5, 0.8f);
    Controls();
    EXPECT_FLOAT_EQ(VoiceSource(other, 16), 0.8f);
    Render(kRampBlocks / 2);
    EXPECT_NEAR(synth->mVoiceBend[bent], 6.0f, 1e-4f);
    Render(kSettleBlocks - kRampBlocks / 2);
    EXPECT_EQ(synth->mVoiceBend[bent], -12.0f);
    EXPECT_EQ(synth->mVoiceBend[other], 0.0f);

    // Switching MPE off resets the expression: no bend survives.
    SwitchMpe(false);
    EXPECT_EQ(synth->mVoiceBend[bent], 0.0f);
    EXPECT_TRUE(synth->ChannelVoices(3).Empty());
    EXPECT_EQ(Matrix().mDefaultChangedSources & (uint64_t { 1 } << 14), 0u);
}

TEST_F(TarsynVExpressionTest, AResetLeavesNoBendOrPressureBehind)
{
    SwitchMpe(true);
    synth->SetParameterPlainValue(kMpePitchRangeId, 48.0f);
    synth->SetParameterPlainValue(P::kMpePitchBend0 + 2, 1.0f);
    Controls();
    const uint32_t voice = NoteOn(60, 2);
    ASSERT_NE(synth->mVoiceBend[voice], 0.0f);
    synth->SetParameterValue(P::kPanicId, 1.0f);
    EXPECT_EQ(synth->mVoiceBend[voice], 0.0f);
    EXPECT_EQ(synth->mChannelBend[2].mCurrent, 0.0f);
    EXPECT_FALSE(synth->IsExpressionVoice(voice));
}

TEST_F(TarsynVExpressionTest, AResetLeavesNoPressureInTheMatrix)
{
    const uint32_t voice = NoteOn(60, 0);
    synth->SetParameterValue(kAfterTouchId, 0.8f);
    Controls();
    Render(kSettleBlocks);
    ASSERT_FLOAT_EQ(*Matrix().GetMonoSource(16), 0.8f);
    synth->SetParameterValue(P::kPanicId, 1.0f);
    synth->SetParameterValue(P::kPanicId, 0.0f);
    EXPECT_EQ(*Matrix().GetMonoSource(16), 0.0f);
    EXPECT_EQ(*Matrix().GetVoiceSource(voice, 16), 0.0f);
    EXPECT_EQ(*Matrix().GetMonoSource(9), synth->GetChild<P::kAfterTouchCurve>().Evaluate(0.0f));
}

TEST_F(TarsynVExpressionTest, TheBlockPathAllocatesNothing)
{
    NoteOn(60, 0);
    NoteOn(62, 1);
    EXPECT_NO_ALLOCATION(events.Push(0xA0, 60, 100), events.Push(0xA1, 62, 20), Render(3),
        synth->SetParameterValue(kAfterTouchId, 0.5f), Controls(), Render(3), synth->SetPressureSourcesShared(false),
        synth->SetVoicePressure(1, 0.5f), synth->SetGlobalPressure(0.25f), synth->SetVoiceBrightness(1, 0.5f));
    EXPECT_NO_ALLOCATION(SwitchMpe(true), synth->SetParameterValue(P::kMpePitchBend0 + 1, 0.9f),
        synth->SetParameterValue(P::kMpeAftertouch0 + 1, 0.9f), Controls(), NoteOn(64, 1), Render(3));
}

} // namespace
