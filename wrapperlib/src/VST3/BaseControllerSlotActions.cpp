// What a slot does with its instrument beyond making parameters: its actions file, the binding
// of its parameters to the engine, the values stored in its preferences, and its on/off switch.

#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/CException.h"
#include "basictools/logging/CLog.h"
#include "basictools/logging/LogText.h"
#include "basictools/resources/Resources.h"
#include "basictools/system/SystemUtils.h"
#include "basictools/xml_tools/xml_tools.h"
#include "wrapperlib/src/OrvessaProcessor/PlugInsManager.h"
#include "wrapperlib/src/OrvessaProcessor/ProcessDataManager.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/VST3/ReservedParamNames.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>

namespace Orvessa::WrapperLib {

using LogText::Log;

PolyLimiter* BaseController::GetSlotObject(uint32_t slot) const
{
    return slot < kSlotCount ? mSlots[kLiveRecords][slot].mPolyLimiter.get() : nullptr;
}

namespace {

// "syntax_version": 0 when absent, else a whole number from 1 up.
int32_t SyntaxVersionOf(const XmlNode& root, const std::string& path)
{
    const XmlAttribute* attribute = root.first_attribute("syntax_version");
    if (attribute == nullptr)
        return 0;
    const std::string text(attribute->value(), attribute->value_size());
    std::size_t used = 0;
    long long version = 0;
    try
    {
        version = std::stoll(text, &used);
    }
    catch (const std::exception&)
    {
        used = 0;
    }
    if (used != text.size() || used == 0 || version < 1 || version > INT_MAX)
        ORV_THROW("syntax_version \"" + text + "\" of " + path + " is not a whole number from 1 to 2147483647");
    return static_cast<int32_t>(version);
}

} // namespace

void BaseController::CreateAndAddAllParamActions(SlotData& slotData, const std::string& instrumentName)
{
    const uint32_t slot = slotData.mSlotId;
    std::string path;
    if (slot == 0)
        path = mActionsXML;
    else
        Resources::GetInstance()->FindFile(instrumentName + "_actions" + ".xml", path, false, true);
    if (path.empty())
        return;
    try
    {
        XmlDocument document;
        std::string text;
        const XmlNode* root = LoadXmlDocumentRoot(path, &document, text, false);
        RequireNode(root, __FILE__, __LINE__, "rootnode", path);

        SActionsContext context;
        context.mSlot = slot;
        context.mResourcesFolder = Resources::GetInstance()->GetResourcesFolder();
        context.mFolder = path.substr(0, path.find_last_of('/'));
        context.mSyntaxVersion = SyntaxVersionOf(*root, path);
        const uint32_t instrument = mSlots[slotData.mLoadingCopy ? kLoadingRecords : kLiveRecords][slot].mInstrumentId;
        context.mResolveName = [instrument, slot](const std::string& name) -> std::optional<uint32_t> {
            const std::optional<uint32_t> index = GetParamIdByName(instrument, name);
            if (!index)
                return std::nullopt;
            return *index + slot * kParamIdsPerSlot;
        };
        BuildActionsNode(*root, slotData, context);
    }
    catch (const std::exception& error)
    {
        Log("description", CLog::kError, "[XML] Error on parse file ", GetFileName(path), ": ", error.what());
        throw;
    }
    catch (...)
    {
        Log("description", CLog::kError, "[XML] Error on parse file ", path);
        throw;
    }
}

void BaseController::BuildActionsNode(const XmlNode&, SlotData&, const SActionsContext&)
{
}

bool BaseController::BindSlotEngine(uint32_t slot, bool, SlotData&, int32_t)
{
    if (mPlugInsManager == nullptr || slot >= mPlugInsManager->SlotCount()
        || mPlugInsManager->CurrentSlot(slot).mHandler == nullptr)
        return false;
    return mPlugInsManager->BindParameters(slot, true);
}

void BaseController::OnSlotParametersBound(uint32_t)
{
}

bool BaseController::BindSlotParameters(SlotData& slotData, int32_t bindFlags)
{
    if (!HasEngineManager())
        return true;
    const auto loaded = [this](uint32_t slot) { return mSlots[kLiveRecords][slot].mInstrumentId != 0; };
    const bool both = loaded(1) && loaded(2);
    for (uint32_t slot = 0; slot < kSlotCount; ++slot)
        if (PolyLimiter* limiter = mSlots[kLiveRecords][slot].mPolyLimiter.get())
            limiter->Update(mSlots[kLiveRecords][slot].mInstrumentId, both);
    const bool engineAllowed = !mApplyingPresetState;

    if (slotData.mSlotId != 0)
    {
        const uint32_t slot = slotData.mSlotId;
        const bool result = slot < kSlotCount && loaded(slot) ? BindSlotEngine(slot, engineAllowed, slotData, bindFlags)
                                                                : true;
        OnSlotParametersBound(slot);
        return result;
    }
    bool result = true;
    for (uint32_t slot = 0; slot < kSlotCount; ++slot)
    {
        if (loaded(slot))
        {
            SlotData data = slot == 0 ? slotData : GetSlotData(slot);
            result = BindSlotEngine(slot, engineAllowed, data, bindFlags) && result;
        }
        OnSlotParametersBound(slot);
    }
    return result;
}

void BaseController::ApplySlotValueLists(uint32_t slot)
{
    if (slot >= kSlotCount)
        return;
    SlotData slotData = GetSlotData(slot);
    const SlotRecord& record = *slotData.mSlot;
    if (slot != 0 && record.mInstrumentId == 0)
        return;
    const ParameterDescriptors* descriptors =
        InstrumentParamDescArray::GetInstance()->GetDescriptorsIfAny(record.mInstrumentId);
    if (descriptors == nullptr)
        return;
    // The stored value of a name the instrument keeps in its preferences, with its parameter.
    const auto target = [&](const std::string& name) -> std::pair<const ParamDescriptor*, BaseParameter*> {
        const std::optional<uint32_t> index = descriptors->FindParamId(name);
        if (!index || !descriptors->IsInRange(*index))
            return { nullptr, nullptr };
        const ParamDescriptor& d = descriptors->GetDescriptor(*index);
        if (!d.Has(ParamFlags::kSavedInPrefFile))
            return { nullptr, nullptr };
        return { &d, GetParamInterfaceFromId(*index + slot * kParamIdsPerSlot, slotData) };
    };
    const std::optional<uint32_t> channelId = ReservedId(kReservedInternalTable,
                                                         ReservedRow(kReservedInternalParamNames, "MIDI Channel"), 0);

    for (const auto& [name, value] : record.mPreferences.mParamValues)
    {
        const auto [d, param] = target(name);
        if (d == nullptr || param == nullptr || d->IsDataParameter())
            continue;
        param->MarkTouched();
        param->UpdateValue(ParamValue(value), IPresetController::kLoadOrigin, kNotifyWhenChanged);
        const uint32_t id = param->GetId();
        if (slot == 0 && !mInitialised && d->IsBound() && SlotHasEngine(0) && mProcessDataManager != nullptr)
            mProcessDataManager->PushParamDataToProcessorFromUIThread(id, &value, sizeof(value));
        UpdateMpeSettings(id);
        if (slot == 0 && channelId == id)
        {
            const int32_t count = static_cast<int32_t>(param->GetNbItems());
            const int32_t item = static_cast<int32_t>(std::trunc(static_cast<float>(count) * value));
            mCurrentMidiChannel = std::max(std::min(item, count - 1), 0);
        }
    }
    for (const auto& [name, bytes] : record.mPreferences.mParamData)
    {
        const auto [d, param] = target(name);
        if (d == nullptr || param == nullptr || !d->IsDataParameter())
            continue;
        if (!d->Has(ParamFlags::kVariableSize) && bytes.size() > d->DataSize())
            continue;
        ParamValue data;
        data.SetData(bytes.data(), bytes.size());
        param->MarkTouched();
        param->UpdateValue(std::move(data), IPresetController::kLoadOrigin, kNotifyWhenChanged);
        if (slot == 0 && !mInitialised && d->IsBound() && SlotHasEngine(0) && mProcessDataManager != nullptr)
            mProcessDataManager->PushParamDataToProcessorFromUIThread(param->GetId(), bytes.data(), bytes.size());
    }
}

void BaseController::SetSlotActive(uint32_t slotNumber, bool active)
{
    const std::optional<uint32_t> first = GetMandatoryParamId(ReservedRow(kMandatoryParamNames, "SlotActive1"), 0u);
    // Slot numbers start at 1: a 0 would switch whatever parameter precedes the first switch.
    if (!first || slotNumber == 0 || slotNumber > kSlotCount)
        return;
    Log("audio_engine", CLog::kNotice, "[Controller] set param SlotActive to ", active ? 1 : 0, " on slot ", slotNumber);
    ParamValue value(active ? 1.0f : 0.0f);
    PushParamValue(2, *first + slotNumber - 1, value);
}

} // namespace Orvessa::WrapperLib
