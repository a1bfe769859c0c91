#pragma once
// The bridge between a controller's parameters and preset records: which parameters a slot has
// under the current selection of kinds, how their values are written into a preset and applied
// from one (older values converted on the way), and their names and instrument versions.

#include "duzezeroduzoze/src/Preset/IPresetParamWrapper.h"
#include "duzezeroduzoze/src/Preset/PresetVersionConverter.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/ParamDescriptor.h"

#include <cstdint>

namespace Orvessa::DuzeZeroduzOze {

// What the wrapper needs of the controller.
class IPresetParamHost
{
public:
    virtual ~IPresetParamHost() = default;
    // The instrument of a slot in the single (0) or multi (1) layout; 0 for an empty slot.
    virtual int32_t GetSlotInstrumentId(int slot, int layout) const = 0;
    virtual uint32_t GetSlotCount() const { return WrapperLib::kSlotCount; }
    // The parameter object of an id in the slot's current parameter set; null when there is none.
    virtual WrapperLib::BaseParameter* FindParameter(uint32_t id) = 0;
    // An edit that reaches the parameter, its listeners and the host.
    virtual void PushParamValue(uint32_t id, WrapperLib::ParamValue&& value) = 0;
    // Whether the user changed the macro mapping (values of flag 0x8000 are saved only then).
    virtual bool IsMacroMappingUserChanged() const { return false; }
    virtual VersionnedPresetConverter& GetPresetConverter();
};

class PresetParamWrapper : public IPresetParamWrapper
{
public:
    static constexpr int kMultiLayout = 1;
    static constexpr int kApplyThroughController = 2;

    explicit PresetParamWrapper(IPresetParamHost& host);

    void ClearParamSelection() override { mMask = 0; }
    void SelectStateParams() override { Select(1, WrapperLib::ParamFlags::kSavedInState); }
    void SelectPresetParams() override { Select(4, WrapperLib::ParamFlags::kSavedInPreset); }
    void SelectParamsForSaving() override { Select(4, WrapperLib::ParamFlags::kSavedInPreset); }
    void SelectParamsForLoading() override { Select(2, WrapperLib::ParamFlags::kSavedInPreset); }
    void SelectProcessorParams() override { Select(2, WrapperLib::ParamFlags::kMidiAssignable); }

    void RemoveUnselectedValues(PresetData& preset, int slot, int layout) override;
    void ConvertStoredValue(PresetData& preset, uint32_t paramId, int layout) override;
    bool RunPresetConverter(PresetData& preset, int slot, int layout) override;
    void ApplyStoredValue(PresetData& preset, uint32_t paramId, int layout) override;
    void StoreParamValue(PresetData& preset, uint32_t paramId, int layout) override;
    std::string GetParamDisplayNameById(uint32_t paramId) override;
    std::string GetParamNameById(uint32_t paramId) override;
    int GetParamMappedSlot(uint32_t paramId) override;
    std::vector<uint32_t> GetSlotParamIds(int slot, int layout) override;
    bool ApplyPresetToSlot(PresetData& preset, int slot, int layout) override;
    std::string GetInstrumentVersion(int32_t instrumentId) override;

    uint32_t GetSelectionMask() const { return mMask; }
    int GetApplyMode() const { return mApplyMode; }

private:
    void Select(int applyMode, uint64_t mask)
    {
        mApplyMode = applyMode;
        mMask = static_cast<uint32_t>(mask);
    }
    bool IsSelected(const WrapperLib::ParamDescriptor& descriptor) const;
    // The descriptor of an id by the slot's instrument in the layout; the fallback one, logged,
    // for a slot past the count.
    const WrapperLib::ParamDescriptor& DescriptorOf(uint32_t id, int layout) const;
    // The descriptor for the name lookups: the single layout; the fallback one past the slots.
    const WrapperLib::ParamDescriptor& NamedDescriptorOf(uint32_t id) const;
    std::vector<int> SlotList(int slot, int layout) const;

    IPresetParamHost& mHost;
    // The descriptor flag bits a parameter must all have (19 bits); 0 selects nothing.
    uint32_t mMask = 0;
    int mApplyMode = 4;
};

// The key of a parameter in a preset: its name, after "_Slot<n>_" for slots 1 and 2.
std::string PresetStorageKey(int slot, const std::string& name);

} // namespace Orvessa::DuzeZeroduzOze
