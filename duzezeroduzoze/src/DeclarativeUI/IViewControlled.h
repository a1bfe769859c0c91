#pragma once
// The parameter binding of a component: an ordered list of bound parameters, each with the
// controller that reads and edits it, one of them current; the component's parameter signals and
// slots; and the listener that the controllers call back.

#include "basictools/xml_tools/xml_tools.h"
#include "duzezeroduzoze/src/DeclarativeUI/IParameterController.h"
#include "duzezeroduzoze/src/DeclarativeUI/IRegisterSignalSlotListener.h"
#include "duzezeroduzoze/src/DeclarativeUI/MidiAssignable.h"
#include "duzezeroduzoze/src/DeclarativeUI/SignalInfo.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

class ParamTooltipManager;
class SShared;
struct SParameterAttribute;

class IViewControlled : public IRegisterSignalSlotListener
{
public:
    static constexpr uint32_t kNoParamId = IParameterController::kNoParamId;

    struct ParamEntry
    {
        bool active = false;
        std::unique_ptr<IParameterController> controller;
        MidiAssignable midiAssignable;
        uint32_t paramId = kNoParamId;
    };

    struct ParamTooltipInfo
    {
        int paramId = -1;
        std::string tooltipName;
        std::string valueText;
        juce::Colour colour;
        int reserved = 0;
        std::string value;
        std::string paramName;
    };

    // Neither the generator nor the owner is owned. The owner asks this object about the
    // parameter signals and slots from now on.
    IViewControlled(IParameterControllerGenerator* generator, const std::vector<uint32_t>& paramIds,
                    SmartComponent* owner, int defaultIndex = 0);
    IViewControlled(const IViewControlled&) = delete;
    IViewControlled& operator=(const IViewControlled&) = delete;
    ~IViewControlled() override;

    bool onSmartComponentSignalRegistered(SmartComponent* component, const std::string& name) override;
    bool onSmartComponentSlotRegistered(SmartComponent* component, const std::string& name) override;

    // The parameter changed elsewhere, or the component set it asking to be told.
    virtual void UpdateViewFromModel(uint32_t paramId) = 0;
    // The position of the MIDI controller assigned to the parameter; −1 when the assignment changed.
    virtual void OnMidiControllerPosition(uint32_t paramId, float position)
    {
        static_cast<void>(paramId);
        static_cast<void>(position);
    }
    // The single-parameter reads below go through GetParameterController, so the current entry wins.
    virtual int GetEngineParamId(uint32_t paramId);
    virtual std::string GetParamName(uint32_t paramId);
    virtual std::string GetParamCurrentName(uint32_t paramId);
    virtual std::string GetParamValueText(uint32_t paramId);
    virtual const std::string& GetParamTextDesc(uint32_t paramId);
    virtual const std::vector<std::string>& GetParamItems(uint32_t paramId);
    // Asked by a controller for the component's own value text; the normalised value by default.
    virtual std::string GetCustomValueText(uint32_t paramId);
    virtual float GetParamResetValue(uint32_t paramId);
    virtual bool IsParamDiscrete(uint32_t paramId);
    virtual int GetParamNbItems(uint32_t paramId);
    // Of every active entry that has a controller, in list order.
    virtual std::vector<std::string> GetActiveParamNames();
    virtual std::vector<std::string> GetActiveParamValueTexts();
    virtual std::vector<float> GetActiveParamValues();
    virtual std::string GetTooltipParamName(uint32_t paramId);
    virtual uint32_t GetTooltipParamId() { return kNoParamId; }
    virtual void CollectParameterInfo(std::vector<ParamTooltipInfo>& info);
    virtual void CollectParameterDescription(std::vector<ParamTooltipInfo>& info);
    // After entry `index` was rebound.
    virtual void OnParamIdChanged(int index, uint32_t paramId)
    {
        static_cast<void>(index);
        static_cast<void>(paramId);
    }
    virtual void SetActiveParamsValue(bool notify, float normalised);
    virtual void SetActiveParamsData(SParamDataSpan data, bool notify);
    virtual void SetParamValue(uint32_t paramId, bool notify, float normalised);
    virtual void SetParamData(uint32_t paramId, SParamDataSpan data, bool notify);
    // The text in a zero-filled buffer of the parameter's data size, cut to that size.
    virtual void SetParamText(uint32_t paramId, const std::string& text, bool notify);
    virtual void SetParamItemIndex(uint32_t paramId, int index, bool notify);
    // Every entry with a controller, active or not.
    virtual void ResetAllParams(bool notify);

