// Voice rendering of the product processor: notes reach the voices and sound at their pitch,
// layers are weighted by "Mix", pitch controls and clamps reach the oscillators, panic renders
// nothing, key counters, the render list, the output scale and the CPU limiter's idle path.
// The render operation is driven directly; a test that needs other controls sets their parameters
// and runs the control update once.

#include "engine/framework/MidiEventQueue.h"
#include "engine/framework/ScopedDenormalFlush.h"
#include "engine/product/TarsynVProcessor.h"

#include "support/AllocationCounter.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Orvessa;
using namespace Orvessa::Processor;

namespace {

using P = TarsynVProcessor;

constexpr uint32_t kBlock = 64;
constexpr float kRenderRate = 48000.0f;
constexpr uint32_t kMixId = 7177;
constexpr uint32_t kInitialPitchBendId = 7184;

float NoteHz(double note)
{
    return static_cast<float>(440.0 * std::exp2((note - 69.0) / 12.0));
}

// The fundamental between 40 Hz and 4 kHz.
double MeasurePitch(const std::vector<float>& x, float rate)
{
    return Orvessa::Test::Pitch(x, rate, 40.0, 4000.0);
}

float Peak(const std::vector<float>& x, size_t from = 0)
{
    float peak = 0.0f;
    for (size_t i = from; i < x.size(); ++i)
        peak = std::max(peak, std::fabs(x[i]));
    return peak;
}

class TarsynVRenderVoicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        synth = std::make_unique<TarsynVProcessor>();
        events.Clear();
        for (const auto& [name, plain] : Patch())
            SetPlain(name, plain);
        // No initial bend: the note starts on its pitch.
        synth->SetParameterValue(kInitialPitchBendId, 1.0f);
        synth->SetParameterValue(kMixId, 0.5f); // both layers
        synth->SetSampleRate(kBlock, kRenderRate);
        synth->SetVoiceCount(8);

        for (auto& channel : outputs)
            channel.assign(kBlock, 0.0f);
        for (auto& channel : feedback)
            channel.assign(kBlock, 0.0f);
        outputPointers = { outputs[0].data(), outputs[1].data() };
        feedbackPointers = { feedback[0].data(), feedback[1].data(), feedback[2].data() };
        block.outputs = outputPointers.data();
        block.outputCount = 2;
        block.feedback = feedbackPointers.data();
        block.feedbackCount = 3;
        block.midiIn = &events;
        block.frameCount = kBlock;
    }

    static const std::vector<std::pair<std::string, float>>& Patch()
    {
        // A plain, sustained two-layer sound: saw and pulse, filters open, quick envelopes.
        static const std::vector<std::pair<std::string, float>> patch = {
            { "VCO1_SawOn", 1.0f }, { "VCO2_SquareOn", 1.0f }, { "VCO2_PW", 0.35f },
            { "VCF1_LpfOn", 1.0f }, { "VCF2_LpfOn", 1.0f }, { "VCF1_LpfCutoffFreq", 8000.0f },
            { "VCF2_LpfCutoffFreq", 8000.0f }, { "VCA1_VcfLevel", 0.8f }, { "VCA2_VcfLevel", 0.7f },
            { "VCA1_VcaLevel", 0.8f }, { "VCA2_VcaLevel", 0.8f }, { "VcaEnv1_Attack", 0.005f },
            { "VcaEnv1_Decay", 0.5f }, { "VcaEnv1_Sustain", 0.8f }, { "VcaEnv1_Release", 0.1f },
            { "VcaEnv2_Attack", 0.005f }, { "VcaEnv2_Decay", 0.5f }, { "VcaEnv2_Sustain", 0.8f },
            { "VcaEnv2_Release", 0.1f }, { "VcfEnv1_Release", 0.1f }, { "VcfEnv2_Release", 0.1f },
            // No vibrato: the sub-oscillator's pitch depth starts at its maximum.
            { "ModulationsHandler_ModSubOscVcoCoarse", 0.0f },
        };
        return patch;
    }

    static const std::map<std::string, uint32_t>& Ids()
    {
        static const std::map<std::string, uint32_t> ids = [] {
            std::map<std::string, uint32_t> map;
            TarsynVProcessor names;
            for (uint32_t id = 0; id < P::kFirstOwnId + P::kOwnParameterCount; ++id)
            {
                char buffer[256];
                dsp::ParamNameWriter writer(buffer, sizeof(buffer));
                names.GetParameterName(id, writer);
                map.emplace(std::string(buffer, writer.length), id);
            }
            return map;
        }();
        return ids;
    }

    void SetPlain(const std::string& name, float plain)
    {
        const auto found = Ids().find(name);
        ASSERT_NE(found, Ids().end()) << name;
        synth->SetParameterPlainValue(found->second, plain);
    }

    ModulationsManager& Matrix() { return synth->GetChild<P::kModulationsHandler>().Matrix(); }

    // Once per block: the block's events, then the render.
    void Render(uint32_t blocks, std::vector<float>* left = nullptr)
    {
        for (uint32_t b = 0; b < blocks; ++b)
        {
            synth->RenderVoices(block);
            events.Clear();
            if (left != nullptr)
                left->insert(left->end(), outputs[0].begin(), outputs[0].end());
            FollowNotes();
        }
    }

    std::vector<float> RenderSeconds(float seconds)
    {
        std::vector<float> left;
        Render(static_cast<uint32_t>(seconds * kRenderRate / kBlock), &left);
        return left;
    }

    void NoteOn(uint8_t note, uint8_t velocity = 100, uint8_t channel = 0)
    {
        events.Push(static_cast<uint8_t>(0x90 | channel), note, velocity);
    }
    void NoteOff(uint8_t note, uint8_t channel = 0) { events.Push(static_cast<uint8_t>(0x80 | channel), note, 0); }

    // Each started voice's pitch target is its note. The voice start sets it; the test makes sure
    // of it after each block, so that the pitch here depends on rendering alone.
    void FollowNotes()
    {
        auto& glider = synth->GetChild<P::kGlider>();
        for (const uint32_t v : synth->GetCountedVoices())
        {
            const auto& note = synth->GetVoice(v).noteInfo;
            if (glider.smoothers[v].mTarget != static_cast<float>(note.note))
                glider.StartGlide(note.note, v, nullptr, note.channel);
        }
    }

    void SetMix(float plain)
    {
        synth->SetParameterPlainValue(kMixId, plain);
        // The reset hook snaps the mix smoother onto the parameter.
        synth->OnResetState(true);
    }

    std::unique_ptr<TarsynVProcessor> synth = std::make_unique<TarsynVProcessor>();
    MidiEventQueue events;
    std::array<std::vector<float>, 2> outputs;
    std::array<std::vector<float>, 3> feedback;
    std::array<float*, 2> outputPointers {};
    std::array<float*, 3> feedbackPointers {};
    BlockSpec block;
};

