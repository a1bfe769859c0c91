#include "duzezeroduzoze/src/DeclarativeUI/IViewControlled.h"

#include "basictools/CException.h"
#include "basictools/logging/LogText.h"
#include "duzezeroduzoze/src/DeclarativeUI/ParamTooltipManager.h"
#include "duzezeroduzoze/src/DeclarativeUI/ParametersAttributes.h"
#include "duzezeroduzoze/src/DeclarativeUI/SShared.h"
#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"
#include "duzezeroduzoze/src/OColour.h"
#include "duzezeroduzoze/src/Utils/XMLUtils.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

namespace {

void LogBadIndex(const std::string& location, int index, std::size_t size)
{
    CLog::GetInstance()->LogMessage(kGuiCategory, CLog::kError, location, "Cannot find index ", index,
                                    " on the parameter controller list (size:", size, ")");
}

} // namespace

void ParamTooltipManager::AddComponent(SmartComponent& component)
{
    if (mTable.insert(&component).second)
        component.AddListener(this);
}

IViewControlled::IViewControlled(IParameterControllerGenerator* generator, const std::vector<uint32_t>& paramIds,
                                 SmartComponent* owner, int defaultIndex)
    : mGenerator(generator), mOwner(owner)
{
    if (!paramIds.empty())
        Init(paramIds, defaultIndex);
    if (mOwner != nullptr)
        mOwner->SetSignalSlotListener(this);
}

IViewControlled::~IViewControlled()
{
    if (mOwner != nullptr && mOwner->GetSignalSlotListener() == this)
        mOwner->SetSignalSlotListener(nullptr);
    mMacroController.reset();
    mEntries.clear();
}

std::string IViewControlled::OwnerName() const
{
    return mOwner != nullptr ? mOwner->getName().toStdString() : std::string();
}

// ---- Signals and slots --------------------------------------------------------------------------

namespace {

template <typename Sig>
void OfferSignal(SmartComponent& owner, const std::string& name, std::unique_ptr<Signal<Sig>>& signal)
{
    // The registry keeps the first signal of a name, so a second request reuses it.
    if (signal == nullptr)
        signal = std::make_unique<Signal<Sig>>();
    owner.RegisterSignal(name, signal.get());
}

} // namespace

bool IViewControlled::onSmartComponentSignalRegistered(SmartComponent* component, const std::string& name)
{
    static_cast<void>(component);
    if (mOwner == nullptr)
        return false;
    if (name == "ParameterValueChanged")
        OfferSignal(*mOwner, name, mParameterValueChanged);
    else if (name == "ParameterValueChangedWithParamId")
        OfferSignal(*mOwner, name, mParameterValueChangedWithParamId);
    else if (name == "DiscreteParameterValueChanged")
        OfferSignal(*mOwner, name, mDiscreteParameterValueChanged);
    else
        return false;
    return true;
}

bool IViewControlled::onSmartComponentSlotRegistered(SmartComponent* component, const std::string& name)
{
    static_cast<void>(component);
    if (mOwner == nullptr)
        return false;
    SmartComponent& owner = *mOwner;
    if (name == "SwitchParam")
        owner.RegisterSlot<void(int)>(name, [this](int index) { SwitchParam(index); });
    else if (name == "ResetParam")
        owner.RegisterSlot<void(const std::string&)>(
            name, [this](const std::string&) { SetActiveParamsValueInGesture(GetParamResetValue(kNoParamId)); });
    else if (name == "SetParamValue")
        owner.RegisterSlot<void(double)>(
            name, [this](double value) { SetActiveParamsValueInGesture(static_cast<float>(value)); });
    else if (name == "Parameter_NotifyAll")
        owner.RegisterSlot<void()>(name, [this] {
            for (ParamEntry& entry : mEntries)
                entry.active = true;
        });
    else if (name == "Parameter_NotifyFirst")
        owner.RegisterSlot<void()>(name, [this] {
            for (std::size_t i = 0; i < mEntries.size(); ++i)
                mEntries[i].active = i == 0;
        });
    else if (name == "Parameter_NotifyIdx")
        owner.RegisterSlot<void(int, int)>(name, [this](int index, int value) { SetParamActive(index, value); });
    else if (name == "SetParamIdForIndex")
        owner.RegisterSlot<void(int, int)>(
            name, [this](int index, int id) { SetParamIdAt(index, static_cast<uint32_t>(id), true); });
    else if (name == "UnselectControllerForAssignment" || name == "SelectControllerForAssignment")
    {
        const bool unselect = name == "UnselectControllerForAssignment";
        owner.RegisterSlot<void()>(name, [this, unselect] {
            for (ParamEntry& entry : mEntries)
                if (entry.controller != nullptr)
                    entry.controller->SelectForAssignment(unselect, true);
        });
    }
    else
        return false;
    return true;
}

