#pragma once
// Portamento for VoiceCount voices: each voice's pitch (semitones on the MIDI note scale) moves
// linearly, once per block, from a start pitch to its note's pitch, at a constant rate or in a
// constant time, optionally in whole semitones and following tuning changes.

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/ITuningSource.h"
#include "engine/framework/UnitModule.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>

namespace Orvessa::engine {

template <uint32_t VoiceCount, typename SmootherT>
class Glider : public dsp::UnitModule
{
public:
    enum : uint32_t
    {
        kOn = 0,
        kTime = 1,
        kSpeed = 2,
        kQuantize = 3,
        kContinuousTuning = 4,
        kStartFromLastTarget = 5,
        kParamCount = 6,
    };

    struct VoiceNote
    {
        int8_t note = 0;
        int8_t channel = 0;
    };

    // Input 0 carries the modulation of "Time".
    explicit Glider(std::string name = "")
        : UnitModule(std::move(name), 1, 0, static_cast<uint32_t>(kParamCount))
    {
        AddParameter(dsp::ModuleParam::InitLinear("On"));
        AddParameter(dsp::ModuleParam::InitLinear("Time"));
        AddParameter(dsp::ModuleParam::InitLinear("Speed"));
        AddParameter(dsp::ModuleParam::InitContinuous("Quantize", MappingTools::kCodeLinear, false, 0.0f, 1.0f, 1.0f, 0.5f));
        dsp::ModuleParam continuous = dsp::ModuleParam::InitStepped("Continuous_Tuning", 2, 0.0f, 1.0f);
        continuous.SetBothValues(1.0f, 1.0f);
        AddParameter(std::move(continuous));
        AddParameter(dsp::ModuleParam::InitStepped("StartFromLastTarget", 2, 0.0f, 1.0f));

        for (SmootherT& smoother : smoothers)
        {
            smoother.mTime = kMinimumTime;
            smoother.mSamplesPerUpdate = 1;
            smoother.mSampleRate = 0.0f;
            smoother.mRange = 1.0f;
            smoother.mStep = 0.0f;
        }
        startPitch.fill(-1.0f);
    }

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override
    {
        for (SmootherT& smoother : smoothers)
        {
            smoother.mSampleRate = sampleRate;
            smoother.mSamplesPerUpdate = maxBlockSize;
            smoother.UpdateCoefficients();
        }
    }

    void ResetState(bool) override
    {
        startPitch.fill(-1.0f);
        lastVoice = 0;
        hasLastVoice = 0;
    }

    bool PrepareBlock(BlockSpec&) override
    {
        if (mDirty[kSpeed] != 0 && GetParameterPlainValue(kSpeed) == 1.0f)
        {
            for (SmootherT& smoother : smoothers)
            {
                smoother.mRange = 12.0f;
                smoother.mStep = static_cast<float>(static_cast<double>(smoother.mSamplesPerUpdate) * 12.0
                    / (static_cast<double>(smoother.mTime) * static_cast<double>(smoother.mSampleRate)));
            }
        }
        if (mDirty[kContinuousTuning] != 0)
            continuousTuning = GetParameterPlainValue(kContinuousTuning) > 0.5f ? 1 : 0;
        return true;
    }

    bool ProcessBlock(BlockSpec& block) override
    {
        if (!(GetParameterPlainValue(kOn) > 0.5f))
            return true;
        for (uint32_t i = 0; i < VoiceCount; ++i)
        {
            SmootherT& smoother = smoothers[i];
            if (smoother.mCurrent != smoother.mTarget)
            {
                smoother.mTime = AtLeastMinimumTime(mParams[kTime].GetModulatedValue(block, 0));
                smoother.UpdateCoefficients();
                // A glide that started with no distance to cover has no rate: a later retune
                // would never arrive, so it applies at once.
                if (smoother.mStep > 0.0f)
                    smoother.Next();
                else
                    smoother.mCurrent = smoother.mTarget;
            }
            if (sharedStart == 0 && hasLastVoice != 0 && i == lastVoice)
                startPitch.fill(GetPitch(i));
        }
        return true;
    }