TEST_F(TarsynVRenderVoicesTest, ANoteSoundsAtItsPitchAndStopsAfterItsRelease)
{
    for (const uint8_t note : { 45, 69, 84 })
    {
        SCOPED_TRACE(static_cast<int>(note));
        SetUp();
        SetMix(2.0f); // layer one alone: a single sawtooth
        NoteOn(note);
        Render(4);
        const std::vector<float> held = RenderSeconds(0.3f);
        ASSERT_EQ(synth->GetCountedVoices().Size(), 1u);
        for (const float x : held)
            ASSERT_TRUE(std::isfinite(x));
        EXPECT_GT(Peak(held), 0.05f);
        EXPECT_NEAR(MeasurePitch(held, kRenderRate) / NoteHz(note), 1.0f, 0.004f);

        NoteOff(note);
        // Release 0.1 s: well past it, the voice is free and the output silent below -80 dB (the
        // output stage's DC blockers settle within a second).
        RenderSeconds(1.0f);
        const std::vector<float> after = RenderSeconds(0.1f);
        EXPECT_LT(Peak(after), 1e-4f);
        EXPECT_TRUE(synth->GetCountedVoices().Empty());
    }
}

TEST_F(TarsynVRenderVoicesTest, MixWeightsTheLayersIntoTheVoiceSum)
{
    for (const float mix : { 0.0f, 0.5f, 1.0f, 1.5f, 2.0f })
    {
        SCOPED_TRACE(mix);
        SetUp();
        SetMix(mix);
        NoteOn(60);
        NoteOn(67);
        Render(8);
        const float g1 = std::clamp(mix, 0.0f, 1.0f);
        const float g2 = 2.0f - std::clamp(mix, 1.0f, 2.0f);
        float energy = 0.0f;
        for (uint32_t n = 0; n < kBlock; ++n)
        {
            float left = 0.0f;
            float right = 0.0f;
            for (const uint32_t v : synth->GetCountedVoices())
            {
                left += 0.25f * (g1 * synth->ScratchBuffer(P::kVcaOut0Layer1 + v)[n]
                                    + g2 * synth->ScratchBuffer(P::kVcaOut0Layer2 + v)[n]);
                right += 0.25f * (g1 * synth->ScratchBuffer(P::kVcaOut1Layer1 + v)[n]
                                     + g2 * synth->ScratchBuffer(P::kVcaOut1Layer2 + v)[n]);
            }
            EXPECT_NEAR(synth->ScratchBuffer(P::kVoiceSumLeft)[n], left, 1e-6f) << n;
            EXPECT_NEAR(synth->ScratchBuffer(P::kVoiceSumRight)[n], right, 1e-6f) << n;
            EXPECT_EQ(synth->ScratchBuffer(P::kMixRamp)[n], mix);
            energy += left * left;
        }
        EXPECT_GT(energy, 0.0f);
    }
}

