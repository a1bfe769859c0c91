#include "duzezeroduzoze/src/Preset/PresetMultiLoaderComponent.h"

#include "basictools/CException.h"
#include "basictools/logging/CLog.h"
#include "basictools/logging/LogText.h"
#include "duzezeroduzoze/src/DeclarativeUI/ComponentNames.h"
#include "duzezeroduzoze/src/DeclarativeUI/IToggleState.h"
#include "duzezeroduzoze/src/DeclarativeUI/SignalConnector.h"
#include "duzezeroduzoze/src/Preset/PresetCompare.h"
#include "duzezeroduzoze/src/Preset/PresetLoaderComponent.h"
#include "duzezeroduzoze/src/Preset/PresetNames.h"
#include "duzezeroduzoze/src/Preset/PresetPopupMenu.h"
#include "duzezeroduzoze/src/Preset/PresetSlots.h"
#include "duzezeroduzoze/src/Preset/ScopedUndoChange.h"
#include "duzezeroduzoze/src/PresetBrowser/PresetNameRules.h"
#include "wrapperlib/src/VST3/IUndoSystem.h"

#include <array>
#include <exception>

namespace Orvessa::DuzeZeroduzOze {

namespace {

using DeclarativeUI::SmartComponent;
using Text = void(const std::string&);

constexpr const char* kGui = "gui";
constexpr const char* kNoMessagePopup
    = "PresetMultiLoaderComponent: MessagePopup not found. (Required if you have Reset buttons)";

constexpr std::array<DeclarativeUI::ComponentNames::NamedKind, 4> kMultiLoaderSignals = { {
    { PresetNames::kSignalChildrenStateChanged, DeclarativeUI::e_void_int_int },
    { PresetNames::kSignalGroupPresetName, DeclarativeUI::e_void_string },
    { PresetNames::kSignalGroupId, DeclarativeUI::e_void_string },
    { PresetNames::kSignalSingleWasReset, DeclarativeUI::e_void_int },
} };

// The bank of the preset a part is reset to.
constexpr const char* kFactoryBank = "Factory";

// The last part index a part of a multi preset of that instrument can have; 255 matches none.
int32_t LastPartIndex(int32_t instrumentId)
{
    switch (instrumentId)
    {
    case 1:
    case 7:
    case 50:
    case 60:
        return 1;
    case 13:
        return 11;
    case 26:
        return 9;
    default:
        return 255;
    }
}

bool IsToggledOn(const SmartComponent* button)
{
    const auto* toggle = dynamic_cast<const DeclarativeUI::IToggleState*>(button);
    return toggle == nullptr || toggle->GetToggleState();
}

} // namespace

PresetMultiLoaderComponent::PresetMultiLoaderComponent(const std::string& name, IPresetManager& manager,
                                                       PresetMultiLoaderAttributes attributes, uint32_t editorSlot)
    : SmartComponent(name),
      mManager(manager),
      mAttributes(std::move(attributes)),
      mEditorSlot(editorSlot),
      mConfirmation(MakeAlertConfirmation(*this)),
      mMenuPresenter(MakePopupMenuPresenter()),
      mAlive(std::make_shared<PresetMultiLoaderComponent*>(this))
{
    ISmartComponentListener::mName = name + "_Listener";
    mManager.AddListener(this);
}

PresetMultiLoaderComponent::~PresetMultiLoaderComponent()
{
    EndIncomingConnections();
    mAlive.reset();
    mManager.RemoveListener(this);
}

std::function<bool()> PresetMultiLoaderComponent::WhileAlive(std::function<void(PresetMultiLoaderComponent&)> call)
{
    std::weak_ptr<PresetMultiLoaderComponent*> alive = mAlive;
    return [alive, call = std::move(call)] {
        if (const auto self = alive.lock())
            call(**self);
        return true;
    };
}

// ---- Signals and slots ---------------------------------------------------------------------------

bool PresetMultiLoaderComponent::RegisterSignalImpl(const std::string& name)
{
    return CreateOwnSignal(kMultiLoaderSignals, name) || SmartComponent::RegisterSignalImpl(name);
}

bool PresetMultiLoaderComponent::RegisterSlotImpl(const std::string& name)
{
    if (name == PresetNames::kSlotPresetChanged)
        RegisterSlot<Text>(name, [this](const std::string& loader) { LoadIntoGroup(loader); });
    else if (name == PresetNames::kSlotPresetModified)
        RegisterSlot<void(int)>(name, [this](int row) {
            mManager.MarkCurrentAsEdited(row);
            OnPartEdited(row);
        });
    else if (name == PresetNames::kSlotEditPreviousGroup)
        RegisterSlot<Text>(name, [this](const std::string&) { ChangeActiveGroup(-1); });
    else if (name == PresetNames::kSlotEditNextGroup)
        RegisterSlot<Text>(name, [this](const std::string&) { ChangeActiveGroup(1); });
    else if (name == PresetNames::kSlotSetSingleName)
        RegisterSlot<void(const std::string&, int)>(
            name, [this](const std::string& single, int row) { SetSingleName(single, row); });
    else
        return SmartComponent::RegisterSlotImpl(name);
    return true;
}

// ---- Building ------------------------------------------------------------------------------------

void PresetMultiLoaderComponent::BuildRows()
{
    if (!mRows.empty() || mAttributes.mNbChild <= 0)
        return;
    for (int32_t i = 0; i < mAttributes.mNbChild; ++i)
    {
        const std::string n = std::to_string(i + 1);
        LoaderRow row;
        row.mIndex = i;
        const auto find = [&](const std::string& prefix) {
            SmartComponent* child = FindChild(prefix + n, true);
            if (child != nullptr)
                child->AddListener(this);
            return child;
        };
        row.mSingleButton = find("PresetMultiLoader_Button_Single");
        row.mPreviousButton = find("PresetMultiLoader_Button_previous");
        row.mNextButton = find("PresetMultiLoader_Button_next");
        row.mSaveButton = find("PresetMultiLoader_Button_save");
        row.mResetButton = find("PresetMultiLoader_Button_reset");
        row.mGroupLabel = find("PresetMultiLoader_SC_Group");
        row.mLoader = dynamic_cast<PresetLoaderComponent*>(FindChild("PresetMultiLoader_Preset_Single" + n, true));
        if (row.mLoader == nullptr)
            throw CException("The PresetLoaderComponent has not been defined - PresetMultiLoader_Preset_Single" + n,
                             "duzezeroduzoze/src/Preset/PresetMultiLoaderComponent", __LINE__);
        // The rows step through the plain preset lists: no result list in their menus.
        row.mLoader->GetPopupMenu().mShowResultList = false;
        DeclarativeUI::SignalConnector connector(*row.mLoader, *this);
        if (!connector.ConnectWithAdapter("ComponentChanged", std::string(PresetNames::kSlotPresetChanged)))
            throw CException("Cannot connect signal ComponentChanged from PresetLoaderComponent to slot "
                             "presetchanged from PresetMultiLoaderComponent",
                             "duzezeroduzoze/src/Preset/PresetMultiLoaderComponent", __LINE__);
        mRows.push_back(row);
    }
}

void PresetMultiLoaderComponent::InitAfterAllGUILoaded(DeclarativeUI::SShared&)
{
    OnPresetChanged();
}

// ---- Following the preset ------------------------------------------------------------------------

std::pair<PresetDataId, std::vector<PresetDataId>> PresetMultiLoaderComponent::ShownPreset() const
{
    const PresetData& current = mManager.GetCurrentPreset();
    if (mEditorSlot == 0)
        return { current.mId, current.mChildren };
    const size_t slot = mEditorSlot - 1;
    const PresetDataId& identity = slot < current.mChildren.size() ? current.mChildren[slot] : current.mId;
    const std::vector<PresetDataId>& parts
        = slot < current.mGrandChildren.size() ? current.mGrandChildren[slot] : current.mChildren;
    return { identity, parts };
}

std::string PresetMultiLoaderComponent::EditedMark() const
{
    return mManager.IsEdited() ? std::string(PresetNames::kModifiedMarker) : std::string();
}

void PresetMultiLoaderComponent::ShowGroup(const LoaderRow& row)
{
    if (row.mGroupLabel == nullptr)
        return;
    row.mGroupLabel->SetText(std::to_string(row.mGroupId + 1));
    row.mGroupLabel->repaint();
}

void PresetMultiLoaderComponent::OnPresetManagerChanged()
{
    LogText::Log(kGui, CLog::kNotice, "PresetMultiLoaderComponent : the preset manager has changed ");
    OnPresetChanged();
}

void PresetMultiLoaderComponent::OnPresetChanged()
{
    const auto [identity, parts] = ShownPreset();
    LogText::Log(kGui, CLog::kNotice, "PresetMultiLoaderComponent : the current preset has changed ",
                 PresetIdToDebugString(identity));
    const int shown = parts.empty() ? 0 : 1;
    for (LoaderRow& row : mRows)
    {
        const size_t index = static_cast<size_t>(row.mIndex);
        row.mIdentity = index < parts.size() ? parts[index] : identity;
        row.mSuffixLength = 0;
        row.mLoader->SetPreset(row.mIdentity, false);
        row.mLoader->setEnabled(shown != 0);
        for (SmartComponent* child : { row.mNextButton, row.mPreviousButton, row.mResetButton, row.mGroupLabel,
                                       row.mSaveButton })
            if (child != nullptr)
                child->ShowIfPositive(shown);
    }

    std::vector<const LoaderRow*> seen;
    for (LoaderRow& row : mRows)
    {
        if (identity.mMode == 0)
        {
            row.mGroupId = 0;
        }
        else
        {
            int32_t group = -1;
            if (row.mGroupLabel != nullptr)
                for (size_t k = 0; k < seen.size() && group < 0; ++k)
                    if (seen[k]->mIdentity.mName == row.mIdentity.mName)
                        group = static_cast<int32_t>(k);
            if (group < 0)
            {
                group = static_cast<int32_t>(seen.size());
                seen.push_back(&row);
            }
            row.mGroupId = group;
        }
        ShowGroup(row);
    }
    mActiveGroup = mRows.empty() ? -1 : mRows.front().mGroupId;
    SendSingleStateChanged();
}

void PresetMultiLoaderComponent::SendSingleStateChanged()
{
    LogText::Log(kGui, CLog::kNotice, "PresetMultiLoaderComponent : send single state changed ");
    const juce::Component::SafePointer<PresetMultiLoaderComponent> self(this);
    const bool multi = ShownPreset().first.mMode != 0;
    for (size_t i = 0; i < mRows.size() && self != nullptr; ++i)
    {
        const bool active = multi ? mRows[i].mGroupId == mActiveGroup : i == 0;
        Emit<void(int, int)>(PresetNames::kSignalChildrenStateChanged, static_cast<int>(i), active ? 1 : 0);
    }
    if (self == nullptr)
        return;
    for (const LoaderRow& row : mRows)
    {
        if (row.mGroupId != mActiveGroup)
            continue;
        const std::string name = row.mIdentity.mName + EditedMark();
        const std::string id = std::to_string(row.mGroupId + 1);
        Emit<Text>(PresetNames::kSignalGroupPresetName, name);
        if (self != nullptr)
            Emit<Text>(PresetNames::kSignalGroupId, id);
        return;
    }
}

void PresetMultiLoaderComponent::OnEditedPresetChanged(const PresetDataId&, int slot, int index)
{
    if (index != -1 && slot == static_cast<int>(mEditorSlot))
        OnPartEdited(index);
}

void PresetMultiLoaderComponent::OnPartEdited(int row)
{
    if (!IsRow(row))
        return;
    const LoaderRow& edited = mRows[static_cast<size_t>(row)];
    const std::string& text = edited.mLoader->GetShownText();
    const bool marked = !text.empty() && mManager.IsEdited() && text.back() == PresetNames::kModifiedMarker.front();
    for (const LoaderRow& other : mRows)
        if (other.mIndex == row || other.mGroupId == edited.mGroupId)
            other.mLoader->UpdateEditedMark();
    if (!marked && edited.mGroupId == mActiveGroup)
        Emit<Text>(PresetNames::kSignalGroupPresetName, edited.mIdentity.mName + EditedMark());
}

void PresetMultiLoaderComponent::StoreRowsIntoPreset()
{
    std::vector<PresetDataId>& parts = mManager.GetActiveSlotParts();
    for (size_t i = 0; i < parts.size() && i < mRows.size(); ++i)
        parts[i] = mRows[i].mIdentity;
    mManager.MarkCurrentAsEdited(mManager.GetActiveSlot());
}

PresetDataId PresetMultiLoaderComponent::GetRowIdentity(int row) const
{
    return IsRow(row) ? mRows[static_cast<size_t>(row)].mLoader->GetCurrentItem().mId : PresetDataId();
}

// ---- Loading into a group ------------------------------------------------------------------------

void PresetMultiLoaderComponent::LoadIntoGroup(const std::string& loaderName)
{
    LoaderRow* chosen = nullptr;
    for (LoaderRow& row : mRows)
        if (row.mLoader->getName().toStdString() == loaderName)
            chosen = &row;
    if (chosen == nullptr)
        return;
    const PresetMenuItem item = chosen->mLoader->GetCurrentItem();
    if (item.mId.mMode == 1 && item.mIndex == -1)
    {
        LogText::Log(kGui, CLog::kError, "Cannot copy a complete multi into a part of a multi");
        return;
    }
    const int32_t group = chosen->mGroupId;
    ScopedUndoChange change(mManager.GetUndoSystem(),
                            "Group " + std::to_string(group + 1) + " Load : " + item.mId.mName);
    PresetData preset;
    preset.mId = item.mId;
    for (LoaderRow& row : mRows)
    {
        if (row.mGroupId != group)
            continue;
        mManager.LoadSingleIntoPart(preset, item.mIndex, row.mIndex);
        row.mLoader->SetPreset(item.mId, false);
        row.mIdentity = item.mId;
    }
    StoreRowsIntoPreset();
    SendSingleStateChanged();
}

// ---- Groups --------------------------------------------------------------------------------------

std::vector<PresetMultiLoaderComponent::SGroupEntry> PresetMultiLoaderComponent::BuildGroupTable() const
{
    std::vector<SGroupEntry> table(mRows.size());
    for (const LoaderRow& row : mRows)
    {
        if (row.mGroupId < 0 || static_cast<size_t>(row.mGroupId) >= table.size())
            continue;
        SGroupEntry& entry = table[static_cast<size_t>(row.mGroupId)];
        if (entry.mIndex < 0)
            entry = { row.mIndex, row.mGroupId, row.mIdentity.mName, row.mSingleButton };
        else if (row.mSingleButton != nullptr && IsToggledOn(row.mSingleButton))
            entry.mSingleButton = row.mSingleButton;
    }
    return table;
}

bool PresetMultiLoaderComponent::IsEnabledEntry(const SGroupEntry& entry)
{
    return entry.mIndex >= 0 && IsToggledOn(entry.mSingleButton);
}

void PresetMultiLoaderComponent::AssignGroupId(int row, int group)
{
    if (!IsRow(row))
        return;
    const std::vector<SGroupEntry> table = BuildGroupTable();
    // A group no row can have: nothing moves, so nothing is recorded.
    if (group < 0 || static_cast<size_t>(group) >= table.size())
        return;
    LoaderRow& moved = mRows[static_cast<size_t>(row)];
    const int32_t oldGroup = moved.mGroupId;
    if (WrapperLib::IUndoSystem* undo = mManager.GetUndoSystem())
        undo->AddLambdaChange(WhileAlive([row, group](PresetMultiLoaderComponent& c) { c.AssignGroupId(row, group); }),
                              WhileAlive([row, oldGroup](PresetMultiLoaderComponent& c) { c.AssignGroupId(row, oldGroup); }),
                              "Assign Voice " + std::to_string(row + 1) + " to Group : " + std::to_string(oldGroup + 1)
                                  + " --> " + std::to_string(group + 1));

    const SGroupEntry& entry = table[static_cast<size_t>(group)];
    LogText::Log(kGui, CLog::kNotice, "Assign Voice to group ", entry.mGroupId, " not yet assigned");
    moved.mGroupId = group;
    ShowGroup(moved);

    if (entry.mIndex >= 0)
    {
        LogText::Log(kGui, CLog::kNotice, "Copy voice ", entry.mIndex, " to ", row, " onto group ", entry.mGroupId);
        const LoaderRow& source = mRows[static_cast<size_t>(entry.mIndex)];
        moved.mLoader->SetPreset(source.mIdentity, false);
        moved.mIdentity = source.mIdentity;
        moved.mSuffixLength = 0;
        StoreRowsIntoPreset();
        SendSingleStateChanged();
        const bool quiet = mManager.GetActiveSlot() != 0;
        mManager.CheckPresetParamWrapper();
        mManager.SetPresetLoading(true, quiet);
        mManager.GetPresetParamWrapper()->SelectParamsForLoading();
        mManager.CopyPartSound(entry.mIndex, row, mManager.GetActiveSlot(), 0);
        mManager.SetPresetLoading(false, quiet);
        return;
    }

    bool shared = false;
    for (const LoaderRow& other : mRows)
        shared = shared || (other.mIndex != row && other.mIdentity.mName == moved.mIdentity.mName
                            && other.mGroupId != group);
    if (!shared)
        return;
    // Only the suffix added here is replaced, whatever its length and whatever the name became.
    std::string& name = moved.mIdentity.mName;
    if (moved.mSuffixLength > 0 && moved.mSuffixLength <= name.size())
        name.erase(name.size() - moved.mSuffixLength);
    const std::string suffix = " (" + std::to_string(group) + ")";
    name += suffix;
    moved.mSuffixLength = suffix.size();
    LogText::Log(kGui, CLog::kNotice, "Update Preset Name on voice ", row, " to ", name);
    moved.mLoader->SetPreset(moved.mIdentity, false);
    StoreRowsIntoPreset();
}

void PresetMultiLoaderComponent::ChangeActiveGroup(int direction)
{
    const std::vector<SGroupEntry> table = BuildGroupTable();
    const auto usable = [&](size_t k) { return IsEnabledEntry(table[k]) && table[k].mGroupId != mActiveGroup; };
    const bool activeKnown = mActiveGroup >= 0 && static_cast<size_t>(mActiveGroup) < table.size();
    if (direction == 0)
    {
        if (activeKnown && IsEnabledEntry(table[static_cast<size_t>(mActiveGroup)]))
        {
            SendSingleStateChanged();
            return;
        }
        LogText::Log(kGui, CLog::kNotice,
                     "PresetMultiLoaderComponent : No enabled voice with current group id - we have to change the "
                     "active one's");
        direction = 1;
    }
    const int count = static_cast<int>(table.size());
    const int start = activeKnown ? mActiveGroup : (direction > 0 ? -1 : count);
    int found = -1;
    // Every other entry once, from the one after (or before) the active one, wrapping round.
    for (int step = 1; step <= count && found < 0; ++step)
    {
        const int k = ((start + direction * step) % count + count) % count;
        if (usable(static_cast<size_t>(k)))
            found = k;
    }
    if (found < 0)
    {
        LogText::Log(kGui, CLog::kNotice, "PresetMultiLoaderComponent : No free group - dont change the active one's");
        return;
    }
    mActiveGroup = table[static_cast<size_t>(found)].mGroupId;
    SendSingleStateChanged();
}

juce::PopupMenu PresetMultiLoaderComponent::BuildGroupMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader("Assign To");
    const std::vector<SGroupEntry> table = BuildGroupTable();
    int freeEntry = -1;
    for (size_t g = 0; g < table.size(); ++g)
    {
        if (table[g].mIndex >= 0)
            menu.addItem(static_cast<int>(g) + 1, "G" + std::to_string(g + 1) + ": " + table[g].mName);
        else if (freeEntry < 0)
            freeEntry = static_cast<int>(g);
    }
    menu.addSeparator();
    // Every row in a group of its own leaves no group to create.
    if (freeEntry >= 0)
        menu.addItem(freeEntry + 1, "Create New group");
    return menu;
}

