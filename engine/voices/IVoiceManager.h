#pragma once
// Turns one block's note events into voice decisions for 8 voices: which voice group plays a
// new note, which is stolen when none is free, which are released, when a finished voice is
// free and which notes wait for a fading voice. Every effect on sound goes through the
// product's voice operations. Audio thread only; nothing here allocates after construction.

#include "engine/CpuUsageLimiter.h"
#include "engine/ITuningSource.h"
#include "engine/voices/INoteInputHook.h"
#include "engine/voices/IVoiceManagerBase.h"
#include "engine/voices/NoteInfo.h"
#include "engine/voices/SharedVoiceLimit.h"
#include "engine/voices/VoiceIndexSet.h"
#include "engine/voices/VoiceInfoT.h"
#include "engine/voices/VoiceOrderList.h"

#include <array>
#include <cstdint>

namespace Orvessa::engine {

class IVoiceManager : public IVoiceManagerBase, public CpuUsageLimiter::Target
{
public:
    static constexpr uint32_t kVoiceCount = 8;
    static constexpr uint32_t kNoteCount = 128;
    static constexpr uint32_t kMaxDeferredNotes = 8;
    static constexpr uint64_t kHeldStealPenalty = uint64_t { 1 } << 51;

    using VoiceInfo = VoiceInfoT<NoteInfo>;
    using PendingNote = PendingNoteT<NoteInfo>;

    IVoiceManager();
    ~IVoiceManager() override;
    IVoiceManager(const IVoiceManager&) = delete;
    IVoiceManager& operator=(const IVoiceManager&) = delete;

    // Shared with peers and with the CPU limiter.
    void KillVoice(uint32_t voice) override;
    StealCandidate FindStealCandidate() override;
    uint32_t GetCountedVoiceCount() override { return mCountedVoices.Size(); }
    uint32_t GetStartedVoiceCount() override { return mCountedVoices.Size() + mProbationVoices.Size(); }
    uint32_t GetWaitingNoteCount() override;

    // The product's voice operations.
    // retrigger: the voice was sounding and takes the note over without a fresh start.
    virtual void OnVoiceStart(uint32_t voice, const NoteInfo& note, bool retrigger) = 0;
    virtual bool IsVoiceFinished(uint32_t voice) = 0;
    virtual void OnVoiceRelease(uint32_t voice) = 0;
    virtual INoteInputHook* GetNoteInputHook() { return nullptr; }
    // The product's tuning, or null: the note intake drops the note-ons it filters.
    virtual ITuningSource* GetTuningClient() { return nullptr; }
    virtual void OnVoiceKill(uint32_t voice) = 0;
    virtual void OnVoiceFinished(uint32_t voice) {}

    virtual void ResetVoices();
    virtual void NoteOn(const NoteInfo& note);
    virtual void PolyNoteOn(const NoteInfo& note);
    virtual void MonoNoteOn(const NoteInfo& note);
    virtual void StartByStealing(const NoteInfo& note);
    virtual void NoteOff(const NoteInfo& note);
    virtual void PolyNoteOff(const NoteInfo& note);
    virtual void MonoNoteOff(const NoteInfo& note);
    virtual void AssignVoice(uint32_t voice, const NoteInfo& note, bool retrigger);
    // Starts the whole group of `voice`; returns voice / unison count.
    virtual uint32_t StartVoiceGroup(uint32_t voice, const NoteInfo& note, bool retrigger);
    virtual void ReleaseVoice(uint32_t voice);
    // End of the block's events: frees finished voices, starts their pending notes, retries deferred notes.
    virtual void UpdateVoices();
    // Quick fade-out of `count` steal candidates, to shed load.
    virtual void KillVoices(int32_t count);

    // Once per block, before its note events.
    void BeginBlock();
    // One MIDI note event (0x8n, or 0x9n; velocity 0 is a note-off); others are ignored. A note-on
    // that the note input hook or the tuning client filters changes nothing.
    void HandleNoteEvent(uint8_t status, uint8_t data1, uint8_t data2);
    // Polyphony, 1 to 8. Fewer voices stop every started voice above (see StopVoices).
    void SetVoiceCount(uint32_t count);
    // Stops every started voice from `first` up, counted or on probation, and drops the notes
    // waiting for any of them; the end-of-block update frees the stopped voices.
    void StopVoices(uint32_t first = 0);
    // Stops and frees every started voice, then forgets them all, as a reset does.
    void StopAndForgetVoices();

