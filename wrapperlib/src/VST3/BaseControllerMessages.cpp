// The controller's way to the message thread, its timer chores, and the edit path every
// parameter change that does not come from the host's queue takes.

#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/LogText.h"
#include "wrapperlib/src/OrvessaProcessor/PlugInsManager.h"
#include "wrapperlib/src/OrvessaProcessor/ProcessDataManager.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/Params/ParamDescriptor.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Preview/AudioPreviewPlayer.h"
#include "wrapperlib/src/VST3/BaseControllerMessageListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <exception>

namespace Orvessa::WrapperLib {

using namespace InternalParamIds;
using namespace Steinberg;
using LogText::Log;
using LogText::Value;

namespace {

// The sources (see the change-source table) whose changes may reach the engine past the host.
bool MayGoStraightToEngine(int32_t source)
{
    return source == 2 || source == 9 || source == 10 || source >= 11;
}

} // namespace

void BaseController::CreateMessageListener()
{
    mMessageListener = std::make_unique<BaseControllerMessageListener>(this);
    juce::MessageManager* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages != nullptr)
        mMessageListener->postMessage(new juce::Message());
}

bool BaseController::IsMessageThread()
{
    juce::MessageManager* messages = juce::MessageManager::getInstanceWithoutCreating();
    return messages == nullptr || messages->isThisTheMessageThread();
}

void BaseController::PostControllerMessage(int32_t kind, int32_t argument, float value)
{
    SControllerMessage message;
    message.mKind = kind;
    message.mArgument = argument;
    message.mValue.SetFloat(value);
    if (kind == eReloadSlots)
    {
        for (SlotRecord& slot : mSlots[kLiveRecords])
            slot.mReloadPending = true;
        message.mParamId = 0;
    }
    if (IsMessageThread())
        HandleControllerMessage(message);
    else
        mMessageQueue.Push(message);
}

void BaseController::DrainMessageQueue()
{
    if (const uint32_t dropped = mMessageQueue.TakeDropCount(); dropped != 0)
        Log("message", CLog::kError, ORV_LOCATION(), dropped, " controller messages dropped on a full queue");
    SControllerMessage message;
    while (mMessageQueue.Pop(message))
    {
        // One failing message must not take the others, or the framework's loop, with it.
        try
        {
            HandleControllerMessage(message);
        }
        catch (const std::exception& error)
        {
            Log("message", CLog::kError, ORV_LOCATION(), "controller message ", message.mKind, ": ", error.what());
        }
        catch (...)
        {
            Log("message", CLog::kError, ORV_LOCATION(), "controller message ", message.mKind, ": unknown exception");
        }
    }
}

void BaseController::HandleControllerMessage(SControllerMessage& message)
{
    switch (message.mKind)
    {
    case ePushParamValue:
        PushParamValue(message.mArgument, message.mParamId, message.mValue);
        break;
    case eSetParamValue:
        SetParamValueFromAnyThread(message.mArgument, message.mParamId, message.mValue);
        break;
    case eNotifySamplerateUnsupported:
        NotifySamplerateUnsupported();
        break;
    case eRestoreMidiControllerState:
        RestoreHostState();
        break;
    case eLoadMonoStereoDefaultPreset:
        LoadMonoStereoDefaultPreset(message.mValue.IsFloat() ? message.mValue.GetFloat() : -1.0f);
        break;
    default:
        // Kinds whose work lives with the host state, slot reload and default preset.
        Log("message", CLog::kDebug, "controller message ", message.mKind, " not handled");
        break;
    }
}

bool BaseController::RunTimerChore(int timerId)
{
    switch (timerId)
    {
    case BaseControllerMessageListener::kMessageQueueTimer:
        DrainMessageQueue();
        return true;
    case BaseControllerMessageListener::kEngineSwapTimer:
        return FinishEngineSwaps();
    case BaseControllerMessageListener::kPreviewStopTimer:
        return mAudioPreviewPlayer != nullptr && mAudioPreviewPlayer->Housekeeping();
    case BaseControllerMessageListener::kHardwareBrowserTimer:
        OnHardwareBrowserHeld();
        return false;
    case BaseControllerMessageListener::kEditorFocusTimer:
        if (mEditorComponent == nullptr)
            return true;
        if (mEditorComponent->hasKeyboardFocus(true))
            return false;
        mEditorComponent->grabKeyboardFocus();
        return true;
    default:
        return false;
    }
}

