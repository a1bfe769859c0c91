#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include "basictools/CException.h"
#include "basictools/logging/CLog.h"
#include "basictools/logging/LogText.h"
#include "basictools/system/AtomicFile.h"

#include <sstream>

namespace Orvessa::WrapperLib {

using namespace InternalParamIds;

ParameterDescriptors::ParameterDescriptors() = default;

ParameterDescriptors::~ParameterDescriptors() = default;

void ParameterDescriptors::Reserve(std::size_t vstCount, std::size_t internalCount)
{
    mTables[kVst].reserve(vstCount);
    mTables[kInternal].reserve(internalCount);
    mReserved = { vstCount, internalCount };
    mNameIndex.reserve(vstCount + internalCount);
}

void ParameterDescriptors::AddParamName(const std::string& name, uint32_t id)
{
    if (!mNameIndex.emplace(name, id).second)
        ORV_THROW(name + ": duplicate parameter name.");
}

ParamDescriptor& ParameterDescriptors::Append(ETable table, ParamDescriptor&& descriptor, uint32_t id)
{
    std::vector<ParamDescriptor>& target = mTables[table];
    // Descriptors are counted before they are read; a table that would have to grow means the
    // count and the reading disagree, and that is refused rather than papered over.
    if (mReserved[table] != 0 && target.size() >= mReserved[table])
        ORV_THROW(descriptor.mName + ": more parameters than counted (" + std::to_string(mReserved[table])
            + " reserved in the " + (table == kVst ? "vst" : "internal") + " list).");
    AddParamName(descriptor.mName, id);
    target.push_back(std::move(descriptor));
    return target.back();
}

void ParameterDescriptors::AddDescriptor(ETable table, const ParamDescriptor& descriptor, uint32_t id)
{
    ParamDescriptor copy = descriptor;
    AddDescriptor(table, std::move(copy), id);
}

void ParameterDescriptors::AddDescriptor(ETable table, ParamDescriptor&& descriptor, uint32_t id)
{
    const ParamDescriptor& added = Append(table, std::move(descriptor), id);
    File(id, added);
}

void ParameterDescriptors::File(uint32_t id, const ParamDescriptor& d)
{
    using namespace ParamFlags;
    if (d.mMappingFlags != 0)
        mMappingList.push_back(id);
    if (d.Has(kSavedInPrefFile))
        mPreferencesList.push_back(id);
    if (!d.Has(kSavedInPreset))
    {
        if (d.Has(kSavedInState))
            mStateOnlyList.push_back(id);
        else if (!d.Has(kResetOnLoad))
            mUnsavedList.push_back(id);
    }
    if (d.Has(kOptimizeLoad))
        mOptimizeLoadList.push_back(id);
    if (!d.mVersionedEntries.empty())
        mVersionedList.push_back(id);
    if (d.mTransmissionMode != kNotTransmitted)
    {
        if (d.mEngineListener)
            mEngineListenerList.push_back(id);
        const EEngineList list = !IsInternalParam(id) ? kVstList : (d.IsDataParameter() ? kInternalData : kInternalFloat);
        const uint32_t index = GetParamIndex(id);
        const bool samplePath = d.Has(kAudioSamplePath);
        if (samplePath || !d.Has(kIgnoreOnLoad))
        {
            if (samplePath || d.Has(kSavedInState))
                mEngineLists[list][0].push_back(index);
            if (samplePath || d.Has(kSavedInPreset))
                mEngineLists[list][1].push_back(index);
        }
    }
    if (d.mIsStream)
        mStreams.insert(id);
}

ItemList* ParameterDescriptors::AddItemList()
{
    return mItemLists.emplace_back(std::make_unique<ItemList>()).get();
}

void ParameterDescriptors::AddCustomMapping(const std::string& name,
                                            std::unique_ptr<MappingTools::IPotardMappingCustom> mapping)
{
    if (mCustomMappings.contains(name))
        ORV_THROW("Custom mapping '" + name + "' already defined");
    mCustomMappings.emplace(name, std::move(mapping));
}

const MappingTools::IPotardMappingCustom* ParameterDescriptors::GetCustomMapping(std::string_view name) const
{
    const auto found = mCustomMappings.find(name);
    return found == mCustomMappings.end() ? nullptr : found->second.get();
}

bool ParameterDescriptors::IsInRange(uint32_t id) const
{
    const std::vector<ParamDescriptor>& table = mTables[IsInternalParam(id) ? kInternal : kVst];
    return GetParamIndex(id) < table.size();
}

const ParamDescriptor& ParameterDescriptors::GetDescriptor(uint32_t id) const
{
    const uint32_t index = GetParamIndex(id);
    if (!IsInternalParam(id))
    {
        if (index < mTables[kVst].size())
            return mTables[kVst][index];
        CLog::GetInstance()->LogMessage("internal", CLog::kError, ORV_LOCATION(), "out of range vst param id ",
            LogText::Value("inId", id), LogText::Value("mVstParamDescriptors.size()", mTables[kVst].size()));
        return mFallback;
    }
    if (index < mTables[kInternal].size())
        return mTables[kInternal][index];
    CLog::GetInstance()->LogMessage("internal", CLog::kError, ORV_LOCATION(), "out of range internal param idx ",
        LogText::Value("param_idx", index), LogText::Value("mInternalParamDescriptors.size()", mTables[kInternal].size()));
    return mFallback;
}

ParamDescriptor& ParameterDescriptors::GetDescriptorForOrvessaMandatoryParameter(uint32_t id)
{
    if (!IsInRange(id))
        ORV_THROW("GetDescriptorForOrvessaMandatoryParameter");
    return mTables[IsInternalParam(id) ? kInternal : kVst][GetParamIndex(id)];
}

ParamDescriptor* ParameterDescriptors::Find(uint32_t id, const char* function)
{
    if (IsInRange(id))
        return &mTables[IsInternalParam(id) ? kInternal : kVst][GetParamIndex(id)];
    const std::string location = LogText::Location(__FILE__, __LINE__, function);
    if (IsInternalParam(id))
        CLog::GetInstance()->LogMessage("parameters", CLog::kError, location, "out of range internal param index ",
            LogText::Value("param_index", GetParamIndex(id)));
    else
        CLog::GetInstance()->LogMessage("parameters", CLog::kError, location, "out of range vst param index ",
            LogText::Value("inParamId", id));
    return nullptr;
}

bool ParameterDescriptors::IsReservedParam(uint32_t id) const
{
    const uint32_t index = GetParamIndex(id);
    if (IsInternalParam(id))
        return index + kReservedInternalCount >= InternalCount();
    const uint32_t end = mFirstMidiHelper != kNoParamId ? mFirstMidiHelper : VstCount();
    return index + kReservedVstCount >= end;
}

bool ParameterDescriptors::SetDescriptorPlugInsBinding(uint32_t id, std::optional<uint32_t> secondEngineId,
                                                       uint32_t engineId)
{
    ParamDescriptor* descriptor = Find(id, "SetDescriptorPlugInsBinding");
    if (descriptor == nullptr)
        return false;
    descriptor->mProcessorParamId = engineId;
    descriptor->mPreProcessorParamId = secondEngineId;
    mEngineBinding[engineId] = id;
    if (secondEngineId)
        mEngineBinding[*secondEngineId] = id;
    return true;
}

bool ParameterDescriptors::SetShouldBeSentToEngine(uint32_t id, bool send)
{
    ParamDescriptor* descriptor = Find(id, "SetShouldBeSentToEngine");
    if (descriptor == nullptr)
        return false;
    descriptor->mTransmissionMode = send ? kTransmittedToProcessor : kNotTransmitted;
    return true;
}

void ParameterDescriptors::AddMidiChannelParams(const std::string& baseName, uint32_t controller)
{
    const std::optional<uint32_t> base = FindParamId(baseName);
    if (!base || IsInternalParam(*base))
        return;
    const auto mark = [this](uint32_t id) {
        ParamDescriptor& descriptor = mTables[kVst][id];
        descriptor.mVst3Flags = 0;
        descriptor.Set(ParamFlags::kMidiAssignable, false);
        descriptor.mMidiChannelHelper = true;
    };
    std::vector<std::optional<uint32_t>>& entries = mMidiControllers[controller];
    entries.clear();
    entries.reserve(17);
    entries.push_back(*base);
    for (uint32_t channel = 1; channel <= 16; ++channel)
    {
        const std::string name = "Channel" + std::to_string(channel) + "_" + baseName;
        const std::optional<uint32_t> id = FindParamId(name);
        if (!id || IsInternalParam(*id))
        {
            if (channel >= 2)
                CLog::GetInstance()->LogMessage("parameters", CLog::kError, "A MIDI channel VST3 param is missing: ", name);
            break;
        }
        entries.push_back(*id);
        mark(*id);
    }
    mark(*base);
}

void ParameterDescriptors::AddMpeChannelParam(const std::string& name, uint32_t channel, uint32_t controller)
{
    const std::optional<uint32_t> id = FindParamId(name);
    if (id && !IsInternalParam(*id))
        mMpe[{ channel, controller }] = *id;
}

std::optional<uint32_t> ParameterDescriptors::FindParamId(std::string_view name) const
{
    const auto found = mNameIndex.find(name);
    if (found == mNameIndex.end())
        return std::nullopt;
    return found->second;
}

std::optional<uint32_t> ParameterDescriptors::FindParamIdFromEngineParam(uint32_t engineId) const
{
    const auto found = mEngineBinding.find(engineId);
    if (found == mEngineBinding.end())
        return std::nullopt;
    return found->second;
}

std::optional<uint32_t> ParameterDescriptors::GetMidiControllerParamId(uint32_t controller, uint32_t channel) const
{
    const auto found = mMidiControllers.find(controller);
    if (found == mMidiControllers.end())
        return std::nullopt;
    const std::vector<std::optional<uint32_t>>& entries = found->second;
    if (channel < 16 && channel + 1 < entries.size())
        return entries[channel + 1];
    return entries.empty() ? std::nullopt : entries.front();
}

std::optional<uint32_t> ParameterDescriptors::GetMpeParamId(uint32_t channel, uint32_t controller) const
{
    const auto found = mMpe.find({ channel, controller });
    if (found == mMpe.end())
        return std::nullopt;
    return found->second;
}

bool ParameterDescriptors::WriteParamNamesXml(const std::string& path) const
{
    // Names come from description files and may hold any character an attribute cannot.
    const auto escaped = [](const std::string& text) {
        std::string out;
        for (const char c : text)
        {
            switch (c)
            {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c; break;
            }
        }
        return out;
    };
    std::ostringstream text;
    const auto line = [&](const ParamDescriptor& d) {
        text << "<param name=\"" << escaped(d.mName) << "\" display_name=\"" << escaped(d.mDisplayName) << "\"/>\n";
    };
    text << "<rootnode>\n<vst>\n";
    for (const ParamDescriptor& d : mTables[kVst])
        if (d.mVst3Flags != HostFlags::kMidiCCHelper)
            line(d);
    text << "</vst>\n<internal>\n";
    for (const ParamDescriptor& d : mTables[kInternal])
        line(d);
    text << "</internal>\n</rootnode>\n";
    return WriteFileAtomically(path, text.str());
}

} // namespace Orvessa::WrapperLib
