// The arpeggiator's note sequence: octave copies, orderings and patterns as played notes, the
// walk's modes and note repeats, keeping the place across a rebuild, the cycle limit and the
// held-note list's overflow.

#include "engine/modulation/ArpNoteSequence.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using Orvessa::engine::ArpNote;
using Orvessa::engine::ArpNoteSequence;
using Orvessa::engine::ArpPatternId;
using Orvessa::engine::ArpPatternSet;
using Orvessa::engine::ArpSequenceEntry;

namespace {

constexpr uint8_t kC4 = 60, kE4 = 64, kG4 = 67, kC5 = 72, kE5 = 76, kG5 = 79, kC6 = 84;

struct SequenceSetup
{
    std::vector<uint8_t> played;
    ArpPatternId pattern = ArpPatternId::Up;
    float spread = 1.0f;
    int32_t octaveMode = ArpPatternSet::kOctavesBeforeOrdering;
    int32_t orderMode = ArpPatternSet::kOrderSorted;
    uint32_t progressMode = 0;
    uint32_t noteRepeat = 1;
    bool repeatEnds = false;
};

void SetUpSequence(ArpNoteSequence& sequence, const SequenceSetup& setup)
{
    const auto id = static_cast<int32_t>(setup.pattern);
    sequence.mPatternSet.SetPatterns(1, &id);
    sequence.mPatternSet.mOctaveMode = setup.octaveMode;
    sequence.mPatternSet.mOrderMode = setup.orderMode;
    sequence.mSpread = setup.spread;
    sequence.mMode = setup.progressMode;
    sequence.mNoteRepeat = setup.noteRepeat;
    sequence.mRepeatEnds = setup.repeatEnds;
    sequence.ClearSequence();
    for (const uint8_t note : setup.played)
        sequence.AddHeldNote({ note, 100, 0 });
    sequence.Rebuild(false);
}

std::vector<uint8_t> Play(ArpNoteSequence& sequence, size_t steps)
{
    std::vector<uint8_t> notes;
    for (size_t i = 0; i < steps; ++i)
        notes.push_back(sequence.NextNote().note);
    return notes;
}

std::vector<uint8_t> SequenceNotes(const ArpNoteSequence& sequence)
{
    std::vector<uint8_t> notes;
    for (const ArpSequenceEntry& e : sequence.Sequence())
        notes.push_back(e.note);
    return notes;
}

} // namespace

TEST(ArpNoteSequence, BuildsTheSequenceFromHeldNotes)
{
    using enum ArpPatternId;
    const struct
    {
        const char* what;
        SequenceSetup setup;
        std::vector<uint8_t> sequence;
    } cases[] = {
        { "sorted up", { { kG4, kC4, kE4 } }, { kC4, kE4, kG4 } },
        { "as played", { { kG4, kC4, kE4 }, Up, 1.0f, 0, ArpPatternSet::kOrderAsPlayed }, { kG4, kC4, kE4 } },
        { "reverse of play", { { kG4, kC4, kE4 }, Up, 1.0f, 0, ArpPatternSet::kOrderReversed }, { kE4, kC4, kG4 } },
        { "octaves before sorting", { { kE4, kC4 }, Up, 2.0f }, { kC4, kE4, kC5, kE5 } },
        { "pattern per octave", { { kE4, kC4 }, Down, 2.0f, ArpPatternSet::kPatternPerOctave }, { kE4, kC4, kE5, kC5 } },
        { "octaves after ordering", { { kE4, kC4 }, Down, 2.0f, ArpPatternSet::kOctavesAfterOrdering }, { kE5, kC5, kE4, kC4 } },
        { "two and a half octaves", { { kC4, kE4, kG4 }, Up, 2.5f }, { kC4, kE4, kG4, kC5, kE5, kG5, kC6, 88 } },
        { "half an octave of one note", { { kC4 }, Up, 1.5f }, { kC4, kC5 } },
        { "copies stop at 127", { { 120 }, Up, 2.0f }, { 120, 127 } },
        { "pattern per octave, a half more", { { kC4, kE4, kG4 }, Up, 1.5f, ArpPatternSet::kPatternPerOctave },
            { kC4, kE4, kG4, kC5, kE5 } },
        { "figure over octaves", { { kC4, kE4 }, Converge, 2.0f }, { kC4, kE5, kE4, kC5 } },
        { "nothing held", { {} }, {} },
    };
    for (const auto& c : cases)
    {
        ArpNoteSequence sequence;
        SetUpSequence(sequence, c.setup);
        EXPECT_EQ(SequenceNotes(sequence), c.sequence) << c.what;
        EXPECT_EQ(sequence.mLength, c.sequence.size()) << c.what;
    }
}

