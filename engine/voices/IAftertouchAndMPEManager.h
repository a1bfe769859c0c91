#pragma once
// Pressure, brightness and per-note pitch bend for VoiceCount voices: channel aftertouch,
// polyphonic key pressure and the per-channel controls of MPE keyboards, smoothed once per block
// and handed to the product through its five expression operations. Fixed storage only: nothing
// here allocates, locks or logs.

#include "engine/framework/SmootherSRL.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace Orvessa::engine {

// A slew-limited smoother that knows the voice or MIDI channel it serves. A retarget ramps
// linearly from the current value to the new target within the smoother's time, one step per
// update (one update per block).
class IndexedSmoother : public dsp::SmootherSRL
{
public:
    IndexedSmoother() : SmootherSRL(0.04f) {}
    IndexedSmoother(float time, uint32_t index) : SmootherSRL(time), mIndex(index) {}

    // Target and current value both become value.
    virtual void JumpTo(float value) { SetValue(value); }
    virtual void SetCurrentAndTarget(float current, float target) { SetValues(current, target); }

    // A new target reached within mTime from the current value; a value that is no number is
    // ignored, as it would hold the smoother still for good.
    void Retarget(float value)
    {
        if (!std::isfinite(value))
            return;
        SetTarget(value);
        mRange = std::fabs(mTarget - mCurrent);
        UpdateCoefficients();
    }

    // One update; true when the current value moved.
    bool Step()
    {
        const float before = mCurrent;
        Next();
        return mCurrent != before;
    }

    // Rate and update interval; the step is recomputed by the next retarget.
    void Prepare(float sampleRate, uint32_t blockSize)
    {
        mSampleRate = sampleRate;
        mSamplesPerUpdate = std::max<uint32_t>(blockSize, 1);
        UpdateCoefficients();
    }

    uint32_t mIndex = 0;
};

// Voice indices in the order they were added, without duplicates, in fixed storage.
template <uint32_t Capacity>
class ExpressionVoiceList
{
public:
    // False when full, out of range or already there.
    bool Add(uint32_t voice)
    {
        if (voice >= Capacity || mSize >= Capacity || Contains(voice))
            return false;
        mItems[mSize++] = static_cast<uint8_t>(voice);
        return true;
    }

    bool Remove(uint32_t voice)
    {
        for (uint32_t i = 0; i < mSize; ++i)
        {
            if (mItems[i] == voice)
            {
                std::copy(mItems.begin() + i + 1, mItems.begin() + mSize, mItems.begin() + i);
                --mSize;
                return true;
            }
        }
        return false;
    }

    bool Contains(uint32_t voice) const { return std::find(begin(), end(), voice) != end(); }
    void Clear() { mSize = 0; }
    uint32_t Size() const { return mSize; }
    bool Empty() const { return mSize == 0; }
    uint32_t operator[](uint32_t i) const { return mItems[i]; }
    const uint8_t* begin() const { return mItems.data(); }
    const uint8_t* end() const { return mItems.data() + mSize; }

private:
    std::array<uint8_t, Capacity> mItems {};
    uint32_t mSize = 0;
};

template <uint32_t VoiceCount>
class IAftertouchAndMPEManager
{
public:
    static constexpr uint32_t kExpressionVoiceCount = VoiceCount;
    static constexpr uint32_t kExpressionChannelCount = 16;
    // Ramp time of every expression smoother, seconds.
    static constexpr float kExpressionSmootherTime = 0.04f;
    static_assert(VoiceCount <= kExpressionChannelCount, "the per-voice pressures use the first channel smoothers");

    using VoiceList = ExpressionVoiceList<VoiceCount>;
    using VoiceBends = std::array<float, VoiceCount>;

    IAftertouchAndMPEManager()
    {
        for (uint32_t i = 0; i < kExpressionChannelCount; ++i)
        {
            mPressure[i].mIndex = i;
            mBrightness[i].mIndex = i;
            mChannelBend[i].mIndex = i;
        }
    }
    virtual ~IAftertouchAndMPEManager() = default;

    // --- what the product does with the expression values ------------------------------------

    // Appends every playing voice whose note and channel match.
    virtual void CollectVoicesForNote(uint32_t note, uint32_t channel, VoiceList& voices) = 0;
    virtual void SetVoicePressure(uint32_t voice, float pressure) = 0;
    // The same pressure for every voice (channel aftertouch).
    virtual void SetGlobalPressure(float pressure) = 0;
    virtual void SetVoiceBrightness(uint32_t voice, float brightness) = 0;
    // Pressure as one shared value (true) or one value per voice (false).
    virtual void SetPressureSourcesShared(bool shared) = 0;

    // --- lifecycle ----------------------------------------------------------------------------