void IViewControlled::SetActiveParamsValueInGesture(float normalised)
{
    // A value from a slot is one whole edit: the host sees it as its own gesture.
    std::vector<IParameterController*> active;
    for (ParamEntry& entry : mEntries)
        if (entry.active && entry.controller != nullptr)
            active.push_back(entry.controller.get());
    for (IParameterController* controller : active)
        controller->BeginEdit();
    SetActiveParamsValue(true, normalised);
    for (IParameterController* controller : active)
        controller->EndEdit();
}

// ---- Reads through the controller ---------------------------------------------------------------

int IViewControlled::GetEngineParamId(uint32_t paramId)
{
    return GetParameterController(paramId).GetEngineParamId();
}

std::string IViewControlled::GetParamName(uint32_t paramId)
{
    return GetParameterController(paramId).GetName();
}

std::string IViewControlled::GetParamCurrentName(uint32_t paramId)
{
    return GetParameterController(paramId).GetCurrentName();
}

std::string IViewControlled::GetParamValueText(uint32_t paramId)
{
    return GetParameterController(paramId).GetValueText();
}

const std::string& IViewControlled::GetParamTextDesc(uint32_t paramId)
{
    return GetParameterController(paramId).GetTextDesc();
}

const std::vector<std::string>& IViewControlled::GetParamItems(uint32_t paramId)
{
    return GetParameterController(paramId).GetTextArray();
}

std::string IViewControlled::GetCustomValueText(uint32_t paramId)
{
    return std::to_string(GetParameterController(paramId).GetValue());
}

float IViewControlled::GetParamResetValue(uint32_t paramId)
{
    return GetParameterController(paramId).GetResetValue();
}

bool IViewControlled::IsParamDiscrete(uint32_t paramId)
{
    return GetParameterController(paramId).IsDiscrete();
}

int IViewControlled::GetParamNbItems(uint32_t paramId)
{
    return GetParameterController(paramId).GetNbItems();
}

namespace {

template <typename T, typename F>
std::vector<T> CollectActive(const std::vector<IViewControlled::ParamEntry>& entries, F read)
{
    std::vector<T> result;
    for (const IViewControlled::ParamEntry& entry : entries)
        if (entry.active && entry.controller != nullptr)
            result.push_back(read(*entry.controller));
    return result;
}

} // namespace

std::vector<std::string> IViewControlled::GetActiveParamNames()
{
    return CollectActive<std::string>(mEntries, [](const IParameterController& c) { return c.GetName(); });
}

std::vector<std::string> IViewControlled::GetActiveParamValueTexts()
{
    return CollectActive<std::string>(mEntries, [](const IParameterController& c) { return c.GetValueText(); });
}

std::vector<float> IViewControlled::GetActiveParamValues()
{
    return CollectActive<float>(mEntries, [](const IParameterController& c) { return c.GetValue(); });
}

std::string IViewControlled::GetTooltipParamName(uint32_t paramId)
{
    return mTooltipParamName.empty() ? GetParamCurrentName(paramId) : mTooltipParamName;
}

void IViewControlled::CollectParameterInfo(std::vector<ParamTooltipInfo>& info)
{
    info.clear();
    IParameterController& controller = GetParameterController(kNoParamId);
    info.push_back({ static_cast<int>(controller.GetParamId()), GetTooltipParamName(kNoParamId),
                     GetParamValueText(GetTooltipParamId()), mTooltipColour, 0, std::to_string(controller.GetValue()),
                     GetParamName(kNoParamId) });
}

void IViewControlled::CollectParameterDescription(std::vector<ParamTooltipInfo>& info)
{
    info.clear();
    info.push_back({ static_cast<int>(GetTooltipParamId()), GetTooltipParamName(kNoParamId),
                     GetParamTextDesc(GetTooltipParamId()), juce::Colour(0x00FFFFFFu), 0, {}, {} });
}

// ---- Edits --------------------------------------------------------------------------------------

void IViewControlled::SetActiveParamsValue(bool notify, float normalised)
{
    for (ParamEntry& entry : mEntries)
        if (entry.active && entry.controller != nullptr)
            entry.controller->SetValueFromGui(normalised, notify);
}

