// The glider's pitch output measured block by block: glide times at constant time and constant
// rate, glissando, the on switch, retuning, the start-pitch rules and voice index checks.
// At 6400 Hz with 64-frame blocks one block is 0.01 s.

#include "engine/Glider.h"

#include "engine/framework/SmootherSRL.h"
#include "engine/voices/VoiceIndexSet.h"
#include "support/AllocationCounter.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

using Orvessa::dsp::SmootherSRL;
using Orvessa::engine::ITuningSource;
using Orvessa::engine::VoiceIndexSet;
using TestGlider = Orvessa::engine::Glider<8, SmootherSRL>;

namespace {

constexpr uint32_t kFrames = 64;
constexpr float kRate = 6400.0f;

class FixedTuning : public ITuningSource
{
public:
    explicit FixedTuning(double offset) : offset(offset) {}
    double GetRetuning(int32_t note, uint8_t channel) const override
    {
        asked.emplace_back(note, channel);
        return offset;
    }
    double offset;
    mutable std::vector<std::pair<int32_t, uint8_t>> asked;
};

struct GliderRig
{
    // On, "Time" 0.5 s, the given "Speed"; one block rendered so the settings are read.
    explicit GliderRig(float speed = 0.0f) : glider("Glider"), harness(1, 0, kFrames)
    {
        glider.SetSampleRate(kFrames, kRate);
        glider.SetParameterValue(TestGlider::kOn, 1.0f);
        glider.SetParameterValue(TestGlider::kTime, 0.5f);
        glider.SetParameterValue(TestGlider::kSpeed, speed);
        Render();
    }

    void Render(int blocks = 1)
    {
        for (int b = 0; b < blocks; ++b)
            harness.Render(glider, kFrames);
    }

    // Blocks rendered until the voice's pitch equals pitch, or -1.
    int BlocksUntil(uint32_t voice, float pitch)
    {
        for (int n = 1; n <= 2000; ++n)
        {
            Render();
            if (glider.GetPitch(voice) == pitch)
                return n;
        }
        return -1;
    }

    // A first note (which does not glide) on voice 0, then a glide on `voice` to `to`.
    void GlideFrom(float from, uint32_t voice, float to)
    {
        glider.StartGlide(from, 0, nullptr, 0);
        Render();
        glider.StartGlide(to, voice, nullptr, 0);
    }

    TestGlider glider;
    Orvessa::Test::ModuleHarness harness;
};

} // namespace

TARSYN_REGISTER_MODULE_SWEEP(Glider, { "Glider", [] { return std::make_unique<TestGlider>("Glider"); }, 6, 0 });

TEST(Glider, FirstNoteAfterResetDoesNotGlide)
{
    GliderRig rig;
    rig.glider.StartGlide(60.0f, 0, nullptr, 0);
    EXPECT_EQ(rig.glider.GetPitch(0), 60.0f);
    rig.Render();
    EXPECT_EQ(rig.glider.GetPitch(0), 60.0f);

    // A reset forgets the start pitch: the next note is a first note again.
    rig.glider.StartGlide(72.0f, 1, nullptr, 0);
    rig.Render(10);
    rig.glider.SetActive(false);
    rig.glider.StartGlide(48.0f, 3, nullptr, 0);
    EXPECT_EQ(rig.glider.GetPitch(3), 48.0f);
}

TEST(Glider, GlideTimeAtConstantTimeAndAtConstantRate)
{
    struct Case
    {
        float speed;
        float interval;
        int blocks;
    };
    // Constant time: any interval takes Time (50 blocks). Constant rate: 12 semitones per
    // Time, so 2 semitones take a sixth of it (0.24 per block: 9 blocks).
    const Case cases[] = { { 0.0f, 12.0f, 50 }, { 0.0f, 2.0f, 50 }, { 1.0f, 12.0f, 50 }, { 1.0f, 2.0f, 9 },
        { 0.0f, -7.0f, 50 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << " interval " << c.interval);
        GliderRig rig(c.speed);
        rig.GlideFrom(60.0f, 1, 60.0f + c.interval);
        EXPECT_EQ(rig.glider.GetPitch(1), 60.0f);
        rig.Render();
        EXPECT_NEAR(rig.glider.GetPitch(1) - 60.0f, c.interval * (c.speed == 0.0f ? 0.02f : 0.24f / std::fabs(c.interval)), 1e-4f);
        EXPECT_NEAR(rig.BlocksUntil(1, 60.0f + c.interval) + 1, c.blocks, 1);
    }
}