    void PrepareExpression(float sampleRate, uint32_t blockSize)
    {
        mAftertouch.Prepare(sampleRate, blockSize);
        mGlobalBend.Prepare(sampleRate, blockSize);
        for (uint32_t c = 0; c < kExpressionChannelCount; ++c)
        {
            mPressure[c].Prepare(sampleRate, blockSize);
            mBrightness[c].Prepare(sampleRate, blockSize);
            mChannelBend[c].Prepare(sampleRate, blockSize);
        }
    }

    // Everything back to rest: no pressure, no brightness, no bend, no voice on any channel.
    void ResetExpression()
    {
        mAftertouch.JumpTo(0.0f);
        mGlobalBend.JumpTo(mGlobalBend.mTarget);
        mGlobalBrightness = 0.0f;
        // Whatever the MPE state: a smoother left bent while MPE was off would bend the first
        // notes after MPE is switched on.
        for (uint32_t c = 0; c < kExpressionChannelCount; ++c)
        {
            mPressure[c].JumpTo(0.0f);
            mBrightness[c].JumpTo(0.0f);
            mChannelBend[c].JumpTo(0.0f);
            mChannelVoices[c].Clear();
        }
        mExpressionVoice.fill(0);
    }

    // --- control changes (once per block, before the voices) -----------------------------------

    // Channel aftertouch: every voice's pressure follows it while MPE is off.
    void SetChannelAftertouch(float value)
    {
        mAftertouch.Retarget(value);
        if (mMpeEnabled)
            return;
        mAftertouchShared = true;
        mChannelPressureLast = true;
        SetPressureSourcesShared(true);
    }

    // MPE only: brightness added to every channel's own.
    void SetGlobalBrightness(float value)
    {
        if (!mMpeEnabled)
            return;
        mGlobalBrightness = value;
        for (uint32_t c = 0; c < kExpressionChannelCount; ++c)
        {
            for (uint32_t voice : mChannelVoices[c])
                SetVoiceBrightness(voice, ClampUnit(mBrightness[c].mCurrent + value));
        }
    }

    // MPE per channel: the bend in semitones, pressure and brightness of the channel's notes.
    void SetChannelBend(uint32_t channel, float semitones)
    {
        if (channel < kExpressionChannelCount)
            mChannelBend[channel].Retarget(semitones);
    }
    void SetChannelPressure(uint32_t channel, float value)
    {
        if (channel >= kExpressionChannelCount || !std::isfinite(value))
            return;
        mPressure[channel].JumpTo(value);
        for (uint32_t voice : mChannelVoices[channel])
            SetVoicePressure(voice, ClampUnit(mAftertouch.mCurrent + value));
    }
    void SetChannelBrightness(uint32_t channel, float value)
    {
        if (channel < kExpressionChannelCount)
            mBrightness[channel].Retarget(value);
    }

    // --- voices -------------------------------------------------------------------------------

    // A voice starts on a channel whose controls stand at the given values (MPE only). The
    // channel's smoothers start there too: a new note does not glide from the last one's values.
    void StartVoiceExpression(uint32_t voice, uint32_t channel, float bendSemitones, float pressure, float brightness,
        VoiceBends& voiceBend)
    {
        if (voice >= VoiceCount)
            return;
        channel &= kExpressionChannelCount - 1;
        mExpressionVoice[voice] = 1;
        for (VoiceList& list : mChannelVoices)
            list.Remove(voice);
        mChannelVoices[channel].Add(voice);
        if (mMpeEnabled)
        {
            if (std::isfinite(bendSemitones))
                mChannelBend[channel].JumpTo(bendSemitones);
            if (std::isfinite(pressure))
                mPressure[channel].JumpTo(pressure);
            if (std::isfinite(brightness))
                mBrightness[channel].JumpTo(brightness);
            SetVoicePressure(voice, ClampUnit(mPressure[channel].mCurrent + mAftertouch.mCurrent));
            SetVoiceBrightness(voice, ClampUnit(mBrightness[channel].mCurrent + mGlobalBrightness));
            voiceBend[voice] = mChannelBend[channel].mCurrent + mGlobalBend.mCurrent;
            return;
        }
        voiceBend[voice] = mGlobalBend.mCurrent;
        if (mChannelPressureLast)
        {
            SetGlobalPressure(mAftertouch.mCurrent);
            return;
        }
        // Key pressure belongs to the note: the new one starts unpressed.
        mPressure[voice].JumpTo(0.0f);
        SetVoicePressure(voice, 0.0f);
    }

    void FreeVoiceExpression(uint32_t voice)
    {
        if (voice >= VoiceCount)
            return;
        for (VoiceList& list : mChannelVoices)
            list.Remove(voice);
        mExpressionVoice[voice] = 0;
    }