void IViewControlled::SetActiveParamsData(SParamDataSpan data, bool notify)
{
    for (ParamEntry& entry : mEntries)
        if (entry.active && entry.controller != nullptr)
            entry.controller->SetDataFromGui(data, notify);
}

void IViewControlled::SetParamValue(uint32_t paramId, bool notify, float normalised)
{
    GetParameterController(paramId).SetValueFromGui(normalised, notify);
}

void IViewControlled::SetParamData(uint32_t paramId, SParamDataSpan data, bool notify)
{
    GetParameterController(paramId).SetDataFromGui(data, notify);
}

void IViewControlled::SetParamText(uint32_t paramId, const std::string& text, bool notify)
{
    IParameterController& controller = GetParameterController(paramId);
    std::vector<char> buffer(controller.GetDataSize(), '\0');
    std::memcpy(buffer.data(), text.data(), std::min(text.size(), buffer.size()));
    controller.SetDataFromGui({ buffer.data(), static_cast<uint32_t>(buffer.size()) }, notify);
}

void IViewControlled::SetParamItemIndex(uint32_t paramId, int index, bool notify)
{
    const int count = GetParameterController(paramId).GetNbItems();
    const float value = count == 1 ? 0.0f : static_cast<float>(index) / static_cast<float>(count - 1);
    SetParamValue(paramId, notify, value);
}

void IViewControlled::ResetAllParams(bool notify)
{
    for (ParamEntry& entry : mEntries)
        if (entry.controller != nullptr)
            entry.controller->SetValueFromGui(entry.controller->GetResetValue(), notify);
}

// ---- The list -----------------------------------------------------------------------------------

void IViewControlled::Init(const std::vector<uint32_t>& paramIds, int defaultIndex)
{
    static_cast<void>(defaultIndex);
    if (mGenerator == nullptr)
        ORV_THROW("Init failed, ParameterController Generator is null for component " + OwnerName());
    if (paramIds.empty())
        ORV_THROW("Init failed, no param id defined for component" + OwnerName());
    bool firstBound = true;
    for (const uint32_t id : paramIds)
    {
        ParamEntry& entry = mEntries.emplace_back();
        if (id == kNoParamId)
            continue;
        entry.paramId = id;
        entry.active = firstBound;
        firstBound = false;
        entry.controller.reset(mGenerator->GetParameterController(id, mOwner, this));
    }
    UpdateHasController();
}

void IViewControlled::UpdateHasController()
{
    mHasController = std::any_of(mEntries.begin(), mEntries.end(),
                                 [](const ParamEntry& entry) { return entry.controller != nullptr; });
}

IParameterController& IViewControlled::GetParameterController(uint32_t paramId)
{
    if (mCurrentIndex != -1)
        paramId = GetParamIdFromIdx(mCurrentIndex);
    const auto found = paramId == kNoParamId
                           ? mEntries.begin()
                           : std::find_if(mEntries.begin(), mEntries.end(),
                                          [paramId](const ParamEntry& entry) { return entry.paramId == paramId; });
    if (found == mEntries.end() || found->controller == nullptr)
        ORV_THROW("An IViewControlled does not have its IParameterController param_id " + std::to_string(paramId));
    return *found->controller;
}

uint32_t IViewControlled::GetParamIdFromIdx(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= mEntries.size())
    {
        LogBadIndex(ORV_LOCATION(), index, mEntries.size());
        return kNoParamId;
    }
    return mEntries[static_cast<std::size_t>(index)].paramId;
}

int IViewControlled::GetParamIdxFromId(uint32_t paramId) const
{
    const auto found = std::find_if(mEntries.begin(), mEntries.end(),
                                    [paramId](const ParamEntry& entry) { return entry.paramId == paramId; });
    if (found == mEntries.end())
    {
        CLog::GetInstance()->LogMessage(kGuiCategory, CLog::kError, ORV_LOCATION(), "Cannot find param id ", paramId,
                                        " on the parameter controller list (size:", mEntries.size(), ")");
        return -1;
    }
    return static_cast<int>(found - mEntries.begin());
}

