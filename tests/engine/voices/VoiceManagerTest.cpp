#include "AudioPathAllocations.h"
#include "ScriptedVoiceManager.h"

#include "basictools/timing/PerfSection.h"
#include "engine/processor/MtsTuningClient.h"
#include "tests/support/FakeMtsLibrary.h"
#include "tests/support/LimiterCosts.h"

#include <gtest/gtest.h>

#include <memory>

using namespace VoiceTesting;
using Orvessa::engine::CpuUsageLimiter;
using Orvessa::engine::SharedVoiceLimit;
using Orvessa::Test::FeedBlockCosts;
using Orvessa::Test::FeedMeasure;

namespace {

struct DropNote : INoteInputHook
{
    uint8_t dropped = 0;
    bool ShouldDropNote(const NoteInfo& note) override { return note.note == dropped; }
};

} // namespace

TEST(VoiceManager, NoteIntakeKeepsKeysAndHeldNotesInRange)
{
    ScriptedVoiceManager manager;
    manager.HandleNoteEvent(0xB0, 60, 100); // controller
    manager.HandleNoteEvent(0x90, 200, 100); // not a MIDI note number
    manager.HandleNoteEvent(0x80, 255, 0);
    EXPECT_EQ(manager.Voices(), ". . . . . . . .");
    EXPECT_EQ(manager.GetHeldNoteCount(), 0u);

    // Counters saturate: a wrap to 0 would report a held key as up.
    for (int i = 0; i < 300; ++i)
        manager.HandleNoteEvent(0x90, 60, 100);
    EXPECT_EQ(manager.GetKeyDownCount(60), 255);
    EXPECT_EQ(manager.GetHeldNoteCount(), 1u);
    manager.HandleNoteEvent(0x90, 60, 0); // velocity 0 is a note-off
    EXPECT_EQ(manager.GetKeyDownCount(60), 254);

    manager.Run("+62 +64 -62");
    ASSERT_EQ(manager.GetHeldNoteCount(), 1u); // 60 went with its first note-off
    EXPECT_EQ(manager.GetHeldNote(0).note, 64);
    EXPECT_EQ(manager.GetKeyDownCount(200), 0);
}

TEST(VoiceManager, MonoKeyCountStaysAtOneAndDroppedNotesLeaveNoTrace)
{
    ScriptedVoiceManager manager({ .mono = 1 });
    manager.Run("+60 +60 +60");
    EXPECT_EQ(manager.GetKeyDownCount(60), 1);

    DropNote hook;
    hook.dropped = 61;
    manager.hook = &hook;
    EXPECT_EQ(manager.Run("+61"), "");
    EXPECT_EQ(manager.GetKeyDownCount(61), 0);
    EXPECT_EQ(manager.GetHeldNoteCount(), 1u);
    EXPECT_EQ(manager.Voices(), "60 . . . . . . .");
}

TEST(VoiceManager, EveryNoteEventReachesTheManagerWhateverTheHeldNotes)
{
    ScriptedVoiceManager manager;
    // A note-off for a key never pressed still reaches the note-off.
    manager.Run("-60");
    EXPECT_EQ(manager.noteOffs, 1);
    EXPECT_EQ(manager.GetKeyDownCount(60), 0);

    // Every note number held: a stacked note-on stays out of the held notes but is played.
    for (int note = 0; note < 128; ++note)
        manager.HandleNoteEvent(0x90, static_cast<uint8_t>(note), 100);
    ASSERT_EQ(manager.GetHeldNoteCount(), 128u);
    manager.noteOns = 0;
    manager.Run("+60");
    EXPECT_EQ(manager.noteOns, 1);
    EXPECT_EQ(manager.GetHeldNoteCount(), 128u);
    EXPECT_EQ(manager.GetKeyDownCount(60), 2);
    // One note-off of the two: the key stays down, its held entry goes.
    manager.Run("-60");
    EXPECT_EQ(manager.GetKeyDownCount(60), 1);
    EXPECT_EQ(manager.GetHeldNoteCount(), 127u);

    // With note-offs ignored the counter still falls, but nothing else happens.
    ScriptedVoiceManager ignoring({ .ignoreOff = true });
    ignoring.Run("+60 +60 -60");
    EXPECT_EQ(ignoring.GetKeyDownCount(60), 1);
    EXPECT_EQ(ignoring.GetHeldNoteCount(), 1u);
    EXPECT_EQ(ignoring.noteOffs, 0);

    // Mono: the counter goes from 0 to 1 only, so one note-off lifts the key.
    ScriptedVoiceManager mono({ .mono = 1 });
    mono.Run("+60 +60 -60");
    EXPECT_EQ(mono.GetKeyDownCount(60), 0);
    EXPECT_EQ(mono.noteOns, 2);
}