TEST_F(TarsynVRenderVoicesTest, AMixChangeRampsSmoothlyToItsTarget)
{
    SetMix(0.0f);
    const_cast<dsp::SmootherLPF&>(synth->MixSmoother()).SetTarget(2.0f);
    Render(1);
    const float* ramp = synth->ScratchBuffer(P::kMixRamp);
    EXPECT_GT(ramp[0], 0.0f);
    for (uint32_t n = 1; n < kBlock; ++n)
        EXPECT_GT(ramp[n], ramp[n - 1]) << n;
    EXPECT_LT(ramp[kBlock - 1], 2.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(synth->MixSmoother().mCurrent), ramp[kBlock - 1]);
    // Within a few smoothing times it stands on the target.
    Render(400);
    for (uint32_t n = 0; n < kBlock; ++n)
        EXPECT_EQ(synth->ScratchBuffer(P::kMixRamp)[n], 2.0f);
}

TEST_F(TarsynVRenderVoicesTest, FeetDetuneAndMasterTuneSetTheLayerFrequencies)
{
    // The feet switch's positions are 24, 19, 12, 7, 0 and -12 semitones.
    struct Case
    {
        float position1, position2, feet1, feet2, detune, masterTune;
    };
    for (const Case c : { Case { 4, 4, 0, 0, 0, 1 }, Case { 2, 5, 12, -12, 0.5f, 1 },
             Case { 0, 3, 24, 7, -0.52f, 1.05f }, Case { 1, 4, 19, 0, 0.25f, 10.0f / 11.0f } })
    {
        SCOPED_TRACE(c.feet1);
        SetUp();
        SetPlain("Feet1", c.position1);
        SetPlain("Feet2", c.position2);
        SetPlain("Detune", c.detune);
        SetPlain("MasterTune", c.masterTune);
        synth->PrepareBlock(block); // the control update
        SetMix(2.0f);
        NoteOn(57);
        Render(4);
        const uint32_t v = synth->GetCountedVoices()[0];
        const double key = 220.0 * c.masterTune;
        const double layer1 = key * std::exp2(c.feet1 / 12.0);
        const double layer2 = key * std::exp2((c.feet2 + c.detune) / 12.0);
        EXPECT_NEAR(synth->mKeyFrequency[v], key, key * 1e-5);
        EXPECT_NEAR(dsp::ParameterRecordOf(*synth->GetChild<P::kVco1>().GetClone(v), VCO::kFreq)->GetPlainValue(),
            layer1, layer1 * 1e-5);
        EXPECT_NEAR(dsp::ParameterRecordOf(*synth->GetChild<P::kVco2>().GetClone(v), VCO::kFreq)->GetPlainValue(),
            layer2, layer2 * 1e-5);
        EXPECT_NEAR(dsp::ParameterRecordOf(*synth->GetChild<P::kVcf1>().GetClone(v), VCF::kKeytrackFreq)->GetPlainValue(),
            key, key * 1e-5);
        // Layer one alone is heard at its frequency.
        EXPECT_NEAR(MeasurePitch(RenderSeconds(0.25f), kRenderRate) / layer1, 1.0, 0.005);
    }
}

TEST_F(TarsynVRenderVoicesTest, AHeldKeyFollowsTheBendAndAReleasedOneKeepsItsOwn)
{
    constexpr uint32_t kPitchBendCourseId = 7186;
    synth->SetParameterPlainValue(kPitchBendCourseId, 2.0f);
    SetMix(2.0f); // the reset takes the course mode from the course
    ASSERT_FALSE(synth->IsPitchBendLinear());
    auto& bend = const_cast<dsp::SmootherSRL&>(synth->PitchBendSmoother());
    bend.SetValue(2.0f);
    NoteOn(57);
    Render(4);
    const uint32_t v = synth->GetCountedVoices()[0];
    EXPECT_NEAR(synth->mKeyFrequency[v], 220.0 * std::exp2(2.0 / 12.0), 1e-3);
    EXPECT_EQ(synth->mHeldBend[v], 2.0f);

    NoteOff(57);
    Render(1);
    bend.SetValue(-1.0f);
    Render(1);
    // Released, the voice keeps the bend it had.
    EXPECT_EQ(synth->mHeldBend[v], 2.0f);
    EXPECT_NEAR(synth->mKeyFrequency[v], 220.0 * std::exp2(2.0 / 12.0), 1e-3);
}

