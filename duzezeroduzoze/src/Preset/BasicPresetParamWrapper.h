#pragma once
// The preset parameter wrapper of a manager without controller: its parameters are the entries
// of one process-wide table by parameter id, it selects nothing and converts nothing.

#include "duzezeroduzoze/src/Preset/IPresetParamWrapper.h"

#include <map>
#include <mutex>
#include <optional>

namespace Orvessa::DuzeZeroduzOze {

struct SBasicParam
{
    std::string mName;
    std::string mDisplayName;
    int mMappedSlot = 0;
    float mValue = 0.0f;
    // Set for a data parameter.
    std::optional<std::string> mData;
};

// The parameters the editor checker builds against, by id.
class BasicParamTable
{
public:
    static BasicParamTable& Get();
    void Set(uint32_t paramId, SBasicParam param);
    std::optional<SBasicParam> Find(uint32_t paramId) const;
    std::vector<uint32_t> Ids() const;
    void Clear();

private:
    mutable std::mutex mMutex;
    std::map<uint32_t, SBasicParam> mParams;
};

class BasicPresetParamWrapper : public IPresetParamWrapper
{
public:
    void ClearParamSelection() override {}
    void SelectStateParams() override {}
    void SelectPresetParams() override {}
    void SelectParamsForSaving() override {}
    void SelectParamsForLoading() override {}
    void SelectProcessorParams() override {}

    void RemoveUnselectedValues(PresetData&, int, int) override {}
    void ConvertStoredValue(PresetData&, uint32_t, int) override {}
    bool RunPresetConverter(PresetData&, int, int) override { return false; }
    void ApplyStoredValue(PresetData& preset, uint32_t paramId, int layout) override;
    void StoreParamValue(PresetData& preset, uint32_t paramId, int layout) override;
    std::string GetParamDisplayNameById(uint32_t paramId) override;
    std::string GetParamNameById(uint32_t paramId) override;
    int GetParamMappedSlot(uint32_t paramId) override;
    std::vector<uint32_t> GetSlotParamIds(int slot, int layout) override;
    bool ApplyPresetToSlot(PresetData& preset, int slot, int layout) override;
    std::string GetInstrumentVersion(int32_t instrumentId) override;
};

} // namespace Orvessa::DuzeZeroduzOze