TEST(VoiceManager, TuningMasterFiltersNoteOnsThroughTheTuningClient)
{
    TestSupport::FakeMtsLibrary fake(TARSYN_FAKE_MTS_CLIENT);
    Orvessa::Processor::MtsTuningClient client(Orvessa::Platform::MtsClientLibrary::Acquire(TARSYN_FAKE_MTS_CLIENT));
    ScriptedVoiceManager manager;
    manager.tuning = &client;

    // The stand-in master filters note 70, and 71 on channels with their own tuning.
    EXPECT_EQ(manager.Run("+70"), "");
    EXPECT_EQ(manager.noteOns, 0);
    EXPECT_EQ(manager.GetKeyDownCount(70), 0);
    EXPECT_EQ(manager.GetHeldNoteCount(), 0u);
    EXPECT_EQ(manager.Run("+71@5"), "S0:71");
    fake.SetMultiChannel(5, true);
    EXPECT_EQ(manager.Run("+71@5"), "");
    EXPECT_EQ(manager.GetKeyDownCount(71), 1);
    // Note-offs are never filtered.
    EXPECT_EQ(manager.Run("-70"), "");
    EXPECT_EQ(manager.noteOffs, 1);

    // Without a master nothing is filtered.
    fake.SetMaster(false);
    EXPECT_EQ(manager.Run("+70"), "S1:70");

    // Nor without the library's tuning table, master or not.
    TestSupport::FakeMtsLibrary partialFake(TARSYN_FAKE_MTS_CLIENT_PARTIAL);
    Orvessa::Processor::MtsTuningClient partial(
        Orvessa::Platform::MtsClientLibrary::Acquire(TARSYN_FAKE_MTS_CLIENT_PARTIAL));
    ScriptedVoiceManager other;
    other.tuning = &partial;
    EXPECT_EQ(other.Run("+70"), "S0:70");
}

TEST(VoiceManager, FewerVoicesStopRetakenVoicesAboveAndTheSwitchForgetsThem)
{
    ScriptedVoiceManager manager;
    manager.Run("+60");
    CpuUsageLimiter& limiter = manager.GetLimiter();
    limiter.SetLimitPercent(7.8f); // 1 voice: 6.5 %; one more 7.5 %; with its start 8 %
    FeedBlockCosts(limiter, 1);
    EXPECT_EQ(manager.Run("+62"), "S1:62");
    ASSERT_TRUE(manager.GetProbationVoices().Contains(1));

    // Voice 1 is above the new count: stopped, no longer retaken, and polled until it is free.
    EXPECT_EQ(manager.Run("vc1"), "K1");
    EXPECT_TRUE(manager.GetProbationVoices().Empty());
    EXPECT_EQ(manager.Counted(), "0 1");
    EXPECT_EQ(manager.Run("fade blk"), "F1");
    EXPECT_EQ(manager.Voices(), "60 . . . . . . .");
    EXPECT_EQ(manager.Counted(), "0");

    // Switching the uniform unison resets the voices and forgets the retaken ones, which
    // would otherwise be counted (or freed) over a new note next block.
    manager.Run("vc8");
    limiter.StartMeasure(CpuUsageLimiter::kFullProcess);
    limiter.SetLimitPercent(7.8f);
    EXPECT_EQ(manager.Run("+64"), "S2:64");
    ASSERT_TRUE(manager.GetProbationVoices().Contains(2));
    manager.Run("uni1");
    EXPECT_TRUE(manager.GetProbationVoices().Empty());
    EXPECT_EQ(manager.Counted(), "");
    EXPECT_EQ(manager.GetUnisonLevel(), 0u);
}

TEST(VoiceManager, UniformUnisonCountsEveryStackedKey)
{
    // 255 + 1 keys held are more than eight, not none: the new note waits for the voice it
    // steals, as any key past the eighth does.
    ScriptedVoiceManager manager({ .uniform = true });
    manager.logging = false;
    for (int i = 0; i < 255; ++i)
        manager.HandleNoteEvent(0x90, 60, 100);
    manager.logging = true;
    ASSERT_EQ(manager.Voices(), "60 60 60 60r 60 60r 60r 60r");
    EXPECT_EQ(manager.Run("+62"), "R3");
    EXPECT_EQ(manager.Voices(), "60 60 60 60rk>62 60 60r 60r 60r");
    EXPECT_EQ(manager.GetUnisonLevel(), 3u);
}

