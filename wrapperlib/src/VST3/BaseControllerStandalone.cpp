// The exchange with the maker's stand-alone host application: the MIDI settings and sample rates
// the controller tells it once it attaches, the devices, tempo and console it tells the
// controller, and the state of the hardware controller's MIDI port.

#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/LogText.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/ParamDescriptor.h"
#include "wrapperlib/src/Params/ParamValueConversion.h"
#include "wrapperlib/src/VST3/HostKinds.h"
#include "wrapperlib/src/VST3/OutputMidiManager.h"
#include "wrapperlib/src/VST3/RemoteController.h"
#include "wrapperlib/src/VST3/ReservedParamNames.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstring>

namespace Orvessa::WrapperLib {

using DuzeZeroduzOze::IStandaloneHostListener;
using LogText::Log;

namespace {

constexpr const char* kRemoteConsoleServerName = "Tarsyn V4.control";
constexpr int kReleasePortDelayMs = 50;
constexpr uint8_t kControllerPortCapability = 2;
constexpr int32_t kHostKindsWithoutPortSync[] = { 7, 11 };

enum EHostMessage : int32_t
{
    kInputDeviceOpened = 0,
    kOutputDeviceOpened = 1,
    kStartRemoteConsole = 2,
    kTempo = 3,
    kFocusFirstStartPopup = 4,
};

// A text of at most `size` bytes, ending at its first zero byte.
std::string BoundedText(const void* data, std::size_t size)
{
    if (data == nullptr)
        return {};
    const auto* first = static_cast<const char*>(data);
    return std::string(first, std::find(first, first + size, '\0'));
}

juce::Component* FindComponentNamed(juce::Component& root, const juce::String& name)
{
    if (root.getName() == name)
        return &root;
    for (juce::Component* child : root.getChildren())
        if (juce::Component* found = FindComponentNamed(*child, name))
            return found;
    return nullptr;
}

} // namespace

void BaseController::SetOutputMidiManager(std::unique_ptr<OutputMidiManager> manager)
{
    mOutputMidiManager = std::move(manager);
}

void BaseController::SetListener(IStandaloneHostListener* listener)
{
    if (listener == nullptr)
        StandaloneHostNotifier::SetListener(nullptr);
    else
        OnStandaloneHostAttached(listener);
}

void BaseController::OnStandaloneHostAttached(IStandaloneHostListener* listener)
{
    StandaloneHostNotifier::SetListener(listener);
    if (mOutputMidiManager != nullptr)
    {
        OutputMidiManager& manager = *mOutputMidiManager;
        const SStandaloneMidiSettings& settings = manager.StandaloneSettings();
        for (const std::string& name : settings.mExcludedMidiInputs)
            SendExcludedMidiInput(name);
        for (const std::string& name : settings.mExcludedMidiOutputs)
            SendExcludedMidiOutput(name);
        if (settings.mEnableMidiOutput)
            SendMidiOutputEnabled(1);
        if (settings.mOpenAllInputs || settings.mOpenAllOutputs)
            SendOpenAllPorts(settings.mOpenAllInputs ? 1 : 0, settings.mOpenAllOutputs ? 1 : 0);
        if (!settings.mOpenAllInputs)
        {
            if (!settings.mMidiInputs.empty())
                for (const std::string& name : settings.mMidiInputs)
                    SendMidiInputPortName(name);
            else if (const std::string input = manager.GetInputPortName(); !input.empty())
            {
                SendMidiInputPortName(input);
                const std::string output = manager.GetOutputPortName();
                if (!output.empty() && output != input)
                    SendMidiInputPortName(output);
            }
        }
        if (!settings.mOpenAllOutputs)
            for (const std::string& name : settings.mMidiOutputs)
                SendMidiOutputPortName(name);
    }
    if (HasPendingNumbers())
        SendNumbers(TakePendingNumbers());
    const auto lowest = static_cast<int32_t>(mLowestSampleRate);
    const auto highest = static_cast<int32_t>(mHighestSampleRate);
    SendMessage(kLowestSampleRate, &lowest, sizeof(lowest));
    SendMessage(kHighestSampleRate, &highest, sizeof(highest));
}

void BaseController::OnStandaloneHostMessage(int32_t code, const void* data, std::size_t size)
{
    switch (code)
    {
    case kInputDeviceOpened:
    {
        const std::string device = BoundedText(data, size);
        if (device.empty() || mOutputMidiManager == nullptr || !mOutputMidiManager->SelectControllerByPortName(device))
            return;
        const std::optional<uint32_t> id
            = GetReservedInternalParamId(ReservedRow(kReservedInternalParamNames, "MIDI Controller"), 0);
        const auto* param = id ? dynamic_cast<const BaseParameter*>(GetParamObject(*id)) : nullptr;
        if (param == nullptr)
            return;
        const std::string& current = mOutputMidiManager->GetCurrentControllerName();
        ParamValue value(0.0f);
        if (!current.empty())
        {
            const std::vector<std::string>& items = param->GetItems();
            const auto found = std::find(items.begin(), items.end(), current);
            if (found == items.end())
                return;
            const auto index = static_cast<float>(found - items.begin());
            value.SetFloat(items.size() > 1 ? index / static_cast<float>(items.size() - 1) : 0.0f);
        }
        PushParamValue(0, *id, value);
        return;
    }
    case kOutputDeviceOpened:
        if (const std::string device = BoundedText(data, size); !device.empty() && mOutputMidiManager != nullptr)
            mOutputMidiManager->SetControllerOutputPortName(device);
        return;
    case kStartRemoteConsole:
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        std::vector<uint8_t> start = bytes != nullptr ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>();
        mRemoteConsole = std::make_unique<RemoteController>(std::move(start), kRemoteConsoleServerName);
        return;
    }
    case kTempo:
    {
        // A float, then the sync flag.
        if (data == nullptr || size < sizeof(float) + 1)
        {
            Log("message", CLog::kError, "Stand-alone tempo message of ", size, " bytes ignored");
            return;
        }
        float tempo = 0.0f;
        std::memcpy(&tempo, data, sizeof(tempo));
        const bool externalSync = static_cast<const uint8_t*>(data)[sizeof(float)] != 0;
        const auto push = [this](std::string_view name, float normalised) {
            const std::optional<uint32_t> id = GetMandatoryParamId(ReservedRow(kMandatoryParamNames, name), 0);
            BaseParameter* param = id ? GetParamObject(*id) : nullptr;
            if (param == nullptr || (param->GetValue().IsFloat() && param->GetValue().GetFloat() == normalised))
                return;
            ParamValue value(normalised);
            PushParamValue(0, *id, value);
        };
        if (const std::optional<uint32_t> id = GetMandatoryParamId(ReservedRow(kMandatoryParamNames, "StandaloneTempo"), 0))
            push("StandaloneTempo", MappedToNormalised(GetParamDescriptor(*id).mMapping, tempo));
        push("StandaloneTempoExternalSync", externalSync ? 1.0f : 0.0f);
        return;
    }
    case kFocusFirstStartPopup:
        if (mEditorComponent != nullptr)
            if (juce::Component* popup = FindComponentNamed(*mEditorComponent, "First Start MessagePopup");
                popup != nullptr && popup->isShowing())
                popup->grabKeyboardFocus();
        return;
    default:
        return;
    }
}