void IViewControlled::SwitchParam(int index)
{
    for (ParamEntry& entry : mEntries)
        entry.active = false;
    SetParamActive(index, 1);
    const int count = static_cast<int>(mEntries.size());
    if (index < 0 || index >= count)
    {
        // Past the end the current index would address no entry; the nearest one is taken.
        LogBadIndex(ORV_LOCATION(), index, mEntries.size());
        index = count == 0 ? -1 : std::clamp(index, 0, count - 1);
        if (index != -1)
            mEntries[static_cast<std::size_t>(index)].active = true;
    }
    mCurrentIndex = index;
    UpdateViewFromModel(index == -1 ? kNoParamId : mEntries[static_cast<std::size_t>(index)].paramId);
}

void IViewControlled::SetParamActive(int index, int value)
{
    if (index >= 0 && static_cast<std::size_t>(index) < mEntries.size())
        mEntries[static_cast<std::size_t>(index)].active = value > 0;
    if (mCurrentIndex == -1)
        return;
    const auto first = std::find_if(mEntries.begin(), mEntries.end(), [](const ParamEntry& entry) { return entry.active; });
    if (first == mEntries.end())
        return;
    const uint32_t id = first->paramId;
    mCurrentIndex = GetParamIdxFromId(id);
    UpdateViewFromModel(id);
}

MidiAssignable& IViewControlled::GetMidiAssignable(uint32_t paramId)
{
    if (mEntries.empty())
        ORV_THROW("Calling GetMidiAssignable on IViewControlled \"" + OwnerName() + "\" with no parameters.");
    const auto found = std::find_if(mEntries.begin(), mEntries.end(),
                                    [paramId](const ParamEntry& entry) { return entry.paramId == paramId; });
    return (found == mEntries.end() ? mEntries.front() : *found).midiAssignable;
}

void IViewControlled::CheckParamIsDiscrete(uint32_t paramId)
{
    IParameterController& controller = GetParameterController(paramId);
    if (controller.GetNbItems() == 0)
        ORV_THROW("IViewControlled - The parameter " + controller.GetName() + "(attached to "
                  + (mOwner != nullptr ? OwnerName() : std::string("None"))
                  + ") should be discrete but isn't, maybe you forgot to assign an item list for this parameter.");
}

void IViewControlled::CheckDiscreteValueCount(uint32_t paramId, int expectedCount)
{
    CheckParamIsDiscrete(paramId);
    IParameterController& controller = GetParameterController(paramId);
    if (controller.GetNbItems() != expectedCount)
        ORV_THROW("IViewControlled - The parameter " + controller.GetName() + "(attached to "
                  + (mOwner != nullptr ? OwnerName() : std::string("None")) + ") have "
                  + std::to_string(controller.GetNbItems())
                  + " discrete values but this not match to the component nb values (" + std::to_string(expectedCount)
                  + ")");
}

void IViewControlled::BindEntry(ParamEntry& entry, uint32_t paramId)
{
    entry.paramId = paramId;
    if (paramId == kNoParamId)
    {
        if (entry.controller != nullptr && mGenerator != nullptr)
            mGenerator->ChangeParameterControllerId(entry.controller.get(), kNoParamId);
        entry.controller.reset();
        return;
    }
    if (entry.controller != nullptr)
        mGenerator->ChangeParameterControllerId(entry.controller.get(), paramId);
    else if (mGenerator != nullptr)
        entry.controller.reset(mGenerator->GetParameterController(paramId, mOwner, this));
    entry.midiAssignable.RefreshAssignment(entry.controller.get());
}

void IViewControlled::SetParamIdAt(int index, uint32_t paramId, bool refresh)
{
    if (index >= 0 && static_cast<std::size_t>(index) < mEntries.size())
        BindEntry(mEntries[static_cast<std::size_t>(index)], paramId);
    UpdateHasController();
    if (!refresh)
        return;
    OnParamIdChanged(index, paramId);
    UpdateViewFromModel(paramId);
}

void IViewControlled::OffsetParamIds(int32_t delta)
{
    OffsetParamIdsBy([delta](int) { return delta; });
}

void IViewControlled::OffsetParamIdsBy(const std::function<int32_t(int index)>& deltaOf)
{
    for (std::size_t i = 0; i < mEntries.size(); ++i)
    {
        ParamEntry& entry = mEntries[i];
        if (entry.paramId == kNoParamId)
            continue;
        BindEntry(entry, entry.paramId + static_cast<uint32_t>(deltaOf(static_cast<int>(i))));
    }
    UpdateHasController();
    RefreshAllParams();
}

