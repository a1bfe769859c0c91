// The controller listens to slot 0's reserved parameters and turns their changes into actions:
// MIDI learn mode, MIDI channel, hardware controller choice, editor settings, MPE, latency.

#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/LogText.h"
#include "wrapperlib/src/Params/ParamDescriptor.h"
#include "wrapperlib/src/Params/ParamListenerRegistry.h"
#include "wrapperlib/src/VST3/ControllerPresetHooks.h"
#include "wrapperlib/src/VST3/OutputMidiManager.h"
#include "wrapperlib/src/VST3/ReservedParamNames.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Orvessa::WrapperLib {

using namespace Steinberg;
using LogText::Log;

namespace {

// Reserved entries that stand for a run of ids: the first id and how many follow it.
struct SIdRun
{
    std::string_view name;
    uint32_t count;
};
constexpr SIdRun kMandatoryRuns[] = { { "KeyboardNote1", 128 }, { "NoteColor1", 128 }, { "ControllerTabSelect1", 3 } };
constexpr SIdRun kVstRuns[] = { { "MPE_PitchBend_0", 16 }, { "MPE_Aftertouch_0", 16 }, { "MPE_Brightness_0", 16 },
    { "VST_ProgramChange_0", 16 } };

uint32_t RunLength(std::string_view name, const SIdRun* runs, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (runs[i].name == name)
            return runs[i].count;
    return 1;
}

class ReservedParamListener : public IParamListener
{
public:
    explicit ReservedParamListener(BaseController& controller)
        : mController(controller)
    {
    }
    void OnParamChanged(uint32_t id, const ParamValue& value, uint32_t origin) override
    {
        mController.onParamChanged(id, value, static_cast<int32_t>(origin));
    }

private:
    BaseController& mController;
};

} // namespace

uint32_t BaseController::ItemIndex(float value, uint32_t count)
{
    if (count == 0)
        return 0;
    const float index = std::trunc(value * static_cast<float>(count));
    return static_cast<uint32_t>(std::clamp(index, 0.0f, static_cast<float>(count - 1)));
}

void BaseController::ListenToReservedParams()
{
    if (mReservedListener == nullptr)
        mReservedListener = std::make_unique<ReservedParamListener>(*this);
    const ReservedParamIds& ids = mReservedIds[kLiveRecords][0];
    const auto listen = [this](uint32_t first, uint32_t count) {
        for (uint32_t k = 0; k < count; ++k)
            mListenerRegistry->AddListener(first + k, mReservedListener.get(), false);
    };
    for (std::size_t row = 0; row < ids.mMandatory.size(); ++row)
        if (ids.mMandatory[row] != kNoParamId)
            listen(ids.mMandatory[row], RunLength(kMandatoryParamNames[row], kMandatoryRuns, std::size(kMandatoryRuns)));
    for (std::size_t row = 0; row < ids.mVst.size(); ++row)
        if (ids.mVst[row] != kNoParamId)
            listen(ids.mVst[row], RunLength(kReservedVstParamNames[row], kVstRuns, std::size(kVstRuns)));
    for (const uint32_t id : ids.mInternal)
        if (id != kNoParamId)
            listen(id, 1);
}

