#include "engine/modulation/Arpeggiator.h"

#include "basictools/logging/CLog.h"
#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/framework/BlockChannels.h"
#include "engine/framework/MidiEventQueue.h"
#include "engine/framework/XorShift32.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdlib>

namespace Orvessa::engine {

namespace {

// Bar lengths in whole notes: the bar resetter's synced rates.
const std::vector<float>& BarLengths()
{
    static const std::vector<float> lengths { 0.0625f, 0.125f, 0.1875f, 0.25f, 0.375f, 0.5f, 0.75f, 0.875f, 1.0f,
        1.5f, 2.0f, 3.0f, 4.0f, 8.0f, 16.0f };
    return lengths;
}

constexpr std::array<int32_t, 16> kPatternIds { 15, 2, 3, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17 };

// Scale masks by "PitchScale": chromatic, major, natural, harmonic and melodic minor, Lydian,
// Mixolydian, Dorian, Phrygian, Locrian, major and minor pentatonic, blues, root and fifth.
constexpr std::array<uint32_t, 14> kScaleMasks { 0xFFF, 0xAB5, 0x5AD, 0x9AD, 0xAAD, 0xAD5, 0x6B5, 0x6AD, 0x5AB,
    0x56B, 0x295, 0x4A9, 0x4E9, 0x081 };
constexpr uint32_t kUserScaleIndex = 14;

constexpr float k2Pow32Inverse = 0x1p-32f;
constexpr float k2Pow31Inverse = 0x1p-31f;
constexpr float k2Pow33Inverse = 0x1p-33f;
constexpr float kOneOver126 = 0.007936508f;
constexpr uint32_t kEventCapacity = MidiEventQueue::kCapacity;

uint32_t Advance(uint32_t& s)
{
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

// Nearest integer, halves away from zero; not-a-number reads 0.
int32_t Nearest(float x)
{
    if (!std::isfinite(x))
        return 0;
    return static_cast<int32_t>(std::round(std::clamp(x, -1.0e9f, 1.0e9f)));
}

// A value "as an integer": truncated toward zero, with not-a-number and overflow read as 0.
int32_t TruncatedInt(float x)
{
    return (x > -1.0e9f && x < 1.0e9f) ? static_cast<int32_t>(x) : 0;
}

float Finite(float x)
{
    return std::isfinite(x) ? x : 0.0f;
}

bool ListFull(const BlockSpec& block)
{
    return block.midiOut == nullptr || block.midiOut->GetCount() >= kEventCapacity;
}

} // namespace

Arpeggiator::Arpeggiator(std::string name, INoteHelper* voiceCounter)
    : IGenerator(std::move(name), kInputCount, 0, kParamCount),
      mArpRandom(dsp::XorShift32(dsp::XorShift32::ClockSeed()).GetState()),
      mVoiceCounter(voiceCounter),
      mBarReseter(false, BarLengths())
{
    using dsp::ModuleParam;
    using MappingTools::kCodeLinear;
    AddParameter(ModuleParam::InitStepped("OffOn", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitContinuous("Spread", kCodeLinear, false, 1.0f, 5.0f, 0.0f, 0.0f));
    AddParameter(ModuleParam::InitStepped("Hold", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("HoldMode", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("AllowDuplicatedNotes", 3, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("RepeatNote", 4, 1.0f, 1.0f));
    AddParameter(ModuleParam::InitLinear("Gate"));
    AddParameter(ModuleParam::InitStepped("RetrigMode", 4, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("BarRetrigRates", 15, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("StepRetrigRates", 16, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("Transpose", 73, -36.0f, 1.0f));
    AddParameter(ModuleParam::InitContinuous("VelocityAmount", kCodeLinear, false, -1.0f, 1.0f, 0.0f, 0.0f));
    AddParameter(ModuleParam::InitLinear("RandomAmount"));
    AddParameter(ModuleParam::InitStepped("StartOffset", 8, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("ProgressMode", 4, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("MelodicPattern", 16, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("OctaveMode", 3, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("PatternRepeat", 33, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("PitchScale", 15, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("UserScale", 4096, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("ScaleRootNote", 12, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitContinuous("CurrentStepPhaseInRhythmicPattern", kCodeLinear, false, 0.0f, 16.0f, 0.0f, 0.0f));
    AddParameter(ModuleParam::InitStepped("CurrentMIDINote", 129, 0.0f, 1.0f));

    SetParameterPlainValue(kGate, 1.0f);
    SetParameterPlainValue(kTranspose, 0.0f);
    SetParameterPlainValue(kVelocityAmount, 0.0f);
    SetParameterPlainValue(kMode, 1.0f);
    SetParameterValue(kControlRate, 1.0f);
    SetParameterValue(kSppHardFollow, 1.0f);
    SetRateModulation(kRateModulationPerBlock, kInRate);

    mPatternSet.SetPatterns(static_cast<uint32_t>(kPatternIds.size()), kPatternIds.data());
    SetParameterPlainValue(kPitchScale, 0.0f);
    SetParameterPlainValue(kCurrentStepPhaseInRhythmicPattern, 0.0f);
}

Arpeggiator::~Arpeggiator()
{
    ReportNoteListOverflows();
}

Arpeggiator::NoteListLosses Arpeggiator::TakeNoteListLosses()
{
    const uint32_t refused = mRefusedKeys.load(std::memory_order_relaxed);
    const uint32_t trims = mHeldOverflows.load(std::memory_order_relaxed);
    const NoteListLosses losses { refused - mReportedRefusedKeys, trims - mReportedHeldOverflows };
    mReportedRefusedKeys = refused;
    mReportedHeldOverflows = trims;
    return losses;
}

void Arpeggiator::ReportNoteListOverflows()
{
    const NoteListLosses losses = TakeNoteListLosses();
    if (losses.refusedKeys != 0)
        CLog::GetInstance()->LogMessage("audio_engine", CLog::kError, "NoteStack is full, note could not be push (",
            losses.refusedKeys, " times)");
    if (losses.heldTrims != 0)
        CLog::GetInstance()->LogMessage("audio_engine", CLog::kNotice, "NoteStack is full, discarding 25% of the queue (",
            losses.heldTrims, " times)");
}

void Arpeggiator::PrepareToPlay(uint32_t maxBlockSize, float sampleRate)
{
    IGenerator::PrepareToPlay(maxBlockSize, sampleRate);
    // Prepares the resetter, resets it and marks every one of its parameters changed.
    mBarReseter.SetSampleRate(maxBlockSize, sampleRate);
    ReportNoteListOverflows();
}

void Arpeggiator::Restart()
{
    IGenerator::Restart();
    mStepCount = 0;
    ResetPosition();
}

void Arpeggiator::PushRelease(const ArpNote& note)
{
    if (mReleaseCount < kKeyCapacity)
        mReleases[mReleaseCount++] = note;
    else
        mRefusedKeys.fetch_add(1, std::memory_order_relaxed);
}

void Arpeggiator::ResetState(bool flag)
{
    IGenerator::ResetState(flag);
    if (mOnState == 0)
    {
        for (uint32_t i = 0; i < HeldCount(); ++i)
            PushRelease(HeldNotes()[i]);
    }
    else if (mPlaying)
    {
        PushRelease({ mPlayingNote.pitch, mPlayingNote.velocity, mPlayingNote.channel });
    }
    mPlaying = false;
    mStepCount = 0;
    mKeyCount = 0;
    mBarReseter.SetActive(flag);
    ClearSequence();
    mRestEnded = false;
}

void Arpeggiator::EmitNoteOn(BlockSpec& block, uint8_t channel, uint8_t note, uint8_t velocity)
{
    if (!ListFull(block))
        block.midiOut->Push(static_cast<uint8_t>(0x90 | (channel & 0x0F)), note & 0x7F, velocity & 0x7F);
}

void Arpeggiator::EmitNoteOff(BlockSpec& block, uint8_t channel, uint8_t note, uint8_t velocity)
{
    if (!ListFull(block))
    {
        block.midiOut->Push(static_cast<uint8_t>(0x80 | (channel & 0x0F)), note & 0x7F, velocity & 0x7F);
        return;
    }
    if (block.midiOut != nullptr && mCarriedOffCount < mCarriedOffs.size())
        mCarriedOffs[mCarriedOffCount++] = { note, velocity, channel };
}

void Arpeggiator::EmitCarriedNoteOffs(BlockSpec& block)
{
    uint32_t sent = 0;
    while (sent < mCarriedOffCount && !ListFull(block))
    {
        const ArpNote& off = mCarriedOffs[sent++];
        block.midiOut->Push(static_cast<uint8_t>(0x80 | (off.channel & 0x0F)), off.note & 0x7F, off.velocity & 0x7F);
    }
    std::copy(mCarriedOffs.begin() + sent, mCarriedOffs.begin() + mCarriedOffCount, mCarriedOffs.begin());
    mCarriedOffCount -= sent;
}

void Arpeggiator::AddHeld(const ArpNote& note)
{
    if (AddHeldNote(note))
        mHeldOverflows.fetch_add(1, std::memory_order_relaxed);
}

void Arpeggiator::CopyKeysToHeldNotes()
{
    for (uint32_t i = 0; i < mKeyCount; ++i)
    {
        const ArpNote& key = mKeys[i];
        if (ArpNote* held = FindHeldNote(key.note, key.channel))
            held->velocity = key.velocity;
        else
            AddHeld(key);
    }
}

void Arpeggiator::SetProgressMode(uint32_t mode)
{
    SequenceStepGenerator::mMode = mode;
    if (mode == 2 || mode == 3)
        mDirection = mAscending ? 1 : -1;
    else if (mode == 1)
    {
        mAscending = false;
        mDirection = -1;
    }
    else
    {
        mAscending = true;
        mDirection = 1;
    }
}

void Arpeggiator::ApplyHold(BlockSpec& block)
{
    const bool h = GetParameterValue(kHold) > 0.5f;
    if (!((mDirty[kHold] && h != mHold) || mDirty[kHoldMode]))
        return;
    mHold = h;
    mHoldMode1 = PlainInt(kHoldMode) == 1;
    if (h)
    {
        ClearHeldNotes();
        CopyKeysToHeldNotes();
        Rebuild(false);
    }
    else
    {
        if (mOnState == 0 && HeldCount() != 0)
        {
            // The latched notes sounded directly; those whose keys are up end now.
            std::bitset<128> counted;
            const ArpNote* held = HeldNotes();
            for (uint32_t i = 0; i < HeldCount(); ++i)
            {
                const ArpNote& note = held[i];
                const bool keyDown = std::any_of(mKeys.begin(), mKeys.begin() + mKeyCount,
                    [&note](const ArpNote& key) { return key.note == note.note; });
                if (!keyDown)
                {
                    EmitNoteOff(block, note.channel, note.note, note.velocity);
                    continue;
                }
                if (PlainInt(kAllowDuplicatedNotes) == 0)
                    continue;
                if (mVoiceCounter != nullptr)
                {
                    if (counted.test(note.note & 0x7F))
                        continue;
                    counted.set(note.note & 0x7F);
                    const uint32_t voices = std::min(mVoiceCounter->CountVoicesWithNote(note.note), 255u);
                    for (uint32_t v = 1; v < voices; ++v)
                        EmitNoteOff(block, note.channel, note.note, note.velocity);
                }
                else
                {
                    const bool laterDuplicate = std::any_of(held + i + 1, held + HeldCount(),
                        [&note](const ArpNote& other) { return other.note == note.note; });
                    if (laterDuplicate)
                        EmitNoteOff(block, note.channel, note.note, note.velocity);
                }
            }
        }
        if (mHoldMode1)
            mKeyCount = 0;
        ClearHeldNotes();
        CopyKeysToHeldNotes();
        Rebuild(false);
        if (mOnState == 1 && mPlaying)
        {
            const bool keyDown = std::any_of(mKeys.begin(), mKeys.begin() + mKeyCount,
                [this](const ArpNote& key) { return key.note == mPlayingNote.keyNote; });
            if (!keyDown)
                EmitNoteOff(block, mPlayingNote.channel, mPlayingNote.pitch, mPlayingNote.velocity);
        }
    }
    if (mDirty[kHoldMode])
    {
        mHoldModeChanged = true;
        ResetState(false);
    }
}

bool Arpeggiator::PrepareBlock(BlockSpec& block)
{
    EmitCarriedNoteOffs(block);
    for (uint32_t i = 0; i < mReleaseCount; ++i)
        EmitNoteOff(block, mReleases[i].channel, mReleases[i].note, mReleases[i].velocity);
    mReleaseCount = 0;

    if (mAnyDirty)
    {
        if (mDirty[kProgressMode])
            SetProgressMode(static_cast<uint32_t>(std::max(PlainInt(kProgressMode), 0)));
        if (mDirty[kMelodicPattern])
        {
            mPatternSet.SelectPattern(static_cast<uint32_t>(std::max(PlainInt(kMelodicPattern), 0)));
            mStepCount = 0;
            ResetPosition();
            Rebuild(false);
        }
        if (mDirty[kOctaveMode])
        {
            mPatternSet.mOctaveMode = PlainInt(kOctaveMode);
            Rebuild(false);
        }
    }

    const float repeatModulation = Finite(dsp::FirstSampleIfActive(block, kInPatternRepeat));
    if (mDirty[kPatternRepeat] || repeatModulation != mPatternRepeatModulation)
    {
        const float n = mParams[kPatternRepeat].NormalizedToPlain(
            std::clamp(GetParameterValue(kPatternRepeat) + repeatModulation, 0.0f, 1.0f));
        mRepeatLimit = static_cast<uint32_t>(std::max(n, 0.0f));
        mRepeatLimitOn = mRepeatLimit != 0;
        mPatternRepeatModulation = repeatModulation;
    }

    const float spreadModulation = Finite(dsp::FirstSampleIfActive(block, kInSpread));
    if (mDirty[kSpread] || spreadModulation != mSpreadModulation)
    {
        const float v = std::clamp(
            mParams[kSpread].NormalizedToPlain(std::clamp(GetParameterValue(kSpread) + spreadModulation, 0.0f, 1.0f)),
            1.0f, 5.0f);
        mOctaves = static_cast<uint32_t>(std::ceil(v));
        mSpread = v;
        mSpreadModulation = spreadModulation;
        mSpreadChanged = true;
    }

    if (mDirty[kOffOn] && PlainInt(kOffOn) != mOnState)
    {
        mOnState = PlainInt(kOffOn);
        if (mOnState != 0)
        {
            for (uint32_t i = 0; i < HeldCount(); ++i)
                EmitNoteOff(block, HeldNotes()[i].channel, HeldNotes()[i].note, HeldNotes()[i].velocity);
            mBarReseter.SetActive(false);
            Restart();
        }
        else
        {
            if (!Sequence().empty() && !IsFinished() && mPlaying)
                EmitNoteOff(block, mPlayingNote.channel, mPlayingNote.pitch, mPlayingNote.velocity);
            for (uint32_t i = 0; i < HeldCount(); ++i)
                EmitNoteOn(block, HeldNotes()[i].channel, HeldNotes()[i].note, HeldNotes()[i].velocity);
            Restart();
        }
    }

    ApplyHold(block);

    if (mDirty[kRepeatNote])
    {
        mNoteRepeat = static_cast<uint32_t>(std::clamp(PlainInt(kRepeatNote), 1, 4));
        mOffset = mStartOffset / mNoteRepeat;
    }
    if (mDirty[kBarRetrigRates])
        mBarReseter.SetParameterPlainValue(kRateSynced, GetParameterPlainValue(kBarRetrigRates));
    if (mDirty[kPitchScale] || mDirty[kUserScale])
    {
        const auto index = static_cast<uint32_t>(std::max(PlainInt(kPitchScale), 0));
        mScale.Build(index < kUserScaleIndex ? kScaleMasks[index]
                                             : static_cast<uint32_t>(std::max(PlainInt(kUserScale), 0)));
    }

    mCycleAtPrepare = IsPrepared() ? CycleBuffer()[0] : 0.0f;
    mRandomAmount = Finite(mParams[kRandomAmount].GetModulatedValue(block, kInRandomAmount));

    float g = GetParameterValue(kGate);
    if (g > mRandomThreshold)
        g = g - (mRandomAmount * mRandomMagnitude) * (0.75f * g);
    else
        g = g + mRandomMagnitude * mRandomAmount * (0.75f - 0.75f * g);
    mGate = std::clamp(Finite(g + dsp::FirstSampleIfActive(block, kInGate)), 0.0f, 1.0f);

    if (block.midiIn != nullptr)
    {
        for (const MidiEventQueue::Entry& event : *block.midiIn)
        {
            if (event.kind != MidiEventQueue::kKindShortMessage)
                continue;
            const uint8_t status = event.Status();
            if ((status & 0xE0) != 0x80)
                continue;
            const uint8_t note = event.Data1() & 0x7F;
            const auto channel = static_cast<uint8_t>(status & 0x0F);
            if ((status & 0xF0) == 0x90 && event.data2 != 0)
                HandleNoteOn(block, note, event.data2, channel);
            else
                HandleNoteOff(block, note, channel, event.data2, false);
        }
    }

    if (PlainInt(kRetrigMode) == kRetrigEveryBar)
    {
        if (GetParameterValue(kOffOn) > 0.5f)
        {
            BlockSpec child = block;
            child.inputs = nullptr;
            child.inputCount = 0;
            child.outputs = nullptr;
            child.outputCount = 0;
            if (mBarReseter.PrepareBlock(child))
                mBarReseter.ProcessBlock(child);
            mBarReseter.mJustReset = false;
            mBarReseter.SetDirty(false);
        }
        if (mBarReseter.CycleStarted() && !Sequence().empty() && !IsFinished() && !mRetriggeredByNote)
        {
            Restart();
            mForceNoteOff = true;
        }
    }
    mRetriggeredByNote = false;

    return IGenerator::PrepareBlock(block);
}

void Arpeggiator::RestartForNewChord(const BlockSpec& block)
{
    Restart();
    mBarReseter.SetActive(false);
    mRetriggeredByNote = true;
    mPlaying = false;
    mHoldModeChanged = false;
    const int32_t s = TruncatedInt(mParams[kStartOffset].GetModulatedValue(block, kInStartOffset));
    SetStartOffset(static_cast<uint32_t>(std::max(s, 0)));
    ClearSequence();
}

void Arpeggiator::HandleNoteOn(BlockSpec& block, uint8_t note, uint8_t velocity, uint8_t channel)
{
    if (mPlaying && mHasLastEntry && mDeferredReleasePending && note + 12 * mLastEntry.octave == mPlayingNote.keyNote
        && note == mDeferredRelease.note && channel == mDeferredRelease.channel)
    {
        mDeferredReleasePending = false;
        return;
    }
    if (PlainInt(kRetrigMode) == kRetrigOnKey)
        mRetrigNextStep = true;
    if (mKeyCount == 0)
    {
        if (!mHold || Sequence().empty() || IsFinished() || mHoldModeChanged)
            RestartForNewChord(block);
        else if (mOnState == 1)
            ClearHeldNotes();
    }
    if (mOnState == 0)
        EmitNoteOn(block, channel, note, velocity);

    const int32_t duplicates = PlainInt(kAllowDuplicatedNotes);
    const bool duplicatesAllowed = duplicates == 1 || (duplicates == 2 && mOnState == 0) || mHoldMode1;
    ArpNote* held = FindHeldNote(note, channel);
    if (held != nullptr && !duplicatesAllowed)
        held->velocity = velocity;
    else
    {
        AddHeld({ note, velocity, channel });
        Rebuild(true);
    }

    if (mKeyCount < kKeyCapacity)
        mKeys[mKeyCount++] = { note, velocity, channel };
    else
        mRefusedKeys.fetch_add(1, std::memory_order_relaxed);
}

void Arpeggiator::HandleNoteOff(BlockSpec& block, uint8_t note, uint8_t channel, uint8_t velocity, bool internal)
{
    const auto key = std::find_if(mKeys.begin(), mKeys.begin() + mKeyCount,
        [note, channel](const ArpNote& k) { return k.note == note && k.channel == channel; });
    const bool found = key != mKeys.begin() + mKeyCount;
    if (found)
    {
        if (mHold)
        {
            std::copy(key + 1, mKeys.begin() + mKeyCount, key);
            --mKeyCount;
            return;
        }
        if (mPlaying && mHasLastEntry && key->note + 12 * mLastEntry.octave == mPlayingNote.keyNote)
        {
            if (mRepeatCounter != 0 && mOnState == 1)
            {
                // The entry finishes its run of repeats first; the release is retried each step.
                mDeferredReleasePending = true;
                mDeferredRelease = { note, channel, velocity };
                return;
            }
            mDeferredReleasePending = false;
        }
        std::copy(key + 1, mKeys.begin() + mKeyCount, key);
        --mKeyCount;
    }
    else if (mHold && mOnState == 1 && mHoldMode1)
    {
        return;
    }

    if (mOnState == 0)
        EmitNoteOff(block, channel, note, velocity);
    RemoveHeldNote(note, channel);
    Rebuild(true);
    if (mPlaying && HeldCount() == 0 && !internal)
        EmitNoteOff(block, mPlayingNote.channel, mPlayingNote.pitch, velocity);
}

float Arpeggiator::NextRandomUnit()
{
    return static_cast<float>(Advance(mArpRandom)) * k2Pow32Inverse;
}

int32_t Arpeggiator::RandomOctaveShift(uint8_t octave)
{
    if (NextRandomUnit() >= 0.33333334f * mRandomAmount)
        return 0;
    const float drawn = static_cast<float>(Advance(mArpRandom));
    const int32_t k = Nearest(mRandomAmount * k2Pow33Inverse * static_cast<float>(mOctaves - 1) * drawn);
    const float side = static_cast<float>(Advance(mArpRandom)) * k2Pow31Inverse - 1.0f;
    int32_t d = side > 0.0f ? k + 1 : -(k + 1);
    const int32_t o = static_cast<int32_t>(octave) + d;
    const auto octaves = static_cast<int32_t>(mOctaves);
    if (o < 0)
        d += octaves;
    else if (o >= octaves)
        d -= octaves;
    return 12 * d;
}

uint8_t Arpeggiator::StepVelocity(const BlockSpec& block, uint8_t played, float randomAmount, bool listFull)
{
    const float a = Finite(mParams[kVelocityAmount].GetModulatedValue(block, kInVelocityAmount));
    const float r = static_cast<float>(Advance(mArpRandom)) * k2Pow31Inverse - 1.0f;
    if (listFull)
        return played;
    const float pv = static_cast<float>(played);
    const int32_t shaped = 1 + Nearest((std::max(a, 0.0f) + (kOneOver126 - std::fabs(a) * kOneOver126) * (pv - 1.0f)) * 126.0f);
    const float g = r * randomAmount;
    const auto shaped8 = static_cast<float>(static_cast<uint8_t>(shaped));
    const int32_t final = 1 + Nearest((std::max(g, 0.0f) + (1.0f - std::fabs(g)) * kOneOver126 * (shaped8 - 1.0f)) * 126.0f);
    return static_cast<uint8_t>(std::clamp(final, 1, 127));
}

bool Arpeggiator::PlayStep(BlockSpec& block)
{
    if (mSpreadChanged)
    {
        mSpreadChanged = false;
        Rebuild(false);
    }
    if (Sequence().empty() || IsFinished())
        return false;

    mRandomMagnitude = NextRandomUnit();
    mRandomThreshold = NextRandomUnit();

    const int32_t r = PlainInt(kRetrigMode);
    const auto stepRetrig = static_cast<uint32_t>(std::clamp(PlainInt(kStepRetrigRates), 0, 15)) + 1;
    if (mRetrigNextStep || (r == kRetrigEverySteps && mStepCount >= stepRetrig))
    {
        ResetPosition();
        mRetrigNextStep = false;
        mStepCount = 1;
    }
    else
        ++mStepCount;

    WriteOutput(kCurrentStepPhaseInRhythmicPattern, 16.0f);
    mRestEnded = false;
    if (mDeferredReleasePending)
        HandleNoteOff(block, mDeferredRelease.note, mDeferredRelease.channel, mDeferredRelease.velocity, true);

    if (mPlaying && ((mGate == 1.0f && !mGateEnded) || mForceNoteOff))
    {
        EmitNoteOff(block, mPlayingNote.channel, mPlayingNote.pitch, mPlayingNote.velocity);
        WriteOutput(kCurrentMIDINote, kNoNote);
        mForceNoteOff = false;
    }
    if (Sequence().empty() || IsFinished())
        return true;

    const int32_t s = TruncatedInt(mParams[kStartOffset].GetModulatedValue(block, kInStartOffset));
    SetStartOffset(static_cast<uint32_t>(std::max(s, 0)));

    const ArpSequenceEntry e = NextNote();
    mStepNote = { e.note, e.velocity, e.channel, std::min<uint8_t>(e.note, 127) };

    const int32_t shift = RandomOctaveShift(e.octave);
    const int32_t t = TruncatedInt(mParams[kTranspose].GetModulatedValue(block, kInTranspose));
    const int32_t p = std::clamp(static_cast<int32_t>(e.note) + shift + t, 0, 127);
    const int32_t root = std::clamp(PlainInt(kScaleRootNote), 0, 11);
    mStepNote.pitch = static_cast<uint8_t>(mScale.Quantize(p, root));

    const bool full = ListFull(block);
    const uint8_t velocity = StepVelocity(block, e.velocity, mRandomAmount, full);
    EmitNoteOn(block, mStepNote.channel, mStepNote.pitch, velocity);

    WriteOutput(kCurrentMIDINote, static_cast<float>(mStepNote.pitch));
    mPlaying = true;
    mPlayingNote = mStepNote;
    mGateEnded = false;
    return true;
}

void Arpeggiator::Generate(BlockSpec& block)
{
    if (mJustReset && mPlaying)
    {
        EmitNoteOff(block, mPlayingNote.channel, mPlayingNote.pitch, mPlayingNote.velocity);
        mPlaying = false;
    }
    if (mOnState != 0)
    {
        const float phase = PhaseBuffer()[0];
        const float trigger = TriggerBuffer()[0];
        const float cycle = CycleBuffer()[0];
        const bool withinGate = mGate > 0.0f && mGate >= phase && cycle == mCycleAtPrepare;
        if (!withinGate && !mGateEnded && mGate < 1.0f && mPlaying)
        {
            mGateEnded = true;
            WriteOutput(kCurrentMIDINote, kNoNote);
            EmitNoteOff(block, mPlayingNote.channel, mPlayingNote.pitch, mPlayingNote.velocity);
        }
        if (trigger > 0.0f && PlayStep(block))
            return;
    }
    WriteOutput(kCurrentStepPhaseInRhythmicPattern, 16.0f);
    if (!mPlaying)
        WriteOutput(kCurrentMIDINote, kNoNote);
}

} // namespace Orvessa::engine
