// The per-block control update: voice manager configuration, unison detune, pitch and mix
// targets, release offsets, modes that re-route the modulation matrix, and the CPU limit.

#include "engine/product/TarsynVParameters.h"
#include "engine/product/TarsynVProcessor.h"

#include "support/AllocationCounter.h"
#include "support/ParameterRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

using namespace Orvessa;
using namespace Orvessa::Processor;
using TestSupport::PlainOf;

namespace {

using P = TarsynVProcessor;

constexpr uint32_t kArpHold = 16;
constexpr uint32_t kSourceModWheel = 15;
constexpr uint32_t kFrames = 32;
constexpr float kRate = 48000.0f;

class TarsynVControlUpdateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        synth->SetSampleRate(kFrames, kRate);
        outputs = { left.data(), right.data() };
        spec.outputs = outputs.data();
        spec.outputCount = 2;
        spec.frameCount = kFrames;
        // The block after preparation sees every parameter changed.
        Block();
    }

    ModulationsManager& Matrix() { return synth->GetChild<P::kModulationsHandler>().Matrix(); }

    void Set(uint32_t id, float plain) { synth->SetParameterPlainValue(id, plain); }
    float Own(uint32_t id) { return synth->GetParameterRecord(id)->GetPlainValue(); }

    // The base's block preparation (which runs the control update), the matrix's sums as the
    // voice rendering runs them, and the end of the block.
    void Block()
    {
        synth->PrepareBlock(spec);
        Matrix().ProcessBlock(spec);
        synth->SetDirty(false);
    }

    // A route from the mod wheel (source 15) into a destination.
    void Route(uint32_t destination, float amount)
    {
        const uint32_t route = ModulationsManager::RouteIndex(kSourceModWheel, destination);
        Matrix().SetParameterPlainValue(route, amount);
        Matrix().SetParameterPlainValue(ModulationsManager::kFirstActivation + route, 1.0f);
    }
    float Destination(uint32_t destination) { return *Matrix().ReadMonoDestination(destination); }

    void NoteOn(uint8_t note) { synth->HandleNoteEvent(0x90, note, 100); }
    void NoteOff(uint8_t note) { synth->HandleNoteEvent(0x80, note, 0); }

    bool SourceShared(uint32_t source) { return ((Matrix().mMonoSources >> source) & 1u) != 0; }
    bool DestinationShared(uint32_t destination) { return Matrix().mMonoDestinations.Test(destination); }

    std::unique_ptr<TarsynVProcessor> synth = std::make_unique<TarsynVProcessor>();
    std::array<float, kFrames> left {};
    std::array<float, kFrames> right {};
    std::array<float*, 2> outputs {};
    BlockSpec spec;
};

TEST_F(TarsynVControlUpdateTest, PlayModeSetsVoiceCountAndMonoMode)
{
    struct Case
    {
        float playMode;
        uint32_t voices;
    };
    const Case cases[] = { { 8, 8 }, { 0, 1 }, { 2, 2 }, { 1, 1 }, { 3, 3 }, { 4, 4 }, { 5, 5 }, { 6, 6 }, { 7, 7 } };
    for (const Case& c : cases)
    {
        Set(kPlayMode, c.playMode);
        Block();
        EXPECT_EQ(synth->GetPlayMode(), static_cast<int32_t>(c.playMode)) << c.playMode;
        EXPECT_EQ(synth->GetVoiceCount(), c.voices) << c.playMode;
        EXPECT_EQ(synth->GetUsableVoiceCount(), c.voices) << c.playMode;
        EXPECT_EQ(synth->GetMonoMode(), c.voices == 1 ? 1 : 0) << c.playMode;
        EXPECT_EQ(synth->GetUnisonCount(), 1u) << c.playMode;
        EXPECT_FALSE(synth->IsUnisonEnabled()) << c.playMode;
        EXPECT_FALSE(synth->GetControlState().unisonActive) << c.playMode;
    }
}

