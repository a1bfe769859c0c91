#include "engine/voices/IVoiceManager.h"


#include <algorithm>
#include <cstddef>

namespace Orvessa::engine {

namespace {

// Every polyphony 1-8 divides 840, so keeping the rotation modulo 840 keeps every
// "rotation mod polyphony" while the counter can neither overflow nor go negative.
constexpr int32_t kRotationPeriod = 840;

int32_t WrapRotation(int64_t value)
{
    const int64_t wrapped = value % kRotationPeriod;
    return static_cast<int32_t>(wrapped < 0 ? wrapped + kRotationPeriod : wrapped);
}

const IVoiceManager::VoiceInfo kFreeVoice {};
const IVoiceManager::PendingNote kNoPendingNote {};

} // namespace

IVoiceManager::IVoiceManager()
{
    mLimiter.SetTarget(this);
}

IVoiceManager::~IVoiceManager() = default;

const IVoiceManager::VoiceInfo& IVoiceManager::GetVoice(uint32_t voice) const
{
    return voice < kVoiceCount ? mVoices[voice] : kFreeVoice;
}

const IVoiceManager::PendingNote& IVoiceManager::GetPendingNote(uint32_t voice) const
{
    return voice < kVoiceCount ? mPending[voice] : kNoPendingNote;
}

uint32_t IVoiceManager::GroupEnd(uint32_t voice) const
{
    return std::min<uint32_t>(GroupStart(voice) + mUnisonCount, kVoiceCount);
}

bool IVoiceManager::AnyKeyDown() const
{
    return std::any_of(mKeyDown.begin(), mKeyDown.end(), [](uint8_t count) { return count != 0; });
}

void IVoiceManager::AddRotation(int32_t delta)
{
    mRotation = WrapRotation(static_cast<int64_t>(mRotation) + delta);
}

void IVoiceManager::SetRotation(int32_t rotation)
{
    mRotation = WrapRotation(rotation);
}

void IVoiceManager::SetUnisonCount(uint32_t count)
{
    mUnisonCount = static_cast<uint8_t>(std::clamp<uint32_t>(count, 1, kVoiceCount));
}

void IVoiceManager::SetLastVoice(int32_t voice)
{
    mLastVoice = voice >= 0 && voice < static_cast<int32_t>(kVoiceCount) ? voice : 0;
}

void IVoiceManager::SetSameNoteLimit(uint32_t limit, bool on)
{
    mSameNoteLimit = limit;
    mSameNoteLimitOn = on ? 1 : 0;
}

uint32_t IVoiceManager::GetWaitingNoteCount()
{
    uint32_t waiting = mDeferredCount;
    for (const PendingNote& pending : mPending)
        waiting += pending.waiting != 0 ? 1 : 0;
    return waiting;
}

void IVoiceManager::KillVoice(uint32_t voice)
{
    if (voice >= kVoiceCount)
        return;
    OnVoiceKill(voice);
    mVoices[voice].killed = 1;
}

StealCandidate IVoiceManager::FindStealCandidate()
{
    constexpr int kNone = -1;
    int released = kNone;
    int held = kNone;
    uint64_t releasedStamp = UINT64_MAX;
    uint64_t heldStamp = UINT64_MAX;
    // Older wins; within one unison group the last member stands for the group.
    auto beats = [this](uint32_t voice, int best, uint64_t bestStamp) {
        if (mVoices[voice].startStamp < bestStamp)
            return true;
        return mUnisonCount >= 2 && best != kNone && voice > static_cast<uint32_t>(best)
               && voice < GroupStart(static_cast<uint32_t>(best)) + mUnisonCount;
    };
    for (uint32_t voice = 0; voice < mVoiceCount; ++voice)
    {
        const VoiceInfo& info = mVoices[voice];
        if (info.active == 0 || info.killed != 0 || mPending[voice].waiting != 0)
            continue;
        if (info.released != 0 && beats(voice, released, releasedStamp))
        {
            released = static_cast<int>(voice);
            releasedStamp = info.startStamp;
        }
        else if (beats(voice, held, heldStamp))
        {
            held = static_cast<int>(voice);
            heldStamp = info.startStamp;
        }
    }
    if (released != kNone)
        return { static_cast<uint8_t>(released), releasedStamp };
    if (held != kNone)
    {
        const uint64_t score = heldStamp > UINT64_MAX - kHeldStealPenalty ? UINT64_MAX - 1 : heldStamp + kHeldStealPenalty;
        return { static_cast<uint8_t>(held), score };
    }
    return { 0, UINT64_MAX };
}

void IVoiceManager::SoftStealGroup(uint32_t voice, const NoteInfo& note)
{
    if (voice >= kVoiceCount)
        return;
    for (uint32_t k = GroupStart(voice); k < GroupEnd(voice); ++k)
    {
        OnVoiceKill(k);
        mVoices[k].killed = 1;
        mPending[k] = { note, 1 };
    }
}

bool IVoiceManager::IsOverSharedLimit()
{
    if (mSharedLimit == nullptr || mSharedLimit->maxVoices == 0)
        return false;
    uint64_t counted = 0;
    for (IVoiceManagerBase* manager : mSharedLimit->managers)
        if (manager != nullptr)
            counted += manager->GetCountedVoiceCount();
    return counted >= mSharedLimit->maxVoices;
}

void IVoiceManager::StealForSharedLimit()
{
    if (mSharedLimit == nullptr)
        return;
    IVoiceManagerBase* chosen = nullptr;
    StealCandidate best;
    for (IVoiceManagerBase* manager : mSharedLimit->managers)
    {
        if (manager == nullptr)
            continue;
        const StealCandidate candidate = manager->FindStealCandidate();
        if (candidate.voice == 255 || candidate.score >= best.score)
            continue;
        chosen = manager;
        best = candidate;
    }
    if (chosen != nullptr)
        chosen->KillVoice(best.voice);
}

void IVoiceManager::PushDeferred(const NoteInfo& note)
{
    if (mDeferredCount < kMaxDeferredNotes)
        mDeferredNotes[mDeferredCount++] = note;
}

void IVoiceManager::StartWithVerdict(uint32_t voice, const NoteInfo& note, uint32_t verdict)
{
    switch (verdict)
    {
    case CpuUsageLimiter::kStart:
        StartVoiceGroup(voice, note, false);
        break;
    case CpuUsageLimiter::kStartOnProbation:
        StartVoiceGroup(voice, note, false);
        if (mCountedVoices.Erase(voice))
            mProbationVoices.Insert(voice);
        break;
    case CpuUsageLimiter::kDefer:
        PushDeferred(note);
        break;
    default:
        break;
    }
}

uint32_t IVoiceManager::StartVoiceGroup(uint32_t voice, const NoteInfo& note, bool retrigger)
{
    if (voice >= kVoiceCount)
        return 0;
    for (uint32_t k = GroupStart(voice); k < GroupEnd(voice); ++k)
    {
        AssignVoice(k, note, retrigger);
        AddRotation(1);
    }
    return voice / mUnisonCount;
}

void IVoiceManager::AssignVoice(uint32_t voice, const NoteInfo& note, bool retrigger)
{
    if (voice >= kVoiceCount)
        return;
    VoiceInfo& info = mVoices[voice];
    // Only a sounding voice can be taken over; a free one needs a real start and must be counted,
    // or it would neither sound nor ever be freed.
    const bool takeOver = retrigger && info.active != 0;
    info.noteInfo = note;
    info.active = 1;
    info.startStamp = mBlockCounter;
    info.released = 0;
    info.killed = 0;
    info.lastNote = note.note;
    mPending[voice].waiting = 0;
    if (!takeOver)
        mCountedVoices.Insert(voice);
    if (mAllocationMode == 2)
        mReleaseOrder.Remove(voice);
    OnVoiceStart(voice, note, takeOver);
}

void IVoiceManager::ReleaseVoice(uint32_t voice)
{
    if (voice >= kVoiceCount)
        return;
    OnVoiceRelease(voice);
    mVoices[voice].released = 1;
    if (mAllocationMode == 2)
        mReleaseOrder.AppendUnique(voice);
}

void IVoiceManager::NoteOn(const NoteInfo& note)
{
    if (mMonoMode != 0)
        MonoNoteOn(note);
    else
        PolyNoteOn(note);
}

void IVoiceManager::NoteOff(const NoteInfo& note)
{
    if (mMonoMode != 0)
        MonoNoteOff(note);
    else
        PolyNoteOff(note);
}

void IVoiceManager::PolyNoteOn(const NoteInfo& note)
{
    const bool over = IsOverSharedLimit();
    const bool single = mSharedLimit != nullptr && mSharedLimit->managers.size() == 1;
    const uint32_t unison = mUnisonCount;
    auto fitsGroup = [unison](uint32_t voice) { return voice + unison - 1 <= kVoiceCount - 1; };

    auto steal = [&] {
        if (mAllocationMode == 3)
            mLastVoice = FindStealCandidate().voice;
        StartByStealing(note);
    };

    // Same-note limit, then a free group in rotation order, then a steal.
    auto sameNoteFreeOrSteal = [&](uint32_t verdict) {
        if (mSameNoteLimitOn != 0 && !mCountedVoices.Empty())
        {
            uint32_t playing = 0;
            for (uint32_t voice : mCountedVoices)
                playing += mVoices[voice].noteInfo.note == note.note ? 1 : 0;
            if (playing >= mSameNoteLimit)
            {
                int chosen = -1;
                for (uint32_t voice : mCountedVoices)
                {
                    if (mVoices[voice].noteInfo.note == note.note
                        && (chosen < 0 || mVoices[voice].startStamp < mVoices[static_cast<uint32_t>(chosen)].startStamp))
                        chosen = static_cast<int>(voice);
                }
                const uint32_t victim = chosen < 0 ? mCountedVoices[0] : static_cast<uint32_t>(chosen);
                if (mHardSteal == 1)
                    StartVoiceGroup(victim, note, true);
                else
                    SoftStealGroup(victim, note);
                return;
            }
        }
        if (verdict != CpuUsageLimiter::kRefuse)
        {
            for (uint32_t i = 0; i < mVoiceCount; ++i)
            {
                const uint32_t slot = static_cast<uint32_t>(WrapRotation(static_cast<int64_t>(mRotation) + i)) % mVoiceCount;
                const uint32_t voice = slot - slot % unison;
                if (mVoices[voice].active != 0)
                    continue;
                if (over)
                    StealForSharedLimit();
                if (!fitsGroup(voice))
                {
                    steal();
                    return;
                }
                StartWithVerdict(voice, note, verdict);
                if (mAllocationMode == 3)
                    mLastVoice = static_cast<int32_t>(voice);
                return;
            }
        }
        steal();
    };

    if (mAllocationMode == 3)
    {
        const uint32_t last = static_cast<uint32_t>(mLastVoice);
        if (mVoices[last].active == 0)
        {
            AddRotation(-1);
            if (over)
                StealForSharedLimit();
            const uint32_t verdict = mLimiter.GetStartVerdict(false);
            if (fitsGroup(last))
                StartWithVerdict(last, note, verdict);
            else
                steal();
            return;
        }
        sameNoteFreeOrSteal(mLimiter.GetStartVerdict(false));
        return;
    }

    if (mAllocationMode == 2 && !mReleaseOrder.Empty())
    {
        const uint32_t group = GroupStart(mReleaseOrder.Last());
        if (mHardSteal != 0)
            StartVoiceGroup(group, note, mVoices[group].active != 0);
        else if (mVoices[group].active != 0)
            SoftStealGroup(group, note);
        else
            StartVoiceGroup(group, note, false);
        return;
    }

    if (mAllocationMode != 1 && mAllocationMode != 2)
    {
        sameNoteFreeOrSteal(mLimiter.GetStartVerdict(false));
        return;
    }

    // A group still playing this note (also while it releases) takes it again.
    for (uint32_t i = 0; i < mVoiceCount; ++i)
    {
        const uint32_t group = GroupStart(i);
        const VoiceInfo& info = mVoices[group];
        if (info.active != 0 && info.killed == 0 && info.noteInfo.note == note.note)
        {
            if (mHardSteal != 0)
                StartVoiceGroup(group, note, true);
            else
                SoftStealGroup(group, note);
            return;
        }
    }

    if (single && over)
    {
        sameNoteFreeOrSteal(mLimiter.GetStartVerdict(false));
        return;
    }
    const uint32_t verdict = mLimiter.GetStartVerdict(note.limiterHint != 0);
    if (verdict == CpuUsageLimiter::kStart)
    {
        // A free group that last played this note.
        for (uint32_t i = 0; i < mVoiceCount; ++i)
        {
            const uint32_t group = GroupStart(i);
            if (mVoices[group].active != 0 || mVoices[group].lastNote != note.note)
                continue;
            AddRotation(-1);
            if (over)
                StealForSharedLimit();
            if (fitsGroup(group))
                StartWithVerdict(group, note, CpuUsageLimiter::kStart);
            else
                steal();
            return;
        }
    }
    sameNoteFreeOrSteal(verdict);
}

void IVoiceManager::StartByStealing(const NoteInfo& note)
{
    uint32_t voice = FindStealCandidate().voice;
    // The candidate stands for its group: what must fit is the group, not the voice.
    if (GroupStart(voice) + mUnisonCount - 1 > kVoiceCount - 1)
        voice = 0;
    // Without a candidate the fallback group may be silent: a note left waiting for it to
    // fade would wait forever, so it starts there.
    if (mVoices[GroupStart(voice)].active == 0)
        StartVoiceGroup(voice, note, false);
    else if (mHardSteal == 1)
        StartVoiceGroup(voice, note, true);
    else
        SoftStealGroup(voice, note);
}

void IVoiceManager::MonoNoteOn(const NoteInfo& note)
{
    const VoiceInfo& first = mVoices[0];
    if (first.active == 0)
    {
        StartVoiceGroup(0, note, false);
        return;
    }
    if (first.released == 0)
    {
        if (mNotePriority == 1 && note.note < first.noteInfo.note)
            return;
        if (mNotePriority == 0 && note.note > first.noteInfo.note)
            return;
        if (mMonoLegato == 1)
            StartVoiceGroup(0, note, true);
        else
            SoftStealGroup(0, note);
        return;
    }
    for (uint32_t k = 0; k < GroupEnd(0); ++k)
    {
        if (IsVoiceFinished(k))
        {
            AssignVoice(k, note, false);
            AddRotation(1);
        }
        else if (mHardSteal != 0)
        {
            AssignVoice(k, note, true);
            AddRotation(1);
        }
        else
        {
            OnVoiceKill(k);
            mVoices[k].killed = 1;
            mPending[k] = { note, 1 };
        }
    }
}

void IVoiceManager::PolyNoteOff(const NoteInfo& note)
{
    auto sameNote = [this, &note](const NoteInfo& other) {
        return other.note == note.note && (mOmniNoteOff != 0 || other.channel == note.channel);
    };
    for (uint32_t i = 0; i < kVoiceCount; ++i)
    {
        const uint32_t group = GroupStart(i);
        const VoiceInfo& info = mVoices[group];
        if (!sameNote(info.noteInfo) || info.active == 0 || info.released != 0 || info.killed != 0)
            continue;
        for (uint32_t k = group; k < GroupEnd(group); ++k)
        {
            mVoices[k].noteInfo.velocity = note.velocity;
            ReleaseVoice(k);
        }
        return;
    }
    // Released before its voice was free: the waiting note is dropped.
    for (PendingNote& pending : mPending)
    {
        if (pending.waiting != 0 && sameNote(pending.note))
        {
            pending.waiting = 0;
            return;
        }
    }
}

void IVoiceManager::MonoNoteOff(const NoteInfo& note)
{
    const VoiceInfo& first = mVoices[0];
    if (first.noteInfo.note != note.note || (mOmniNoteOff == 0 && first.noteInfo.channel != note.channel)
        || first.active == 0 || first.released != 0)
        return;
    if (!AnyKeyDown() || mHeldCount == 0)
    {
        for (uint32_t k = 0; k < GroupEnd(0); ++k)
        {
            mVoices[k].noteInfo.velocity = note.velocity;
            ReleaseVoice(k);
        }
        return;
    }
    // Back to the newest key still held, whatever the note priority.
    const NoteInfo top = mHeldNotes[static_cast<size_t>(std::min<uint64_t>(mHeldCount, kNoteCount) - 1)];
    mVoices[0].noteInfo = top;
    if (mMonoLegato == 1)
    {
        for (uint32_t k = 0; k < GroupEnd(0); ++k)
            OnVoiceStart(k, top, true);
    }
    else
        SoftStealGroup(0, top);
}

void IVoiceManager::UpdateVoices()
{
    const uint32_t deferredBefore = mDeferredCount;

    uint32_t position = 0;
    while (position < mCountedVoices.Size())
    {
        const uint32_t voice = mCountedVoices[position];
        if (!IsVoiceFinished(voice))
        {
            ++position;
            continue;
        }
        VoiceInfo& info = mVoices[voice];
        info.active = 0;
        info.killed = 0;
        OnVoiceFinished(voice);

        bool examineAgain = false;
        PendingNote& pending = mPending[voice];
        const NoteInfo note = pending.note;
        if (pending.waiting == 0)
            mCountedVoices.Erase(voice);
        else if (IsKeyDown(note.note))
        {
            switch (mLimiter.GetStartVerdict(true))
            {
            case CpuUsageLimiter::kStart:
                AssignVoice(voice, note, false);
                break;
            case CpuUsageLimiter::kStartOnProbation:
                AssignVoice(voice, note, false);
                mProbationVoices.Insert(voice);
                mCountedVoices.Erase(voice);
                break;
            case CpuUsageLimiter::kDefer:
                PushDeferred(note);
                pending.waiting = 0;
                mCountedVoices.Erase(voice);
                break;
            default:
                pending.waiting = 0;
                mCountedVoices.Erase(voice);
                StartByStealing(note);
                break;
            }
        }
        else if (mMonoMode != 0 && !AnyKeyDown())
        {
            // The short note still sounds, already released.
            AssignVoice(voice, note, false);
            ReleaseVoice(voice);
            examineAgain = true;
        }
        else
        {
            pending.waiting = 0;
            mCountedVoices.Erase(voice);
        }

        // The set may have changed around this voice: carry on from its place.
        const uint32_t at = mCountedVoices.LowerBound(voice);
        const bool stillThere = at < mCountedVoices.Size() && mCountedVoices[at] == voice;
        position = stillThere && !examineAgain ? at + 1 : at;
    }

    // Notes deferred again meanwhile wait for the next block.
    for (uint32_t retry = 0; retry < deferredBefore && mDeferredCount > 0; ++retry)
    {
        const NoteInfo note = mDeferredNotes[0];
        std::copy(mDeferredNotes.begin() + 1, mDeferredNotes.begin() + mDeferredCount, mDeferredNotes.begin());
        --mDeferredCount;
        if (IsKeyDown(note.note))
            NoteOn(note);
    }
}

void IVoiceManager::KillVoices(int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const StealCandidate candidate = FindStealCandidate();
        // Nothing left to shed: voice 0 may be free or already fading.
        if (candidate.score == UINT64_MAX)
            return;
        OnVoiceKill(candidate.voice);
        mVoices[candidate.voice].killed = 1;
    }
}