TEST_F(TarsynVRenderVoicesTest, TheEditorChannelsCarryTheDisplayValuesOnlyWhileTheEditorIsShown)
{
    constexpr uint32_t kGuiVisibleId = 7109;
    synth->SetParameterValue(kGuiVisibleId, 1.0f);
    // A finished preset load: the editor values flow only after the first one.
    synth->SetParameterValue(P::kPresetLoadingId, 1.0f);
    synth->SetParameterValue(P::kPresetLoadingId, 0.0f);
    synth->SetVoiceCount(8);
    synth->PrepareBlock(block); // takes in the editor's visibility
    const float first = 0.25f;
    const float second = -0.5f;
    synth->mEditorCells = { &first, &second };
    Render(1);
    // The third is the mixer's output as the displayed voice sees it.
    const auto& handler = synth->GetChild<P::kModulationsHandler>();
    const int32_t shown = Matrix().mDisplayedVoice;
    const float mixer = handler.mMixerPerVoice && shown >= 0
        ? *Matrix().GetVoiceSource(static_cast<uint32_t>(shown), 17)
        : *Matrix().GetMonoSource(17);
    for (uint32_t n = 0; n < kBlock; ++n)
    {
        EXPECT_EQ(feedback[0][n], first);
        EXPECT_EQ(feedback[1][n], second);
        EXPECT_EQ(feedback[2][n], mixer);
    }
    // A block without editor feedback leaves the channels silent.
    block.transportFlag = 1;
    Render(1);
    EXPECT_EQ(Peak(feedback[0]), 0.0f);
    EXPECT_EQ(Peak(feedback[1]), 0.0f);
}

TEST_F(TarsynVRenderVoicesTest, TheSineLikeWaveSoundsWhileItsAmplifierLevelAsksForIt)
{
    // Layer one alone, with only the oscillator's sine-like wave reaching the amplifier. While its
    // level rests at zero the wave is not rendered at all; raised, it must be there at once.
    SetMix(2.0f);
    SetPlain("VCO1_SawOn", 0.0f);
    SetPlain("VCA1_VcfLevel", 0.0f);
    SetPlain("VCA1_SineLevel", 0.0f);
    NoteOn(57);
    Render(4);
    EXPECT_LT(Peak(RenderSeconds(0.2f)), 1e-6f);

    SetPlain("VCA1_SineLevel", 1.0f);
    RenderSeconds(0.3f);
    const std::vector<float> sounding = RenderSeconds(0.3f);
    EXPECT_GT(Peak(sounding), 0.02f);
    EXPECT_NEAR(MeasurePitch(sounding, kRenderRate) / NoteHz(57), 1.0f, 0.004f);

    // Back at zero it fades out and rests again; raised once more, it returns.
    SetPlain("VCA1_SineLevel", 0.0f);
    RenderSeconds(2.0f);
    EXPECT_LT(Peak(RenderSeconds(0.2f)), 1e-6f);
    SetPlain("VCA1_SineLevel", 1.0f);
    RenderSeconds(0.3f);
    const std::vector<float> again = RenderSeconds(0.3f);
    EXPECT_GT(Peak(again), 0.02f);
    EXPECT_NEAR(MeasurePitch(again, kRenderRate) / NoteHz(57), 1.0f, 0.004f);
}

TEST(TarsynVTuneVoiceTest, TheOscillatorFrequenciesStayWithinTheirRange)
{
    struct Case
    {
        float masterTune, untunedKey, expected;
    };
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // Far beyond what the tuning controls reach, a key frequency of 0 (a linear bend at its
    // bottom), and broken pitches.
    for (const Case c : { Case { 1e6f, 261.6f, 40000.0f }, Case { 0.0f, 261.6f, 0.01f }, Case { 1.0f, 0.0f, 0.01f },
             Case { 1.0f, kNaN, 0.01f }, Case { 1.0f, kInfinity, 40000.0f }, Case { 1.0f, -100.0f, 0.01f } })
    {
        SCOPED_TRACE(testing::Message() << c.masterTune << " " << c.untunedKey);
        TarsynVControlState controls;
        controls.masterTune = c.masterTune;
        controls.feetSemitones = { 24.0f, -12.0f };
        controls.detune = 0.52f;
        const VoiceFrequencies tuned = TuneVoice(controls, c.untunedKey);
        EXPECT_EQ(tuned.layer1, c.expected);
        EXPECT_EQ(tuned.layer2, c.expected);
    }
}

TEST_F(TarsynVRenderVoicesTest, AnOscillatorAtTheEndOfItsRangeStillRendersFiniteSignal)
{
    // The top note two octaves up lies above the top of the range; a linear bend at its bottom
    // gives a key frequency of 0.
    struct Case
    {
        uint8_t note;
        float feetPosition, bendCourse, bend, expected;
    };
    for (const Case c : { Case { 127, 0, 2, 0, 40000.0f }, Case { 60, 4, 0, -1, 0.01f } })
    {
        SCOPED_TRACE(static_cast<int>(c.note));
        SetUp();
        SetPlain("Feet1", c.feetPosition);
        SetPlain("Feet2", c.feetPosition);
        SetPlain("PitchBendCourse", c.bendCourse);
        SetPlain("VST3_PitchBend", c.bend);
        synth->PrepareBlock(block); // the control update
        SetMix(0.5f); // the reset takes the course mode from the course
        // The wheel stands where its parameter put the target, without the glide there.
        const_cast<dsp::SmootherSRL&>(synth->PitchBendSmoother()).SetValue(c.bend);
        NoteOn(c.note);
        std::vector<float> out = RenderSeconds(0.2f);
        const uint32_t v = synth->GetCountedVoices()[0];
        EXPECT_EQ(dsp::ParameterRecordOf(*synth->GetChild<P::kVco1>().GetClone(v), VCO::kFreq)->GetPlainValue(), c.expected);
        for (const float x : out)
            ASSERT_TRUE(std::isfinite(x));
    }
}

