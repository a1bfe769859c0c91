#pragma once
// One component's handle on one plug-in parameter, and the generator that hands such handles out
// by parameter id: the contract every parameter model behind the editor keeps.

#include "basictools/math/mapping/PotardMappingValue.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Orvessa::DuzeZeroduzOze {

class IPresetManager;

namespace DeclarativeUI {
class IViewControlled;
class MidiAssignable;
class SmartComponent;
} // namespace DeclarativeUI

// The bytes of a data value: the first byte and their count.
struct SParamDataSpan
{
    const void* mData = nullptr;
    uint32_t mSize = 0;
};

class IParameterController
{
public:
    static constexpr uint32_t kNoParamId = 0xFFFFFFFFu;

    IParameterController(uint32_t paramId, DeclarativeUI::IViewControlled* listener) noexcept
        : mParamId(paramId), mListener(listener)
    {
    }
    IParameterController(const IParameterController&) = delete;
    IParameterController& operator=(const IParameterController&) = delete;
    // Releases what the controller registered with the parameter model.
    virtual ~IParameterController() = default;

    // Normalised (0 to 1) unless the name says plain; 0 for a data parameter.
    virtual float GetValue() const = 0;
    virtual SParamDataSpan GetData() const = 0;
    // The data up to its first zero byte.
    virtual std::string GetDataAsString() const = 0;
    virtual bool IsValid() const = 0;
    virtual bool IsDiscrete() const = 0;
    // 0 without an item list.
    virtual int GetNbItems() const = 0;
    // Within 0 … items − 1; 0 without items.
    virtual int GetItemIndex() const = 0;
    // The item index when discrete, else the mapped value.
    virtual float GetPlainValue() const = 0;
    virtual bool IsResetable() const = 0;
    virtual float GetResetValue() const = 0;
    // −1 when the parameter drives nothing in the engine.
    virtual int GetEngineParamId() const = 0;
    virtual const std::string& GetName() const = 0;
    // The name may change at run time; GetName keeps the defined one.
    virtual std::string GetCurrentName() const = 0;
    virtual std::string GetMidiPrefixName() const = 0;
    // May ask the listener's GetCustomValueText.
    virtual std::string GetValueText() const = 0;
    virtual const std::string& GetTextDesc() const = 0;
    virtual const std::string& GetUnit() const = 0;
    // Empty when there are no items.
    virtual const std::vector<std::string>& GetTextArray() const = 0;
    virtual const MappingTools::PotardMappingValue& GetMapping() const = 0;
    virtual bool IsMidiAssignable() const = 0;
    virtual bool IsMappable() const = 0;
    virtual bool IsMacroAssignable() const = 0;
    virtual bool IsParamTransferTarget() const = 0;
    virtual bool AffectsPreset() const = 0;
    virtual bool IsBypass() const = 0;
    virtual bool IsData() const = 0;
    virtual std::size_t GetDataSize() const = 0;
    virtual bool IsAudioSamplePath() const = 0;
    virtual bool IsAudioSampleObject() const = 0;
    // The host's edit gesture.
    virtual bool BeginEdit() = 0;
    virtual bool EndEdit() = 0;
    // True when the click was taken as a MIDI-learn or macro-assignment selection.
    virtual bool SelectForAssignment(bool unselect, bool switchLearnMode) = 0;
    // With notifySelf the listener's UpdateViewFromModel follows.
    virtual void SetDataFromGui(SParamDataSpan data, bool notifySelf) = 0;
    virtual void SetValueFromGui(float normalised, bool notifySelf) = 0;
    virtual bool IsSelectedForMidiAssignment() const = 0;
    virtual void ClearMidiAssignmentSelection() = 0;
    virtual bool IsControllerBusy() const = 0;
    virtual bool IsLocalPresetLoading() const = 0;

    uint32_t GetParamId() const noexcept { return mParamId; }
    DeclarativeUI::MidiAssignable* GetMidiAssignable() const noexcept { return mMidiAssignable; }
    DeclarativeUI::IViewControlled* GetListener() const noexcept { return mListener; }
    // The entry's MIDI-learn state attaches itself; not owned.
    void SetMidiAssignable(DeclarativeUI::MidiAssignable* state) noexcept { mMidiAssignable = state; }

protected:
    // Only the generator that made the controller rebinds it.
    void SetParamId(uint32_t paramId) noexcept { mParamId = paramId; }

private:
    uint32_t mParamId;
    DeclarativeUI::MidiAssignable* mMidiAssignable = nullptr;
    DeclarativeUI::IViewControlled* mListener;
};

namespace DeclarativeUI {

class IParameterControllerGenerator
{
public:
    virtual ~IParameterControllerGenerator() = default;
    // A new controller bound to paramId; the caller owns it. owner and listener may be null.
    virtual IParameterController* GetParameterController(uint32_t paramId, SmartComponent* owner,
                                                         IViewControlled* listener) = 0;
    // Rebinds a controller this generator made, keeping the object, its listener and its
    // MIDI-learn state; kNoParamId unbinds it before it is discarded.
    virtual void ChangeParameterControllerId(IParameterController* controller, uint32_t newId) = 0;
    virtual void DumpParameters(bool includeMidiCcHelpers) { static_cast<void>(includeMidiCcHelpers); }
    virtual IPresetManager* GetPresetManager() = 0;
};

} // namespace DeclarativeUI
} // namespace Orvessa::DuzeZeroduzOze