void BaseController::UpdateMidiPortStatus(OutputMidiManager& manager)
{
    const MidiOutputPort* port = manager.GetOutputPort();
    const int32_t status = port != nullptr && port->IsOpen() ? 2 : 0;
    if (manager.GetController() != nullptr)
        manager.GetController()->SetHardwareConnectionState(status);
}

void BaseController::ReleaseMidiController()
{
    const auto release = [alive = std::weak_ptr<BaseController*>(mAlive)] {
        if (const std::shared_ptr<BaseController*> controller = alive.lock())
            if (OutputMidiManager* manager = (*controller)->mOutputMidiManager.get())
                if (MidiOutputPort* port = manager->GetOutputPort())
                    port->Release();
    };
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        release();
    else
        juce::Timer::callAfterDelay(kReleasePortDelayMs, release);
}

void BaseController::SyncControllerPort(const std::string& name)
{
    if (mOutputMidiManager == nullptr || mOutputMidiManager->IsControllerPortOpen(name))
        return;
    const SMidiControllerDescription* current = mOutputMidiManager->GetCurrentController();
    if (current == nullptr || (current->mCapabilities[1] & kControllerPortCapability) == 0)
        return;
    const int32_t hostKind = GetHostKind(mHostName);
    if (std::find(std::begin(kHostKindsWithoutPortSync), std::end(kHostKindsWithoutPortSync), hostKind)
        != std::end(kHostKindsWithoutPortSync))
        return;
    if (HasSlotZeroUIBuilder())
        TryOpenMidiPort(name);
    else
        QueueEditorTask([name](BaseController& controller) { controller.TryOpenMidiPort(name); });
}

void BaseController::TryOpenMidiPort(const std::string& name)
{
    if (mOutputMidiManager != nullptr)
        mOutputMidiManager->OpenControllerPort(name);
}

void BaseController::OnSoftConnectAnswer(OutputMidiManager& manager, float value)
{
    MidiOutputPort* port = manager.GetOutputPort();
    if (port != nullptr && port->CheckSoftConnect(value) == 1)
        UpdateMidiPortStatus(manager);
}

} // namespace Orvessa::WrapperLib