    // Polyphonic key pressure (MPE off): the voices playing the note ramp to the value.
    void HandleKeyPressure(uint32_t note, uint32_t channel, float value)
    {
        if (mMpeEnabled)
            return;
        mChannelPressureLast = false;
        mAftertouchShared = false;
        SetPressureSourcesShared(false);
        VoiceList voices;
        CollectVoicesForNote(note, channel, voices);
        for (uint32_t voice : voices)
            mPressure[voice].Retarget(value);
    }

    // One block of smoothing; the voices that sound are flagged in `sounding`. Hands every value
    // that moved to the product and writes each sounding voice's bend.
    void StepExpression(const std::array<bool, VoiceCount>& sounding, VoiceBends& voiceBend)
    {
        if (!mMpeEnabled && !mChannelPressureLast)
        {
            for (uint32_t voice = 0; voice < VoiceCount; ++voice)
            {
                if (sounding[voice] && mPressure[voice].Step())
                    SetVoicePressure(voice, mPressure[voice].mCurrent);
            }
        }
        const bool aftertouchMoved = mAftertouch.Step();
        if (aftertouchMoved && !mMpeEnabled && mChannelPressureLast)
            SetGlobalPressure(mAftertouch.mCurrent);
        const bool bendMoved = mGlobalBend.Step();

        if (!mMpeEnabled)
        {
            for (uint32_t voice = 0; voice < VoiceCount; ++voice)
            {
                if (sounding[voice])
                    voiceBend[voice] = mGlobalBend.mCurrent;
            }
            return;
        }
        for (uint32_t c = 0; c < kExpressionChannelCount; ++c)
        {
            const VoiceList& voices = mChannelVoices[c];
            if (mPressure[c].Step() || aftertouchMoved)
            {
                for (uint32_t voice : voices)
                    SetVoicePressure(voice, ClampUnit(mPressure[c].mCurrent + mAftertouch.mCurrent));
            }
            if (mBrightness[c].Step())
            {
                for (uint32_t voice : voices)
                    SetVoiceBrightness(voice, ClampUnit(mBrightness[c].mCurrent + mGlobalBrightness));
            }
            if (mChannelBend[c].Step() || bendMoved)
            {
                for (uint32_t voice : voices)
                    voiceBend[voice] = mChannelBend[c].mCurrent + mGlobalBend.mCurrent;
            }
        }
    }

    // The voice whose pressure stands for all: of the smoothers in use (serving a marked voice
    // while MPE is off, a channel with voices while it is on) the one with the highest current
    // value, the earliest on a tie; an unused one only when none is in use.
    uint32_t PressureLeadVoice() const
    {
        const uint32_t count = mMpeEnabled ? kExpressionChannelCount : VoiceCount;
        auto inUse = [&](uint32_t i) {
            return mMpeEnabled ? !mChannelVoices[i].Empty() : mExpressionVoice[i] != 0;
        };
        uint32_t chosen = 0;
        bool chosenInUse = inUse(0);
        for (uint32_t i = 1; i < count; ++i)
        {
            const bool used = inUse(i);
            if ((used && !chosenInUse) || (used == chosenInUse && mPressure[i].mCurrent > mPressure[chosen].mCurrent))
            {
                chosen = i;
                chosenInUse = used;
            }
        }
        if (!mMpeEnabled)
            return chosen;
        return mChannelVoices[chosen].Empty() ? 0 : mChannelVoices[chosen][0];
    }

    bool IsMpeEnabled() const { return mMpeEnabled; }
    bool IsExpressionVoice(uint32_t voice) const { return voice < VoiceCount && mExpressionVoice[voice] != 0; }
    const VoiceList& ChannelVoices(uint32_t channel) const { return mChannelVoices[channel & (kExpressionChannelCount - 1)]; }

    // NaN counts as 0.
    static float ClampUnit(float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }

    // --- state ----------------------------------------------------------------------------------

    bool mMpeEnabled = false;
    // The pressure sources are shared (the last aftertouch was channel aftertouch, MPE off).
    bool mAftertouchShared = false;
    // The last pressure seen was channel aftertouch rather than key pressure.
    bool mChannelPressureLast = false;
    // Channel aftertouch, 0 to 1.
    IndexedSmoother mAftertouch { kExpressionSmootherTime, 0 };
    // Bend added to every voice's, semitones.
    IndexedSmoother mGlobalBend { kExpressionSmootherTime, 0 };
    float mGlobalBrightness = 0.0f;
    // Per MIDI channel while MPE is on; the first VoiceCount serve the voices while it is off.
    std::array<IndexedSmoother, kExpressionChannelCount> mPressure {};
    std::array<IndexedSmoother, kExpressionChannelCount> mBrightness {};
    // Semitones.
    std::array<IndexedSmoother, kExpressionChannelCount> mChannelBend {};
    std::array<VoiceList, kExpressionChannelCount> mChannelVoices {};
    // Set from a voice's start until it is freed.
    std::array<uint8_t, VoiceCount> mExpressionVoice {};
};

} // namespace Orvessa::engine
