#pragma once
// The rows of a multi-part preset, one per part: each row shows its part's preset through a loader
// bar and has optional step, reset, enable and group controls placed inside this component by the
// description. Parts gather into groups that hold one preset; the active group is the one the rest
// of the editor edits. Group moves and renames are undoable.

#include "duzezeroduzoze/src/DeclarativeUI/ISmartComponentListener.h"
#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"
#include "duzezeroduzoze/src/Preset/IPresetManager.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Orvessa::DuzeZeroduzOze {

class PresetLoaderComponent;

struct PresetMultiLoaderAttributes
{
    int32_t mNbChild = 0;
    // The word naming one part in messages.
    std::string mSingleType = "single";
    // The factory preset a reset part gets; empty: its parameters go back to their defaults.
    std::string mResetPresetName;
};

class PresetMultiLoaderComponent : public DeclarativeUI::SmartComponent,
                                   public DeclarativeUI::ISmartComponentListener,
                                   public IPresetManager::IListener
{
public:
    struct LoaderRow
    {
        int32_t mIndex = 0;
        DeclarativeUI::SmartComponent* mNextButton = nullptr;
        DeclarativeUI::SmartComponent* mPreviousButton = nullptr;
        DeclarativeUI::SmartComponent* mSaveButton = nullptr;
        DeclarativeUI::SmartComponent* mResetButton = nullptr;
        DeclarativeUI::SmartComponent* mSingleButton = nullptr;
        PresetLoaderComponent* mLoader = nullptr;
        PresetDataId mIdentity;
        DeclarativeUI::SmartComponent* mGroupLabel = nullptr;
        int32_t mGroupId = -1;
        // The length of the group suffix this component appended to the row's name; 0 for none.
        size_t mSuffixLength = 0;
    };

    // Asks the user to confirm: title, message, the confirming and the cancelling button's texts;
    // `onResult` runs later with 1 when confirmed and 0 otherwise.
    using ConfirmationPopup = std::function<void(const std::string& title, const std::string& message,
                                                 const std::string& confirm, const std::string& cancel,
                                                 std::function<void(int)> onResult)>;
    // Opens a menu and later hands `onResult` the chosen item id, 0 when dismissed.
    using MenuPresenter = std::function<void(const juce::PopupMenu& menu, juce::Component& anchor,
                                             std::function<void(int)> onResult)>;

    // `editorSlot`: 0 in the main editor, 1 or 2 in a slot's editor.
    PresetMultiLoaderComponent(const std::string& name, IPresetManager& manager, PresetMultiLoaderAttributes attributes,
                               uint32_t editorSlot);
    ~PresetMultiLoaderComponent() override;

    // Finds the rows' children once they exist; throws CException when a row has no loader bar or
    // its bar cannot be connected.
    void BuildRows();
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;

    // IPresetManager::IListener
    void OnPresetManagerChanged() override;
    void OnPresetChanged() override;
    void OnEditedPresetChanged(const PresetDataId& identity, int slot, int index) override;

    // ISmartComponentListener
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    void SendSingleStateChanged();
    void OnPartEdited(int row);
    // A part's loader bar picked a preset: the whole group of that row takes it.
    void LoadIntoGroup(const std::string& loaderName);
    void AssignGroupId(int row, int group);
    // -1 previous, +1 next, 0 keep the active group when it is usable.
    void ChangeActiveGroup(int direction);
    void SetSingleName(const std::string& name, int row);
    // Steps a row's loader to the previous (-1) or next (+1) preset of its menu.
    void StepPreset(int row, int direction);
    // The reset of a row that the confirmation runs.
    void ResetRow(int row);
    // The "Assign To" menu of a row's group label: one item per group (id group + 1) and, while a
    // group is free, one that makes a new group.
    juce::PopupMenu BuildGroupMenu() const;
    // The group menu's answer: 0 (dismissed) changes nothing.
    void OnGroupMenuResult(int row, int result);

    PresetDataId GetRowIdentity(int row) const;
    const std::vector<LoaderRow>& GetRows() const { return mRows; }
    int32_t GetActiveGroup() const { return mActiveGroup; }
    const PresetMultiLoaderAttributes& GetAttributes() const { return mAttributes; }

    // An empty popup means none: a reset click is then only logged.
    void SetConfirmationPopup(ConfirmationPopup popup) { mConfirmation = std::move(popup); }
    void SetMenuPresenter(MenuPresenter presenter) { mMenuPresenter = std::move(presenter); }
    // JUCE's asynchronous alert window and popup menu.
    static ConfirmationPopup MakeAlertConfirmation(juce::Component& associated);
    static MenuPresenter MakePopupMenuPresenter();

protected:
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;

private:
    struct SGroupEntry
    {
        int32_t mIndex = -1;
        int32_t mGroupId = -1;
        std::string mName;
        DeclarativeUI::SmartComponent* mSingleButton = nullptr;
    };

    // The shown preset's identity and part list, for this component's editor slot.
    std::pair<PresetDataId, std::vector<PresetDataId>> ShownPreset() const;
    std::vector<SGroupEntry> BuildGroupTable() const;
    static bool IsEnabledEntry(const SGroupEntry& entry);
    void StoreRowsIntoPreset();
    void ShowGroup(const LoaderRow& row);
    std::string EditedMark() const;
    bool IsRow(int row) const { return row >= 0 && static_cast<size_t>(row) < mRows.size(); }
    void OnResetClicked(int row);
    // Runs `call` with this component later only while it lives.
    std::function<bool()> WhileAlive(std::function<void(PresetMultiLoaderComponent&)> call);

    IPresetManager& mManager;
    PresetMultiLoaderAttributes mAttributes;
    uint32_t mEditorSlot;
    std::vector<LoaderRow> mRows;
    int32_t mActiveGroup = -1;
    ConfirmationPopup mConfirmation;
    MenuPresenter mMenuPresenter;
    // Undo entries and deferred answers hold it weakly: they do nothing once the component is gone.
    std::shared_ptr<PresetMultiLoaderComponent*> mAlive;
};

} // namespace Orvessa::DuzeZeroduzOze
