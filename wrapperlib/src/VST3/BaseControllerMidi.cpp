// The host's parameter reads and writes, and MIDI input through them: the MIDI CC helper
// parameters with bank select, RPN/NRPN and MIDI-learned assignments, program changes per
// channel, MIDI learn itself and the host's MIDI mapping query.

#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/LogText.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/Params/ParamDescriptor.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/VST3/ControllerPresetHooks.h"
#include "wrapperlib/src/VST3/ReservedParamNames.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <stdexcept>

namespace Orvessa::WrapperLib {

using namespace InternalParamIds;
using namespace Steinberg;
using LogText::Log;

namespace {

constexpr uint32_t kMidiAssignRow = ReservedRow(kReservedInternalParamNames, "MIDI Assign");
constexpr uint32_t kSelectedForLearnRow = ReservedRow(kReservedInternalParamNames, "CurrentParamIdSelectedForMidiCCAssignment");
constexpr uint32_t kAssignmentChangedRow = ReservedRow(kReservedInternalParamNames, "ParamIdMidiAssignmentChanged");
constexpr uint32_t kProgramChangeRow = ReservedRow(kReservedVstParamNames, "VST_ProgramChange_0");
constexpr uint32_t kBrowsePresetRow = ReservedRow(kReservedVstParamNames, "Browse Preset");
constexpr uint32_t kBrowseFilterRow = ReservedRow(kReservedVstParamNames, "Browse Filter");

// The controller's middle position, 64 of 127, as relative encoders send it.
constexpr float kEncoderCentre = 64.0f / 127.0f;

constexpr std::array<const char*, 4> kWrapperNames = { "VST2 Wrapper", "VST3-AU Wrapper", "Standalone Orvessa",
    "Orvessa AAX Wrapper" };

int32_t RoundedIndex(double value)
{
    return static_cast<int32_t>(std::lround(127.0 * value));
}

} // namespace

const ParameterDescriptors* BaseController::SlotZeroDescriptors() const
{
    const uint32_t instrument = GetSlotInstrumentId(0);
    return instrument != 0 ? InstrumentParamDescArray::GetInstance()->GetDescriptorsIfAny(instrument) : nullptr;
}

uint32_t BaseController::GetFirstMidiHelperId() const
{
    const ParameterDescriptors* descriptors = SlotZeroDescriptors();
    return descriptors != nullptr ? descriptors->GetFirstMidiHelper() : kNoParamId;
}

IControllerPresetHooks& BaseController::PresetBrowser()
{
    if (mPresetHooks == nullptr || !mPresetHooks->HasBrowserController())
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    return *mPresetHooks;
}

VstParam* BaseController::FindHostParameter(uint32_t id)
{
    if (id == kNoParamId || IsInternalParam(id))
        return nullptr;
    const uint32_t slot = SlotOf(id);
    if (slot >= kSlotCount)
        return nullptr;
    const ERecordSet set = ChosenRecordSet();
    const uint32_t index = IndexInSlot(id);
    if (slot == 0)
    {
        Vst::ParameterContainer& host = GetHostParameters(set);
        if (index >= static_cast<uint32_t>(host.getParameterCount()))
            return nullptr;
        return dynamic_cast<VstParam*>(host.getParameterByIndex(static_cast<int32>(index)));
    }
    auto& vst = mSlots[set][slot].mVstParameters;
    return index < vst.size() ? vst[index].get() : nullptr;
}

Vst::ParamValue PLUGIN_API BaseController::getParamNormalized(Vst::ParamID id)
{
    const VstParam* param = FindHostParameter(id);
    // A data value reads as 0, logged by the value itself.
    return param != nullptr ? static_cast<double>(param->GetValue().GetFloat()) : 0.0;
}

tresult PLUGIN_API BaseController::setParamNormalized(Vst::ParamID id, Vst::ParamValue value)
{
    if (mPresetHooks != nullptr && mPresetHooks->IsPresetLoading())
    {
        Log("parameters", CLog::kInfo, "Preset is loading : do not process host event.");
        return kResultFalse;
    }
    Log("parameters", CLog::kInfo, "Controller::setParamNormalized(cc:", id, ") ", value);
    if (!(value >= 0.0 && value <= 1.0))
        return value == -1.0 ? kResultOk : kResultFalse;
    try
    {
        const uint32_t helperBase = GetFirstMidiHelperId();
        if (helperBase != kNoParamId && id >= helperBase && id < helperBase + kMidiHelperCount)
            return HandleMidiHelper(id, helperBase, value) ? kResultOk : kResultFalse;

        if (HandleProgramChange(id, GetMidiChannelFilter(), static_cast<float>(value)))
            return kResultOk;

        if (helperBase != kNoParamId)
            for (const auto& [controller, channel] : mMidiConfigs.AssignmentsOf(id, MidiConfigManager::kCurrent))
            {
                Log("midi", CLog::kInfo, "setParamNormalized", "[", 2653, "] Unassigned param id ", id, " cc ", controller,
                    " chan ", channel);
                ParamValue reset(-1.0f);
                PushParamValue(0, helperBase + channel * MidiConfigManager::kControllersPerChannel + controller, reset);
            }

        VstParam* param = FindHostParameter(id);
        if (param != nullptr && static_cast<double>(param->GetValue().GetFloat()) == value)
        {
            Log("parameters", CLog::kInfo, " setParamNormalized ", id, "] IGNORED (equal value) ", value);
            return kResultOk;
        }
        if (id == mParamUnderEdition)
        {
            Log("parameters", CLog::kInfo, " setParamNormalized ", id, "] IGNORED (param under edition) ", value);
            return kResultOk;
        }
        Vst::Parameter* hostParam = getParameterObject(id);
        if (hostParam == nullptr)
            return kResultFalse;
        hostParam->setNormalized(value);
        ParamValue pushed(static_cast<float>(value));
        PushParamValue(0, id, pushed);
        return kResultOk;
    }
    catch (const std::exception& error)
    {
        Log("internal", CLog::kError, "assert fail  => false at file : ", ORV_LOCATION(), " ", error.what());
    }
    catch (...)
    {
        Log("internal", CLog::kError, "assert fail  => false at file : ", ORV_LOCATION());
    }
    return kResultFalse;
}

bool BaseController::HandleMidiHelper(uint32_t id, uint32_t helperBase, double value)
{
    if (mPresetHooks != nullptr)
        PresetBrowser().OnMidiActivity(id);
    VstParam* helper = FindHostParameter(id);
    if (helper == nullptr)
        return false;
    // Silent: the helper only carries the controller's position.
    helper->setNormalized(value);
    helper->MutableValue().SetFloat(static_cast<float>(helper->getNormalized()));
    const uint32_t controller = (id - helperBase) % MidiConfigManager::kControllersPerChannel;
    const int32_t channel = static_cast<int32_t>((id - helperBase) / MidiConfigManager::kControllersPerChannel);

    if (MidiRPN::IsRpnController(controller))
    {
        Log("midi", CLog::kDebug, "setParamNormalized: midi cc ", controller, " chan ", channel, " val ", value);
        if (const std::optional<SMidiRpnMessage> message
            = mRpnParser.Feed(controller, static_cast<uint8_t>(RoundedIndex(value)), channel))
        {
            uint32_t target = kNoParamId;
            ParamValue normalised;
            if (!MapRpnToParameter(target, normalised, *message) || target == kNoParamId)
                return false;
            PushParamValue(12, target, normalised);
            return true;
        }
    }
    else
    {
        Log("midi", CLog::kInfo, "setParamNormalized: midi cc ", controller, " chan ", channel, " val ", value);
    }

    if (controller == 32 || controller == 0)
    {
        const bool song = controller == 32;
        Log("midi", CLog::kNotice, song ? "Midi message catch to select a song " : "Midi message catch to select a playlist ",
            controller, " chan ", channel, " val ", value);
        const int32_t filter = GetMidiChannelFilter();
        if (filter != 0 && filter != channel + 1)
            return true;
        if (mPresetHooks != nullptr)
        {
            mPresetHooks->RecordUsage("Preset", song ? "CC LSB" : "CC MSB", 1);
            IControllerPresetHooks& browser = PresetBrowser();
            if (song)
                browser.SelectSong(RoundedIndex(value));
            else
                browser.SelectPlaylist(RoundedIndex(value));
        }
        return true;
    }
    return ApplyLearnedController(controller, channel, value, *helper);
}

bool BaseController::ApplyLearnedController(uint32_t controller, int32_t channel, double value, VstParam& helper)
{
    CaptureLearnedController(controller, channel);
    if (IsMidiLearnActive())
        return true;
    const SMidiAssignment* assignment
        = mMidiConfigs.FindAssignment(controller, static_cast<uint32_t>(channel), true);
    if (assignment == nullptr)
    {
        if (!MidiRPN::IsRpnController(controller))
            Log("midi", CLog::kInfo, " Param midi ", helper.GetId(), " not assigned");
        return true;
    }
    const uint32_t target = assignment->mParamId;
    if (GetReservedVstParamId(kBrowsePresetRow, 0) == std::optional<uint32_t>(target)
        || GetReservedVstParamId(kBrowseFilterRow, 0) == std::optional<uint32_t>(target))
    {
        helper.setNormalized(0.5);
        helper.MutableValue().SetFloat(static_cast<float>(helper.getNormalized()));
    }

    const float min = assignment->mMin / 127.0f;
    const float max = assignment->mMax / 127.0f;
    float wanted = min + static_cast<float>(value) * (max - min);
    if (assignment->mTakeover == kTakeoverLegacyRelative)
        mMidiConfigs.ApplyTakeover(MidiConfigManager::kCurrent, controller, static_cast<uint32_t>(channel),
                                   assignment->mTakeover, wanted, wanted);
    const ParamValue& current = GetParamInterface(target)->GetValue();
    if (!current.IsFloat())
        return false;
    const float now = current.GetFloat();
    float applied = wanted;
    bool apply = true;
    if (assignment->mRelative)
    {
        applied = std::clamp(now + (static_cast<float>(value) - kEncoderCentre) * (max - min), min, max);
    }
    else if (assignment->mTakeover != kTakeoverLegacyRelative)
    {
        apply = mMidiConfigs.ApplyTakeover(MidiConfigManager::kCurrent, controller, static_cast<uint32_t>(channel),
                                           assignment->mTakeover, applied, wanted);
        if (assignment->mTakeover != kTakeoverNone || wanted != now)
        {
            ParamValue shown(wanted);
            PushParamValue(6, target, shown);
        }
    }
    if (apply && !(assignment->mOnlyIfChanged && applied == now))
    {
        ParamValue pushed(applied);
        PushParamValue(5, target, pushed);
    }
    return true;
}

bool BaseController::HandleProgramChange(uint32_t id, int32_t channelFilter, float value)
{
    if ((GetParamDescriptor(id).mVst3Flags & HostFlags::kIsProgramChange) == 0)
        return false;
    const std::optional<uint32_t> first = GetReservedVstParamId(kProgramChangeRow, 0);
    if (!first)
        return false;
    const int64_t channel = static_cast<int64_t>(id) - static_cast<int64_t>(*first);
    Log("midi", CLog::kNotice, "Program Change message catch to select a preset chan ", channel, " val ", value);
    if (channelFilter != 0 && channelFilter != channel + 1)
        return false;
    if (mPresetHooks != nullptr)
    {
        mPresetHooks->RecordUsage("Preset", "CC Program Change", 1);
        PresetBrowser().SelectPreset(RoundedIndex(value));
    }
    return true;
}

bool BaseController::MapRpnToParameter(uint32_t& outId, ParamValue& outValue, const SMidiRpnMessage& message)
{
    const SMidiConfig& fallback = mMidiConfigs.Config(MidiConfigManager::kFallback);
    const std::map<uint32_t, uint32_t>& table = message.mNrpn ? fallback.mNrpn : fallback.mRpn;
    const auto found
        = table.find(MidiConfigManager::RpnKey(message.mParameter, static_cast<uint32_t>(message.mChannel)));
    if (found == table.end())
        return false;
    outId = found->second;
    const ParamDescriptor& descriptor = GetParamDescriptor(outId);
    float normalised = 0.0f;
    if (mRpnValueMode == 1)
    {
        normalised = std::min(static_cast<float>(message.mData) / 16383.0f, 1.0f);
    }
    else if (mRpnValueMode == 0)
    {
        if (message.mData > 16383)
            return false;
        // 14-bit two's complement: −1 up to just under 1.
        float x = static_cast<float>(message.mData) / 8192.0f;
        if (message.mData >= 8192)
            x -= 2.0f;
        x /= descriptor.mRpnScaleFactor;
        const float lower = descriptor.mMapping.mMin;
        const float upper = descriptor.mMapping.mMax;
        x = std::clamp(x, std::min(lower, upper), std::max(lower, upper));
        normalised = upper != lower ? (x - lower) / (upper - lower) : x;
        if (descriptor.mMapping.mFlipped)
            normalised = 1.0f - normalised;
        normalised = std::clamp(normalised, 0.0f, 1.0f);
    }
    else
    {
        return false;
    }
    Log("midi", CLog::kNotice, "midi ", message.mNrpn ? "NRPN " : "RPN ", message.mParameter, " val ", normalised);
    outValue.SetFloat(normalised);
    return true;
}

tresult PLUGIN_API BaseController::getMidiControllerAssignment(int32 busIndex, int16 channel,
                                                              Vst::CtrlNumber midiControllerNumber, Vst::ParamID& id)
{
    const int32_t filter = GetMidiChannelFilter();
    if (channel < 0 || channel > 15 || (!mMpe.mEnabled && filter != 0 && channel != filter - 1))
        return kResultFalse;
    const int32_t number = midiControllerNumber;
    const ParameterDescriptors* descriptors = SlotZeroDescriptors();
    if (mMpe.mEnabled && busIndex == 0)
    {
        if (mMpe.mGlobalChannel == 0 && channel > mMpe.mNoteChannels)
            return kResultFalse;
        if (mMpe.mGlobalChannel == 15 && channel < 15 - mMpe.mNoteChannels)
            return kResultFalse;
        if (descriptors != nullptr && (number == 128 || number == 129 || number == mMpe.mSlideCC))
        {
            const uint32_t mpeChannel = channel == mMpe.mGlobalChannel ? kNoParamId : static_cast<uint32_t>(channel);
            const uint32_t mpeNumber = number == mMpe.mSlideCC ? 74u : static_cast<uint32_t>(number);
            if (const std::optional<uint32_t> found = descriptors->GetMpeParamId(mpeChannel, mpeNumber))
            {
                id = *found;
                return kResultOk;
            }
        }
    }
    if (busIndex == 0 && descriptors != nullptr && number >= 0)
        if (const std::optional<uint32_t> found
            = descriptors->GetMidiControllerParamId(static_cast<uint32_t>(number), static_cast<uint32_t>(channel)))
        {
            id = *found;
            return kResultOk;
        }
    const uint32_t helperBase = GetFirstMidiHelperId();
    if (number < 0 || number > 129 || helperBase == kNoParamId)
        return kResultFalse;
    id = helperBase + static_cast<uint32_t>(channel) * MidiConfigManager::kControllersPerChannel
         + static_cast<uint32_t>(number);
    Log("midi", CLog::kDebug, "get midi assignment : cc ", number, ", chan ", channel, ", tag ", id);
    return kResultOk;
}

void BaseController::SetMidiLearnActive(bool active)
{
    if (const std::optional<uint32_t> learn = GetReservedInternalParamId(kMidiAssignRow, 0))
    {
        ParamValue value(active ? 1.0f : 0.0f);
        PushParamValue(2, *learn, value);
    }
}

void BaseController::SelectParamForAssignment(int32_t id, bool /*flag*/)
{
    if (const std::optional<uint32_t> selected = GetReservedInternalParamId(kSelectedForLearnRow, 0))
    {
        ParamValue value(id == -1 ? -1.0f : static_cast<float>(id));
        PushParamValue(2, *selected, value);
    }
}

int32_t BaseController::GetMidiAssignParamId() const
{
    const std::optional<uint32_t> learn = GetReservedInternalParamId(kMidiAssignRow, 0);
    return learn ? static_cast<int32_t>(*learn) : -1;
}

uint32_t BaseController::GetAssignmentChangedParamId()
{
    return GetReservedInternalParamInterface(kAssignmentChangedRow, 0)->GetId();
}

std::string BaseController::GetParamName(uint32_t id) const
{
    return GetParamDescriptor(id).mName;
}

int32_t BaseController::MIDICCAssignmentParamChanged()
{
    const std::optional<uint32_t> selected = GetReservedInternalParamId(kSelectedForLearnRow, 0);
    const BaseParameter* param = selected ? GetParamObject(*selected) : nullptr;
    if (param == nullptr)
        return -1;
    const ParamValue& value = param->GetValue();
    if (!value.IsFloat() && value.GetSize() != 4)
    {
        Log("midi", CLog::kDebug, "MIDICCAssignmentParamChanged - current id selected has a size which is different of 4");
        return -1;
    }
    const float id = value.GetFloat();
    return id == -1.0f ? -1 : static_cast<int32_t>(static_cast<int64_t>(id));
}

int32_t BaseController::GetAssignedParamId(uint32_t controller, uint32_t channel, uint32_t config) const
{
    const auto& assignments = mMidiConfigs.Config(config).mAssignments;
    const auto found = assignments.find(MidiConfigManager::Key(controller, channel));
    return found != assignments.end() ? static_cast<int32_t>(found->second.mParamId) : -1;
}

void BaseController::PushAssignmentRecord(int32_t target, int32_t controller, int32_t channel, float min, float max,
                                          bool modeFlag, uint32_t config)
{
    unsigned char record[24] = {};
    std::memcpy(record + 0, &target, 4);
    std::memcpy(record + 4, &controller, 4);
    std::memcpy(record + 8, &channel, 4);
    std::memcpy(record + 12, &min, 4);
    std::memcpy(record + 16, &max, 4);
    record[20] = modeFlag ? 1 : 0;
    record[21] = static_cast<unsigned char>(config);
    ParamValue value;
    value.SetData(record, sizeof record);
    PushParamValue(2, GetAssignmentChangedParamId(), value);
}

void BaseController::RestartMidiMapping()
{
    if (componentHandler != nullptr)
        componentHandler->restartComponent(Vst::kMidiCCAssignmentChanged);
}

bool BaseController::SetMIDICCAssigned(uint32_t id, int32_t controller, int32_t channel, uint32_t config,
                                       bool notifyHost)
{
    mMidiConfigs.MarkConfigModified(config);
    if (!mMidiConfigs.SetMIDICCAssigned(id, controller, channel, config))
        return false;
    if (controller < 0)
    {
        PushAssignmentRecord(static_cast<int32_t>(id), -1, -1, 0.0f, 1.0f, false, config);
    }
    else
    {
        const auto& assignments = mMidiConfigs.Config(config).mAssignments;
        const auto found
            = assignments.find(MidiConfigManager::Key(static_cast<uint32_t>(controller), static_cast<uint32_t>(channel)));
        if (found != assignments.end())
            PushAssignmentRecord(static_cast<int32_t>(found->second.mParamId), controller, channel,
                                 found->second.mMin / 127.0f, found->second.mMax / 127.0f,
                                 found->second.mTakeover == kTakeoverHook, config);
        else
            PushAssignmentRecord(-1, controller, channel, 0.0f, 1.0f, false, config);
    }
    const bool quietHost = mHostFamily == 1
                           && std::none_of(kWrapperNames.begin(), kWrapperNames.end(),
                                           [this](const char* name) { return mHostName == name; });
    if (notifyHost && !quietHost)
        RestartMidiMapping();
    return true;
}

void BaseController::SetAssignmentBounds(uint32_t controller, uint32_t channel, uint32_t config, float min, float max)
{
    mMidiConfigs.MarkConfigModified(config);
    auto& assignments = mMidiConfigs.Config(config).mAssignments;
    const auto found = assignments.find(MidiConfigManager::Key(controller, channel));
    if (found != assignments.end())
    {
        found->second.mMin = min;
        found->second.mMax = max;
    }
    mMidiConfigs.MarkConfigModified(config);
}

void BaseController::SetLastSelectedParameterId(uint32_t id, bool unselect, bool toggleLearn)
{
    if (static_cast<int32_t>(id) == GetMidiAssignParamId() && IsMidiLearnActive())
    {
        DeselectParamForAssignment();
        return;
    }
    const ParamDescriptor& descriptor = GetParamDescriptor(id);
    if (!descriptor.Has(ParamFlags::kMidiAssignable))
        return;
    if (IsInternalParam(id))
    {
        Log("midi", CLog::kError,
            "SetLastSelectedParameterId::Framework does not allow to perform MIDI assignment on a internal parameter ",
            descriptor.mName);
        return;
    }
    if (toggleLearn)
    {
        if (unselect && IsMidiLearnActive())
            SetMidiLearnActive(false);
        else if (!unselect && !IsMidiLearnActive())
            SetMidiLearnActive(true);
    }
    if (!IsMidiLearnActive())
        return;
    if (unselect)
        SetMIDICCAssigned(id, -1, -1, MidiConfigManager::kCurrent, true);
    else
        SelectParamForAssignment(static_cast<int32_t>(id), false);
}

void BaseController::CaptureLearnedController(uint32_t controller, int32_t channel)
{
    const int32_t selected = MIDICCAssignmentParamChanged();
    if (selected == -1 || !IsMidiLearnActive() || RefusesControllerForLearning(controller, channel))
        return;
    const uint32_t target = static_cast<uint32_t>(selected);
    const int32_t holder = GetAssignedParamId(controller, static_cast<uint32_t>(channel), MidiConfigManager::kCurrent);
    if (holder == selected && mMidiConfigs.AssignmentsOf(target, MidiConfigManager::kCurrent).size() == 1)
        return;
    if (holder != -1 && holder != selected)
        SetMIDICCAssigned(static_cast<uint32_t>(holder), -1, -1, MidiConfigManager::kCurrent, false);
    SetMIDICCAssigned(target, static_cast<int32_t>(controller), channel, MidiConfigManager::kCurrent, true);
}

int32_t BaseController::GetEncoderSteps(uint32_t id, float value)
{
    const bool absolute = mOutputControllerName == "Generic 9 Knobs"
                          || mOutputControllerName == "Generic 9 Knobs + 9 Faders"
                          || mOutputControllerName == "Generic MIDI Controller";
    if (absolute)
    {
        const auto [last, first] = mEncoderLastValues.try_emplace(id, value);
        if (first)
            return 0;
        const float before = last->second;
        last->second = value;
        if (value != before)
            return value > before ? 1 : -1;
        return value > 0.5f ? 1 : -1;
    }
    if (value == 0.0f || value == kEncoderCentre)
        return 0;
    ParamValue centre(kEncoderCentre);
    PushParamValue(2, id, centre);
    return ScaleEncoderSteps(static_cast<int32_t>(std::lround(127.0 * value)) - 64);
}

int32_t BaseController::ScaleEncoderSteps(int32_t steps)
{
    const int32_t sign = (steps > 0) - (steps < 0);
    if (mOutputControllerName != "Corvel mkII")
        return sign;
    // Five detents make one step; turning back starts the count again.
    if ((mEncoderAccumulator > 0.0f && sign < 0) || (mEncoderAccumulator < 0.0f && sign > 0))
        mEncoderAccumulator = 0.0f;
    mEncoderAccumulator += 0.2f * static_cast<float>(sign);
    // Five fifths may add up to a hair under one.
    const int32_t whole = static_cast<int32_t>(mEncoderAccumulator + 1e-4f * static_cast<float>(sign));
    if (whole == 0)
        return 0;
    mEncoderAccumulator = 0.0f;
    return whole;
}

void BaseController::NudgeParameter(uint32_t id, int32_t steps, float fraction)
{
    BaseParameter* param = GetParamObject(id);
    if (param == nullptr)
        return;
    float delta = (static_cast<float>(steps) + fraction) / 127.0f;
    const uint32_t items = param->GetNbItems();
    if (items > 0 && delta != 0.0f && std::fabs(delta) < 1.0f / static_cast<float>(items))
        delta = std::copysign(1.0f / static_cast<float>(items), delta);
    ParamValue value(std::clamp(param->GetValue().GetFloat() + delta, 0.0f, 1.0f));
    PushParamValue(2, id, value);
}

float BaseController::GetLatchedButtonValue(uint32_t id, float value)
{
    if (mOutputControllerName != "Nimblet" || mHostFamily != 10)
        return value;
    bool& latched = mLatchedButtons[id];
    // A release leaves the latch as the press set it.
    if (value >= 0.5f)
        latched = !latched;
    return latched ? 1.0f : 0.0f;
}

} // namespace Orvessa::WrapperLib