    // Settings (plain stores, kept inside the ranges the algorithms can index with).
    void SetMonoMode(int32_t mode) { mMonoMode = mode; }
    void SetUnisonCount(uint32_t count);
    void SetRotation(int32_t rotation);
    void SetLastVoice(int32_t voice);
    void SetMonoLegato(int32_t on) { mMonoLegato = on; }
    void SetNotePriority(int32_t priority) { mNotePriority = priority; }
    void SetAllocationMode(int32_t mode) { mAllocationMode = mode; }
    void SetHardSteal(int32_t on) { mHardSteal = on; }
    void SetIgnoreNoteOff(bool on) { mIgnoreNoteOff = on ? 1 : 0; }
    void SetSameNoteLimit(uint32_t limit, bool on);
    void SetOmniNoteOff(bool on) { mOmniNoteOff = on ? 1 : 0; }
    void SetSharedLimit(SharedVoiceLimit* limit) { mSharedLimit = limit; }

    CpuUsageLimiter& GetLimiter() { return mLimiter; }
    const VoiceInfo& GetVoice(uint32_t voice) const;
    const PendingNote& GetPendingNote(uint32_t voice) const;
    uint8_t GetKeyDownCount(uint32_t note) const { return note < kNoteCount ? mKeyDown[note] : 0; }
    uint64_t GetHeldNoteCount() const { return mHeldCount; }
    const NoteInfo& GetHeldNote(uint32_t index) const { return mHeldNotes[index < kNoteCount ? index : 0]; }
    const VoiceIndexSet& GetCountedVoices() const { return mCountedVoices; }
    const VoiceIndexSet& GetProbationVoices() const { return mProbationVoices; }
    uint32_t GetUsableVoiceCount() const { return mUsableCount; }
    const uint32_t* GetUsableVoices() const { return mUsableVoices.data(); }
    uint32_t GetDeferredNoteCount() const { return mDeferredCount; }
    int32_t GetRotation() const { return mRotation; }
    int32_t GetLastVoice() const { return mLastVoice; }
    uint32_t GetVoiceCount() const { return mVoiceCount; }
    uint32_t GetUnisonCount() const { return mUnisonCount; }
    uint64_t GetBlockCounter() const { return mBlockCounter; }
    int32_t GetMonoMode() const { return mMonoMode; }

protected:
    uint32_t GroupStart(uint32_t voice) const { return voice - voice % mUnisonCount; }
    // One past the group's last voice, never past the last voice.
    uint32_t GroupEnd(uint32_t voice) const;
    bool IsKeyDown(uint32_t note) const { return note < kNoteCount && mKeyDown[note] != 0; }
    bool AnyKeyDown() const;
    void AddRotation(int32_t delta);
    void SoftStealGroup(uint32_t voice, const NoteInfo& note);
    bool IsOverSharedLimit();
    void StealForSharedLimit();
    void StartWithVerdict(uint32_t voice, const NoteInfo& note, uint32_t verdict);
    void PushDeferred(const NoteInfo& note);

    std::array<NoteInfo, kNoteCount> mHeldNotes {};
    uint64_t mHeldCount = 0;
    std::array<uint8_t, kNoteCount> mKeyDown {};
    std::array<VoiceInfo, kVoiceCount> mVoices {};
    VoiceIndexSet mCountedVoices;
    std::array<uint32_t, kVoiceCount> mUsableVoices {};
    uint32_t mUsableCount = 0;
    std::array<PendingNote, kVoiceCount> mPending {};
    SharedVoiceLimit* mSharedLimit = nullptr;
    CpuUsageLimiter mLimiter;
    std::array<NoteInfo, kMaxDeferredNotes> mDeferredNotes {};
    uint32_t mDeferredCount = 0;
    VoiceIndexSet mProbationVoices;
    int32_t mRotation = 0;
    uint32_t mVoiceCount = kVoiceCount;
    uint8_t mUnisonCount = 1;
    int32_t mLastVoice = 0;
    uint64_t mBlockCounter = 1;
    int32_t mMonoMode = 0;
    int32_t mMonoLegato = 0;
    int32_t mNotePriority = 2;
    int32_t mAllocationMode = 1;
    int32_t mHardSteal = 0;
    uint8_t mIgnoreNoteOff = 0;
    uint32_t mSameNoteLimit = 0;
    uint8_t mSameNoteLimitOn = 0;
    uint8_t mOmniNoteOff = 1;
    VoiceOrderList mReleaseOrder;
};

} // namespace Orvessa::engine
