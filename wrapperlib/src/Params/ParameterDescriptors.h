#pragma once
// The parameter descriptions of one instrument: the host-visible (VST) and internal descriptor
// tables, whose positions are the indexes of parameter ids, the name index, the item lists and
// table mappings they refer to, the MIDI controller tables, the engine binding and the lists
// that the preset system and the engine hosting walk.

#include "basictools/math/mapping/IPotardMappingCustom.h"
#include "wrapperlib/src/Macros/ArithmeticExpression.h"
#include "wrapperlib/src/OrvessaProcessor/ItemList.h"
#include "wrapperlib/src/Params/ParamDescriptor.h"

#include <tsl/robin_map.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Orvessa::WrapperLib {

class ParameterDescriptors
{
public:
    enum ETable
    {
        kVst = 0,
        kInternal = 1,
    };
    // The engine lists, by value kind of the descriptor.
    enum EEngineList
    {
        kInternalFloat = 0,
        kInternalData = 1,
        kVstList = 2,
    };
    // Reserved entries the loader adds to every instrument.
    static constexpr uint32_t kReservedVstCount = 94;
    static constexpr uint32_t kReservedInternalCount = 63;

    ParameterDescriptors();
    ~ParameterDescriptors();
    ParameterDescriptors(const ParameterDescriptors&) = delete;
    ParameterDescriptors& operator=(const ParameterDescriptors&) = delete;

    // Reserves both tables; from then on a table refuses to grow past its reservation.
    void Reserve(std::size_t vstCount, std::size_t internalCount);
    // Registers the name, appends the descriptor and files it in the lists its flags select.
    // Throws CException "<name>: duplicate parameter name." (nothing appended) or when the
    // table's reservation is full.
    void AddDescriptor(ETable table, const ParamDescriptor& descriptor, uint32_t id);
    void AddDescriptor(ETable table, ParamDescriptor&& descriptor, uint32_t id);
    void AddParamName(const std::string& name, uint32_t id);

    // A new empty list (automatic values), kept alive as long as the descriptions.
    ItemList* AddItemList();
    // Takes `mapping` over under `name`. A second mapping under the same name throws CException
    // "Custom mapping '<name>' already defined".
    void AddCustomMapping(const std::string& name, std::unique_ptr<MappingTools::IPotardMappingCustom> mapping);
    const MappingTools::IPotardMappingCustom* GetCustomMapping(std::string_view name) const;

    // The descriptor of a VST or internal id; out of range: the fallback descriptor, logged.
    const ParamDescriptor& GetDescriptor(uint32_t id) const;
    // The same for changing it; an id out of range throws.
    ParamDescriptor& GetDescriptorForOrvessaMandatoryParameter(uint32_t id);
    const ParamDescriptor& GetFallbackDescriptor() const { return mFallback; }
    bool IsInRange(uint32_t id) const;
    // One of the parameters the loader adds by itself.
    bool IsReservedParam(uint32_t id) const;

    // Binds a parameter to its engine parameter (and a second one); false, logged, out of range.
    bool SetDescriptorPlugInsBinding(uint32_t id, std::optional<uint32_t> secondEngineId, uint32_t engineId);
    bool SetShouldBeSentToEngine(uint32_t id, bool send);

    // The controller's VST parameter and its per-channel variants "Channel<n>_<name>".
    void AddMidiChannelParams(const std::string& baseName, uint32_t controller);
    void AddMpeChannelParam(const std::string& name, uint32_t channel, uint32_t controller);

    std::optional<uint32_t> FindParamId(std::string_view name) const;
    // The parameter id (slot 0) bound to an engine parameter.
    std::optional<uint32_t> FindParamIdFromEngineParam(uint32_t engineId) const;
    // Entry channel + 1 of the controller's table when it has one, else entry 0; channel 17
    // gives entry 0.
    std::optional<uint32_t> GetMidiControllerParamId(uint32_t controller, uint32_t channel) const;
    std::optional<uint32_t> GetMpeParamId(uint32_t channel, uint32_t controller) const;

