#pragma once
// The parameter access the controller hands to the rest of the program: values and data by id,
// the slot queries, the reserved-id tables of what plays and of what a background load builds,
// and the default preset record. It reads preset files, so it stands above the preset store:
// what implements it out of line belongs to the controller library.

#include "duzezeroduzoze/src/Preset/PresetData.h"
#include "duzezeroduzoze/src/Preset/PresetVersionConverter.h"
#include "wrapperlib/src/VST3/ControllerSlots.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace Orvessa::WrapperLib {

class PolyLimiter;

class IParametersModifier
{
public:
    virtual std::optional<float> GetParamValueByName(const std::string& name) = 0;
    // -1 for no parameter or a data value.
    virtual float GetParamValue(uint32_t id) = 0;
    virtual void SetParamValue(uint32_t id, float value) = 0;
    // The bytes of a data parameter; false, with size 0 and no data, when there are none.
    virtual bool GetParamData(uint32_t id, size_t& size, const void*& data)
    {
        (void)id;
        size = 0;
        data = nullptr;
        return false;
    }
    // The same, with whether a stored preference or preset value reached the parameter.
    virtual bool GetParamData(uint32_t id, size_t& size, const void*& data, bool& touched)
    {
        (void)id;
        size = 0;
        data = nullptr;
        touched = false;
        return false;
    }
    // Reads the bank's default preset file into the default preset record; false, logged, with the
    // record untouched, when no file is chosen or it cannot be opened or read. An empty bank
    // stands for any bank of the featured list and for "Factory" in the factory folders.
    virtual bool InitDefaultPreset(const std::string& bank);
    const DuzeZeroduzOze::PresetData& GetDefaultPreset() const { return mDefaultPreset; }
    virtual DuzeZeroduzOze::VersionnedPresetConverter& GetPresetConverter()
    {
        return DuzeZeroduzOze::ProcessPresetConverter();
    }

    // Whether the editor part of a slot (0 to 2) is built; index 3 is slot 0's monitor switch.
    virtual bool IsSlotGuiVisible(uint32_t index) const = 0;
    virtual bool IsSlotLoaded(uint32_t slot) const = 0;
    virtual uint32_t GetSlotInstrumentId(uint32_t slot) const = 0;
    // 1 while the calling thread builds a multi preset in the background; else 0.
    virtual int32_t GetPresetLoadMode() const { return 0; }
    // The slot's polyphony limiter; null when there is none.
    virtual PolyLimiter* GetSlotObject(uint32_t slot) const
    {
        (void)slot;
        return nullptr;
    }
    // A slot moves between what plays and what a background load built.
    virtual void ExchangeSlot(uint32_t slot, bool doIt) { SwapSlotParamTables(slot, doIt); }
    virtual void PreviewModeChanged() {}

    // Exchanges one slot's reserved rows between the live and the loading tables when `doIt`.
    void SwapSlotParamTables(uint32_t slot, bool doIt)
    {
        if (doIt && slot < kSlotCount)
            std::swap(mReservedIds[kLiveRecords][slot], mReservedIds[kLoadingRecords][slot]);
    }

protected:
    // Never destroyed through this face: its owner is reference counted.
    IParametersModifier() = default;
    IParametersModifier(const IParametersModifier&) = delete;
    IParametersModifier& operator=(const IParametersModifier&) = delete;
    ~IParametersModifier() = default;

    std::array<std::array<ReservedParamIds, kSlotCount>, kRecordSetCount> mReservedIds;
    DuzeZeroduzOze::PresetData mDefaultPreset;
};

} // namespace Orvessa::WrapperLib