const ParamDescriptor* BaseController::FindDescriptor(uint32_t id, uint32_t slot) const
{
    const uint32_t instrument = mSlots[kLiveRecords][slot].mInstrumentId;
    ParameterDescriptors* descriptors =
        instrument != 0 ? InstrumentParamDescArray::GetInstance()->GetDescriptorsIfAny(instrument) : nullptr;
    if (descriptors == nullptr)
        return nullptr;
    const uint32_t local = MakeParamId(0, IndexInSlot(id), IsInternalParam(id));
    return descriptors->IsInRange(local) ? &descriptors->GetDescriptor(local) : nullptr;
}

bool BaseController::QueueParamMessage(int32_t kind, int32_t argument, uint32_t id, ParamValue& value)
{
    SControllerMessage message;
    message.mKind = kind;
    message.mArgument = argument;
    message.mParamId = id;
    message.mValue = std::move(value);
    if (mMessageQueue.Push(message))
        return true;
    // A full queue leaves the value with the caller.
    value = std::move(message.mValue);
    return false;
}

bool BaseController::SetParamValueFromAnyThread(int32_t editKind, uint32_t id, ParamValue& value)
{
    if (!IsMessageThread())
        return QueueParamMessage(eSetParamValue, editKind, id, value);
    const uint32_t slot = SlotOf(id);
    if (slot >= kSlotCount)
    {
        Log("internal", CLog::kError, "out of range slot id ", slot);
        return false;
    }
    BaseParameter* param = GetParamInterfaceFromId(id, GetSlotData(slot));
    if (param == nullptr || param->GetValue().IsFloat() != value.IsFloat())
        return false;
    if (param->GetValue() == value)
        return true;
    return ApplyParamChange(editKind, id, value, param, slot) != 0;
}

int32_t BaseController::PushParamValue(int32_t source, uint32_t id, ParamValue& value)
{
    if (!IsMessageThread())
        return QueueParamMessage(ePushParamValue, source, id, value) ? 1 : 0;
    const uint32_t slot = SlotOf(id);
    if (slot >= kSlotCount)
    {
        Log("internal", CLog::kError, "out of range slot id ", Value("outSlotId", slot), Value("mSlotNb", kSlotCount));
        return 0;
    }
    return ApplyParamChange(source, id, value, GetParamInterfaceFromId(id, GetSlotData(slot)), slot);
}

int32_t BaseController::ApplyParamChange(int32_t source, uint32_t id, ParamValue& value, BaseParameter* param,
                                         uint32_t slot)
{
    if (param == nullptr)
        return 0;
    const ParamDescriptor* descriptor = FindDescriptor(id, slot);
    // Checked before anything is opened or recorded, so a refused change leaves no trace.
    const bool expectsData = descriptor != nullptr ? descriptor->IsDataParameter() : !param->GetValue().IsFloat();
    if (expectsData == value.IsFloat())
    {
        Log("parameters", CLog::kError, "Invalid parameter type ", param->GetName());
        return 0;
    }
    if (descriptor != nullptr && expectsData && !descriptor->Has(ParamFlags::kVariableSize)
        && value.GetSize() > descriptor->DataSize())
    {
        Log("parameters", CLog::kError, "parameter value size set (", value.GetSize(),
            ") is bigger than the param data descriptor size (", descriptor->DataSize(), ") ", param->GetName());
        return 0;
    }

    const bool hostVisibleSlot0 = slot == 0 && !IsInternalParam(id);
    if (source == 10 && hostVisibleSlot0)
        beginEdit(id);
    if (source != 1 && source != 4 && source != 8)
        RecordParamUndo(source, id, *param, value, descriptor);
    if (source == 0 && !IsInternalParam(id) && mParamUnderAutomation == kNoParamId)
    {
        Log("parameters", CLog::kInfo, "Set mParamIdAutomation to ", id);
        mParamUnderAutomation = id;
    }

    if (source == 6)
        param->NotifyListeners(value, 6);
    else
        param->UpdateValue(ParamValue(value), static_cast<uint32_t>(source),
                           source == 1 || source == 4 ? kNotifyNobody : kNotifyAlways);

    const bool notAutomatable = descriptor != nullptr && !descriptor->IsAutomatable();
    const bool pastHost = source != 6
                          && (notAutomatable || (MayGoStraightToEngine(source) && mInitialised && !mTerminating));
    if (pastHost && hostVisibleSlot0)
    {
        const float normalised = param->GetValue().IsFloat() ? param->GetValue().GetFloat() : 0.0f;
        mParamBeingPerformed = id;
        Log("parameters", CLog::kDebug, "[performEdit] ", id, " ", param->GetName());
        const tresult result = performEdit(id, normalised);
        mParamBeingPerformed = kNoParamId;
        if (result != kResultOk && !mInitialising)
            Log("message", CLog::kError, "could not send vst param perform edit : id ", id, " name ", param->GetName(),
                " value ", normalised);
    }
    else if (pastHost && SlotHasEngine(slot))
    {
        SendParamToProcessor(id, param->GetValue());
    }

    if (source == 10 && hostVisibleSlot0)
        endEdit(id);
    if (source == 0 && mParamUnderAutomation == id)
    {
        Log("parameters", CLog::kInfo, "Reset mParamIdAutomation to -1");
        mParamUnderAutomation = kNoParamId;
    }
    return source != 6 ? 1 : 0;
}