    const std::vector<ParamDescriptor>& VstDescriptors() const { return mTables[kVst]; }
    // Clears `flag` on every host-visible descriptor.
    void ClearVstFlag(uint64_t flag)
    {
        for (ParamDescriptor& descriptor : mTables[kVst])
            descriptor.Set(flag, false);
    }
    const std::vector<ParamDescriptor>& InternalDescriptors() const { return mTables[kInternal]; }
    uint32_t VstCount() const { return static_cast<uint32_t>(mTables[kVst].size()); }
    uint32_t InternalCount() const { return static_cast<uint32_t>(mTables[kInternal].size()); }

    // Lists filled by AddDescriptor, of parameter ids (bit 31 for internal).
    const std::vector<uint32_t>& MappingList() const { return mMappingList; }
    const std::vector<uint32_t>& PreferencesList() const { return mPreferencesList; }
    const std::vector<uint32_t>& VersionedList() const { return mVersionedList; }
    const std::vector<uint32_t>& StateOnlyList() const { return mStateOnlyList; }
    const std::vector<uint32_t>& UnsavedList() const { return mUnsavedList; }
    const std::vector<uint32_t>& OptimizeLoadList() const { return mOptimizeLoadList; }
    const std::vector<uint32_t>& EngineListenerList() const { return mEngineListenerList; }
    // Indexes (without bit 31) of an engine list: the first vector holds what the host state
    // carries, the second what presets carry.
    const std::vector<uint32_t>& EngineList(EEngineList list, bool presetVector) const
    {
        return mEngineLists[list][presetVector ? 1 : 0];
    }
    const std::set<uint32_t>& StreamSet() const { return mStreams; }

    // Document version and generated-version string of the description.
    void SetVersion(int8_t major, int8_t minor, int8_t bugfix) { mVersion = { major, minor, bugfix }; }
    std::array<int8_t, 3> GetVersion() const { return mVersion; }
    void SetGeneratedVersion(std::string text) { mGeneratedVersion = std::move(text); }
    const std::string& GetGeneratedVersion() const { return mGeneratedVersion; }

    // VST index of the first of the 2,080 MIDI CC helper parameters; kNoParamId until a
    // full-mode read sets it.
    uint32_t GetFirstMidiHelper() const { return mFirstMidiHelper; }
    void SetFirstMidiHelper(uint32_t index) { mFirstMidiHelper = index; }

    // "_ParamNames.xml": every parameter's name and display name, MIDI CC helpers left out.
    bool WriteParamNamesXml(const std::string& path) const;

private:
    void File(uint32_t id, const ParamDescriptor& descriptor);
    ParamDescriptor& Append(ETable table, ParamDescriptor&& descriptor, uint32_t id);
    // Null, logged, for an id outside its table.
    ParamDescriptor* Find(uint32_t id, const char* function);

    std::array<std::vector<ParamDescriptor>, 2> mTables;
    std::array<std::size_t, 2> mReserved { 0, 0 };
    std::map<uint32_t, std::vector<std::optional<uint32_t>>> mMidiControllers;
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> mMpe;
    std::vector<uint32_t> mMappingList;
    std::vector<uint32_t> mPreferencesList;
    std::vector<uint32_t> mVersionedList;
    std::vector<uint32_t> mStateOnlyList;
    std::vector<uint32_t> mUnsavedList;
    std::vector<uint32_t> mOptimizeLoadList;
    std::vector<uint32_t> mEngineListenerList;
    std::array<std::array<std::vector<uint32_t>, 2>, 3> mEngineLists;
    std::set<uint32_t> mStreams;
    // Pointers to the lists are handed out, so each list keeps its own allocation.
    std::vector<std::unique_ptr<ItemList>> mItemLists;
    std::map<std::string, std::unique_ptr<MappingTools::IPotardMappingCustom>, std::less<>> mCustomMappings;
    ParamDescriptor mFallback;
    uint32_t mFirstMidiHelper = kNoParamId;
    tsl::robin_map<std::string, uint32_t, TransparentStringHash, std::equal_to<>> mNameIndex;
    std::map<uint32_t, uint32_t> mEngineBinding;
    std::array<int8_t, 3> mVersion { 0, 0, 0 };
    std::string mGeneratedVersion;
};

} // namespace Orvessa::WrapperLib