TEST(ArpNoteSequence, WalksTheSequenceByModeAndRepeat)
{
    const struct
    {
        const char* what;
        SequenceSetup setup;
        std::vector<uint8_t> played;
    } cases[] = {
        { "forward", { { kC4, kE4, kG4 } }, { kC4, kE4, kG4, kC4, kE4 } },
        { "forward, two plays each", { { kC4, kE4, kG4 }, ArpPatternId::Up, 1.0f, 0, 0, 0, 2 },
            { kC4, kC4, kE4, kE4, kG4, kG4, kC4 } },
        { "backward", { { kC4, kE4, kG4 }, ArpPatternId::Up, 1.0f, 0, 0, 1 }, { kG4, kE4, kC4, kG4 } },
        { "back and forth", { { kC4, kE4, kG4 }, ArpPatternId::Up, 1.0f, 0, 0, 2 }, { kC4, kE4, kG4, kE4, kC4, kE4, kG4 } },
        { "back and forth, ends twice", { { kC4, kE4, kG4 }, ArpPatternId::Up, 1.0f, 0, 0, 2, 1, true },
            { kC4, kE4, kG4, kG4, kE4, kC4, kC4, kE4, kG4 } },
        { "forth and back", { { kC4, kE4, kG4 }, ArpPatternId::Up, 1.0f, 0, 0, 3 }, { kG4, kE4, kC4, kE4, kG4, kE4 } },
        { "backward over octaves", { { kC4, kE4, kG4 }, ArpPatternId::Up, 2.0f, ArpPatternSet::kPatternPerOctave, 0, 1 },
            { kG5, kE5, kC5, kG4, kE4, kC4, kG5 } },
    };
    for (const auto& c : cases)
    {
        ArpNoteSequence sequence;
        SetUpSequence(sequence, c.setup);
        EXPECT_EQ(Play(sequence, c.played.size()), c.played) << c.what;
    }
}

TEST(ArpNoteSequence, CountsCyclesOnTheStepThatEndsThem)
{
    ArpNoteSequence forward;
    SetUpSequence(forward, { { kC4, kE4, kG4 } });
    Play(forward, 2);
    EXPECT_EQ(forward.mCycleCount, 0u);
    Play(forward, 1);
    EXPECT_EQ(forward.mCycleCount, 1u);

    // With two plays each the count rises on the first play of G.
    ArpNoteSequence repeated;
    SetUpSequence(repeated, { { kC4, kE4, kG4 }, ArpPatternId::Up, 1.0f, 0, 0, 0, 2 });
    Play(repeated, 4);
    EXPECT_EQ(repeated.mCycleCount, 0u);
    EXPECT_EQ(repeated.NextNote().note, kG4);
    EXPECT_EQ(repeated.mCycleCount, 1u);
}

TEST(ArpNoteSequence, StartOffsetRotatesRunsOfRepeats)
{
    ArpNoteSequence sequence;
    SetUpSequence(sequence, { { kC4, kE4, kG4 }, ArpPatternId::Up, 1.0f, 0, 0, 0, 2 });
    sequence.SetStartOffset(2);
    EXPECT_EQ(sequence.mOffset, 1u);
    EXPECT_EQ(sequence.mStartOffset, 2u);
    sequence.ClearSequence();
    EXPECT_EQ(sequence.mRepeatCounter, 0u);
    for (const uint8_t note : { kC4, kE4, kG4 })
        sequence.AddHeldNote({ note, 100, 0 });
    sequence.Rebuild(false);
    EXPECT_EQ(Play(sequence, 6), (std::vector<uint8_t> { kE4, kE4, kG4, kG4, kC4, kC4 }));

    // An odd start offset begins in the middle of a run.
    sequence.SetStartOffset(3);
    sequence.ClearSequence();
    EXPECT_EQ(sequence.mRepeatCounter, 1u);
}

