#pragma once
// Turns the held keys into single notes played one after another on a steady step clock: the
// generator base is the clock (one cycle per step, free or synced, with swing), the note
// sequence orders the notes, a bar resetter supplies bar lines for the bar retrigger. It reads
// the block's note events and writes the notes the voices play; switched off, notes pass
// through unchanged.

#include "engine/modulation/ArpNoteSequence.h"
#include "engine/modulation/BarReseter.h"
#include "engine/modulation/IGenerator.h"
#include "engine/modulation/ScaleQuantizer.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace Orvessa::engine {

class Arpeggiator : public dsp::IGenerator, public ArpNoteSequence
{
public:
    enum EParam : uint32_t
    {
        kOffOn = kBaseParamCount,
        kSpread,
        kHold,
        kHoldMode,
        kAllowDuplicatedNotes,
        kRepeatNote,
        kGate,
        kRetrigMode,
        kBarRetrigRates,
        kStepRetrigRates,
        kTranspose,
        kVelocityAmount,
        kRandomAmount,
        kStartOffset,
        kProgressMode,
        kMelodicPattern,
        kOctaveMode,
        kPatternRepeat,
        kPitchScale,
        kUserScale,
        kScaleRootNote,
        kCurrentStepPhaseInRhythmicPattern,
        kCurrentMIDINote,
        kParamCount
    };

    // Modulation inputs, one value per block each.
    enum EInput : uint32_t
    {
        kInRate = 0,
        kInGate,
        kInTranspose,
        kInSpread,
        kInVelocityAmount,
        kInRandomAmount,
        kInStartOffset,
        kInPatternRepeat,
        kInputCount
    };

    enum ERetrigMode : int32_t
    {
        kRetrigNone = 0,
        kRetrigEveryBar = 1,
        kRetrigEverySteps = 2,
        kRetrigOnKey = 3
    };

    // Reported in "CurrentMIDINote" while no arpeggiator note sounds.
    static constexpr float kNoNote = 128.0f;
    static constexpr uint32_t kKeyCapacity = 128;

    // The owner's count of its active voices that play a note.
    class INoteHelper
    {
    public:
        virtual uint32_t CountVoicesWithNote(uint32_t note) const = 0;

    protected:
        ~INoteHelper() = default;
    };

    // voiceCounter may be null; it then only changes how latched duplicates are released.
    Arpeggiator(std::string name, INoteHelper* voiceCounter);
    ~Arpeggiator() override;

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    void Restart() override;
    void Generate(BlockSpec& block) override;

    // What full note lists lost since the last report: keys refused outright, and the times the
    // held list dropped its oldest quarter.
    struct NoteListLosses
    {
        uint32_t refusedKeys = 0;
        uint32_t heldTrims = 0;
    };
    // Hands the losses since the last report to the caller, who reports them; off the audio thread.
    NoteListLosses TakeNoteListLosses();
    // Logs, off the audio thread, the losses no caller has taken since the last report.
    void ReportNoteListOverflows();

    // The owner may only hand itself over once it is built.
    void SetVoiceCounter(INoteHelper* voiceCounter) { mVoiceCounter = voiceCounter; }

    uint32_t KeyCount() const { return mKeyCount; }
    bool IsPlaying() const { return mPlaying; }

protected:
    struct PlayingNote
    {
        uint8_t keyNote = 0;
        uint8_t velocity = 0;
        uint8_t channel = 0;
        uint8_t pitch = 0;
    };

    struct DeferredRelease
    {
        uint8_t note = 0;
        uint8_t channel = 0;
        uint8_t velocity = 0;
    };

    void HandleNoteOn(BlockSpec& block, uint8_t note, uint8_t velocity, uint8_t channel);
    void HandleNoteOff(BlockSpec& block, uint8_t note, uint8_t channel, uint8_t velocity, bool internal);
    void ApplyHold(BlockSpec& block);
    void CopyKeysToHeldNotes();
    void AddHeld(const ArpNote& note);
    void RestartForNewChord(const BlockSpec& block);
    // A step begins: false when there is nothing to play and the idle values are due.
    bool PlayStep(BlockSpec& block);
    uint8_t StepVelocity(const BlockSpec& block, uint8_t played, float randomAmount, bool listFull);
    int32_t RandomOctaveShift(uint8_t octave);
    float NextRandomUnit();

    void EmitNoteOn(BlockSpec& block, uint8_t channel, uint8_t note, uint8_t velocity);
    void EmitNoteOff(BlockSpec& block, uint8_t channel, uint8_t note, uint8_t velocity);
    void EmitCarriedNoteOffs(BlockSpec& block);
    void PushRelease(const ArpNote& note);
    void WriteOutput(uint32_t index, float plain) { mParams[index].SetPlainValue(plain); }
    int32_t PlainInt(uint32_t index) { return static_cast<int32_t>(GetParameterPlainValue(index)); }
    uint32_t ProgressMode() const { return SequenceStepGenerator::mMode; }
    void SetProgressMode(uint32_t mode);

    std::array<ArpNote, kKeyCapacity> mKeys {};
    uint32_t mKeyCount = 0;
    std::array<ArpNote, kKeyCapacity> mReleases {};
    uint32_t mReleaseCount = 0;
    // Note-offs a full event list refused, sent first in the next block so no note is left on.
    std::array<ArpNote, 256> mCarriedOffs {};
    uint32_t mCarriedOffCount = 0;
    uint32_t mArpRandom;
    uint32_t mOctaves = 1;
    int32_t mOnState = 1;
    uint32_t mStepCount = 0;
    float mGate = 1.0f;
    bool mGateEnded = false;
    float mCycleAtPrepare = 0.0f;
    PlayingNote mPlayingNote;
    bool mPlaying = false;
    bool mHold = false;
    INoteHelper* mVoiceCounter;
    bool mForceNoteOff = false;
    bool mDeferredReleasePending = false;
    DeferredRelease mDeferredRelease;
    bool mHoldMode1 = false;
    bool mHoldModeChanged = false;
    PlayingNote mStepNote;
    bool mRestEnded = false;
    dsp::BarReseter mBarReseter;
    bool mRetriggeredByNote = false;
    bool mRetrigNextStep = false;
    float mRandomAmount = 0.0f;
    float mRandomMagnitude = 0.0f;
    float mRandomThreshold = 0.0f;
    float mSpreadModulation = 0.0f;
    float mPatternRepeatModulation = 0.0f;
    bool mSpreadChanged = false;
    dsp::ScaleQuantizer mScale;
    // Counted on the audio thread, logged later.
    std::atomic<uint32_t> mRefusedKeys { 0 };
    std::atomic<uint32_t> mHeldOverflows { 0 };
    uint32_t mReportedRefusedKeys = 0;
    uint32_t mReportedHeldOverflows = 0;
};

} // namespace Orvessa::engine