TEST_F(TarsynVRenderVoicesTest, APanicBlockRendersNothingButStillCountsItsNotes)
{
    NoteOn(60);
    Render(10);
    ASSERT_GT(Peak(outputs[0]), 0.0f);

    synth->SetParameterValue(P::kPanicId, 1.0f);
    constexpr float kMarker = 12345.0f;
    for (const uint32_t k : { P::kVoiceSumLeft, P::kVcaOut0Layer1, P::kVcoMain1, P::kEffectsLeft })
        std::fill_n(synth->ScratchBuffer(k), kBlock, kMarker);
    NoteOn(64);
    Render(1);
    // The host gets silence, and no module wrote its buffer.
    EXPECT_EQ(Peak(outputs[0]), 0.0f);
    EXPECT_EQ(Peak(outputs[1]), 0.0f);
    for (const uint32_t k : { P::kVoiceSumLeft, P::kVcaOut0Layer1, P::kVcoMain1, P::kEffectsLeft })
        EXPECT_EQ(synth->ScratchBuffer(k)[kBlock - 1], kMarker) << k;
    EXPECT_EQ(synth->GetKeyDownCount(64), 1u);

    synth->SetParameterValue(P::kPanicId, 0.0f);
    Render(4);
    EXPECT_NE(synth->ScratchBuffer(P::kVoiceSumLeft)[kBlock - 1], kMarker);
}

// The voices play what the arpeggiator hands on in its event list: switched off, it hands on
// the block's notes unchanged, and nothing else.
TEST_F(TarsynVRenderVoicesTest, NotesReachTheVoicesThroughTheArpeggiatorsEventList)
{
    NoteOn(60);
    events.Push(0xB0, 1, 64);
    NoteOn(64);
    Render(1);
    const MidiEventQueue& handedOn = synth->GetArpeggiatorEvents();
    const uint8_t sent[2][3] = { { 0x90, 60, 100 }, { 0x90, 64, 100 } };
    ASSERT_EQ(handedOn.GetCount(), 2u);
    for (uint32_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(handedOn.GetEntry(i).Status(), sent[i][0]) << i;
        EXPECT_EQ(handedOn.GetEntry(i).Data1(), sent[i][1]) << i;
        EXPECT_EQ(handedOn.GetEntry(i).data2, sent[i][2]) << i;
    }
    EXPECT_EQ(synth->GetCountedVoices().Size(), 2u);

    // The host's MIDI output gets none of it.
    MidiEventQueue hostOut;
    block.midiOut = &hostOut;
    NoteOff(60);
    Render(1);
    EXPECT_EQ(synth->GetArpeggiatorEvents().GetCount(), 1u);
    EXPECT_EQ(hostOut.GetCount(), 0u);
    block.midiOut = nullptr;
}

TEST_F(TarsynVRenderVoicesTest, KeyCountersCountRepeatedNotesOncePerKeyInMono)
{
    struct Case
    {
        int32_t mono;
        uint8_t afterTwoOns, afterOneOff;
    };
    for (const Case c : { Case { 0, 2, 1 }, Case { 1, 1, 0 } })
    {
        SCOPED_TRACE(c.mono);
        SetUp();
        synth->SetMonoMode(c.mono);
        NoteOn(62);
        NoteOn(62);
        Render(1);
        EXPECT_EQ(synth->GetKeyDownCount(62), c.afterTwoOns);
        EXPECT_EQ(synth->GetHeldNoteCount(), 1u);
        NoteOff(62);
        Render(1);
        EXPECT_EQ(synth->GetKeyDownCount(62), c.afterOneOff);
        // A note-off for a key never pressed changes nothing.
        NoteOff(70);
        Render(1);
        EXPECT_EQ(synth->GetKeyDownCount(70), 0u);
    }
}