TEST(VoiceManager, OutOfRangeSettingsAndVoicesAreRefused)
{
    ScriptedVoiceManager manager;
    manager.SetVoiceCount(0);
    EXPECT_EQ(manager.GetVoiceCount(), 1u);
    EXPECT_EQ(manager.GetUsableVoiceCount(), 1u);
    manager.SetVoiceCount(20);
    EXPECT_EQ(manager.GetVoiceCount(), 8u);
    EXPECT_EQ(manager.GetUsableVoices()[7], 7u);
    manager.SetUnisonCount(0);
    EXPECT_EQ(manager.GetUnisonCount(), 1u);
    manager.SetUnisonCount(9);
    EXPECT_EQ(manager.GetUnisonCount(), 8u);
    manager.SetLastVoice(12);
    EXPECT_EQ(manager.GetLastVoice(), 0);
    manager.SetRotation(-1);
    EXPECT_EQ(manager.GetRotation() % 8, 7);

    const NoteInfo note { 60, 100, 0, 0 };
    manager.KillVoice(8);
    manager.AssignVoice(8, note, false);
    manager.ReleaseVoice(100);
    EXPECT_EQ(manager.StartVoiceGroup(8, note, false), 0u);
    EXPECT_EQ(manager.log, "");
    EXPECT_EQ(manager.GetVoice(8).active, 0);
    EXPECT_EQ(manager.Counted(), "");
}

TEST(VoiceManager, UnisonCountThatDoesNotDivideTheVoicesStopsAtTheLastVoice)
{
    ScriptedVoiceManager manager({ .unison = 3 });
    manager.Run("+60 +62");
    EXPECT_EQ(manager.Voices(), "60 60 60 62 62 62 . .");
    // Group 6-8 would run past voice 7: the note steals a whole group instead.
    EXPECT_EQ(manager.Run("+64"), "S0:64~ S1:64~ S2:64~");
    EXPECT_EQ(manager.StartVoiceGroup(7, NoteInfo { 65, 1, 0, 0 }, false), 2u);
    EXPECT_EQ(manager.Voices(), "64 64 64 62 62 62 65 65");
}

TEST(VoiceManager, ProbationVoiceCountsOnlyWhileItsKeyIsHeld)
{
    ScriptedVoiceManager manager;
    manager.Run("+60");
    CpuUsageLimiter& limiter = manager.GetLimiter();
    limiter.SetLimitPercent(7.8f); // 1 voice: 6.5 %; one more 7.5 %; with its start 8 %
    FeedBlockCosts(limiter, 1);

    EXPECT_EQ(manager.Run("+62"), "S1:62");
    EXPECT_EQ(manager.Counted(), "0");
    EXPECT_EQ(manager.GetStartedVoiceCount(), 2u);
    manager.Run("blk");
    EXPECT_EQ(manager.Counted(), "0 1");

    // A probation voice whose key goes up before the next block is freed, not lost.
    limiter.StartMeasure(CpuUsageLimiter::kFullProcess);
    limiter.SetLimitPercent(8.8f); // 2 voices: 7.5 %; one more 8.5 %; with its start 9 %
    EXPECT_EQ(manager.Run("+64"), "S2:64");
    EXPECT_EQ(manager.Run("-64 blk"), "F2");
    EXPECT_EQ(manager.Voices(), "60 62 . . . . . .");
    EXPECT_EQ(manager.Counted(), "0 1");
}

TEST(VoiceManager, RefusedStartStealsInsteadOfTakingAFreeVoice)
{
    ScriptedVoiceManager manager;
    manager.Run("+60");
    manager.GetLimiter().SetLimitPercent(7.4f);
    FeedBlockCosts(manager.GetLimiter(), 1);
    EXPECT_EQ(manager.Run("+62"), "S0:62~");
    EXPECT_EQ(manager.Voices(), "62 . . . . . . .");
}

TEST(VoiceManager, DeferredNoteWaitsUntilTheBudgetAllowsIt)
{
    ScriptedVoiceManager manager;
    manager.Run("+60");
    CpuUsageLimiter& limiter = manager.GetLimiter();
    limiter.SetLimitPercent(8.2f);
    FeedBlockCosts(limiter, 1);
    limiter.StartMeasure(CpuUsageLimiter::kStartVoice); // one start already in this block

    EXPECT_EQ(manager.Run("+62"), "");
    EXPECT_EQ(manager.GetDeferredNoteCount(), 1u);
    EXPECT_EQ(manager.GetWaitingNoteCount(), 1u);
    // Retried at the end of the block, deferred again: it waits for the next block.
    manager.UpdateVoices();
    EXPECT_EQ(manager.GetDeferredNoteCount(), 1u);

    limiter.SetLimitPercent(9.0f);
    manager.log.clear();
    manager.UpdateVoices();
    EXPECT_EQ(manager.log, "S1:62");
    EXPECT_EQ(manager.GetDeferredNoteCount(), 0u);

    // A deferred note whose key went up is dropped. Two voices now: 9 % with one more start.
    limiter.SetLimitPercent(9.2f);
    limiter.StartMeasure(CpuUsageLimiter::kStartVoice);
    manager.Run("+64 -64");
    EXPECT_EQ(manager.GetDeferredNoteCount(), 1u);
    manager.log.clear();
    manager.UpdateVoices();
    EXPECT_EQ(manager.log, "");
    EXPECT_EQ(manager.GetDeferredNoteCount(), 0u);
}