void BaseController::SendParamToProcessor(uint32_t id, const ParamValue& value)
{
    const BaseParameter* param = GetParamObject(id);
    const std::string name = param != nullptr ? param->GetName() : std::string();
    if (mPlugInsManager == nullptr || mProcessDataManager == nullptr)
    {
        Log("parameters", CLog::kError, "Processor: could not process internal paramdata (id:", id, ", name:", name,
            ") PluginManager or ProcessDataMgr not initialized");
        return;
    }
    const float number = value.IsFloat() ? value.GetFloat() : 0.0f;
    const bool taken = value.IsFloat()
                           ? mProcessDataManager->PushParamDataToProcessorFromUIThread(id, &number, sizeof(number))
                           : mProcessDataManager->PushParamDataToProcessorFromUIThread(id, value.GetData(), value.GetSize());
    if (!taken)
        Log("parameters", CLog::kError, "Processor: could not process internal paramdata (id:", id, ", name:", name, ")");
}

void BaseController::BeginEdit(int32_t source, uint32_t id)
{
    if (id == kNoParamId)
        return;
    if (OpensUndoGesture(source, id, false))
        mUndoSystem.BeginParamGesture(id);
    if (IsInternalParam(id) || SlotOf(id) != 0 || id == mParamUnderEdition)
        return;
    if (mParamUnderEdition != kNoParamId)
    {
        Log("parameters", CLog::kError, "[BeginEdit] Currently editing param ", mParamUnderEdition,
            " while receiving another param ", id);
        // The host would otherwise keep the first gesture open for ever.
        endEdit(mParamUnderEdition);
    }
    mParamUnderEdition = id;
    Log("parameters", CLog::kNotice, "[BeginEdit] ", id);
    beginEdit(id);
}

void BaseController::EndEdit(int32_t source, uint32_t id)
{
    if (id == kNoParamId)
        return;
    if (!IsInternalParam(id) && SlotOf(id) == 0 && mParamUnderEdition != kNoParamId)
    {
        if (id != mParamUnderEdition)
            Log("parameters", CLog::kError, "[EndEdit] Trying to end parameter ", id,
                " while the edited parameter is ", mParamUnderEdition);
        Log("parameters", CLog::kNotice, "[EndEdit] ", id);
        endEdit(id);
        mParamUnderEdition = kNoParamId;
    }
    if (OpensUndoGesture(source, id, true))
        mUndoSystem.EndParamGesture(id);
}

void BaseController::NotifySamplerateUnsupported()
{
    if (mSampleRateSupported)
        return;
    if (componentHandler != nullptr)
        componentHandler->restartComponent(Vst::kLatencyChanged);
}

} // namespace Orvessa::WrapperLib
