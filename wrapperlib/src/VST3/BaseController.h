#pragma once
// The one object per plug-in instance that the host talks to: component, audio processor and
// edit controller at once, owner of the instrument slots' records, parameters and managers.

#include "wrapperlib/src/VST3/BaseControllerInitFirst.h"
#include "wrapperlib/src/VST3/ControllerSlots.h"

#include "platform/nks/NKSPlugin.h"
#include "platform/vst3/SingleComponentEffect.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace Steinberg {
class IPlugView;
}

namespace Orvessa::WrapperLib {

class IParamListener;
class ParamListenerRegistry;

class BaseController : public BaseControllerInitFirst,
                       public Steinberg::Vst::SingleComponentEffect,
                       public Steinberg::Vst::IMidiMapping,
                       public nks::INKS1Plugin,
                       public nks::INKSMetadataPlugin
{
public:
    // The product name comes from the file that holds this code.
    BaseController();
    // The same for a module file named `modulePath`, as a host would load it.
    explicit BaseController(const std::string& modulePath);
    ~BaseController() override;

    // Finds the product's description files from its name; called again by description reloads.
    virtual void InitResources(const std::string& productName);
    bool IsAAXWrapper() const;

    // IMidiMapping.
    Steinberg::tresult PLUGIN_API getMidiControllerAssignment(Steinberg::int32 busIndex, Steinberg::int16 channel,
                                                              Steinberg::Vst::CtrlNumber midiControllerNumber,
                                                              Steinberg::Vst::ParamID& id) override;
    // NKS plug-in interfaces.
    bool PLUGIN_API AnswerNKSHostQuery(Steinberg::int32 query, Steinberg::int32 value, Steinberg::int32& answer) override;
    Steinberg::int32 PLUGIN_API GetNKSMetadata(Steinberg::IBStream* stream) override;

    // Resolved description files; empty when not found.
    const std::string& GetParamXmlPath() const { return mParamXML; }
    const std::string& GetActionsXmlPath() const { return mActionsXML; }
    const std::string& GetControllersMidiPath() const { return mControllersMidiFile; }
    const std::string& GetGuiXmlPath() const { return mGUIXML; }
    const std::string& GetAccessibilityStatePath() const { return mAccessibilityStatePath; }
    const std::string& GetHostName() const { return mHostName; }

    SlotRecord& GetSlotRecord(ERecordSet set, uint32_t slot) { return mSlots[set][slot]; }
    ReservedParamIds& GetReservedIds(ERecordSet set, uint32_t slot) { return mReservedIds[set][slot]; }
    ParamListenerRegistry& GetListenerRegistry() { return *mListenerRegistry; }
    Steinberg::Vst::ParameterContainer& GetHostParameters(ERecordSet set) { return mHostParameters[set]; }

    // Parameter lookups. The preset loader's worker sees the loading copy while a background
    // load runs; every other thread sees the live records.
    int32_t GetLoaderMode() const;
    // `slot` 0 to 2.
    SlotData GetSlotData(uint32_t slot);
    // Null, logged, when the slot has no such parameter.
    BaseParameter* GetParamInterfaceFromId(uint32_t id, const SlotData& slotData);
    // Null for kNoParamId and for an id of no slot (logged).
    BaseParameter* GetParamObject(uint32_t id);
    // Throws std::out_of_range "ParamInterface <id> not found".
    ParamInterface* GetParamInterface(uint32_t id);
    const ParamInterface* GetParamInterfaceConst(uint32_t id);
    // Registers `listener` for the id (once); the parameter and whether this call registered.
    std::pair<ParamInterface*, bool> AddParamListener(uint32_t id, IParamListener* listener);

    std::optional<uint32_t> GetMandatoryParamId(uint32_t index, uint32_t slot) const;
    std::optional<uint32_t> GetReservedVstParamId(uint32_t index, uint32_t slot) const;
    std::optional<uint32_t> GetReservedInternalParamId(uint32_t index, uint32_t slot) const;
    bool HasReservedInternalParam(uint32_t index, uint32_t slot) const;
    bool HasReservedVstParam(uint32_t index, uint32_t slot) const;
    // Null when the instrument has no such parameter.
    ParamInterface* GetMandatoryParamInterface(uint32_t index, uint32_t slot);
    // Throw std::out_of_range naming the parameter when the instrument has none.
    ParamInterface* GetReservedInternalParamInterface(uint32_t index, uint32_t slot);
    ParamInterface* GetReservedVstParamInterface(uint32_t index, uint32_t slot);
    void AddMandatoryParamListener(uint32_t index, uint32_t slot, IParamListener* listener);
    void RemoveMandatoryParamListener(uint32_t index, uint32_t slot, IParamListener* listener);
    void AddReservedInternalParamListener(uint32_t index, uint32_t slot, IParamListener* listener);
    void RemoveReservedInternalParamListener(uint32_t index, uint32_t slot, IParamListener* listener);
    // A host-visible parameter's discrete flag, item count and name; false when there is none.
    bool GetParamInfo(uint32_t id, bool& flag, uint32_t& itemCount, std::string& name);

    // Values: -1 for no parameter or a data value.
    float GetParamValue(uint32_t id);
    // The bytes of an internal data parameter; false, with size 0 and no data, for anything else.
    bool GetParamData(uint32_t id, size_t& size, const void*& data);

    // The editor view the host holds; terminate resets it.
    void SetPlugView(Steinberg::IPlugView* view) { mPlugView = view; }

    OBJ_METHODS(BaseController, Steinberg::Vst::SingleComponentEffect)
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    REFCOUNT_METHODS(Steinberg::Vst::SingleComponentEffect)

protected:
    ERecordSet ChosenRecordSet() const;
    enum EReservedTable
    {
        kMandatoryTable,
        kReservedVstTable,
        kReservedInternalTable,
    };
    std::optional<uint32_t> ReservedId(EReservedTable table, uint32_t index, uint32_t slot) const;
    ParamInterface* ReservedInterface(EReservedTable table, uint32_t index, uint32_t slot);

    std::unique_ptr<ParamListenerRegistry> mListenerRegistry;
    std::string mParamXML;
    std::string mActionsXML;
    std::string mControllersMidiFile;
    std::string mGUIXML;
    std::string mAccessibilityStatePath;

    Steinberg::IPlugView* mPlugView = nullptr;
    std::array<std::array<SlotRecord, kSlotCount>, kRecordSetCount> mSlots;
    std::array<std::array<ReservedParamIds, kSlotCount>, kRecordSetCount> mReservedIds;
    // The host-visible parameters of slot 0 besides the SDK's own container, live and loading.
    std::array<Steinberg::Vst::ParameterContainer, kRecordSetCount> mHostParameters;

    std::string mHostName;
    int32_t mHostFamily = 0;
    uint32_t mInstrumentId = 0;
    uint32_t mPanicParamId = 0xFFFFFFFFu;

    bool mProcessingMayStart = true;
    bool mEngineBusy = false;
    bool mSampleRateSupported = true;
    float mLowestSampleRate = 44100.0f;
    float mHighestSampleRate = 384000.0f;
};

} // namespace Orvessa::WrapperLib