TEST(VoiceManager, SharedLimitStealsTheBestCandidateOfAnyManager)
{
    ScriptedVoiceManager first;
    ScriptedVoiceManager second;
    SharedVoiceLimit shared { { &first, &second }, 2 };
    first.SetSharedLimit(&shared);
    second.SetSharedLimit(&shared);

    first.Run("+60");
    second.Run("+62 -62");
    // Two voices sound in all: the released one of the other manager goes first.
    EXPECT_EQ(first.Run("+64"), "S1:64");
    EXPECT_EQ(second.log, "R0 K0");

    // A budget of 0 voices is no budget.
    shared.maxVoices = 0;
    second.log.clear();
    first.Run("+65");
    EXPECT_EQ(second.log, "");
    EXPECT_EQ(first.Voices(), "60 64 65 . . . . .");
}

TEST(VoiceManager, RandomPlayNeverAllocatesNorLosesAVoice)
{
    if (!AudioPathAllocations::Available())
        GTEST_SKIP() << "allocations are counted in sanitizer builds only";
    {
        AudioPathAllocations::Scope check;
        std::make_unique<int>(1).reset();
        ASSERT_GE(check.Count(), 1u) << "the allocation counter does not see allocations";
    }

    const VoiceTesting::Setup setups[] = {
        { .alloc = 1, .hard = 0, .legato = 0 },
        {},
        { .alloc = 2, .hard = 0 },
        { .alloc = 3, .unison = 2 },
        { .hard = 0, .legato = 0, .priority = 1, .mono = 1 },
        { .voices = 5, .ignoreOff = true, .sameLimit = 1 },
        { .uniform = true },
    };
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    for (const VoiceTesting::Setup& setup : setups)
    {
        ScriptedVoiceManager manager(setup);
        manager.logging = false;
        CpuUsageLimiter& limiter = manager.GetLimiter();
        limiter.SetCostScale(48000.0, 48);
        const float limits[] = { 0.0f, 6.0f, 9.0f, 50.0f };

        AudioPathAllocations::Scope scope;
        for (int step = 0; step < 3000; ++step)
        {
            const uint32_t action = next(20);
            const uint8_t note = static_cast<uint8_t>(48 + next(14));
            const uint8_t channel = static_cast<uint8_t>(next(2));
            if (action < 8)
                manager.HandleNoteEvent(static_cast<uint8_t>(0x90 | channel), note, static_cast<uint8_t>(1 + next(127)));
            else if (action < 15)
                manager.HandleNoteEvent(static_cast<uint8_t>(0x80 | channel), note, 0);
            else if (action < 17)
            {
                for (uint32_t v = 0; v < 8; ++v)
                {
                    const auto& info = manager.GetVoice(v);
                    if ((info.released != 0 || info.killed != 0) && next(2) == 0)
                        manager.finished[v] = true;
                }
            }
            else if (action == 17)
            {
                if (next(2) == 0)
                    manager.KillVoices(static_cast<int32_t>(next(3)));
                else
                    manager.ShedVoices(static_cast<int32_t>(next(3)));
            }
            else
            {
                manager.UpdateVoices();
                for (uint32_t v = 0; v < 8; ++v)
                {
                    const auto& info = manager.GetVoice(v);
                    const bool tracked = manager.GetCountedVoices().Contains(v) || manager.GetProbationVoices().Contains(v);
                    ASSERT_TRUE(info.active == 0 || tracked) << "voice " << v << " sounds but is never polled";
                }
                FeedMeasure(limiter, CpuUsageLimiter::kVoicesProcess, 2000 + next(20000));
                FeedMeasure(limiter, CpuUsageLimiter::kFullProcess, 10000 + next(90000));
                limiter.SetLimitPercent(limits[next(4)]);
                manager.BeginBlock();
                limiter.StartMeasure(CpuUsageLimiter::kFullProcess);
                if (next(4) == 0)
                {
                    limiter.StartMeasure(CpuUsageLimiter::kStartVoice);
                    FeedMeasure(limiter, CpuUsageLimiter::kStartVoice, 1000 + next(9000));
                }
                if (next(50) == 0)
                    manager.SetVoiceCount(1 + next(8));
            }
        }
        EXPECT_EQ(scope.Count(), 0u);
    }
}
