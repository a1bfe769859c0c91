#include "engine/modulation/ArpNoteSequence.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace Orvessa::engine {

namespace {

constexpr uint32_t kModeUpDown = 2;
constexpr uint32_t kModeDownUp = 3;

ArpSequenceEntry OctaveCopy(const ArpSequenceEntry& entry, uint32_t octave)
{
    ArpSequenceEntry copy = entry;
    copy.note = static_cast<uint8_t>(std::min<uint32_t>(entry.note + 12u * octave, 127u));
    copy.octave = static_cast<uint8_t>(octave);
    return copy;
}

// Stable and in place, so that a rebuild on the audio thread never asks for a merge buffer;
// the lists arrive nearly sorted (played notes, then their octave copies).
void SortByNote(std::vector<ArpSequenceEntry>& entries)
{
    for (size_t i = 1; i < entries.size(); ++i)
    {
        const ArpSequenceEntry moving = entries[i];
        size_t j = i;
        while (j > 0 && entries[j - 1].note > moving.note)
        {
            entries[j] = entries[j - 1];
            --j;
        }
        entries[j] = moving;
    }
}

uint32_t NearestWhole(float x)
{
    return static_cast<uint32_t>(std::lround(x));
}

} // namespace

ArpPatternSet::ArpPatternSet() : mCurrent(ArpPatternTable::Find(static_cast<int32_t>(ArpPatternId::Up)))
{
    mSteps.reserve(ArpNoteSequence::kReserve);
    mWorking.reserve(ArpNoteSequence::kReserve);
}

void ArpPatternSet::SetPatterns(uint32_t count, const int32_t* ids)
{
    mIds.clear();
    mPatterns.clear();
    mIds.reserve(count);
    mPatterns.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        mIds.push_back(ids[i]);
        mPatterns.push_back(ArpPatternTable::Find(ids[i]));
    }
    if (!mPatterns.empty())
        mCurrent = mPatterns.front();
}

void ArpPatternSet::SelectPattern(uint32_t index)
{
    if (mPatterns.empty())
        return;
    if (index >= mPatterns.size())
        index = 0;
    mCurrent = mPatterns[index];
    mCurrentId = mIds[index];
}

void ArpPatternSet::AddOctaves(uint32_t octaves, uint32_t extra, uint32_t baseCount, std::vector<ArpSequenceEntry>& working)
{
    for (uint32_t k = 1; k < octaves; ++k)
        for (uint32_t j = 0; j < baseCount; ++j)
            working.push_back(OctaveCopy(working[j], k));
    for (uint32_t j = 0; j < extra; ++j)
        working.push_back(OctaveCopy(working[j], octaves));
}

void ArpPatternSet::BuildSequence(uint32_t count, const ArpNote* notes, std::vector<ArpSequenceEntry>& sequence, float spread)
{
    const auto octaves = static_cast<uint32_t>(std::clamp(spread, 1.0f, 5.0f));
    const float fraction = spread - std::floor(spread);
    const uint32_t extra = NearestWhole(static_cast<float>(count) * fraction);

    mWorking.clear();
    if (count == 0)
        return;
    for (uint32_t i = 0; i < count; ++i)
        mWorking.push_back({ notes[i].note, notes[i].velocity, notes[i].channel, 0 });

    if (mOctaveMode == kOctavesBeforeOrdering)
        AddOctaves(octaves, extra, count, mWorking);
    if (mOrderMode == kOrderReversed)
        std::reverse(mWorking.begin(), mWorking.end());
    else if (mOrderMode == kOrderSorted)
        SortByNote(mWorking);
    if (mOctaveMode == kOctavesAfterOrdering)
        AddOctaves(octaves, extra, count, mWorking);

    mSteps.clear();
    mCurrent(static_cast<uint16_t>(std::min<size_t>(mWorking.size(), 0xFFFF)), mSteps);
    for (const uint16_t step : mSteps)
        sequence.push_back(mWorking[step]);

    if (mOctaveMode == kPatternPerOctave)
    {
        if (octaves >= 2)
            for (uint32_t k = 1; k < octaves; ++k)
                for (const uint16_t step : mSteps)
                    sequence.push_back(OctaveCopy(mWorking[step], k));
        const uint32_t topCount = std::min<uint32_t>(NearestWhole(fraction * static_cast<float>(mWorking.size())),
            static_cast<uint32_t>(mSteps.size()));
        for (uint32_t i = 0; i < topCount; ++i)
            sequence.push_back(OctaveCopy(mWorking[mSteps[i]], octaves));
    }
}