void PresetMultiLoaderComponent::OnGroupMenuResult(int row, int result)
{
    if (result > 0)
        AssignGroupId(row, result - 1);
}

// ---- Names ---------------------------------------------------------------------------------------

void PresetMultiLoaderComponent::SetSingleName(const std::string& name, int row)
{
    if (!IsRow(row))
        return;
    const int32_t group = mRows[static_cast<size_t>(row)].mGroupId;
    const LoaderRow* first = nullptr;
    for (const LoaderRow& r : mRows)
        if (first == nullptr && r.mGroupId == group)
            first = &r;
    const std::string oldName = first->mIdentity.mName;
    WrapperLib::IUndoSystem* undo = mManager.GetUndoSystem();
    if (undo != nullptr && !undo->IsChangingIndex() && oldName != name)
        undo->AddLambdaChange(WhileAlive([name, row](PresetMultiLoaderComponent& c) { c.SetSingleName(name, row); }),
                              WhileAlive([oldName, row](PresetMultiLoaderComponent& c) { c.SetSingleName(oldName, row); }),
                              "Single " + std::to_string(row + 1) + " rename : " + oldName + " --> " + name);

    PresetData& current = mManager.GetCurrentPresetForEdit();
    for (LoaderRow& r : mRows)
    {
        if (r.mGroupId != group)
            continue;
        const size_t j = static_cast<size_t>(r.mIndex);
        std::vector<PresetDataId>* parts = &current.mChildren;
        const PresetDataId* edited = nullptr;
        if (mEditorSlot != 0)
        {
            const size_t slot = mEditorSlot - 1;
            parts = slot < current.mGrandChildren.size() ? &current.mGrandChildren[slot] : nullptr;
            edited = slot < current.mChildren.size() ? &current.mChildren[slot] : nullptr;
        }
        if (parts == nullptr || j >= parts->size())
            continue;
        (*parts)[j].mName = name;
        if (mEditorSlot == 0)
            edited = &(*parts)[j];
        r.mIdentity = (*parts)[j];
        r.mSuffixLength = 0;
        mManager.MarkAsEdited(edited != nullptr ? *edited : current.mId, static_cast<int>(mEditorSlot), r.mIndex);
        r.mLoader->SetPreset(r.mIdentity, false);
        r.mLoader->UpdateEditedMark();
    }
}