void IVoiceManager::ResetVoices()
{
    mRotation = 0;
    mCountedVoices.Clear();
    mVoices.fill(VoiceInfo {});
    mPending.fill(PendingNote {});
    mReleaseOrder.Clear();
    mLastVoice = 0;
}

void IVoiceManager::BeginBlock()
{
    ++mBlockCounter;
    for (uint32_t voice : mProbationVoices)
    {
        // A voice reset meanwhile is already free.
        if (mVoices[voice].active == 0)
            continue;
        if (IsKeyDown(mVoices[voice].noteInfo.note))
            mCountedVoices.Insert(voice);
        else
        {
            // Its key went up before it was ever counted: it is never rendered nor polled
            // again, so it is free now rather than lost.
            mVoices[voice].active = 0;
            mVoices[voice].killed = 0;
            OnVoiceFinished(voice);
        }
    }
    mProbationVoices.Clear();
}

void IVoiceManager::HandleNoteEvent(uint8_t status, uint8_t data1, uint8_t data2)
{
    const uint8_t kind = status >> 4;
    if (kind != 0x8 && kind != 0x9)
        return;
    // MIDI data bytes are 7-bit; anything larger cannot index the key tables.
    if (data1 >= kNoteCount)
        return;
    const NoteInfo note { data1, data2, static_cast<uint8_t>(status & 0x0F), 0 };

    if (kind == 0x9 && data2 > 0)
    {
        if (INoteInputHook* hook = GetNoteInputHook(); hook != nullptr && hook->ShouldDropNote(note))
            return;
        if (ITuningSource* tuning = GetTuningClient();
            tuning != nullptr && tuning->ShouldFilterNote(note.note & 0x7F, note.channel))
            return;
        const bool stacked = std::any_of(mHeldNotes.begin(), mHeldNotes.begin() + static_cast<std::ptrdiff_t>(mHeldCount),
                                         [&note](const NoteInfo& held) { return held.note == note.note; });
        if (!stacked && mHeldCount <= kNoteCount - 1)
            mHeldNotes[mHeldCount++] = note;
        uint8_t& down = mKeyDown[note.note];
        if (mMonoMode != 0)
            down = down == 0 ? 1 : down;
        else if (down < UINT8_MAX)
            ++down; // saturates: a wrap to 0 would read as "key up" while it is held
        NoteOn(note);
        return;
    }

    if (mKeyDown[note.note] != 0)
        --mKeyDown[note.note];
    if (mIgnoreNoteOff != 0)
        return;
    for (uint64_t i = 0; i < mHeldCount; ++i)
    {
        if (mHeldNotes[i].note != note.note)
            continue;
        std::copy(mHeldNotes.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                  mHeldNotes.begin() + static_cast<std::ptrdiff_t>(mHeldCount), mHeldNotes.begin() + static_cast<std::ptrdiff_t>(i));
        --mHeldCount;
        break;
    }
    NoteOff(note);
}