ArpNoteSequence::ArpNoteSequence()
{
    mSequence.reserve(kReserve);
}

void ArpNoteSequence::SetOffset(uint32_t value)
{
    mOffset = value / std::max(mNoteRepeat, 1u);
    mStartOffset = value;
}

void ArpNoteSequence::Rebuild(bool keepPosition)
{
    mSequence.clear();
    mPatternSet.BuildSequence(mHeldCount, mHeld.data(), mSequence, mSpread);
    mLength = static_cast<uint32_t>(mSequence.size());
    if (!keepPosition || mLength < 2 || !mHasLastEntry)
        return;

    const auto found = std::find_if(mSequence.begin(), mSequence.end(), [this](const ArpSequenceEntry& e) {
        return e.note == mLastEntry.note && e.octave == mLastEntry.octave;
    });
    if (found != mSequence.end())
    {
        mPosition = static_cast<int32_t>(found - mSequence.begin());
        if (mDirection == 0)
        {
            mDirection = mAscending ? -1 : 1;
            mAscending = !mAscending;
        }
        return;
    }

    const auto length = static_cast<int32_t>(mLength);
    if ((mMode == kModeUpDown || mMode == kModeDownUp) && !mRepeatEnds)
    {
        if (mPosition == length)
        {
            mPosition = length - 2;
            mAscending = true;
            mDirection = 1;
            return;
        }
        if (mPosition == 0)
        {
            mPosition = 1;
            mDirection = -1;
            mAscending = false;
            return;
        }
    }
    if (mAscending)
    {
        if (mDirection == 0)
        {
            mPosition -= 1;
            mDirection = 1;
        }
        else if (mPosition >= length)
            mPosition = length - 1;
        else
            mPosition = static_cast<int32_t>((static_cast<uint32_t>(mPosition) + mLength - 1) % mLength);
    }
    else if (mDirection == 0)
    {
        mPosition = 0;
        mDirection = -1;
    }
}

ArpSequenceEntry ArpNoteSequence::NextNote()
{
    const uint32_t n = static_cast<uint32_t>(mSequence.size());
    const bool fresh = mPosition == -1;
    uint32_t index = fresh ? 0 : (static_cast<uint32_t>(mPosition) + mOffset) % mLength;
    if (mRepeatCounter == 0 || fresh)
    {
        index = static_cast<uint32_t>(NextStep());
        mPosition = static_cast<int32_t>(static_cast<uint32_t>(mPosition) % n);
    }
    mRepeatCounter = (mRepeatCounter + 1) % std::max(mNoteRepeat, 1u);
    mLastEntry = mSequence[index];
    mHasLastEntry = true;
    return mLastEntry;
}

bool ArpNoteSequence::IsFinished() const
{
    return mRepeatLimitOn && mRepeatLimit <= mCycleCount && mCycleEnded && mRepeatCounter == 0;
}

bool ArpNoteSequence::AddHeldNote(const ArpNote& note)
{
    bool discarded = false;
    if (mHeldCount == kHeldCapacity)
    {
        constexpr uint32_t kDropped = kHeldCapacity / 4;
        std::copy(mHeld.begin() + kDropped, mHeld.end(), mHeld.begin());
        mHeldCount -= kDropped;
        discarded = true;
    }
    mHeld[mHeldCount++] = note;
    return discarded;
}

ArpNote* ArpNoteSequence::FindHeldNote(uint8_t note, uint8_t channel)
{
    for (uint32_t i = 0; i < mHeldCount; ++i)
        if (mHeld[i].note == note && mHeld[i].channel == channel)
            return &mHeld[i];
    return nullptr;
}

bool ArpNoteSequence::RemoveHeldNote(uint8_t note, uint8_t channel)
{
    ArpNote* found = FindHeldNote(note, channel);
    if (found == nullptr)
        return false;
    std::copy(found + 1, mHeld.data() + mHeldCount, found);
    --mHeldCount;
    return true;
}

void ArpNoteSequence::ClearSequence()
{
    mHeldCount = 0;
    mSequence.clear();
    mLength = 0;
    ResetPosition();
    mHasLastEntry = false;
    mRepeatCounter = mStartOffset % std::max(mNoteRepeat, 1u);
}

} // namespace Orvessa::engine