// ---- Stepping ------------------------------------------------------------------------------------

void PresetMultiLoaderComponent::StepPreset(int row, int direction)
{
    if (!IsRow(row))
        return;
    PresetLoaderComponent& loader = *mRows[static_cast<size_t>(row)].mLoader;
    PresetPopupMenu& menu = loader.GetPopupMenu();
    if (menu.GetCache().empty())
        menu.ShowPopupMenu(0, false);
    const std::vector<PresetMenuItem>& cache = menu.GetCache();
    const PresetDataId current = loader.GetCurrentItem().mId;
    const bool singlePart = menu.GetMode() == PresetPopupMenu::kModeSingle && current.mMode == 1;
    const int32_t wantedPart = direction < 0 ? 0 : LastPartIndex(current.mInstrumentId);
    size_t found = cache.size();
    for (size_t k = 0; k < cache.size() && found == cache.size(); ++k)
        if (PresetDataIdEquals(cache[k].mId, current) && (!singlePart || cache[k].mIndex == wantedPart))
            found = k;
    if (found == cache.size())
        return;
    size_t taken = 0;
    if (direction < 0)
    {
        if (found == 0)
            return;
        taken = found - 1;
    }
    else
    {
        if (found + 1 >= cache.size())
            return;
        taken = found + 1;
    }
    menu.mCurrentItem = { cache[taken].mId, 0 };
    loader.SetPreset(cache[taken].mId, false);
    LoadIntoGroup(loader.getName().toStdString());
}