TEST(ArpNoteSequence, RebuildKeepsThePlaceOfTheNotePlayedLast)
{
    ArpNoteSequence sequence;
    SetUpSequence(sequence, { { kC4, kE4, kG4 } });
    EXPECT_EQ(Play(sequence, 2), (std::vector<uint8_t> { kC4, kE4 }));
    sequence.AddHeldNote({ 62, 100, 0 }); // D4 slots in before E4
    sequence.Rebuild(true);
    EXPECT_EQ(Play(sequence, 3), (std::vector<uint8_t> { kG4, kC4, 62 }));

    // A reset position starts the walk at the first entry again.
    sequence.Rebuild(false);
    sequence.ResetPosition();
    EXPECT_EQ(Play(sequence, 1), (std::vector<uint8_t> { kC4 }));

    // The note played last is gone: the walk goes on from where it was.
    ArpNoteSequence lost;
    SetUpSequence(lost, { { kC4, kE4, kG4, 71 } });
    EXPECT_EQ(Play(lost, 3), (std::vector<uint8_t> { kC4, kE4, kG4 }));
    lost.RemoveHeldNote(kG4, 0);
    lost.Rebuild(true);
    EXPECT_EQ(Play(lost, 2), (std::vector<uint8_t> { 71, kC4 }));
}

TEST(ArpNoteSequence, RepeatLimitFinishesAfterItsCycles)
{
    ArpNoteSequence sequence;
    SetUpSequence(sequence, { { kC4, kE4, kG4 } });
    sequence.mRepeatLimit = 1;
    sequence.mRepeatLimitOn = true;
    Play(sequence, 2);
    EXPECT_FALSE(sequence.IsFinished());
    Play(sequence, 1);
    EXPECT_TRUE(sequence.IsFinished());
    sequence.ResetPosition();
    EXPECT_FALSE(sequence.IsFinished());

    // Random steps never complete a cycle, so they never finish.
    ArpNoteSequence random;
    SetUpSequence(random, { { kC4, kE4, kG4 } });
    random.mRandom = true;
    random.mRepeatLimit = 1;
    random.mRepeatLimitOn = true;
    for (int i = 0; i < 50; ++i)
    {
        const uint8_t note = random.NextNote().note;
        EXPECT_TRUE(note == kC4 || note == kE4 || note == kG4);
        EXPECT_FALSE(random.IsFinished());
    }
}

TEST(ArpNoteSequence, FullHeldListDropsItsOldestQuarter)
{
    ArpNoteSequence sequence;
    for (uint32_t i = 0; i < ArpNoteSequence::kHeldCapacity; ++i)
        EXPECT_FALSE(sequence.AddHeldNote({ static_cast<uint8_t>(i), 1, 0 }));
    EXPECT_TRUE(sequence.AddHeldNote({ 0, 2, 1 }));
    ASSERT_EQ(sequence.HeldCount(), 97u);
    EXPECT_EQ(sequence.HeldNotes()[0].note, 32);
    EXPECT_EQ(sequence.HeldNotes()[95].note, 127);
    EXPECT_EQ(sequence.HeldNotes()[96].channel, 1);
    EXPECT_TRUE(sequence.RemoveHeldNote(40, 0));
    EXPECT_FALSE(sequence.RemoveHeldNote(40, 0));
    EXPECT_EQ(sequence.HeldNotes()[8].note, 41);
}

TEST(ArpNoteSequence, RebuildingAChordDoesNotAllocate)
{
    ArpNoteSequence sequence;
    SetUpSequence(sequence, { { kC4, kE4, kG4, 71, 74, 77 }, ArpPatternId::BassFigure, 4.5f });
    EXPECT_NO_ALLOCATION(for (int i = 0; i < 10; ++i) {
        sequence.Rebuild(true);
        sequence.NextNote();
    });
}
