#include "duzezeroduzoze/src/Preset/PresetPopupMenu.h"

#include "basictools/logging/LogText.h"
#include "basictools/timing/CTiming.h"
#include "duzezeroduzoze/src/PresetBrowser/PresetBrowserController.h"
#include "duzezeroduzoze/src/PresetBrowser/PresetTaxonomy.h"
#include "duzezeroduzoze/src/Utils/XMLUtils.h"
#include "wrapperlib/src/Params/InstrumentRegistry.h"

#include <algorithm>
#include <stdexcept>

namespace Orvessa::DuzeZeroduzOze {

namespace {

std::string Spaced(std::string text)
{
    std::replace(text.begin(), text.end(), '+', ' ');
    return text;
}

void AddIfNotEmpty(juce::PopupMenu& menu, const std::string& name, juce::PopupMenu sub, bool ticked)
{
    if (sub.getNumItems() > 0)
        menu.addSubMenu(juce::String::fromUTF8(name.c_str()), std::move(sub), true, nullptr, ticked);
}

bool SamePreset(const PresetDataId& a, const PresetDataId& b)
{
    return a.mType == b.mType && a.mName == b.mName && a.mBankName == b.mBankName;
}

} // namespace

PresetPopupMenu::PresetPopupMenu(IPresetManager& manager, int mode, bool showParts)
    : mManager(manager), mMode(mode), mShowParts(showParts)
{
    mManager.AddListener(this);
}

PresetPopupMenu::~PresetPopupMenu()
{
    mManager.RemoveListener(this);
}

PresetBrowserController& PresetPopupMenu::Browser()
{
    PresetBrowserController* browser = mManager.FindPresetBrowserController();
    if (browser == nullptr)
        throw std::runtime_error(kNoBrowserControllerMessage);
    return *browser;
}

void PresetPopupMenu::ChooseInstrument()
{
    const PresetData& current = mManager.GetCurrentPreset();
    const PresetDataId* identity = &current.mId;
    const int slot = mManager.GetActiveSlot();
    if (WrapperLib::IsHostInstrument(identity->mInstrumentId) && slot >= 1
        && static_cast<size_t>(slot) <= current.mChildren.size())
        identity = &current.mChildren[static_cast<size_t>(slot - 1)];
    mInstrumentId = identity->mInstrumentId == 0 ? WrapperLib::kAllInstrumentsId : identity->mInstrumentId;
    mQueryMode = mInstrumentId == 26 ? 1 : 2;
}

int PresetPopupMenu::ShowPopupMenu(int bankMode, bool show, std::function<void(int)> onChosen)
{
    mCache.clear();
    ChooseInstrument();
    juce::PopupMenu menu;
    if (bankMode == 1)
    {
        menu = BuildPackMenu("", 2);
    }
    else if (bankMode == 0)
    {
        CTiming timing("Popup Menu : Pack", "timing", CLog::kInfo);
        PresetBrowserController& browser = Browser();
        const auto factoryPacks = browser.GetPackNames(0, mQueryMode, mInstrumentId);
        const auto userPacks = browser.GetPackNames(1, mQueryMode, mInstrumentId);
        AddIfNotEmpty(menu, "All Packs", BuildPackMenu("", 2), false);
        menu.addSeparator();
        for (const std::string& pack : factoryPacks)
            AddIfNotEmpty(menu, pack, BuildPackMenu(pack, 0),
                          pack == mCurrentItem.mId.mBankName && mCurrentItem.mId.mIsFactory);
        menu.addSeparator();
        for (const std::string& pack : userPacks)
            AddIfNotEmpty(menu, pack, BuildPackMenu(pack, 1),
                          pack == mCurrentItem.mId.mBankName && !mCurrentItem.mId.mIsFactory);
    }
    mMenu = menu;
    if (!show)
        return -1;

    auto options = juce::PopupMenu::Options();
    options = mAnchor != nullptr ? options.withTargetComponent(mAnchor)
                                       .withMinimumWidth(mAnchor->getWidth())
                                       .withMaximumNumColumns(5)
                                 : options.withMousePosition();
    mMenu.showMenuAsync(options, [this, alive = std::weak_ptr<bool>(mAlive), onChosen = std::move(onChosen)](int result) {
        if (alive.expired())
            return;
        // Menu callbacks run from the message loop: nothing may escape into it.
        try
        {
            const int chosen = ChooseItem(result);
            if (onChosen)
                onChosen(chosen);
        }
        catch (const std::exception& e)
        {
            LogText::Log("gui", CLog::kError, "Preset menu choice failed: ", e.what());
        }
    });
    return 0;
}

int PresetPopupMenu::ChooseItem(int itemId)
{
    if (itemId <= 0)
        return 0;
    if (mCache.size() < static_cast<size_t>(itemId))
    {
        LogText::Log("gui", CLog::kError, LogText::Location(__FILE__, __LINE__, "ShowPopupMenu"),
                     "could not find the preset from index ", itemId);
        return 0;
    }
    mCurrentItem = mCache[static_cast<size_t>(itemId - 1)];
    LogText::Log("gui", CLog::kNotice, LogText::Location(__FILE__, __LINE__, "ShowPopupMenu"),
                 "presetselected on popupmenu : Name [ ", mCurrentItem.mId.mName, " ] - Pack [ ",
                 mCurrentItem.mId.mBankName, " ] - Idx [ ", mCurrentItem.mIndex, " ]");
    return itemId;
}

int PresetPopupMenu::AddCached(const PresetDataId& identity, int32_t index)
{
    mCache.push_back({ identity, index });
    return static_cast<int>(mCache.size());
}

juce::PopupMenu PresetPopupMenu::BuildPackMenu(const std::string& pack, int kind)
{
    CTiming timing("Popup Menu : Types", "timing", CLog::kInfo);
    PresetBrowserController& browser = Browser();
    std::vector<std::string> types = browser.GetTypeNames(mQueryMode, pack, kind, mInstrumentId);
    const bool noFacetsA = browser.GetSelectedFacetsA().empty();
    const bool noFacetsB = browser.GetSelectedFacetsB().empty();
    const bool filtered = browser.IsComplexSelection() || browser.GetBrowseMode() == 1 || browser.GetBrowseMode() == 2;
    const PresetDataId& current = mCurrentItem.mId;

    juce::PopupMenu menu;
    juce::PopupMenu all;
    BuildPresetItems(pack, kind, "", "", {}, all);
    AddIfNotEmpty(menu, "All Presets", std::move(all), noFacetsA && !filtered);
    menu.addSeparator();

    if (mShowResultList)
    {
        mEntriesBeforeResultList = static_cast<int>(mCache.size());
        juce::PopupMenu results;
        for (const PresetDataId& row : browser.GetResultRows())
        {
            const int id = AddCached(row, -1);
            if (!row.mName.empty())
                results.addItem(id, juce::String::fromUTF8(row.mName.c_str()), true, SamePreset(row, current));
        }
        mResultListCount = static_cast<int>(mCache.size()) - mEntriesBeforeResultList;
        AddIfNotEmpty(menu, "Filter", std::move(results), filtered);
        menu.addSeparator();
    }

    if (!mCharacteristicMenus.empty())
    {
        for (const auto& [name, values] : mCharacteristicMenus)
        {
            const std::vector<std::string> names = XMLUtils::SplitAtEvery(name, '+');
            juce::PopupMenu sub;
            if (values.empty())
            {
                BuildPresetItems(pack, kind, "", "", names, sub);
            }
            else
            {
                juce::PopupMenu allOfThem;
                BuildPresetItems(pack, kind, "", "", names, allOfThem);
                AddIfNotEmpty(sub, "All Presets", std::move(allOfThem), noFacetsA);
                for (const std::string& value : values)
                {
                    std::vector<std::string> both = names;
                    const std::vector<std::string> more = XMLUtils::SplitAtEvery(value, '+');
                    both.insert(both.end(), more.begin(), more.end());
                    juce::PopupMenu byValue;
                    BuildPresetItems(pack, kind, "", "", both, byValue);
                    AddIfNotEmpty(sub, Spaced(value), std::move(byValue), false);
                }
            }
            AddIfNotEmpty(menu, Spaced(name), std::move(sub), false);
        }
        return menu;
    }

    const STaxonomyVariant& taxonomy = PresetTaxonomy::Get().VariantFor(WrapperLib::kTarsynInstrumentId);
    const auto subtypesOf = [&](const std::string& type) {
        const auto found = taxonomy.mTypes.find(type);
        return found != taxonomy.mTypes.end() ? found->second : std::vector<std::string>();
    };
    std::vector<SEntry> entries;
    if (mShowSubtypes)
    {
        for (const std::string& type : types)
            for (const std::string& subtype : subtypesOf(type))
                entries.push_back({ subtype, type, subtype, !noFacetsB && !filtered && subtype == current.mSubtype });
    }
    else
    {
        for (const std::string& type : mTypesShownBySubtype)
        {
            const auto found = std::find(types.begin(), types.end(), type);
            if (found == types.end())
                continue;
            for (const std::string& subtype : subtypesOf(type))
                entries.push_back({ subtype, type, subtype, !noFacetsA && !filtered && subtype == current.mSubtype });
            types.erase(found);
        }
        for (const std::string& type : types)
            entries.push_back({ type, type, "", !noFacetsA && !filtered && type == current.mType });
    }
    if (!mKeepTypeOrder)
        std::stable_sort(entries.begin(), entries.end(),
                         [](const SEntry& a, const SEntry& b) { return a.mDisplay < b.mDisplay; });
    for (const SEntry& entry : entries)
    {
        juce::PopupMenu sub;
        BuildPresetItems(pack, kind, entry.mType, entry.mSubtype, {}, sub);
        AddIfNotEmpty(menu, entry.mDisplay, std::move(sub), entry.mTicked);
    }
    return menu;
}

void PresetPopupMenu::BuildPresetItems(const std::string& pack, int kind, const std::string& type,
                                       const std::string& subtype, const std::vector<std::string>& characteristics,
                                       juce::PopupMenu& menu)
{
    PresetBrowserController& browser = Browser();
    std::vector<PresetDataId> presets
        = kind == 2 && pack.empty() && type.empty() && subtype.empty() && characteristics.empty()
              ? browser.GetPresets(mQueryMode, mInstrumentId)
              : browser.GetPresetsByTypesAndPacks(mQueryMode, pack, kind, type, mInstrumentId, subtype,
                                                  characteristics, 1);
    std::erase_if(presets, [](const PresetDataId& preset) { return preset.mPlaylistPreset != 0; });
    const int partCount = WrapperLib::GetInstrumentPartCount(mInstrumentId);
    if (mCache.empty())
        mCache.reserve(presets.size() * static_cast<size_t>(std::max(partCount, 1)));
    const PresetDataId& current = mCurrentItem.mId;
    for (const PresetDataId& preset : presets)
    {
        if (preset.mName.empty())
        {
            AddCached(preset, 0);
            continue;
        }
        const juce::String name = juce::String::fromUTF8(preset.mName.c_str());
        if (mMode == kModeSingle && preset.mMode == 1)
        {
            if (!mShowParts)
                continue;
            juce::PopupMenu parts;
            for (int part = 0; part < partCount; ++part)
            {
                const std::string label = WrapperLib::GetSlotDisplayName(part, mInstrumentId).second;
                parts.addItem(AddCached(preset, part), juce::String::fromUTF8(label.c_str()), true,
                              preset.mName == current.mName && part == mCurrentItem.mIndex);
            }
            menu.addSubMenu(name, parts, true, nullptr, preset.mName == current.mName);
            continue;
        }
        menu.addItem(AddCached(preset, 0), name, true, SamePreset(preset, current));
    }
}

void PresetPopupMenu::SetFilter(bool showSubtypes, const std::string& specification, bool keepTypeOrder)
{
    mShowSubtypes = showSubtypes;
    mKeepTypeOrder = keepTypeOrder;
    mCharacteristicMenus.clear();
    const std::vector<std::string> halves = XMLUtils::SplitAtEvery(specification, '|');
    std::vector<std::string> defaults;
    if (halves.size() >= 2)
        defaults = XMLUtils::SplitAtEvery(halves[1], ';');
    for (const std::string& piece : XMLUtils::SplitAtEvery(halves[0], ';'))
    {
        if (piece.empty())
            continue;
        std::vector<std::string> parts = XMLUtils::SplitAtEvery(piece, '[');
        const std::string name = parts[0];
        std::vector<std::string> values(parts.begin() + 1, parts.end());
        mCharacteristicMenus.emplace_back(name, parts.size() > 1 ? values : defaults);
    }
}

} // namespace Orvessa::DuzeZeroduzOze