// ---- Clicks and the reset ------------------------------------------------------------------------

void PresetMultiLoaderComponent::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    for (const LoaderRow& row : mRows)
    {
        const int index = row.mIndex;
        if (component == nullptr)
            return;
        if (component == row.mSingleButton)
        {
            ChangeActiveGroup(0);
            return;
        }
        if (component == row.mGroupLabel)
        {
            if (mMenuPresenter)
                mMenuPresenter(BuildGroupMenu(), *component,
                               [alive = std::weak_ptr<PresetMultiLoaderComponent*>(mAlive), index](int result) {
                                   if (const auto self = alive.lock())
                                       (*self)->OnGroupMenuResult(index, result);
                               });
            return;
        }
        if (component == row.mPreviousButton || component == row.mNextButton)
        {
            StepPreset(index, component == row.mPreviousButton ? -1 : 1);
            return;
        }
        if (component == row.mResetButton)
        {
            OnResetClicked(index);
            return;
        }
    }
}

void PresetMultiLoaderComponent::OnResetClicked(int row)
{
    if (!mConfirmation)
    {
        LogText::Log(kGui, CLog::kError, kNoMessagePopup);
        return;
    }
    std::weak_ptr<PresetMultiLoaderComponent*> alive = mAlive;
    mConfirmation("Reset", "Are you sure you want to reset this " + mAttributes.mSingleType + "?", "Reset", "Cancel",
                  [alive, row](int result) {
                      const auto self = alive.lock();
                      if (self == nullptr || result != 1)
                          return;
                      // The answer arrives from the message loop: nothing may escape into it.
                      try
                      {
                          (*self)->ResetRow(row);
                      }
                      catch (const std::exception& e)
                      {
                          LogText::Log(kGui, CLog::kError, "PresetMultiLoaderComponent : reset failed: ", e.what());
                      }
                  });
}