    // Appends one entry per id; the first bound one is active. Throws without a generator or ids.
    void Init(const std::vector<uint32_t>& paramIds, int defaultIndex = 0);
    // The current entry's controller while one is current, else the first entry with the id (the
    // first entry for −1); throws when there is none.
    IParameterController& GetParameterController(uint32_t paramId);
    // −1, logged, for an index outside the list.
    uint32_t GetParamIdFromIdx(int index) const;
    // −1, logged, for an id no entry has.
    int GetParamIdxFromId(uint32_t paramId) const;
    // Makes entry `index` the only active and the current one; an index outside the list is
    // logged and the last entry taken.
    void SwitchParam(int index);
    void SetParamActive(int index, int value);
    MidiAssignable& GetMidiAssignable(uint32_t paramId);
    void CheckParamIsDiscrete(uint32_t paramId);
    void CheckDiscreteValueCount(uint32_t paramId, int expectedCount);
    void SetParamIdAt(int index, uint32_t paramId, bool refresh);
    void OffsetParamIds(int32_t delta);
    void OffsetParamIdsBy(const std::function<int32_t(int index)>& deltaOf);
    void RefreshAllParams();

    // Reads the binding attributes of an already constructed component's element; with `rebind`
    // the element's parameter list replaces the constructor's.
    static void InitFromNode(const XmlNode* element, const std::string& componentName, SShared& shared,
                             const SParameterAttribute& attributes, IViewControlled& view, bool rebind);
    static void SetupParamTooltip(SmartComponent& component, IViewControlled& view, ParamTooltipManager* manager,
                                  const SParameterAttribute& attributes);

    int GetCurrentIndex() const noexcept { return mCurrentIndex; }
    const std::vector<ParamEntry>& GetEntries() const noexcept { return mEntries; }
    bool HasController() const noexcept { return mHasController; }
    IParameterController* GetMacroController() const noexcept { return mMacroController.get(); }
    SmartComponent* GetOwner() const noexcept { return mOwner; }
    bool IsTooltipEnabled() const noexcept { return mTooltipEnabled; }
    bool IsTooltipPopup() const noexcept { return mTooltipPopup; }
    bool IsTooltipShowingDescription() const noexcept { return mTooltipShowDescription; }
    const std::string& GetTooltipParamNameAttribute() const noexcept { return mTooltipParamName; }
    juce::Colour GetTooltipColour() const noexcept { return mTooltipColour; }

protected:
    // Created when something connects to them; the subclass decides when to emit.
    std::unique_ptr<Signal<void(double)>> mParameterValueChanged;
    std::unique_ptr<Signal<void(int, float)>> mParameterValueChangedWithParamId;
    std::unique_ptr<Signal<void(int)>> mDiscreteParameterValueChanged;

private:
    std::string OwnerName() const;
    void UpdateHasController();
    void BindEntry(ParamEntry& entry, uint32_t paramId);
    // One edit gesture around a value set from a slot, for every active entry.
    void SetActiveParamsValueInGesture(float normalised);

    int mCurrentIndex = -1;
    std::vector<ParamEntry> mEntries;
    std::unique_ptr<IParameterController> mMacroController;
    std::string mTooltipParamName;
    bool mTooltipEnabled = true;
    bool mTooltipPopup = false;
    bool mTooltipShowDescription = true;
    bool mHasController = false;
    juce::Colour mTooltipColour { 0x00FFFFFFu };
    IParameterControllerGenerator* mGenerator;
    SmartComponent* mOwner;
};

// The binding that also keeps its ids in a list of its own, indexed like the entries.
class IViewControlledWithParamList : public IViewControlled
{
public:
    IViewControlledWithParamList(IParameterControllerGenerator* generator, const std::vector<uint32_t>& paramIds,
                                 SmartComponent* owner, int defaultIndex = 0);

    void OnParamIdChanged(int index, uint32_t paramId) override;
    // Throws for an index outside the list or an entry without controller.
    IParameterController& GetParameterControllerAt(int index);
    const std::vector<uint32_t>& GetParamIdList() const noexcept { return mParamIds; }

private:
    std::vector<uint32_t> mParamIds;
};

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