TEST_F(TarsynVControlUpdateTest, PolyToMonoStopsEveryVoiceButMonoToPolyKeepsThem)
{
    Set(kPlayMode, 0);
    Block();
    NoteOn(60);
    ASSERT_EQ(synth->GetVoice(0).active, 1);
    Set(kPlayMode, 8);
    Block();
    EXPECT_EQ(synth->GetVoice(0).killed, 0);

    NoteOn(64);
    NoteOn(67);
    ASSERT_EQ(synth->GetCountedVoices().Size(), 3u);
    Set(kPlayMode, 1);
    Block();
    for (uint32_t voice : synth->GetCountedVoices())
        EXPECT_EQ(synth->GetVoice(voice).killed, 1) << voice;
    for (uint32_t v = 0; v < 8; ++v)
        EXPECT_EQ(synth->GetPendingNote(v).waiting, 0) << v;
    EXPECT_EQ(synth->GetMonoMode(), 1);
}

TEST_F(TarsynVControlUpdateTest, AUnisonStackStopsThePolyVoicesAndPlaysMono)
{
    Set(kPlayMode, 8);
    Block();
    NoteOn(60);
    NoteOn(64);
    ASSERT_EQ(synth->GetCountedVoices().Size(), 2u);
    synth->SetRotation(5);

    Set(kUnisonOn, 1);
    Set(kUnisonVoiceNb, 4);
    Block();
    EXPECT_TRUE(synth->GetControlState().unisonActive);
    EXPECT_FALSE(synth->IsUnisonEnabled());
    EXPECT_EQ(synth->GetUnisonCount(), 4u);
    EXPECT_EQ(synth->GetVoiceCount(), 4u);
    EXPECT_EQ(synth->GetMonoMode(), 1);
    EXPECT_EQ(synth->GetRotation(), 0);
    for (uint32_t voice : synth->GetCountedVoices())
        EXPECT_EQ(synth->GetVoice(voice).killed, 1) << voice;

    // Automatic unison: all eight voices, shared out by the keys held.
    Set(kUnisonVoiceNb, 1);
    Block();
    EXPECT_TRUE(synth->IsUnisonEnabled());
    EXPECT_EQ(synth->GetUnisonCount(), 1u);
    EXPECT_EQ(synth->GetVoiceCount(), 8u);
    EXPECT_EQ(synth->GetMonoMode(), 0);

    // Unison off again: the play mode decides.
    Set(kUnisonOn, 0);
    Set(kPlayMode, 4);
    Block();
    EXPECT_FALSE(synth->IsUnisonEnabled());
    EXPECT_EQ(synth->GetVoiceCount(), 4u);
    EXPECT_EQ(synth->GetMonoMode(), 0);
}

TEST_F(TarsynVControlUpdateTest, UnisonDetuneLayouts)
{
    constexpr float a = 3.0f / 7.0f;
    constexpr float b = 5.0f / 7.0f;
    constexpr float c = 1.0f / 7.0f;
    struct Case
    {
        float voices;
        int keys; // held keys in automatic unison
        std::array<float, 8> spread;
    };
    const Case cases[] = {
        { 1, 0, { -a, a, -b, b, -c, c, -1.0f, 1.0f } },
        { 1, 2, { -a, a, a, -b, -b, b, b, -a } },
        { 1, 3, { -a, -a, -a, -a, a, a, a, a } },
        { 1, 5, { 0, 0, 0, 0, 0, 0, 0, 0 } },
        { 2, 0, { -a, a, -a, a, -a, a, -a, a } },
        { 3, 0, { 0, -a, a, 0, -a, a, 0, 0 } },
        { 4, 0, { -a, a, -b, b, -a, a, -b, b } },
        { 5, 0, { 0, -a, a, -b, b, 0, 0, 0 } },
        { 8, 0, { -a, a, -b, b, -c, c, -1.0f, 1.0f } },
    };
    constexpr float d = 0.4f;
    Set(kUnisonDetune, d);
    Set(kUnisonOn, 1);
    for (const Case& k : cases)
    {
        Set(kUnisonVoiceNb, k.voices);
        Block();
        for (int i = 0; i < k.keys; ++i)
            NoteOn(static_cast<uint8_t>(48 + i));
        Block();
        for (uint32_t v = 0; v < 8; ++v)
            EXPECT_FLOAT_EQ(synth->GetUnisonDetune()[v], k.spread[v] * d) << k.voices << " " << k.keys << " " << v;
        for (int i = 0; i < k.keys; ++i)
            NoteOff(static_cast<uint8_t>(48 + i));
    }
}