TEST(Glider, LinearInSemitonesAndCarriesTheStartPitchOn)
{
    GliderRig rig;
    rig.GlideFrom(60.0f, 1, 72.0f);
    rig.Render(25);
    EXPECT_NEAR(rig.glider.GetPitch(1), 66.0f, 1e-3f);
    // A new note starts where the latest one is now.
    rig.glider.StartGlide(48.0f, 2, nullptr, 0);
    EXPECT_NEAR(rig.glider.GetPitch(2), 66.0f, 1e-3f);
    rig.Render(50);
    EXPECT_EQ(rig.glider.GetPitch(2), 48.0f);
}

TEST(Glider, StartFromLastTargetStartsAtThePreviousVoiceTarget)
{
    GliderRig rig;
    rig.glider.SetParameterValue(TestGlider::kStartFromLastTarget, 1.0f);
    rig.GlideFrom(60.0f, 1, 72.0f);
    rig.Render(25);
    rig.glider.StartGlide(48.0f, 2, nullptr, 0);
    EXPECT_EQ(rig.glider.GetPitch(2), 72.0f);
}

TEST(Glider, TimeIsReadModulatedEachBlock)
{
    GliderRig rig;
    rig.harness.SetInputActive(0, true);
    rig.harness.FillInput(0, 0.5f); // 0.5 + 0.5: one second
    rig.GlideFrom(60.0f, 1, 72.0f);
    EXPECT_NEAR(rig.BlocksUntil(1, 72.0f), 100, 1);
}

TEST(Glider, QuantizeStepsThroughWholeSemitonesTowardsTheStart)
{
    // Upwards: 60 -> 62 at 0.04 per block; 61.4 after 35 blocks.
    GliderRig up;
    up.GlideFrom(60.0f, 1, 62.0f);
    up.Render(35);
    EXPECT_NEAR(up.glider.GetPitch(1), 61.4f, 1e-3f);
    up.glider.SetParameterValue(TestGlider::kQuantize, 1.0f);
    EXPECT_EQ(up.glider.GetPitch(1), 61.0f);

    // Downwards: 62 -> 60, 61.4 after 15 blocks, output 62; the next note starts from there.
    GliderRig down;
    down.glider.SetParameterValue(TestGlider::kQuantize, 1.0f);
    down.GlideFrom(62.0f, 1, 60.0f);
    down.Render(15);
    EXPECT_EQ(down.glider.GetPitch(1), 62.0f);
    down.glider.StartGlide(70.0f, 2, nullptr, 0);
    down.glider.SetParameterValue(TestGlider::kQuantize, 0.0f);
    EXPECT_EQ(down.glider.GetPitch(2), 62.0f);
}

TEST(Glider, OffOutputsTheTargetAndZeroTimeArrivesInOneBlock)
{
    GliderRig off;
    off.glider.SetParameterValue(TestGlider::kOn, 0.0f);
    off.GlideFrom(60.0f, 1, 72.0f);
    EXPECT_EQ(off.glider.GetPitch(1), 72.0f);
    off.Render(3);
    EXPECT_EQ(off.glider.GetPitch(1), 72.0f);

    GliderRig instant;
    instant.glider.SetParameterValue(TestGlider::kTime, 0.0f);
    instant.GlideFrom(60.0f, 1, 72.0f);
    EXPECT_EQ(instant.BlocksUntil(1, 72.0f), 1);
}