void IVoiceManager::SetVoiceCount(uint32_t count)
{
    // 0 voices would divide by zero in the rotation; more than 8 do not exist.
    count = std::clamp<uint32_t>(count, 1, kVoiceCount);
    mUsableCount = count;
    for (uint32_t i = 0; i < count; ++i)
        mUsableVoices[i] = i;
    if (count < mVoiceCount)
    {
        if (mLastVoice >= static_cast<int32_t>(count))
            mLastVoice = 0;
        mVoiceCount = count;
        StopVoices(count);
        mReleaseOrder.RemoveFrom(count);
        return;
    }
    mVoiceCount = count;
}

void IVoiceManager::StopVoices(uint32_t first)
{
    // A voice on probation is polled only once it is counted: counted now, it is freed with the
    // others instead of staying taken for good.
    for (uint32_t voice : VoiceIndexSet(mProbationVoices))
    {
        if (voice < first)
            continue;
        mProbationVoices.Erase(voice);
        if (mVoices[voice].active != 0)
            mCountedVoices.Insert(voice);
    }
    for (uint32_t voice : mCountedVoices)
    {
        if (voice < first)
            continue;
        OnVoiceKill(voice);
        mVoices[voice].killed = 1;
    }
    // A waiting note would start on its voice once that is free.
    for (uint32_t voice = first; voice < kVoiceCount; ++voice)
        mPending[voice].waiting = 0;
}

void IVoiceManager::StopAndForgetVoices()
{
    StopVoices(0);
    // Nothing polls a forgotten voice: each is freed here, so that none keeps its product state.
    for (uint32_t voice = 0; voice < kVoiceCount; ++voice)
    {
        if (mVoices[voice].active != 0)
            OnVoiceFinished(voice);
    }
    ResetVoices();
    mProbationVoices.Clear();
}

} // namespace Orvessa::engine
