#pragma once
// The bridge between a set of parameters and preset records: which parameters a slot has, how
// their values are written into a preset and applied from one, and their names and versions.

#include "duzezeroduzoze/src/Preset/PresetData.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Orvessa::DuzeZeroduzOze {

class IPresetParamWrapper
{
public:
    virtual ~IPresetParamWrapper() = default;

    // Selections of parameter kinds for the operations below.
    virtual void ClearParamSelection() = 0;
    virtual void SelectStateParams() = 0;
    virtual void SelectPresetParams() = 0;
    virtual void SelectParamsForSaving() = 0;
    virtual void SelectParamsForLoading() = 0;
    virtual void SelectProcessorParams() = 0;

    virtual void RemoveUnselectedValues(PresetData& preset, int slot, int layout) = 0;
    virtual void ConvertStoredValue(PresetData& preset, uint32_t paramId, int layout) = 0;
    virtual bool RunPresetConverter(PresetData& preset, int slot, int layout) = 0;
    virtual void ApplyStoredValue(PresetData& preset, uint32_t paramId, int layout) = 0;
    virtual void StoreParamValue(PresetData& preset, uint32_t paramId, int layout) = 0;
    virtual std::string GetParamDisplayNameById(uint32_t paramId) = 0;
    virtual std::string GetParamNameById(uint32_t paramId) = 0;
    virtual int GetParamMappedSlot(uint32_t paramId) = 0;
    virtual std::vector<uint32_t> GetSlotParamIds(int slot, int layout) = 0;
    virtual bool ApplyPresetToSlot(PresetData& preset, int slot, int layout) = 0;
    // The version text of an instrument as the running code knows it; empty when unknown.
    virtual std::string GetInstrumentVersion(int32_t instrumentId) = 0;
};

} // namespace Orvessa::DuzeZeroduzOze
