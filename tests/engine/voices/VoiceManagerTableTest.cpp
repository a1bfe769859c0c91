// Voice allocation scenarios: each row plays a script on a fresh manager and checks the voices
// afterwards and the product calls made by the script's last step.

#include "ScriptedVoiceManager.h"

#include <gtest/gtest.h>

using namespace VoiceTesting;

namespace {

struct VoiceCase
{
    const char* name;
    Setup setup;
    const char* script;
    const char* voices; // cells of voices 0..7; missing trailing cells are free
    const char* calls; // nullptr: not checked
    const char* counted = nullptr; // nullptr: not checked
    int level = -1; // uniform unison level; below 0: not checked
};

std::string AllEight(std::string cells)
{
    size_t count = cells.empty() ? 0 : 1;
    for (char c : cells)
        count += c == ' ' ? 1 : 0;
    for (; count < 8; ++count)
        cells += cells.empty() ? "." : " .";
    return cells;
}

const Setup kProduct {};
const Setup kPolyDefaults { .alloc = 1, .hard = 0, .legato = 0 };

const VoiceCase kCases[] = {
    // Polyphonic allocation.
    { "RotatesThroughFreeVoices", kProduct, "+60 +62 +64", "60 62 64", "S2:64" },
    { "RotationContinuesPastAFreedVoice", kProduct, "+60 -60 die blk +62", ". 62", "S1:62", "1" },
    { "NegativeRotationWrapsToTheLastVoice", kProduct, "rot-1 +60", ". . . . . . . 60", "S7:60" },
    { "StealsOldestReleasedBeforeOlderHeld", { .voices = 3 }, "+60 blk +62 blk +64 -62 +65", "60 65 64", "S1:65~" },
    { "StealsOldestHeldWhenNoneReleased", { .voices = 3 }, "+60 blk +62 blk +64 +65", "65 62 64", "S0:65~" },
    { "SoftStealLeavesTheNoteWaiting", { .hard = 0, .voices = 2 }, "+60 blk +62 +64", "60k>64 62", "K0", "0 1" },
    { "WaitingNoteStartsOnceTheVoiceIsFree", { .hard = 0, .voices = 2 }, "+60 blk +62 +64 fade blk", "64 62", "F0 S0:64", "0 1" },
    { "NoteOffCancelsAWaitingNote", { .hard = 0, .voices = 1 }, "+60 +62 -62 fade blk", ".", "F0", "" },
    { "ReleasingNoteIsReplayedOnItsOwnGroup", { .alloc = 1 }, "+60 +62 -60 +60", "60 62", "S0:60~" },
    { "ReleasingNoteIsRestartedThroughAFade", kPolyDefaults, "+60 +62 -60 +60", "60rk>60 62", "K0" },
    { "FreeGroupThatLastPlayedTheNoteComesFirst", { .alloc = 1 }, "+60 +62 -60 die blk +60", "60 62", "S0:60" },
    { "WithoutNoteMemoryTheRotationDecides", kProduct, "+60 +62 -60 die blk +60", ". 62 60", "S2:60" },
    { "LastReleasedGroupIsReused", { .alloc = 2 }, "+60 +62 -60 +64", "64 62", "S0:64~" },
    { "LastVoiceIsReusedWhenFree", { .alloc = 3 }, "+60 -60 die blk +62", "62", "S0:62" },
    { "LastVoiceModeMovesOnWhileItSounds", { .alloc = 3 }, "+60 +62 +64", "60 62 64", "S2:64" },
    { "LastVoiceThatCannotHoldTheGroupSteals", { .alloc = 3, .unison = 3 }, "+60 last6 +62", "62 62 62", "S0:62~ S1:62~ S2:62~" },
    { "SameNoteLimitRetakesTheOldestVoiceOfTheNote", { .sameLimit = 2 }, "+60 blk +60 +60", "60 60", "S0:60~" },
    { "SameNoteLimitZeroTakesTheFirstCountedVoice", { .sameLimit = 0 }, "+60 +62", "62", "S0:62~" },
    { "FewerVoicesDropTheNotesWaitingAboveTheCount", { .hard = 0, .voices = 3 }, "+60 +62 +64 -62 +65 vc1 fade blk",
      "60", "F1 F2", "0" },
    { "NoCandidateStartsOnTheSilentFirstGroup", { .hard = 0, .unison = 3 }, "+60 +62 -60 die blk +64 +65",
      "65 65 65 62k>64 62k>64 62k>64", "S0:65 S1:65 S2:65", "0 1 2 3 4 5" },

    // Monophonic play on voice 0.
    { "MonoLegatoTakesOverTheVoice", { .mono = 1 }, "+60 +62", "62", "S0:62~" },
    { "MonoWithoutLegatoFadesFirst", { .legato = 0, .mono = 1 }, "+60 +62", "60k>62", "K0" },
    { "MonoWithoutLegatoStartsAfterTheFade", { .legato = 0, .mono = 1 }, "+60 +62 fade blk", "62", "F0 S0:62" },
    { "MonoReturnsToTheNewestHeldKey", { .mono = 1 }, "+60 +62 +64 -64", "62", "S0:62~" },
    { "MonoHighestPriorityIgnoresALowerKey", { .priority = 1, .mono = 1 }, "+64 +60", "64", "" },
    { "MonoHighestPriorityReturnsToTheNewestKey", { .priority = 1, .mono = 1 }, "+64 +60 -64", "60", "S0:60~" },
    { "MonoLowestPriorityIgnoresAHigherKey", { .priority = 0, .mono = 1 }, "+60 +64", "60", "" },
    { "MonoReleaseOfAnOlderKeyChangesNothing", { .mono = 1 }, "+60 +62 -60", "62", "" },
    { "MonoLastKeyUpReleasesTheVoice", { .mono = 1 }, "+60 +62 -60 -62", "62r", "R0" },
    { "MonoReleasedVoiceIsRetaken", { .mono = 1 }, "+60 -60 +62", "62", "S0:62~" },
    { "MonoReleasedVoiceFadesWithoutHardSteal", { .hard = 0, .mono = 1 }, "+60 -60 +62", "60rk>62", "K0" },
    { "MonoFinishedVoiceStartsAfresh", { .mono = 1 }, "+60 -60 die +62", "62", "S0:62" },
    { "MonoShortNoteStillSoundsReleased", { .hard = 0, .mono = 1 }, "+60 -60 +62 -62 fade blk", "62r", "F0 S0:62 R0" },

    // Unison groups of two voices.
    { "PairsFillInOrder", { .unison = 2 }, "+60 +62 +64 +65", "60 60 62 62 64 64 65 65", "S6:65 S7:65" },
    { "PairOfTheOldestReleasedIsStolen", { .unison = 2 }, "+60 blk +62 blk +64 blk +65 -62 +67",
      "60 60 67 67 64 64 65 65", "S2:67~ S3:67~" },
    { "PairOfTheOldestHeldIsStolen", { .unison = 2 }, "+60 blk +62 blk +64 blk +65 +67", "67 67 62 62 64 64 65 65",
      "S0:67~ S1:67~" },
    { "LastPairCanBeStolen", { .unison = 2 }, "+60 +62 +64 +65 -65 +67", "60 60 62 62 64 64 67 67", "S6:67~ S7:67~" },
    { "NoteOffReleasesTheWholePair", { .unison = 2 }, "+60 +62 -60", "60r 60r 62 62", "R0 R1" },

    // Options.
    { "IgnoredNoteOffKeepsVoicesSounding", { .ignoreOff = true }, "+60 -60", "60", "" },
    { "IgnoredNoteOffStillDropsAWaitingNote", { .hard = 0, .voices = 1, .ignoreOff = true }, "+60 +62 -62 fade blk", ".", "F0" },
    { "ChannelMattersWithoutOmniNoteOff", { .omni = false }, "+60@1 -60@2", "60", "" },
    { "MatchingChannelReleasesWithoutOmni", { .omni = false }, "+60@1 -60@2 -60@1", "60r", "R0" },
    { "OmniNoteOffIgnoresTheChannel", kProduct, "+60@1 -60@2", "60r", "R0" },
    { "PolyphonyCutKillsVoicesAbove", kProduct, "+60 +62 +64 vc2", "60 62 64k", "K2" },
    { "CutPolyphonyStealsWithinTheRemainingVoices", kProduct, "+60 +62 +64 vc2 fade blk +65", "65 62", "S0:65~", "0 1" },
    { "ShedsReleasedVoicesFirst", kProduct, "+60 blk +62 -62 kill1", "60 62rk", "K1" },
    { "SheddingStopsWhenNothingIsLeft", kProduct, "+60 blk +62 -62 kill3", "60k 62rk", "K1 K0" },
    { "SheddingNoneDoesNothing", kProduct, "+60 kill0", "60", "" },
    { "GentleSheddingReleasesReleasedVoicesFirst", kProduct, "+60 blk +62 -62 shed1", "60 62rk", "R1" },
    { "GentleSheddingReleasesTheOldestHeldVoice", kProduct, "+60 blk +62 shed1", "60rk 62", "R0" },
    { "GentleSheddingStopsWhenNothingIsLeft", kProduct, "+60 blk +62 -62 shed3", "60rk 62rk", "R1 R0" },
    { "GentleSheddingOfNoneDoesNothing", kProduct, "+60 shed0", "60", "" },
    { "GentleSheddingOfAStackReleasesItsLastVoice", { .mono = 1, .unison = 4, .voices = 4 }, "+60 shed1",
      "60 60 60 60rk", "R3" },
    { "ReleasedAfterSheddingTheKeyReleasesNothingMore", kProduct, "+60 shed1 -60", "60rk", "" },

    // Uniform unison: 8 voices shared over the keys held.
    { "UniformOneKeyPlaysOnEveryVoice", { .uniform = true }, "+60", "60 60 60 60 60 60 60 60",
      "S0:60 S1:60 S2:60 S3:60 S4:60 S5:60 S6:60 S7:60", "0 1 2 3 4 5 6 7", 0 },
    { "UniformSecondKeyTakesEveryOtherVoice", { .uniform = true }, "+60 +62", "60 62 60 62 60 62 60 62",
      "S1:62~ S3:62~ S5:62~ S7:62~", nullptr, 1 },
    { "UniformThirdKeyLeavesPairs", { .uniform = true }, "+60 +62 +64", "60 62 64 62r 60 62 64 62r",
      "R3 R7 S2:64~ S6:64~", nullptr, 2 },
    { "UniformFourthKeyTakesTheReleasedPair", { .uniform = true }, "+60 +62 +64 +65", "60 62 64 65 60 62 64 65",
      "S3:65~ S7:65~", nullptr, 2 },
    { "UniformFifthKeyGoesToOneVoiceEach", { .uniform = true }, "+60 +62 +64 +65 +67", "60 62 64 65 67 62r 64r 65r",
      "R5 R6 R7 S4:67~", nullptr, 3 },
    { "UniformEighthKeyFillsTheLastVoice", { .uniform = true }, "+60 +62 +64 +65 +67 +69 +71 +72",
      "60 62 64 65 67 69 71 72", "S7:72~", nullptr, 3 },
    { "UniformNinthKeyReleasesTheVoiceToSteal", { .uniform = true }, "+60 blk +62 +64 +65 +67 +69 +71 +72 +74",
      "60rk>74 62 64 65 67 69 71 72", "R0", nullptr, 3 },
    { "UniformNinthKeyStartsOnceTheStolenVoiceIsFree", { .uniform = true },
      "+60 blk +62 +64 +65 +67 +69 +71 +72 +74 die blk", "74 62 64 65 67 69 71 72", "F0 S0:74", nullptr, 3 },
    { "UniformNinthKeyIsDroppedWhenReleasedBeforeItsVoiceIsFree", { .uniform = true },
      "+60 blk +62 +64 +65 +67 +69 +71 +72 +74 -74 die blk", ". 62 64 65 67 69 71 72", "F0", nullptr, 3 },
    { "UniformNinthKeyRetakesAVoicePlayingIt", { .uniform = true }, "+60 +62 +64 +65 +67 +69 +71 +72 +62",
      "60 62 64 65 67 69 71 72", "S1:62~", nullptr, 3 },
    { "UniformLastKeyUpReturnsToLevelZero", { .uniform = true }, "+60 +62 -60 -62", "60r 62r 60r 62r 60r 62r 60r 62r",
      "R1 R3 R5 R7", nullptr, 0 },
    { "UniformKeyAfterAllReleasedTakesEveryVoice", { .uniform = true }, "+60 +62 -60 -62 +64",
      "64 64 64 64 64 64 64 64", "S0:64~ S1:64~ S2:64~ S3:64~ S4:64~ S5:64~ S6:64~ S7:64~", nullptr, 0 },
    { "UniformLevelJumpStartsSilentVoicesAfresh", kProduct, "+60 +62 uni1 +64", ". . 64 . . . 64 .", "R3 R7 S2:64 S6:64",
      "2 6", 2 },
    { "UniformShedsTheLastSoundingMemberOfTheGroup", { .uniform = true }, "+60 +62 -62 kill1",
      "60 62r 60 62r 60 62r 60 62rk", "K7", nullptr, 1 },
    { "UniformSwitchResetsTheVoices", kProduct, "+60 +62 uni1", ". . . . . . . .", "", "", 0 },
    { "UniformGentleSheddingReleasesTheLastMemberOfTheGroup", { .uniform = true }, "+60 +62 -62 shed2",
      "60 62r 60 62r 60 62rk 60 62rk", "R7 R5", nullptr, 1 },
    { "UniformGentleSheddingOfOneKeyReleasesVoiceSeven", { .uniform = true }, "+60 shed1",
      "60 60 60 60 60 60 60 60rk", "R7", nullptr, 0 },
};

void PrintTo(const VoiceCase& c, std::ostream* out)
{
    *out << c.name;
}

class VoiceManagerTable : public ::testing::TestWithParam<VoiceCase>
{
};

} // namespace

TEST_P(VoiceManagerTable, Scenario)
{
    const VoiceCase& c = GetParam();
    ScriptedVoiceManager manager(c.setup);
    const std::string calls = manager.Run(c.script);
    EXPECT_EQ(manager.Voices(), AllEight(c.voices)) << c.script;
    if (c.calls != nullptr)
    {
        EXPECT_EQ(calls, c.calls) << c.script;
    }
    if (c.counted != nullptr)
    {
        EXPECT_EQ(manager.Counted(), c.counted) << c.script;
    }
    if (c.level >= 0)
    {
        EXPECT_EQ(manager.GetUnisonLevel(), static_cast<uint32_t>(c.level)) << c.script;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, VoiceManagerTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<VoiceCase>& info) { return std::string(info.param.name); });