TEST_F(TarsynVControlUpdateTest, TwoNotesOfAutomaticUnisonEachGetBothSpreads)
{
    Set(kUnisonDetune, 0.5f);
    Set(kUnisonOn, 1);
    Set(kUnisonVoiceNb, 1);
    Block();
    NoteOn(60);
    NoteOn(67);
    ASSERT_EQ(synth->GetUnisonLevel(), 1u);
    Block();
    for (uint32_t note = 0; note < 2; ++note)
    {
        std::vector<float> offsets;
        for (uint32_t v = note; v < 8; v += 2)
            offsets.push_back(std::fabs(synth->GetUnisonDetune()[v]));
        std::sort(offsets.begin(), offsets.end());
        EXPECT_FLOAT_EQ(offsets[0], 1.5f / 7.0f);
        EXPECT_FLOAT_EQ(offsets[1], 1.5f / 7.0f);
        EXPECT_FLOAT_EQ(offsets[2], 2.5f / 7.0f);
        EXPECT_FLOAT_EQ(offsets[3], 2.5f / 7.0f);
    }
}

TEST_F(TarsynVControlUpdateTest, PitchBendTargetAndRamp)
{
    struct Case
    {
        float course;
        float bend;
        float target;
        bool linear;
    };
    const Case cases[] = {
        { 0, -1.0f, -1.0f, true },
        { 0, 0.5f, 0.5f, true },
        { 2, 0.5f, 1.0f, false },
        { 24, -0.25f, -6.0f, false },
        { 12, 1.0f, 12.0f, false },
    };
    for (const Case& c : cases)
    {
        const float current = synth->PitchBendSmoother().mCurrent;
        Set(kPitchBendCourse, c.course);
        Set(kPitchBend, c.bend);
        Block();
        const dsp::SmootherSRL& smoother = synth->PitchBendSmoother();
        EXPECT_FLOAT_EQ(smoother.mTarget, c.target) << c.course;
        EXPECT_EQ(synth->IsPitchBendLinear(), c.linear) << c.course;
        // The whole distance is covered in 40 ms, one step per block.
        const float distance = std::fabs(c.target - current);
        EXPECT_FLOAT_EQ(smoother.mRange, distance) << c.course;
        EXPECT_NEAR(smoother.mStep, kFrames * distance / (0.04f * kRate), 1e-6f) << c.course;
    }
}

TEST_F(TarsynVControlUpdateTest, FeetTranspositionMovesByWholePositionsAndStaysOnTheTable)
{
    struct Case
    {
        float feet1;
        float feet2;
        float amount12; // both layers
        float amount15; // layer 1
        float amount22; // layer 2
        float semitones1;
        float semitones2;
    };
    const Case cases[] = {
        { 0, 5, 0.0f, 0.0f, 0.0f, 24.0f, -12.0f },
        { 1, 4, 0.0f, 0.0f, 0.0f, 19.0f, 0.0f },
        { 2, 3, 0.0f, 0.0f, 0.0f, 12.0f, 7.0f },
        { 3, 4, 0.3f, 0.0f, 0.0f, 19.0f, 12.0f },
        // A large upward modulation clamps at the first position, a downward one at the last.
        { 0, 5, 1.0f, 0.0f, 0.0f, 24.0f, 24.0f },
        { 5, 0, 0.0f, -1.0f, 1.0f, -12.0f, 24.0f },
        { 4, 4, 0.0f, 0.1f, -0.3f, 7.0f, -12.0f },
    };
    Set(kCtrlModWheel, 1.0f);
    for (const Case& c : cases)
    {
        Route(12, c.amount12);
        Route(15, c.amount15);
        Route(22, c.amount22);
        Set(kFeet1, c.feet1);
        Set(kFeet2, c.feet2);
        Block();
        Block();
        ASSERT_FLOAT_EQ(Destination(12), c.amount12);
        const auto& feet = synth->GetControlState().feetSemitones;
        EXPECT_EQ(feet[0], c.semitones1) << c.feet1 << " " << c.amount12 << " " << c.amount15;
        EXPECT_EQ(feet[1], c.semitones2) << c.feet2 << " " << c.amount12 << " " << c.amount22;
    }
}

