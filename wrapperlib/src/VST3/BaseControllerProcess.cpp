// The host's audio block: the input guard for hosts that process in place, the engines' mixer
// between the slots' transition steps, the decision whether the block may be heard, the
// note-played signal for the editor, and the safety limiter on every output sample.

#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/DeferredLog.h"
#include "wrapperlib/src/OrvessaProcessor/PlugInsManager.h"
#include "wrapperlib/src/OrvessaProcessor/PlugInsMixer.h"
#include "wrapperlib/src/Params/ParamValue.h"
#include "wrapperlib/src/Preview/AudioPreviewPlayer.h"
#include "wrapperlib/src/VST3/ReservedParamNames.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstevents.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>

namespace Orvessa::WrapperLib {

using namespace Steinberg;

namespace {

constexpr uint32_t kNotePlayedRow = ReservedRow(kMandatoryParamNames, "MidiEvent");
constexpr uint32_t kMultiCoreGuiFlag = 3;
// Origin of a change driven by MIDI input.
constexpr int32_t kMidiOrigin = 5;

// The limiter's knee runs from +8 dB to the input that reaches +12 dB; the quadratic's slope
// falls linearly from 1 to 0 over it, so it meets the line and the ceiling without a step.
constexpr float kKneeStart = 2.5118864f;
constexpr float kKneeEnd = 5.4502573f;
constexpr float kCeiling = 3.9810717f;
constexpr float kKneeA = -0.17016234f;
constexpr float kKneeB = 1.854857f;
constexpr float kKneeC = -1.0736517f;

float LimitSample(float x)
{
    const float s = x < 0.0f ? -1.0f : 1.0f;
    const float magnitude = x * s;
    if (magnitude >= kKneeEnd)
        return s * kCeiling;
    return (kKneeA * s * x + kKneeB) * x + kKneeC * s;
}

// Every channel of every output bus that has one; null channels are skipped.
template <typename Visit>
void ForEachOutputChannel(Vst::ProcessData& data, Visit&& visit)
{
    if (data.outputs == nullptr)
        return;
    for (int32 bus = 0; bus < data.numOutputs; ++bus)
    {
        const Vst::AudioBusBuffers& buffers = data.outputs[bus];
        if (buffers.channelBuffers32 == nullptr || buffers.numChannels < 1)
            continue;
        for (int32 channel = 0; channel < buffers.numChannels; ++channel)
            if (float* samples = buffers.channelBuffers32[channel])
                visit(samples);
    }
}

// The guard's log line names this file and the line of the guard.
void LogProcessFailure(int line, const char* text)
{
    DeferredLog::Post("internal", CLog::kError, "assert fail  => false\nat file : %s:%d\n%s", "BaseControllerProcess.cpp",
                      line, text);
}

} // namespace

void BaseController::ApplySafetyLimiter(Vst::ProcessData& data)
{
    const int32 frames = data.numSamples;
    if (frames < 1)
        return;
    ForEachOutputChannel(data, [frames](float* samples) {
        for (int32 i = 0; i < frames; ++i)
        {
            const float x = samples[i];
            if (x > kKneeStart || x < -kKneeStart)
                samples[i] = LimitSample(x);
        }
    });
}

bool BaseController::GuardInPlaceInput(Vst::ProcessData& data)
{
    if (data.numInputs < 1 || data.inputs == nullptr || data.numOutputs < 1 || data.outputs == nullptr)
        return false;
    Vst::AudioBusBuffers& input = data.inputs[0];
    const Vst::AudioBusBuffers& output = data.outputs[0];
    const int32 shared = std::min(input.numChannels, output.numChannels);
    if (input.numChannels > 2 || shared < 1 || input.channelBuffers32 == nullptr || output.channelBuffers32 == nullptr)
        return false;
    // The side buffers were sized for the host's largest block; a larger one is not copied.
    const int32 frames = std::max(0, data.numSamples);
    bool copied = false;
    // Every input channel gets an entry: a stereo input over a mono output keeps its second channel.
    for (int32 channel = 0; channel < input.numChannels; ++channel)
    {
        float* samples = input.channelBuffers32[channel];
        std::vector<float>& side = mInputSideBuffers[static_cast<std::size_t>(channel)];
        if (channel < shared && samples != nullptr && samples == output.channelBuffers32[channel]
            && static_cast<std::size_t>(frames) <= side.size())
        {
            std::memcpy(side.data(), samples, static_cast<std::size_t>(frames) * sizeof(float));
            mSubstituteInputs[static_cast<std::size_t>(channel)] = side.data();
            copied = true;
        }
        else
        {
            mSubstituteInputs[static_cast<std::size_t>(channel)] = samples;
        }
    }
    if (copied)
        input.channelBuffers32 = mSubstituteInputs.data();
    return copied;
}

void BaseController::PushNotePlayed(Vst::ProcessData& data)
{
    Vst::IEventList* events = data.inputEvents;
    if (events == nullptr)
        return;
    const int32 count = events->getEventCount();
    for (int32 index = 0; index < count; ++index)
    {
        Vst::Event event {};
        if (events->getEvent(index, event) != kResultOk)
            continue;
        if (event.type != Vst::Event::kNoteOnEvent && event.type != Vst::Event::kNoteOffEvent)
            continue;
        if (const std::optional<uint32_t> id = GetMandatoryParamId(kNotePlayedRow, 0))
        {
            ParamValue played(1.0f);
            PushParamValue(kMidiOrigin, *id, played);
        }
        return;
    }
}

tresult PLUGIN_API BaseController::process(Vst::ProcessData& data)
{
    mAudioRunning.store(true);
    float** hostInputs = data.numInputs > 0 && data.inputs != nullptr ? data.inputs[0].channelBuffers32 : nullptr;
    const bool inputReplaced = GuardInPlaceInput(data);
    tresult result = kResultOk;
    try
    {
        if (data.numSamples < 1 || data.numOutputs < 1)
        {
            if (data.inputParameterChanges != nullptr && mPlugInsMixer != nullptr)
                mPlugInsMixer->FlushParameters(data.inputParameterChanges);
        }
        else if (mPlugInsMixer != nullptr && mPlugInsManager != nullptr)
        {
            bool rendered = false;
            if (!mApplyingPresetState.load())
            {
                mEngineTransition.mHostKind = mHostKind;
                mEngineTransition.mRenderThreadSwitch = mSlotGuiFlags[kMultiCoreGuiFlag].load() != 0;
                mEngineTransition.mWaitForAsyncLoad = mPlugInsManager->mWaitForAsyncLoad;
                RunPreMixerTransitions();
                rendered = mPlugInsMixer->Process(&data, mEngineTransition);
                RunPostMixerFades(data.numSamples);
                const bool* busy = mEngineTransition.mBusy;
                mEngineBusy.store(busy[0] || busy[1] || busy[2]);
                if (mAudioPreviewPlayer != nullptr && data.outputs != nullptr)
                    mAudioPreviewPlayer->Render(data.outputs[0].channelBuffers32, data.outputs[0].numChannels,
                                                data.numSamples);
            }
            if (!rendered || !mInitialised || !mSampleRateSupported)
            {
                const std::size_t frames = static_cast<std::size_t>(data.numSamples);
                ForEachOutputChannel(data, [frames](float* samples) { std::fill_n(samples, frames, 0.0f); });
            }
        }
        PushNotePlayed(data);
    }
    catch (const std::exception& error)
    {
        char text[DeferredLog::kTextSize];
        std::snprintf(text, sizeof(text), "Error in BaseController process : %s", error.what());
        LogProcessFailure(__LINE__, text);
        result = kResultFalse;
    }
    catch (...)
    {
        LogProcessFailure(__LINE__, "Unknown error in BaseController process");
        result = kResultFalse;
    }
    ApplySafetyLimiter(data);
    if (inputReplaced)
        data.inputs[0].channelBuffers32 = hostInputs;
    mSubstituteInputs = {};
    return result;
}

} // namespace Orvessa::WrapperLib