void IViewControlled::RefreshAllParams()
{
    std::set<uint32_t> bound;
    for (std::size_t i = 0; i < mEntries.size(); ++i)
    {
        const uint32_t id = mEntries[i].paramId;
        if (id == kNoParamId)
            continue;
        OnParamIdChanged(static_cast<int>(i), id);
        bound.insert(id);
    }
    for (const uint32_t id : bound)
        UpdateViewFromModel(id);
}

// ---- Reading the element ------------------------------------------------------------------------

void IViewControlled::InitFromNode(const XmlNode* element, const std::string& componentName, SShared& shared,
                                   const SParameterAttribute& attributes, IViewControlled& view, bool rebind)
{
    int position = 0;
    uint32_t rememberedId = kNoParamId;
    if (rebind && !attributes.paramIds.empty())
    {
        const bool hadEntries = !view.mEntries.empty();
        if (hadEntries)
            rememberedId = view.mEntries.front().paramId;
        for (ParamEntry& entry : view.mEntries)
            if (entry.controller != nullptr && view.mGenerator != nullptr)
                view.mGenerator->ChangeParameterControllerId(entry.controller.get(), kNoParamId);
        view.mEntries.clear();
        view.mCurrentIndex = -1;
        view.Init(attributes.paramIds);
        if (hadEntries)
            position = std::max(view.GetParamIdxFromId(rememberedId), 0);
    }

    for (ParamEntry& entry : view.mEntries)
        entry.active = false;
    view.SetParamActive(position, 1);
    view.mCurrentIndex = view.mEntries.empty() ? -1 : std::min(position, static_cast<int>(view.mEntries.size()) - 1);
    view.UpdateViewFromModel(view.GetParamIdFromIdx(view.mCurrentIndex));
    if (view.mCurrentIndex == -1)
        ORV_THROW("Default Parameter (" + std::to_string(rememberedId) + ") not found ");

    const XmlNode* style = UIBuilderUtils::GetStyleNode(element, shared);
    if (const XmlAttribute* macro = XMLUtils::FindAttribute("macro-param-id", element, style))
    {
        const std::string text = shared.Substitute({ macro->value(), macro->value_size() });
        const auto id = static_cast<uint32_t>(ResolveParameterId(componentName, shared, text, false));
        if (view.mGenerator == nullptr)
            ORV_THROW("Init failed, ParameterController Generator is null for component " + view.OwnerName());
        view.mMacroController.reset(view.mGenerator->GetParameterController(id, view.mOwner, &view));
    }
    if (const XmlAttribute* name = XMLUtils::FindAttribute("param-tooltip-name", element, style))
        view.mTooltipParamName = shared.Substitute({ name->value(), name->value_size() });
    const XmlAttribute* colour = XMLUtils::FindAttribute("param-tooltip-color", element, style);
    view.mTooltipColour = colour != nullptr ? OColour::GetColourFromAttribute(colour, shared) : juce::Colour(0x00FFFFFFu);
}

void IViewControlled::SetupParamTooltip(SmartComponent& component, IViewControlled& view, ParamTooltipManager* manager,
                                        const SParameterAttribute& attributes)
{
    if (manager == nullptr || !attributes.tooltipEnabled)
        return;
    if (attributes.tooltipPopupMode != 2)
        view.mTooltipPopup = attributes.tooltipPopupMode == 1;
    view.mTooltipShowDescription = attributes.tooltipShowDescription;
    manager->AddComponent(component);
}

// ---- With its own id list -----------------------------------------------------------------------

IViewControlledWithParamList::IViewControlledWithParamList(IParameterControllerGenerator* generator,
                                                           const std::vector<uint32_t>& paramIds,
                                                           SmartComponent* owner, int defaultIndex)
    : IViewControlled(generator, paramIds, owner, defaultIndex), mParamIds(paramIds)
{
}

void IViewControlledWithParamList::OnParamIdChanged(int index, uint32_t paramId)
{
    if (index >= 0 && static_cast<std::size_t>(index) < mParamIds.size())
        mParamIds[static_cast<std::size_t>(index)] = paramId;
}

IParameterController& IViewControlledWithParamList::GetParameterControllerAt(int index)
{
    const std::vector<ParamEntry>& entries = GetEntries();
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size())
        ORV_THROW("IViewControlled: out of range ParameterController index " + std::to_string(index));
    IParameterController* controller = entries[static_cast<std::size_t>(index)].controller.get();
    if (controller == nullptr)
        ORV_THROW("IViewControlled: does not have a IParameterController at index " + std::to_string(index));
    return *controller;
}

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