TEST_F(TarsynVControlUpdateTest, ConstantModulationNeverAccumulates)
{
    // Detune, mix and release offset each modulated by the mod wheel, which stays put.
    Set(kCtrlModWheel, 0.5f);
    Route(1, 0.3f);
    Route(0, -0.2f);
    Route(45, 0.25f);
    Set(kDetune, 0.1f);
    Set(kMix, 1.2f);
    Set(kReleaseOffset, 2.0f);
    Block();
    Block();
    ASSERT_TRUE(Matrix().IsDestinationModulated(1));
    ASSERT_TRUE(Matrix().IsDestinationModulated(0));
    ASSERT_TRUE(Matrix().IsDestinationModulated(45));

    auto expected = [&](uint32_t id, uint32_t destination) {
        dsp::ModuleParam record = *synth->GetParameterRecord(id);
        const float position = std::clamp(record.GetNormalizedValue() + Destination(destination), 0.0f, 1.0f);
        return record.NormalizedToPlain(position);
    };
    const float detune = expected(kDetune, 1);
    const float mix = expected(kMix, 0);
    const float release = expected(kReleaseOffset, 45);
    EXPECT_NE(detune, 0.1f);
    EXPECT_NE(release, 2.0f);
    for (int block = 0; block < 200; ++block)
    {
        Block();
        ASSERT_FLOAT_EQ(synth->GetControlState().detune, detune) << block;
        ASSERT_DOUBLE_EQ(synth->MixSmoother().mTarget, static_cast<double>(mix)) << block;
        ASSERT_FLOAT_EQ(PlainOf(*synth->GetChild<P::kVcaEnv2>().GetClone(3), TarsynVcaEnv::kReleaseOffset), release)
            << block;
    }
    // The parameters themselves never took the modulated values.
    EXPECT_FLOAT_EQ(Own(kDetune), 0.1f);
    EXPECT_FLOAT_EQ(Own(kMix), 1.2f);
    EXPECT_FLOAT_EQ(Own(kReleaseOffset), 2.0f);

    // Without routes the values are the parameters' own.
    Route(1, 0.0f);
    Route(45, 0.0f);
    Block();
    Block();
    EXPECT_FLOAT_EQ(synth->GetControlState().detune, 0.1f);
    EXPECT_FLOAT_EQ(PlainOf(*synth->GetChild<P::kVcfEnv1>().GetClone(0), TarsynVcfEnv::kReleaseOffset), 2.0f);
}