TEST_F(TarsynVRenderVoicesTest, WithoutVoicesOnlyTheDisplayedVoiceIsListedAndTheSumIsSilent)
{
    std::fill_n(synth->ScratchBuffer(P::kVoiceSumLeft), kBlock, 1.0f);
    std::fill_n(synth->ScratchBuffer(P::kVoiceSumRight), kBlock, 1.0f);
    Render(1);
    const int32_t shown = Matrix().mDisplayedVoice;
    ASSERT_GE(shown, 0);
    EXPECT_EQ(synth->GetRenderList(), std::vector<uint32_t> { static_cast<uint32_t>(shown) });
    EXPECT_EQ(Peak(std::vector<float>(synth->ScratchBuffer(P::kVoiceSumLeft), synth->ScratchBuffer(P::kVoiceSumLeft) + kBlock)), 0.0f);
    EXPECT_EQ(Peak(std::vector<float>(synth->ScratchBuffer(P::kVoiceSumRight), synth->ScratchBuffer(P::kVoiceSumRight) + kBlock)), 0.0f);
    EXPECT_EQ(Peak(outputs[0]), 0.0f);

    // With voices, the list is the playing voices, then the displayed one when it is not among them.
    NoteOn(60);
    NoteOn(64);
    Render(1);
    std::vector<uint32_t> expected(synth->GetCountedVoices().begin(), synth->GetCountedVoices().end());
    const auto displayed = static_cast<uint32_t>(Matrix().mDisplayedVoice);
    if (std::find(expected.begin(), expected.end(), displayed) == expected.end())
        expected.push_back(displayed);
    EXPECT_EQ(synth->GetRenderList(), expected);
}

TEST_F(TarsynVRenderVoicesTest, TheOutputIsTheInstrumentResultScaledBy2Point158)
{
    NoteOn(60);
    Render(20);
    const float* left = synth->ScratchBuffer(P::kEffectsLeft);
    const float* right = synth->ScratchBuffer(P::kEffectsRight);
    EXPECT_GT(Peak(outputs[0]), 0.0f);
    for (uint32_t n = 0; n < kBlock; ++n)
    {
        EXPECT_EQ(outputs[0][n], left[n] * 2.1583407f) << n;
        EXPECT_EQ(outputs[1][n], right[n] * 2.1583407f) << n;
    }
}

TEST_F(TarsynVRenderVoicesTest, WithTheCpuLimiterOffNoVoiceIsShedAndThePolyphonyDisplayStaysIdle)
{
    ASSERT_FALSE(synth->GetLimiter().IsEnabled());
    const float display = synth->GetParameterValue(P::kLimitedPolyphonyDisplay);
    ParameterPacket* packets = nullptr;
    int32_t count = -1;
    // The preparation's reset reported the wheel it centred.
    synth->ValuePackets().Take(packets, count);
    for (uint8_t note = 60; note < 68; ++note)
        NoteOn(note);
    Render(40);
    EXPECT_EQ(synth->GetCountedVoices().Size(), 8u);
    for (uint32_t v = 0; v < 8; ++v)
        EXPECT_EQ(synth->GetVoice(v).killed, 0u) << v;
    EXPECT_FALSE(synth->mCpuLimiting);
    EXPECT_EQ(synth->mPolyDisplayCountdown, 0u);
    EXPECT_EQ(synth->GetParameterValue(P::kLimitedPolyphonyDisplay), display);
    synth->ValuePackets().Take(packets, count);
    EXPECT_EQ(count, 0);
}

TEST_F(TarsynVRenderVoicesTest, AnOverloadedLimiterShedsTheVoicesOverItsBudget)
{
    for (uint8_t note = 60; note < 64; ++note)
        NoteOn(note);
    Render(2);
    ASSERT_EQ(synth->GetCountedVoices().Size(), 4u);
    // A budget no rendering can meet: once a block and a voice are timed, every voice goes.
    synth->GetLimiter().SetLimitPercent(1e-6f);
    Render(3);
    for (const uint32_t v : synth->GetCountedVoices())
        EXPECT_NE(synth->GetVoice(v).killed, 0u) << v;
    EXPECT_TRUE(synth->mCpuLimiting);
    EXPECT_EQ(synth->mPolyDisplayCountdown, TarsynVProcessor::kPolyDisplayDelay);
}

// Lowest to highest, a brightness figure: the signal's slope against its level.
float Brightness(const std::vector<float>& x)
{
    double slope = 0.0;
    double level = 0.0;
    for (size_t i = 1; i < x.size(); ++i)
    {
        slope += static_cast<double>(x[i] - x[i - 1]) * (x[i] - x[i - 1]);
        level += static_cast<double>(x[i]) * x[i];
    }
    return level > 0.0 ? static_cast<float>(std::sqrt(slope / level)) : 0.0f;
}

class TarsynVRoutesTest : public TarsynVRenderVoicesTest
{
protected:
    void SetUp() override
    {
        TarsynVRenderVoicesTest::SetUp();
        // The panel's fixed routes stay out of the way: no sub-oscillator or aftertouch depth.
        for (const char* name : { "ModSubOscVcoCoarse", "ModSubOscVcfCutoff", "ModSubOscVcaLevel",
                 "ModSubOscChannelPanning", "ModAfterTouchSubOscVco", "ModAfterTouchSubOscVcf",
                 "ModAfterTouchSubOscChannelPanning", "ModWheelSubOscVco", "ModWheelSubOscVcf", "ModWheelSubOscVca",
                 "ModWheelSubOscPan" })
            SetNormalized(std::string("ModulationsHandler_") + name, 1.0f);
        // Routes from the keyboard's sources count.
        SetPlain("ModulationsHandler_KeyboardEnable", 1.0f);
        SetMix(2.0f); // layer one alone: a single sawtooth
    }