TEST(Glider, NoteTargetGlidesFromAGivenStartAndKeepsItsNoteForRetuning)
{
    // An initial bend: the voice starts two semitones below its note and glides up in Time.
    GliderRig rig;
    FixedTuning tuning(0.0);
    rig.glider.SetStartPitch(58.0f);
    rig.glider.SetNoteTarget(0, 60, &tuning, 4);
    ASSERT_EQ(tuning.asked.size(), 1u);
    EXPECT_EQ(tuning.asked[0], std::make_pair(60, uint8_t { 4 }));
    EXPECT_EQ(rig.glider.GetPitch(0), 58.0f);
    rig.Render();
    EXPECT_NEAR(rig.glider.GetPitch(0), 58.04f, 1e-4f);
    EXPECT_NEAR(rig.BlocksUntil(0, 60.0f) + 1, 50, 1);

    // The retune asks for the note and channel the voice was given.
    VoiceIndexSet counted;
    counted.Insert(0);
    tuning.offset = 0.25;
    rig.glider.RetuneVoices(counted, &tuning);
    EXPECT_EQ(tuning.asked.back(), std::make_pair(60, uint8_t { 4 }));
    EXPECT_EQ(rig.BlocksUntil(0, 60.25f), 7); // at the glide's rate, 0.04 per block

    // Without a tuning source the target is the note itself; a note past 127 is read as MIDI
    // (7 bits), never as a pitch past the top.
    rig.glider.SetNoteTarget(1, 64, nullptr, 0);
    rig.Render(60);
    EXPECT_EQ(rig.glider.GetPitch(1), 64.0f);
    rig.glider.SetNoteTarget(2, 200, nullptr, 0);
    rig.Render(60);
    EXPECT_EQ(rig.glider.GetPitch(2), 72.0f);
    rig.glider.SetNoteTarget(8, 60, &tuning, 0);
    EXPECT_EQ(rig.glider.GetPitch(8), -1.0f);
}

TEST(Glider, RetuningMovesTheTargetAtTheCurrentRate)
{
    GliderRig rig(1.0f);
    FixedTuning tuning(0.5);
    rig.glider.StartGlide(60.0f, 0, &tuning, 3);
    EXPECT_EQ(rig.glider.GetPitch(0), 60.5f);
    ASSERT_EQ(tuning.asked.size(), 1u);
    EXPECT_EQ(tuning.asked[0], std::make_pair(60, uint8_t { 3 }));

    VoiceIndexSet counted;
    counted.Insert(0);
    tuning.offset = 1.0;
    rig.glider.RetuneVoices(counted, &tuning);
    EXPECT_EQ(tuning.asked.back(), std::make_pair(60, uint8_t { 3 }));
    EXPECT_EQ(rig.BlocksUntil(0, 61.0f), 3); // 0.5 semitones at 0.24 per block

    // Without a tuning source, or with continuous tuning off, nothing moves.
    tuning.offset = 2.0;
    rig.glider.RetuneVoices(counted, nullptr);
    rig.glider.SetParameterValue(TestGlider::kContinuousTuning, 0.0f);
    rig.Render();
    rig.glider.RetuneVoices(counted, &tuning);
    rig.Render(5);
    EXPECT_EQ(rig.glider.GetPitch(0), 61.0f);
}

TEST(Glider, PitchesAreClampedToTheNoteRange)
{
    GliderRig rig;
    rig.glider.SetParameterValue(TestGlider::kOn, 0.0f);
    FixedTuning up(1.0);
    FixedTuning down(-1.0);
    rig.glider.StartGlide(126.7f, 0, &up, 0);
    rig.glider.StartGlide(0.3f, 1, &down, 0);
    EXPECT_EQ(rig.glider.GetPitch(0), 127.0f);
    EXPECT_EQ(rig.glider.GetPitch(1), 0.0f);

    VoiceIndexSet counted;
    counted.Insert(0);
    counted.Insert(1);
    FixedTuning far(200.0);
    rig.glider.RetuneVoices(counted, &far);
    EXPECT_EQ(rig.glider.GetPitch(0), 127.0f);
    EXPECT_EQ(rig.glider.GetPitch(1), 127.0f);
    far.offset = -200.0;
    rig.glider.RetuneVoices(counted, &far);
    EXPECT_EQ(rig.glider.GetPitch(0), 0.0f);

    rig.glider.StartGlide(std::numeric_limits<float>::quiet_NaN(), 2, nullptr, 0);
    EXPECT_EQ(rig.glider.GetPitch(2), 0.0f);
}

