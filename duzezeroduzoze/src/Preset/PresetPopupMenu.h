#pragma once
// The cascading menu of the presets the database holds for the current instrument, by pack,
// then by type, subtype or characteristic; it remembers the preset the user picked.

#include "duzezeroduzoze/src/Preset/IPresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Orvessa::DuzeZeroduzOze {

struct PresetMenuItem
{
    PresetDataId mId;
    // 0 a whole preset (or its first part), 1 and up a part, -1 a preset of the result list.
    int32_t mIndex = 0;
};

class PresetPopupMenu : public IPresetManager::IListener
{
public:
    static constexpr int kModeSingle = 0;
    static constexpr int kModeMulti = 1;
    static constexpr int kModeAll = 2;

    PresetPopupMenu(IPresetManager& manager, int mode, bool showParts);
    ~PresetPopupMenu() override;
    PresetPopupMenu(const PresetPopupMenu&) = delete;
    PresetPopupMenu& operator=(const PresetPopupMenu&) = delete;

    // Builds the menu (bank mode 0 by pack, 1 every pack in one) and, when `show`, opens it;
    // -1 when it is not shown, else 0. The menu opens asynchronously (this build runs no modal
    // loops): `onChosen` later receives what ChooseItem answers for the user's choice.
    int ShowPopupMenu(int bankMode, bool show, std::function<void(int)> onChosen = {});
    // The outcome of choosing item `itemId`: the id when it selects a cache entry, which becomes
    // the current item; 0 for a dismissed menu or an id without an entry.
    int ChooseItem(int itemId);
    // "Name+Other[Value[Value;Name|Default;Values" (see the toolbar).
    void SetFilter(bool showSubtypes, const std::string& specification, bool keepTypeOrder);

    void OnPresetManagerChanged() override { mCache.clear(); }

    const juce::PopupMenu& GetMenu() const { return mMenu; }
    const std::vector<PresetMenuItem>& GetCache() const { return mCache; }
    PresetMenuItem mCurrentItem;
    bool mShowResultList = true;
    std::vector<std::string> mTypesShownBySubtype;
    juce::Component* mAnchor = nullptr;
    int32_t GetInstrumentId() const { return mInstrumentId; }
    int GetMode() const { return mMode; }
    int GetResultListCount() const { return mResultListCount; }

private:
    struct SEntry
    {
        std::string mDisplay;
        std::string mType;
        std::string mSubtype;
        bool mTicked = false;
    };

    PresetBrowserController& Browser();
    void ChooseInstrument();
    juce::PopupMenu BuildPackMenu(const std::string& pack, int kind);
    void BuildPresetItems(const std::string& pack, int kind, const std::string& type, const std::string& subtype,
                          const std::vector<std::string>& characteristics, juce::PopupMenu& menu);
    int AddCached(const PresetDataId& identity, int32_t index);

    IPresetManager& mManager;
    int mMode;
    bool mShowParts;
    int32_t mInstrumentId = 60;
    int mQueryMode = 2;
    bool mShowSubtypes = false;
    std::vector<std::pair<std::string, std::vector<std::string>>> mCharacteristicMenus;
    bool mKeepTypeOrder = false;
    std::vector<PresetMenuItem> mCache;
    int mResultListCount = 0;
    int mEntriesBeforeResultList = 0;
    juce::PopupMenu mMenu;
    // The open menu's callback holds it weakly: a menu closed after this object went does nothing.
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

} // namespace Orvessa::DuzeZeroduzOze