TEST_F(TarsynVControlUpdateTest, SustainSwitchLetsThePedalScaleTheReleaseInsteadOfHoldingTheArpeggiator)
{
    auto release = [&] { return PlainOf(*synth->GetChild<P::kVcfEnv2>().GetClone(7), TarsynVcfEnv::kReleaseOffset); };
    auto drain = [&] {
        ParameterPacket* packets = nullptr;
        int32_t count = 0;
        synth->ValuePackets().Take(packets, count);
    };
    auto onlyPacket = [&](float value) {
        ASSERT_EQ(synth->ValuePackets().Count(), 1u);
        EXPECT_EQ(synth->ValuePackets().Packets()[0].id, kArpHold);
        EXPECT_EQ(synth->ValuePackets().Packets()[0].value, value);
        EXPECT_FLOAT_EQ(synth->GetParameterValue(kArpHold), value);
        drain();
    };
    Set(kReleaseOffset, 3.0f);
    drain();

    // Switch off: the pedal holds the arpeggiator and leaves the release alone.
    Set(kSustainPedal, 0.7f);
    Block();
    onlyPacket(0.7f);
    EXPECT_FLOAT_EQ(release(), 3.0f);

    // Switch on: the hold is let go once, and the pedal scales the release from now on.
    Set(kSustainSwitch, 1);
    Block();
    onlyPacket(0.0f);
    EXPECT_FLOAT_EQ(release(), 3.0f * 0.7f);
    Set(kSustainPedal, 0.0f);
    Block();
    EXPECT_EQ(synth->ValuePackets().Count(), 0u);
    EXPECT_EQ(release(), 0.0f);
    EXPECT_EQ(PlainOf(*synth->GetChild<P::kVcaEnv1>().GetClone(0), TarsynVcaEnv::kReleaseOffset), 0.0f);
    Set(kSustainPedal, 1.0f);
    Block();
    EXPECT_EQ(synth->ValuePackets().Count(), 0u);
    EXPECT_FLOAT_EQ(release(), 3.0f);

    // While a preset loads, the hold still follows the pedal but no packet goes out.
    Set(kSustainSwitch, 0);
    synth->SetParameterValue(kPresetLoadingId, 1.0f);
    Set(kSustainPedal, 0.4f);
    Block();
    EXPECT_EQ(synth->ValuePackets().Count(), 0u);
    EXPECT_FLOAT_EQ(synth->GetParameterValue(kArpHold), 0.4f);
}

TEST_F(TarsynVControlUpdateTest, EnvelopeModeReRangesTheReleaseOffsetsKeepingTheKnobsPlace)
{
    synth->SetParameterValue(kReleaseOffset, 0.5f);
    for (float mode : { 1.0f, 0.0f, 1.0f })
    {
        const float range = mode > 0.5f ? 30.0f : 9.0f;
        Set(kEnvelopeMode, mode);
        Block();
        const dsp::ModuleParam exponential
            = dsp::ModuleParam::InitContinuous("e", MappingTools::kCodeExp, false, 0.0f, range, 3.1f, 0.5f);
        EXPECT_FLOAT_EQ(synth->GetParameterValue(kReleaseOffset), 0.5f) << mode;
        EXPECT_FLOAT_EQ(Own(kReleaseOffset), exponential.NormalizedToPlain(0.5f)) << mode;
        EXPECT_FLOAT_EQ(synth->GetParameterRecord(kReleaseOffset)->NormalizedToPlain(1.0f), range) << mode;
        // The banks take the polynomial range and the offset the knob now stands for.
        dsp::ModuleParam* vcf = synth->GetChild<P::kVcfEnv1>().GetParameterRecord(TarsynVcfEnv::kReleaseOffset);
        dsp::ModuleParam* vca = synth->GetChild<P::kVcaEnv2>().GetParameterRecord(TarsynVcaEnv::kReleaseOffset);
        const dsp::ModuleParam polynomial
            = dsp::ModuleParam::InitContinuous("p", MappingTools::kCodeX, false, 0.0f, range, 2.3f, 0.5f);
        for (dsp::ModuleParam* record : { vcf, vca })
        {
            EXPECT_FLOAT_EQ(record->NormalizedToPlain(1.0f), range) << mode;
            EXPECT_FLOAT_EQ(record->NormalizedToPlain(0.3f), polynomial.NormalizedToPlain(0.3f)) << mode;
            EXPECT_FLOAT_EQ(record->GetPlainValue(), exponential.NormalizedToPlain(0.5f)) << mode;
        }
        EXPECT_FLOAT_EQ(PlainOf(*synth->GetChild<P::kVcaEnv1>().GetClone(5), TarsynVcaEnv::kReleaseOffset),
            exponential.NormalizedToPlain(0.5f))
            << mode;
    }
}