void PresetMultiLoaderComponent::ResetRow(int row)
{
    if (!IsRow(row))
        return;
    LoaderRow& reset = mRows[static_cast<size_t>(row)];
    const int32_t instrumentId = reset.mIdentity.mInstrumentId;
    reset.mLoader->SetPreset(PresetDataId(), false);
    if (reset.mLoader->GetShowName())
        reset.mLoader->SetText("");
    reset.mLoader->repaint();

    if (!mAttributes.mResetPresetName.empty())
    {
        PresetData factory;
        factory.mId.mName = mAttributes.mResetPresetName;
        factory.mId.mBankName = kFactoryBank;
        factory.mId.mInstrumentId = instrumentId;
        factory.mId.mMode = 0;
        mManager.LoadSingleIntoPart(factory, 0, row);
        const std::vector<PresetDataId> parts = ShownPreset().second;
        if (static_cast<size_t>(row) < parts.size())
        {
            reset.mLoader->SetPreset(parts[static_cast<size_t>(row)], false);
            reset.mIdentity = parts[static_cast<size_t>(row)];
        }
    }
    else
    {
        mManager.CheckPresetParamWrapper();
        const bool quiet = mManager.GetActiveSlot() != 0;
        mManager.SetPresetLoading(true, quiet);
        IPresetParamWrapper& wrapper = *mManager.GetPresetParamWrapper();
        wrapper.SelectParamsForLoading();
        PresetData empty;
        for (uint32_t item : SelectWrapperItemsOfSlot(wrapper, row, mManager.GetActiveSlot(), 0))
            wrapper.ApplyStoredValue(empty, item, 0);
        mManager.SetPresetLoading(false, quiet);
    }
    const juce::Component::SafePointer<PresetMultiLoaderComponent> self(this);
    Emit<void(int)>(PresetNames::kSignalSingleWasReset, row);
    if (self == nullptr)
        return;
    StoreRowsIntoPreset();
    SendSingleStateChanged();
}

