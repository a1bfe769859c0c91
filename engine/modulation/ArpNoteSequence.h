#pragma once
// The arpeggiator's notes: the list of held notes, the sequence built from it (octave copies,
// ordering, the note-order pattern) and the walk through that sequence, with repeated plays
// of every entry and a limit on the cycles played.

#include "engine/framework/SequenceStepGenerator.h"
#include "engine/modulation/ArpPatternTable.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Orvessa::engine {

struct ArpNote
{
    uint8_t note = 0;
    uint8_t velocity = 0;
    uint8_t channel = 0;
};

// One entry of the built sequence; octave counts the octaves above the played note.
struct ArpSequenceEntry
{
    uint8_t note = 0;
    uint8_t velocity = 0;
    uint8_t channel = 0;
    uint8_t octave = 0;
};

// The selectable patterns and the building of a sequence from held notes.
class ArpPatternSet
{
public:
    enum EOctaveMode : int32_t
    {
        kOctavesBeforeOrdering = 0,
        kPatternPerOctave = 1,
        kOctavesAfterOrdering = 2
    };

    enum EOrderMode : int32_t
    {
        kOrderSorted = 0,
        kOrderAsPlayed = 1,
        kOrderReversed = 2
    };

    ArpPatternSet();

    // Replaces the selectable patterns; the first becomes current. Ids outside the pattern
    // table play nothing.
    void SetPatterns(uint32_t count, const int32_t* ids);
    // Makes the index-th selectable pattern current (the first when index is past the list).
    void SelectPattern(uint32_t index);
    uint32_t GetPatternCount() const { return static_cast<uint32_t>(mIds.size()); }
    int32_t GetCurrentId() const { return mCurrentId; }

    // Appends the sequence of the count notes to sequence, which the caller has emptied.
    void BuildSequence(uint32_t count, const ArpNote* notes, std::vector<ArpSequenceEntry>& sequence, float spread);
    // Appends the copies octaves 1 .. octaves - 1 above the first baseCount working notes, then
    // the first extra of them octaves above.
    static void AddOctaves(uint32_t octaves, uint32_t extra, uint32_t baseCount, std::vector<ArpSequenceEntry>& working);

    int32_t mOctaveMode = kOctavesBeforeOrdering;
    int32_t mOrderMode = kOrderSorted;

private:
    std::vector<ArpPatternFunction> mPatterns;
    std::vector<int32_t> mIds;
    ArpPatternFunction mCurrent;
    int32_t mCurrentId = static_cast<int32_t>(ArpPatternId::Up);
    std::vector<uint16_t> mSteps;
    std::vector<ArpSequenceEntry> mWorking;
};

class ArpNoteSequence : public SequenceStepGenerator
{
public:
    static constexpr uint32_t kHeldCapacity = 128;
    // Rebuilds of ordinary chords stay within this many entries and do not allocate.
    static constexpr uint32_t kReserve = 512;

    ArpNoteSequence();

    // The start offset in entries; the walk's offset counts runs of note repeats.
    void SetOffset(uint32_t value) override;
    void SetStartOffset(uint32_t value) { SetOffset(value); }

    // Rebuilds the sequence from the held notes. With keepPosition the walk goes on from the
    // entry played last (or from the same place when it is gone) instead of starting over.
    void Rebuild(bool keepPosition);
    // The entry to play at this step; the sequence must not be empty.
    ArpSequenceEntry NextNote();
    // The cycle limit is reached and the last run of repeats is complete.
    bool IsFinished() const;

    // Appends a held note; a full list first drops its oldest quarter, and the answer is true.
    bool AddHeldNote(const ArpNote& note);
    // Removes the first held note with this note number and channel; false when there is none.
    bool RemoveHeldNote(uint8_t note, uint8_t channel);
    // The first held note with this note number and channel, or none.
    ArpNote* FindHeldNote(uint8_t note, uint8_t channel);
    void ClearHeldNotes() { mHeldCount = 0; }
    // Empties the held notes and the sequence and starts the walk afresh.
    void ClearSequence();

    const ArpNote* HeldNotes() const { return mHeld.data(); }
    uint32_t HeldCount() const { return mHeldCount; }
    const std::vector<ArpSequenceEntry>& Sequence() const { return mSequence; }

    ArpPatternSet mPatternSet;
    ArpSequenceEntry mLastEntry;
    bool mHasLastEntry = false;
    float mSpread = 1.0f;
    uint32_t mRepeatLimit = 0;
    bool mRepeatLimitOn = false;
    uint32_t mNoteRepeat = 1;
    uint32_t mRepeatCounter = 0;
    uint32_t mStartOffset = 0;

private:
    std::array<ArpNote, kHeldCapacity> mHeld {};
    uint32_t mHeldCount = 0;
    std::vector<ArpSequenceEntry> mSequence;
};

} // namespace Orvessa::engine