TEST_F(TarsynVControlUpdateTest, LfoModesMoveTheLfoSourceDestinationsAndOscillatorInputs)
{
    Set(kPlayMode, 8);
    Block();
    struct Case
    {
        uint32_t layer; // 1 or 2
        float mode;
        float generatorMode;
    };
    const Case cases[] = { { 1, 0, 2 }, { 1, 1, 1 }, { 1, 2, 2 }, { 2, 2, 2 }, { 2, 0, 2 }, { 2, 1, 1 }, { 1, 0, 2 } };
    for (const Case& c : cases)
    {
        auto& bank = c.layer == 1 ? synth->GetChild<P::kLfo1>() : synth->GetChild<P::kLfo2>();
        const uint32_t random = synth->GetLfoPhaseRandom();
        Set(kLfoMode1 + c.layer - 1, c.mode);
        Block();
        const bool shared = c.mode == 0.0f;
        const uint32_t source = c.layer - 1;
        const uint32_t destination = c.layer == 1 ? 17 : 24;
        SCOPED_TRACE(testing::Message() << "layer " << c.layer << " mode " << c.mode);
        EXPECT_EQ(synth->GetControlState().lfoMode[c.layer - 1], static_cast<int32_t>(c.mode));
        EXPECT_EQ(bank.mIsPoly, !shared);
        EXPECT_EQ(SourceShared(source), shared);
        EXPECT_EQ(DestinationShared(destination), shared);
        EXPECT_EQ(DestinationShared(destination + 1), shared);
        EXPECT_EQ(bank.GetParameterRecord(dsp::IGenerator::kMode)->GetPlainValue(), c.generatorMode);
        EXPECT_EQ(PlainOf(*bank.GetClone(6), dsp::IGenerator::kMode), c.generatorMode);
        const auto& vco = synth->GetChannelRecords().vco[c.layer - 1];
        for (uint32_t v = 0; v < 8; ++v)
        {
            const uint32_t lfo = shared ? (c.layer == 1 ? P::kLfoShared1 : P::kLfoShared2)
                                        : (c.layer == 1 ? P::kLfoVoice1 : P::kLfoVoice2) + v;
            EXPECT_EQ(vco.inputs[v * 10 + 1], synth->ScratchBuffer(lfo)) << v;
        }
        if (c.mode == 2.0f)
        {
            // One draw of the xorshift generator per usable voice, in voice order.
            dsp::XorShift32 expected(random);
            for (uint32_t v = 0; v < 8; ++v)
            {
                const float phase = static_cast<float>(expected.Next()) * 0x1p-32f;
                EXPECT_FLOAT_EQ(bank.GetClone(v)->GetParameterValue(dsp::IGenerator::kPhaseInit), phase) << v;
            }
            EXPECT_EQ(synth->GetLfoPhaseRandom(), expected.GetState());
        }
        else
        {
            EXPECT_EQ(synth->GetLfoPhaseRandom(), random);
        }
    }
}

TEST_F(TarsynVControlUpdateTest, FunctionModesChooseSharedOrPerVoiceGenerators)
{
    struct Case
    {
        uint32_t k;
        float mode;
        float isPoly;
        bool perVoice;
    };
    const Case cases[] = {
        { 1, 0, 1, true },
        { 1, 1, 0, false },
        { 2, 1, 1, true },
        { 2, 2, 1, false },
        { 3, 0, 0, false },
        { 3, 1, 1, true },
    };
    for (const Case& c : cases)
    {
        auto& bank = c.k == 1 ? synth->GetChild<P::kFunction1>()
                     : c.k == 2 ? synth->GetChild<P::kFunction2>()
                                : synth->GetChild<P::kFunction3>();
        Set(kFunction1Mode + c.k - 1, c.mode);
        Set(kFunction1IsPoly + c.k - 1, c.isPoly);
        Block();
        SCOPED_TRACE(testing::Message() << "function " << c.k << " mode " << c.mode << " poly " << c.isPoly);
        EXPECT_EQ(synth->GetControlState().functionPoly[c.k - 1], c.perVoice);
        EXPECT_EQ(bank.mIsPoly, c.perVoice);
        EXPECT_EQ(SourceShared(10 + c.k), !c.perVoice);
        EXPECT_EQ(DestinationShared(69 + 2 * c.k), !c.perVoice);
        EXPECT_EQ(DestinationShared(70 + 2 * c.k), !c.perVoice);
    }
}