    // On every voice start; a voice index of VoiceCount or more is ignored.
    void StartGlide(float pitch, uint32_t voice, const ITuningSource* tuning, uint8_t channel)
    {
        if (voice >= VoiceCount)
            return;
        const int8_t note = TruncateNote(pitch);
        voiceNotes[voice] = { note, static_cast<int8_t>(channel) };
        double retuned = pitch;
        if (tuning != nullptr)
            retuned += tuning->GetRetuning(note, channel);
        const float target = ClampPitch(retuned);

        if (startPitch[voice] == -1.0f)
        {
            startPitch.fill(target);
            if (sharedStart == 1)
            {
                for (SmootherT& smoother : smoothers)
                    smoother.SetValue(target);
            }
        }
        const float time = GetParameterPlainValue(kTime);

        SmootherT& smoother = smoothers[voice];
        if (sharedStart == 0)
        {
            float from = startPitch[voice];
            if (GetParameterPlainValue(kStartFromLastTarget) > 0.5f && hasLastVoice != 0 && lastVoice < VoiceCount)
                from = smoothers[lastVoice].mTarget;
            smoother.SetValue(from);
            hasLastVoice = 1;
            lastVoice = voice;
        }
        smoother.SetTarget(target);
        smoother.mTime = AtLeastMinimumTime(time);
        smoother.UpdateCoefficients();
        if (GetParameterPlainValue(kSpeed) == 0.0f)
        {
            // Constant time: the step covers this glide's own interval in Time seconds.
            smoother.mRange = std::fabs(target - smoother.mCurrent);
            smoother.mStep = static_cast<float>(smoother.mSamplesPerUpdate) * smoother.mRange
                / (smoother.mTime * smoother.mSampleRate);
        }
    }

    // On every voice start, with the note the voice plays: StartGlide at the note's pitch. To
    // start from a pitch of the caller's (an initial bend), SetStartPitch first.
    void SetNoteTarget(uint32_t voice, uint8_t note, const ITuningSource* tuning, uint8_t channel)
    {
        StartGlide(static_cast<float>(note & 0x7F), voice, tuning, channel);
    }

    // Once per block before the voices render: sounding voices follow tuning changes at their
    // current rate.
    void RetuneVoices(std::span<const uint32_t> voices, const ITuningSource* tuning)
    {
        if (continuousTuning == 0 || tuning == nullptr)
            return;
        for (const uint32_t voice : voices)
        {
            if (voice >= VoiceCount)
                continue;
            const VoiceNote& played = voiceNotes[voice];
            const uint8_t channel = static_cast<uint8_t>(played.channel);
            smoothers[voice].SetTarget(ClampPitch(played.note + tuning->GetRetuning(played.note, channel)));
        }
    }

    // The voice's pitch; -1.0 for a voice index of VoiceCount or more.
    float GetPitch(uint32_t voice)
    {
        if (voice >= VoiceCount)
            return -1.0f;
        const SmootherT& smoother = smoothers[voice];
        if (!(GetParameterPlainValue(kOn) > 0.5f))
            return smoother.mTarget;
        float pitch = smoother.mCurrent;
        if (GetParameterPlainValue(kQuantize) > 0.5f)
            pitch = pitch >= smoother.mTarget ? std::ceil(pitch) : std::floor(pitch);
        return pitch;
    }

    // The pitch the next glide starts from, for every voice.
    void SetStartPitch(float pitch) { startPitch.fill(pitch); }

    std::array<SmootherT, VoiceCount> smoothers;
    uint64_t smootherCount = VoiceCount;
    std::array<VoiceNote, VoiceCount> voiceNotes {};
    uint8_t continuousTuning = 1;
    // 1: the first note after a reset sets every voice's pitch, and no per-voice start is chosen.
    int32_t sharedStart = 0;
    uint64_t lastVoice = 0;
    uint8_t hasLastVoice = 0;
    // All entries hold the same value; -1.0 = no glide since the last reset.
    std::array<float, VoiceCount> startPitch;

private:
    static constexpr float kMinimumTime = 1e-12f;

    // NaN counts as the minimum too.
    static float AtLeastMinimumTime(float time) { return time > kMinimumTime ? time : kMinimumTime; }

    static float ClampPitch(double pitch)
    {
        if (!(pitch > 0.0))
            return 0.0f;
        return pitch < 127.0 ? static_cast<float>(pitch) : 127.0f;
    }

    static int8_t TruncateNote(float pitch)
    {
        if (!(pitch > -128.0f))
            return pitch == pitch ? static_cast<int8_t>(-128) : static_cast<int8_t>(0);
        return pitch < 127.0f ? static_cast<int8_t>(pitch) : static_cast<int8_t>(127);
    }
};

} // namespace Orvessa::engine