// ---- JUCE's popups -------------------------------------------------------------------------------

PresetMultiLoaderComponent::ConfirmationPopup PresetMultiLoaderComponent::MakeAlertConfirmation(
    juce::Component& associated)
{
    const juce::Component::SafePointer<juce::Component> anchor(&associated);
    return [anchor](const std::string& title, const std::string& message, const std::string& confirm,
                    const std::string& cancel, std::function<void(int)> onResult) {
        juce::MessageBoxOptions options = juce::MessageBoxOptions()
                                              .withIconType(juce::MessageBoxIconType::QuestionIcon)
                                              .withTitle(title)
                                              .withMessage(message)
                                              .withButton(confirm)
                                              .withButton(cancel)
                                              .withAssociatedComponent(anchor.getComponent());
        juce::AlertWindow::showAsync(options, [onResult = std::move(onResult)](int result) { onResult(result); });
    };
}

PresetMultiLoaderComponent::MenuPresenter PresetMultiLoaderComponent::MakePopupMenuPresenter()
{
    return [](const juce::PopupMenu& shown, juce::Component& anchor, std::function<void(int)> onResult) {
        juce::PopupMenu menu(shown);
        menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&anchor),
                           [onResult = std::move(onResult)](int result) { onResult(result); });
    };
}

} // namespace Orvessa::DuzeZeroduzOze