TEST_F(TarsynVControlUpdateTest, RateTypesSwitchHostSyncAndPickTheRateList)
{
    struct Target
    {
        uint32_t id;
        uint32_t module;
    };
    const Target targets[] = { { kLfoRateType1, P::kLfo1 }, { kLfoRateType1 + 1, P::kLfo2 },
        { kSubOscRateType, P::kSubOsc }, { kArpRateType, P::kArp }, { kFunction1RateType, P::kFunction1 },
        { kFunction1RateType + 2, P::kFunction3 } };
    for (const Target& t : targets)
    {
        const uint32_t first = P::kFirstIndex[t.module];
        for (float type : { 3.0f, 1.0f, 0.0f, 2.0f })
        {
            Set(t.id, type);
            Block();
            float sync = -1.0f;
            float list = -1.0f;
            synth->GetParameterPlainValue(first + dsp::IGenerator::kMidiSync, sync);
            synth->GetParameterPlainValue(first + dsp::IGenerator::kRateSyncedType, list);
            EXPECT_EQ(sync, type >= 1.0f ? 1.0f : 0.0f) << t.id << " " << type;
            // Free running keeps the last list.
            if (type >= 1.0f)
                EXPECT_EQ(list, type - 1.0f) << t.id << " " << type;
            else
                EXPECT_EQ(list, 0.0f) << t.id << " " << type;
        }
    }
}

TEST_F(TarsynVControlUpdateTest, GlideTimeQuantizeAndPedalControlledPortamento)
{
    const uint32_t glider = P::kFirstIndex[P::kGlider];
    auto read = [&](uint32_t local) {
        float value = -1.0f;
        synth->GetParameterPlainValue(glider + local, value);
        return value;
    };
    Set(kGlideTime, 1.5f);
    Set(kSustainPedal, 0.5f);
    Set(kGlissSwitch, 1);
    Block();
    EXPECT_FLOAT_EQ(read(TarsynVModules::PitchGlider::kTime), 1.5f);
    EXPECT_EQ(read(TarsynVModules::PitchGlider::kQuantize), 1.0f);
    Set(kPortaGlissSwitch, 1);
    Block();
    EXPECT_FLOAT_EQ(read(TarsynVModules::PitchGlider::kTime), 0.75f);
    Set(kSustainPedal, 0.0f);
    Set(kGlissSwitch, 0);
    Block();
    EXPECT_EQ(read(TarsynVModules::PitchGlider::kTime), 0.0f);
    EXPECT_EQ(read(TarsynVModules::PitchGlider::kQuantize), 0.0f);
    // The glider of the initial bend is left alone.
    float initialBendTime = -1.0f;
    synth->GetParameterPlainValue(P::kFirstIndex[P::kGliderInitialBend] + TarsynVModules::PitchGlider::kTime, initialBendTime);
    EXPECT_FLOAT_EQ(initialBendTime, 0.18f);
}

TEST_F(TarsynVControlUpdateTest, ReleaseModeStopsReleasedVoicesOnly)
{
    Set(kPlayMode, 8);
    Block();
    NoteOn(60);
    NoteOn(62);
    NoteOn(64);
    NoteOff(62);
    ASSERT_EQ(synth->GetCountedVoices().Size(), 3u);
    Set(kReleaseMode, 1);
    Block();
    for (uint32_t voice : synth->GetCountedVoices())
    {
        const auto& record = synth->GetVoice(voice);
        EXPECT_EQ(record.killed, record.noteInfo.note == 62 ? 1 : 0) << voice;
        EXPECT_EQ(record.released, record.noteInfo.note == 62 ? 1 : 0) << voice;
    }
}

