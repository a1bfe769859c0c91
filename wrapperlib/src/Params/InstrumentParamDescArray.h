#pragma once
// The process-wide map from instrument id to that instrument's parameter descriptions, shared by
// every plug-in instance and slot that plays the instrument, and the lookups over it.

#include "basictools/Singleton.h"
#include "wrapperlib/src/Params/InstrumentRegistry.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Orvessa::WrapperLib {

class InstrumentParamDescArray : public CSingleton<InstrumentParamDescArray>
{
public:
    ~InstrumentParamDescArray() override;

    // Creates an empty set for the id when there is none.
    ParameterDescriptors& AddInstrument(uint32_t instrumentId);
    // Throws std::out_of_range "unordered_map::at: key not found" for an unknown id.
    ParameterDescriptors& GetDescriptors(uint32_t instrumentId);
    // Null for instrument 0 or an unknown one.
    ParameterDescriptors* GetDescriptorsIfAny(uint32_t instrumentId);
    // The descriptor of an id, or the not-found descriptor for an unknown instrument.
    const ParamDescriptor& GetDescriptor(uint32_t instrumentId, uint32_t id);
    // Forgets an instrument; for tests that read descriptions again.
    void RemoveInstrument(uint32_t instrumentId);

private:
    friend class CSingleton<InstrumentParamDescArray>;
    InstrumentParamDescArray();

    // Reads of different instruments' descriptions may run on different threads.
    std::mutex mMutex;
    std::unordered_map<uint32_t, std::unique_ptr<ParameterDescriptors>> mInstruments;
    ParamDescriptor mNotFound;
};

uint32_t GetVstParamCount(uint32_t instrumentId);
uint32_t GetInternalParamCount(uint32_t instrumentId);
std::optional<uint32_t> GetParamIdByName(uint32_t instrumentId, std::string_view name);
// As GetParamIdByName, with the slot taken from a "_Slot<n>_" prefix.
std::optional<uint32_t> GetParamId(uint32_t instrumentId, std::string_view name);
// "_Slot<n>_<name>" for slots 1 and 2, the name for slot 0.
std::string MakeSlotParamName(uint32_t slot, const std::string& name);
// The parameter id (in the given slot) bound to an engine parameter of the instrument.
std::optional<uint32_t> GetParamIdFromEngineParam(uint32_t instrumentId, uint32_t slot, uint32_t engineId);

// The controller's member that checks parameter ids against the slots in use.
class InstrumentParamDescProxy
{
public:
    InstrumentParamDescProxy(uint32_t slotCount, uint32_t mainInstrumentId);

    // Writes the slot of the id; false, logged "out of range slot id ", when it is not in use.
    bool GetSlotIdFromParamId(uint32_t id, uint32_t& slot) const;
    uint32_t SlotCount() const { return mSlotNb; }

private:
    uint32_t mSlotNb;
};

} // namespace Orvessa::WrapperLib