    void SetNormalized(const std::string& name, float normalized)
    {
        const auto found = Ids().find(name);
        ASSERT_NE(found, Ids().end()) << name;
        synth->SetParameterValue(found->second, normalized);
    }

    void Route(uint32_t source, uint32_t destination, float amount, bool on)
    {
        const std::string stem = "ModulationsHandler_Modulations_Dst" + std::to_string(destination + 1) + "_Src"
            + std::to_string(source + 1);
        SetPlain(stem + "_Amount", amount);
        SetPlain(stem + "_Activated", on ? 1.0f : 0.0f);
    }

    // An event-driven shared source as the control update writes it.
    void SetSharedSource(uint32_t source, float value)
    {
        *Matrix().GetMonoSource(source) = value;
        Matrix().mChangedSources |= uint64_t { 1 } << source;
    }
};

TEST_F(TarsynVRoutesTest, FreeRoutesChangeTheSoundAndStopWhenSwitchedOff)
{
    constexpr uint8_t kNote = 57;
    NoteOn(kNote);
    Render(4);
    RenderSeconds(0.6f); // past the attack and most of the decay
    const std::vector<float> plain = RenderSeconds(0.2f);
    ASSERT_NEAR(MeasurePitch(plain, kRenderRate) / NoteHz(kNote), 1.0f, 0.004f);
    const float plainBrightness = Brightness(plain);

    struct Case
    {
        const char* what;
        uint32_t source, destination;
        float amount;
    };
    // Amplifier envelope of layer 1 (per voice) and mod wheel (shared) into the pitch of
    // oscillator 1, the mod wheel into the instrument-wide brilliance of both filters.
    for (const Case c : { Case { "per-voice source to pitch", 4, 14, 0.25f },
             Case { "shared source to pitch", 15, 14, 0.25f }, Case { "shared source to brilliance", 15, 28, -1.0f } })
    {
        SCOPED_TRACE(c.what);
        SetSharedSource(15, 0.5f);
        Route(c.source, c.destination, c.amount, true);
        RenderSeconds(0.05f);
        const std::vector<float> routed = RenderSeconds(0.2f);
        const double ratio = MeasurePitch(routed, kRenderRate) / NoteHz(kNote);
        if (c.destination == 14)
        {
            // At least half an octave up: the envelope stands near its sustain of 0.8, the wheel at 0.5.
            EXPECT_GT(ratio, 1.38f);
            if (c.source == 15)
            {
                EXPECT_NEAR(ratio, std::exp2(4.0f * 0.25f * 0.5f), 0.01f);
            }
        }
        else
        {
            EXPECT_NEAR(ratio, 1.0f, 0.004f);
            EXPECT_GT(std::fabs(Brightness(routed) / plainBrightness - 1.0f), 0.1f)
                << Brightness(routed) << " " << plainBrightness;
        }

        Route(c.source, c.destination, c.amount, false);
        RenderSeconds(0.05f);
        const std::vector<float> off = RenderSeconds(0.2f);
        EXPECT_NEAR(MeasurePitch(off, kRenderRate) / NoteHz(kNote), 1.0f, 0.004f);
        EXPECT_NEAR(Brightness(off) / plainBrightness, 1.0f, 0.05f);
    }
}

// Fixed routes add onto destinations every block; what they add onto is rebuilt each block, so
// a held note keeps its values however long it plays, with or without free routes alongside.
TEST_F(TarsynVRoutesTest, FixedRoutesNeverAccumulateOverManyBlocks)
{
    // Aftertouch routes at depth, into level and cutoff of both layers, with a constant pressure.
    for (const char* name : { "ModAfterTouchVcaLevel1", "ModAfterTouchVcaLevel2", "ModAfterTouchCutoffVcf1",
             "ModAfterTouchCutoffVcf2" })
        SetNormalized(std::string("ModulationsHandler_") + name, 0.5f);
    // Velocity (recomputed before the voices every block) and key (on events only) into two of them.
    Route(8, 55, 0.1f, true);
    Route(10, 36, 0.2f, true);
    NoteOn(60, 100);
    Render(2);
    ASSERT_EQ(synth->GetCountedVoices().Size(), 1u);
    const uint32_t v = *synth->GetCountedVoices().begin();
    const bool pressureShared = (Matrix().mMonoSources >> 16 & 1u) != 0;
    float* pressure = pressureShared ? Matrix().GetMonoSource(16) : Matrix().GetVoiceSource(v, 16);
    *pressure = 0.6f;
    Matrix().mChangedSources |= uint64_t { 1 } << 16;
    Render(2);

    std::vector<float> first;
    for (const uint32_t d : ModulationsHandler::kFixedRouteDestinations)
        first.push_back(*Matrix().GetVoiceDestination(v, d));
    EXPECT_NE(first[6], 0.0f); // level 1 gets velocity and pressure
    for (uint32_t b = 0; b < 3000; ++b)
    {
        synth->RenderVoices(block);
        size_t i = 0;
        for (const uint32_t d : ModulationsHandler::kFixedRouteDestinations)
            ASSERT_EQ(*Matrix().GetVoiceDestination(v, d), first[i++]) << "block " << b << " destination " << d;
    }
    for (float& x : outputs[0])
        ASSERT_TRUE(std::isfinite(x));
}