TEST_F(TarsynVControlUpdateTest, NoiseModeRewiresTheSecondLayersNoise)
{
    const auto& layer2 = synth->GetChannelRecords().vco[1];
    const auto& layer1 = synth->GetChannelRecords().vco[0];
    for (float mode : { 1.0f, 0.0f, 1.0f })
    {
        Set(kNoiseMode, mode);
        Block();
        EXPECT_EQ(synth->IsNoiseShared(), mode == 0.0f);
        for (uint32_t v = 0; v < 8; ++v)
        {
            EXPECT_EQ(layer2.inputs[v * 10], synth->ScratchBuffer(mode == 0.0f ? P::kNoiseMain1 : P::kNoiseMain2));
            EXPECT_EQ(layer1.inputs[v * 10], synth->ScratchBuffer(P::kNoiseMain1));
        }
    }
    // Rewiring for an LFO mode keeps the noise copy.
    Set(kLfoMode1 + 1, 1);
    Block();
    EXPECT_EQ(layer2.inputs[0], synth->ScratchBuffer(P::kNoiseMain2));
}

TEST_F(TarsynVControlUpdateTest, ModWheelFeedsItsTwoSharedSources)
{
    Set(kCtrlModWheel, 0.6f);
    synth->PrepareBlock(spec);
    EXPECT_EQ(*Matrix().GetMonoSource(15), 0.6f);
    EXPECT_EQ(*Matrix().GetMonoSource(7), synth->GetChild<P::kModWheelCurve>().Evaluate(0.6f));
    EXPECT_NE(Matrix().mChangedSources & (uint64_t { 1 } << 7), 0u);
    EXPECT_NE(Matrix().mChangedSources & (uint64_t { 1 } << 15), 0u);
}

TEST_F(TarsynVControlUpdateTest, MasterTuneAndCpuLimit)
{
    Set(kMasterTune, 1.05f);
    Set(kPolyMaxAllowedCpu, 40.0f);
    Block();
    EXPECT_FLOAT_EQ(synth->GetControlState().masterTune, 1.05f);
    EXPECT_TRUE(synth->GetLimiter().IsEnabled());
    EXPECT_FLOAT_EQ(synth->GetLimiter().GetLimitPercent(), 40.0f);
    Set(kPolyMaxAllowedCpu, 0.0f);
    Block();
    EXPECT_FALSE(synth->GetLimiter().IsEnabled());
    EXPECT_EQ(synth->GetLimiter().GetLimitPercent(), 0.0f);
}

TEST_F(TarsynVControlUpdateTest, AllocatesNothingEvenWhenEverythingChanged)
{
    NoteOn(60);
    NoteOn(64);
    Set(kCtrlModWheel, 0.5f);
    Route(1, 0.5f);
    Route(45, 0.5f);
    Block();
    for (const std::array<float, 5>& modes : { std::array<float, 5> { 2, 1, 1, 1, 1 }, std::array<float, 5> { 0, 0, 4, 0, 0 } })
    {
        Set(kLfoMode1, modes[0]);
        Set(kLfoMode1 + 1, modes[0]);
        Set(kEnvelopeMode, modes[1]);
        Set(kUnisonOn, modes[2] > 0.0f ? 1.0f : 0.0f);
        Set(kUnisonVoiceNb, modes[2]);
        Set(kFunction1Mode, modes[3]);
        Set(kFunction1IsPoly, modes[4]);
        synth->SetDirty(true);
        EXPECT_NO_ALLOCATION(synth->UpdateControls(spec));
        synth->SetDirty(false);
        EXPECT_NO_ALLOCATION(synth->UpdateControls(spec));
    }
}

} // namespace