void BaseController::onParamChanged(uint32_t id, const ParamValue& value, int32_t source)
{
    const auto mandatory = [&](std::string_view name) {
        return GetMandatoryParamId(ReservedRow(kMandatoryParamNames, name), 0) == std::optional<uint32_t>(id);
    };
    const auto internal = [&](std::string_view name) {
        return GetReservedInternalParamId(ReservedRow(kReservedInternalParamNames, name), 0) == std::optional<uint32_t>(id);
    };
    const auto itemIndexOfParam = [&]() {
        const ParamInterface* param = GetParamInterface(id);
        return ItemIndex(param->GetValue().GetFloat(), param->GetNbItems());
    };

    if (source == 6)
        return;
    if (internal("MIDI Assign"))
        mMidiLearn.store(value.GetFloat() >= 0.5f);
    else if (IsMidiLearnActive() && !internal("MIDI Controller"))
        return;

    if (const std::optional<uint32_t> keys = GetMandatoryParamId(ReservedRow(kMandatoryParamNames, "KeyboardNote1"), 0))
        if (id >= *keys && id < *keys + 128)
        {
            OnKeyboardNoteChanged(id, value, source);
            return;
        }

    if (internal("MIDI Channel"))
    {
        const int32_t channel = static_cast<int32_t>(itemIndexOfParam());
        if (channel == mCurrentMidiChannel)
            return;
        mCurrentMidiChannel = channel;
        RestartMidiMapping();
        return;
    }
    if (internal("GlobalInputMidiChannel"))
        SendGlobalInputMidiChannel(static_cast<uint8_t>(itemIndexOfParam()));
    if (mandatory("MIDI Controller Lock") && source != 2 && mOutputMidiManager != nullptr)
    {
        if (value.GetFloat() > 0.5f)
            UpdateMidiPortStatus(*mOutputMidiManager);
        else
            ReleaseMidiController();
    }
    if (internal("MIDI Controller"))
    {
        const ParamInterface* param = GetParamInterface(id);
        const auto* base = dynamic_cast<const BaseParameter*>(param);
        const uint32_t index = ItemIndex(value.GetFloat(), param->GetNbItems());
        const std::string name
            = base != nullptr && index < base->GetItems().size() ? base->GetItems()[index] : std::string();
        mMidiConfigs.SetCurrentFallbackMidiConfigName(name);
        SyncControllerPort(name);
        if (const std::optional<uint32_t> nameId
            = GetReservedInternalParamId(ReservedRow(kReservedInternalParamNames, "MidiControllerName"), 0))
        {
            std::string bytes = name;
            bytes.resize(GetParamDescriptor(*nameId).DataSize(), '\0');
            ParamValue text;
            text.SetData(bytes.data(), bytes.size());
            PushParamValue(source, *nameId, text);
        }
        if (source != 0 && mOutputMidiManager != nullptr)
        {
            const std::string input = mOutputMidiManager->GetInputPortName();
            const std::string output = mOutputMidiManager->GetOutputPortName();
            if (!input.empty())
                SendMidiInputPortName(input);
            if (!output.empty() && output != input)
                SendMidiInputPortName(output);
        }
    }
    if (internal("EnableAccessibility") && source == 2)
        return;
    if ((mandatory("GUI Size") || mandatory("Anti-aliasing") || mandatory("FrameLimiter")) && source != 2)
        return;
    if (internal("MIDITakeOverMode"))
    {
        const uint32_t mode = itemIndexOfParam();
        if (mode <= 2)
            mTakeOverMode = static_cast<int32_t>(mode);
    }

    if (UpdateMpeSettings(id))
    {
        RestartMidiMapping();
        return;
    }
    if (mandatory("UrlAudioStreamerPlay"))
    {
        OnPreviewPlayChanged(value.IsFloat() ? value.GetFloat() : 0.0f);
        return;
    }
    if (mandatory("MultiCore"))
    {
        mMultiCore.store(value.IsFloat() && value.GetFloat() > 0.5f);
        return;
    }
    if (mandatory("LatencyUpdated"))
    {
        const BaseParameter* param = GetParamObject(id);
        const bool on = param != nullptr && param->GetValue().GetFloat() > 0.5f;
        if (!mLatencyReported && on && componentHandler != nullptr)
            componentHandler->restartComponent(Vst::kLatencyChanged);
        mLatencyReported = on;
        return;
    }
    if (mandatory("StartPage"))
    {
        if (mPresetHooks != nullptr)
            PresetBrowser().SetStartPage(static_cast<int32_t>(itemIndexOfParam()));
        return;
    }
    if (mandatory("MidiEvent"))
    {
        if (mPresetHooks != nullptr)
            PresetBrowser().OnMidiActivity(id);
        return;
    }
    if (RunHardwareCommand(id, value, source))
        return;
    UpdateKeyColours(id);
}

} // namespace Orvessa::WrapperLib
