#pragma once
// The controller's per-slot records: the instrument a slot holds, its preferences, and the ids of the slot's reserved parameters, kept live and as a loading copy.

#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/ParamIds.h"
#include "wrapperlib/src/Params/Preferences.h"
#include "wrapperlib/src/Params/VstParam.h"
#include "wrapperlib/src/actions/PolyLimiter.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Steinberg::Vst {
class ParameterContainer;
}

namespace Orvessa::WrapperLib {

// The live records and the copy the preset loader's worker fills during a background load.
enum ERecordSet
{
    kLiveRecords = 0,
    kLoadingRecords = 1,
    kRecordSetCount = 2,
};

struct SlotRecord
{
    // 0: the slot holds no instrument.
    uint32_t mInstrumentId = 0;
    std::string mName;
    Preferences mPreferences;
    // Set when a reload of the slots is requested; the reload clears it.
    bool mReloadPending = false;
    // The slot's internal parameters in index order; the host-visible ones of slots 1 and 2
    // (slot 0's live in the controller's host parameter container).
    std::vector<std::unique_ptr<InternalParam>> mInternalParameters;
    std::vector<std::unique_ptr<VstParam, VstParam::Release>> mVstParameters;
    // Made by the slot's actions; null when they declare none.
    std::unique_ptr<PolyLimiter> mPolyLimiter;
};

// The parameters one host MIDI controller drives: entry 0 its own, entry n its variant for
// MIDI channel n. An entry counts only when assigned.
struct MidiControllerParamEntry
{
    uint32_t mId = 0;
    bool mAssigned = false;
};

struct MidiControllerParamList
{
    static constexpr std::size_t kEntryCount = 17;
    // By id: the first assigned entry holding `id`; otherwise the first unassigned entry.
    std::optional<std::size_t> Find(uint32_t id, bool byId) const;

    std::array<MidiControllerParamEntry, kEntryCount> mEntries {};
};

// Indexes into the reserved tables; kNoParamId marks a parameter the instrument lacks.
struct ReservedParamIds
{
    static constexpr std::size_t kMandatoryCount = 69;
    static constexpr std::size_t kReservedVstCount = 34;
    static constexpr std::size_t kReservedInternalCount = 25;
    static constexpr std::size_t kMidiControllerCount = 14;

    ReservedParamIds()
    {
        mMandatory.fill(kNoParamId);
        mVst.fill(kNoParamId);
        mInternal.fill(kNoParamId);
    }

    std::array<uint32_t, kMandatoryCount> mMandatory;
    std::array<uint32_t, kReservedVstCount> mVst;
    std::array<uint32_t, kReservedInternalCount> mInternal;
    std::array<MidiControllerParamList, kMidiControllerCount> mMidiControllers {};
};

class ParamListenerRegistry;
class InstrumentParamDescArray;

// One slot as a lookup sees it, in the record set the calling thread uses.
struct SlotData
{
    SlotRecord* mSlot = nullptr;
    Steinberg::Vst::ParameterContainer* mVstParameters = nullptr;
    ParamListenerRegistry* mRegistry = nullptr;
    uint32_t mSlotId = 0;
    bool mLoadingCopy = false;
};

// One slot as a slot query answers it: the record and host parameters of the table the
// calling thread uses, the descriptions, and whether that table is the multi preset's.
struct ParamSlotInfo
{
    SlotRecord* mSlot = nullptr;
    Steinberg::Vst::ParameterContainer* mHostParameters = nullptr;
    InstrumentParamDescArray* mDescriptors = nullptr;
    uint32_t mSlotId = 0;
    bool mMulti = false;
};

} // namespace Orvessa::WrapperLib