// The sub-oscillator's output is one matrix cell; switched to render whole blocks (its
// "ControlRate" is an ordinary parameter) it must still write that cell alone, not the sources
// after it.
TEST_F(TarsynVRenderVoicesTest, TheSubOscillatorWritesOnlyItsOwnSourceAtAnyRate)
{
    SetPlain("SubOsc_ControlRate", 0.0f);
    for (const float shape : { 0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f })
    {
        SCOPED_TRACE(shape);
        SetPlain("SubOsc_Waveform", shape);
        for (uint32_t s = 7; s < 22; ++s)
            *Matrix().GetMonoSource(s) = 0.125f * static_cast<float>(s);
        NoteOn(60);
        Render(4);
        // (The pressure sources 9 and 16 are the expression step's to write.)
        for (uint32_t s : { 7u, 8u, 10u, 11u, 12u, 13u, 14u, 15u })
            EXPECT_EQ(*Matrix().GetMonoSource(s), 0.125f * static_cast<float>(s)) << s;
        EXPECT_TRUE(std::isfinite(*Matrix().GetMonoSource(6)));
        NoteOff(60);
        Render(1);
    }
}

// Any parameter values, changed under held notes, through the control update and the render as
// the engine runs them (denormals flushed around the block): the output stays finite and normal.
TEST_F(TarsynVRenderVoicesTest, RandomParameterValuesNeverGiveNonFiniteOrDenormalOutput)
{
    const uint32_t count = P::kFirstOwnId + P::kOwnParameterCount;
    const uint32_t panic = P::kPanicId;
    const uint32_t loading = P::kPresetLoadingId;
    uint32_t state = 0x9E3779B9u;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    const auto render = [&] {
        const dsp::ScopedDenormalFlush flush;
        if (synth->PrepareBlock(block))
            synth->ProcessBlock(block);
        synth->SetDirty(false);
        synth->mJustReset = false;
        events.Clear();
    };
    for (uint32_t round = 0; round < 6; ++round)
    {
        SCOPED_TRACE(round);
        for (uint32_t id = 0; id < count; ++id)
        {
            if (id == panic || id == loading)
                continue;
            // Mostly inside 0..1, sometimes at or past the ends.
            const uint32_t r = next();
            const float value = (r & 7u) == 0 ? static_cast<float>(r >> 28) * 0.25f - 1.0f
                                              : static_cast<float>(r >> 8) / 16777216.0f;
            synth->SetParameterValue(id, value);
        }
        for (uint8_t k = 0; k < 4; ++k)
            NoteOn(static_cast<uint8_t>(36 + next() % 60), static_cast<uint8_t>(1 + next() % 127));
        for (uint32_t b = 0; b < 40; ++b)
        {
            if (b == 25)
                NoteOff(static_cast<uint8_t>(36 + next() % 60));
            render();
            for (const auto& channel : outputs)
            {
                for (const float x : channel)
                {
                    ASSERT_TRUE(std::isfinite(x)) << "block " << b;
                    ASSERT_TRUE(x == 0.0f || std::fabs(x) >= std::numeric_limits<float>::min()) << "block " << b;
                }
            }
        }
    }
}

TEST_F(TarsynVRenderVoicesTest, BlocksWithNotesDoNotAllocate)
{
    // First blocks out of the way: lazily built state is not the audio path's.
    NoteOn(48);
    Render(4);
    EXPECT_NO_ALLOCATION({
        NoteOn(60);
        NoteOn(64);
        NoteOn(67);
        for (uint32_t b = 0; b < 20; ++b)
            synth->RenderVoices(block);
        events.Clear();
        NoteOff(60);
        NoteOff(48);
        for (uint32_t b = 0; b < 20; ++b)
            synth->RenderVoices(block);
        events.Clear();
    });
}

TEST_F(TarsynVRenderVoicesTest, BeforePreparationTheBlockIsSilentAndTouchesNothing)
{
    TarsynVProcessor fresh;
    NoteOn(60);
    std::fill(outputs[0].begin(), outputs[0].end(), 1.0f);
    fresh.RenderVoices(block);
    EXPECT_EQ(Peak(outputs[0]), 0.0f);
    EXPECT_TRUE(fresh.GetCountedVoices().Empty());
}

} // namespace