TEST(Glider, RetuneOfAVoiceThatStartedWithoutAGlideArrives)
{
    // At constant time a first note covers no interval, so its rate is zero; the retune must
    // still reach the new pitch rather than leave the voice where it was.
    GliderRig rig;
    FixedTuning tuning(0.0);
    rig.glider.StartGlide(60.0f, 0, &tuning, 0);
    VoiceIndexSet counted;
    counted.Insert(0);
    tuning.offset = 0.5;
    rig.glider.RetuneVoices(counted, &tuning);
    EXPECT_EQ(rig.BlocksUntil(0, 60.5f), 1);
}

TEST(Glider, SharedStartSetsEveryVoiceOnTheFirstNote)
{
    GliderRig rig;
    rig.glider.sharedStart = 1;
    rig.glider.StartGlide(64.0f, 2, nullptr, 0);
    for (uint32_t v = 0; v < 8; ++v)
        EXPECT_EQ(rig.glider.GetPitch(v), 64.0f) << v;
    rig.glider.StartGlide(70.0f, 5, nullptr, 0);
    EXPECT_EQ(rig.glider.GetPitch(5), 64.0f);
    rig.Render();
    EXPECT_GT(rig.glider.GetPitch(5), 64.0f);
}

TEST(Glider, VoiceIndicesPastTheLastVoiceTouchNothing)
{
    GliderRig rig;
    rig.GlideFrom(60.0f, 1, 72.0f);
    rig.Render(10);
    std::vector<float> before;
    for (uint32_t v = 0; v < 8; ++v)
        before.push_back(rig.glider.GetPitch(v));
    const auto startBefore = rig.glider.startPitch;
    const auto notesBefore = rig.glider.voiceNotes;

    for (uint32_t voice : { 8u, 9u, 4000000000u })
    {
        rig.glider.StartGlide(30.0f, voice, nullptr, 5);
        EXPECT_EQ(rig.glider.GetPitch(voice), -1.0f);
    }
    for (uint32_t v = 0; v < 8; ++v)
        EXPECT_EQ(rig.glider.GetPitch(v), before[v]) << v;
    EXPECT_EQ(rig.glider.startPitch, startBefore);
    for (uint32_t v = 0; v < 8; ++v)
        EXPECT_EQ(rig.glider.voiceNotes[v].note, notesBefore[v].note);
}

TEST(Glider, RunsBeforePreparationWithoutNonFiniteValues)
{
    TestGlider glider("Glider");
    glider.SetParameterValue(TestGlider::kOn, 1.0f);
    glider.SetParameterValue(TestGlider::kTime, 0.3f);
    glider.StartGlide(60.0f, 0, nullptr, 0);
    glider.StartGlide(67.0f, 1, nullptr, 0);
    Orvessa::Test::ModuleHarness harness(1, 0, kFrames);
    harness.Render(glider, kFrames);
    for (uint32_t v = 0; v < 8; ++v)
        EXPECT_TRUE(std::isfinite(glider.GetPitch(v))) << v;
}

TEST(Glider, BlockWorkDoesNotAllocate)
{
    GliderRig rig;
    FixedTuning tuning(0.25);
    tuning.asked.reserve(64);
    VoiceIndexSet counted;
    counted.Insert(1);
    EXPECT_NO_ALLOCATION(rig.glider.StartGlide(60.0f, 0, &tuning, 0), rig.glider.StartGlide(65.0f, 1, &tuning, 0),
        rig.glider.RetuneVoices(counted, &tuning), rig.Render(4), rig.glider.GetPitch(1));
}
