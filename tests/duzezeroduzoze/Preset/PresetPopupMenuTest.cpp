#include "duzezeroduzoze/src/Preset/PresetPopupMenu.h"
#include "tests/duzezeroduzoze/Preset/PresetTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Orvessa::DuzeZeroduzOze;
using namespace PresetTest;

namespace {

PresetDataId Preset(const std::string& name, const std::string& pack, bool factory, const std::string& type,
                    int32_t instrument = 72, int32_t mode = 0)
{
    PresetDataId identity;
    identity.mName = name;
    identity.mBankName = pack;
    identity.mIsFactory = factory;
    identity.mType = type;
    identity.mInstrumentId = instrument;
    identity.mMode = mode;
    return identity;
}

// A database of identities answering the menu's queries, recording the instrument asked for.
class MenuBrowser : public RecordingBrowser
{
public:
    std::vector<std::string> GetPackNames(int kind, int, int32_t instrument) override
    {
        mInstruments.push_back(instrument);
        std::vector<std::string> packs;
        for (const PresetDataId& preset : mDatabase)
            if (preset.mIsFactory == (kind == 0) && std::find(packs.begin(), packs.end(), preset.mBankName) == packs.end())
                packs.push_back(preset.mBankName);
        // One more pack that holds nothing the menu lists.
        packs.push_back("Empty");
        return packs;
    }
    std::vector<std::string> GetTypeNames(int, const std::string& pack, int kind, int32_t) override
    {
        std::vector<std::string> types;
        for (const PresetDataId& preset : Matching(pack, kind, "", ""))
            if (std::find(types.begin(), types.end(), preset.mType) == types.end())
                types.push_back(preset.mType);
        return types;
    }
    std::vector<PresetDataId> GetPresets(int, int32_t) override { return mDatabase; }
    std::vector<PresetDataId> GetPresetsByTypesAndPacks(int, const std::string& pack, int kind, const std::string& type,
                                                        int32_t, const std::string& subtype,
                                                        const std::vector<std::string>& characteristics, int) override
    {
        mCharacteristicQueries.push_back(characteristics);
        return Matching(pack, kind, type, subtype);
    }
    std::vector<PresetDataId> GetResultRows() override { return mResults; }

    std::vector<PresetDataId> Matching(const std::string& pack, int kind, const std::string& type,
                                       const std::string& subtype) const
    {
        std::vector<PresetDataId> found;
        for (const PresetDataId& preset : mDatabase)
            if ((pack.empty() || preset.mBankName == pack) && (kind == 2 || preset.mIsFactory == (kind == 0))
                && (type.empty() || preset.mType == type) && (subtype.empty() || preset.mSubtype == subtype))
                found.push_back(preset);
        return found;
    }

    std::vector<PresetDataId> mDatabase;
    std::vector<PresetDataId> mResults;
    std::vector<int32_t> mInstruments;
    std::vector<std::vector<std::string>> mCharacteristicQueries;
};

class MenuManager : public TestManager
{
public:
    void SetCurrent(const PresetData& preset, int slot)
    {
        mCurrentPreset = preset;
        mActiveSlot = slot;
    }
};

// One line per item: the sub-menu path, the text, "*" when ticked and the id of a plain item.
void Flatten(const juce::PopupMenu& menu, const std::string& path, std::vector<std::string>& lines)
{
    for (juce::PopupMenu::MenuItemIterator items(menu); items.next();)
    {
        const auto& item = items.getItem();
        if (item.isSeparator)
        {
            lines.push_back(path + "--");
            continue;
        }
        const std::string text = path + item.text.toStdString() + (item.isTicked ? "*" : "");
        if (item.subMenu != nullptr)
            Flatten(*item.subMenu, text + ">", lines);
        else
            lines.push_back(text + "#" + std::to_string(item.itemID));
    }
}

std::vector<std::string> Lines(const juce::PopupMenu& menu)
{
    std::vector<std::string> lines;
    Flatten(menu, "", lines);
    return lines;
}

class PresetMenu : public ::testing::Test
{
protected:
    PresetMenu()
    {
        mManager.SetPresetBrowserController(std::make_unique<MenuBrowser>());
        mBrowser = static_cast<MenuBrowser*>(mManager.FindPresetBrowserController());
        mBrowser->mDatabase = { Preset("Zap", "Core", true, "Lead"), Preset("Bass A", "Core", true, "Bass"),
                                Preset("Mine", "Core", false, "Pad"), Preset("Duo", "Core", true, "Pad", 7, 1) };
        PresetData current;
        current.mId.mInstrumentId = 72;
        mManager.SetCurrent(current, 0);
    }

    MenuManager mManager;
    MenuBrowser* mBrowser = nullptr;
};

} // namespace

TEST_F(PresetMenu, PacksTypesAndTheResultListAreBuiltInOrderWithTheirTicks)
{
    PresetPopupMenu menu(mManager, PresetPopupMenu::kModeAll, false);
    mBrowser->mResults = { Preset("Zap", "Core", true, "Lead"), Preset("", "Core", true, "") };
    menu.mCurrentItem.mId = Preset("Mine", "Core", false, "Pad");
    ASSERT_EQ(menu.ShowPopupMenu(0, false), -1);
    const std::vector<std::string> lines = Lines(menu.GetMenu());
    // "All Presets" is ticked while no facet is selected, the types only when one is; every pack
    // has the result list, so even one without presets is listed.
    const std::vector<std::string> expected = {
        "All Packs>All Presets*>Zap#1", "All Packs>All Presets*>Bass A#2", "All Packs>All Presets*>Mine*#3",
        "All Packs>All Presets*>Duo#4", "All Packs>--", "All Packs>Filter>Zap#5", "All Packs>--",
        "All Packs>Bass>Bass A#7", "All Packs>Lead>Zap#8", "All Packs>Pad>Mine*#9", "All Packs>Pad>Duo#10", "--",
        // The factory pack "Core" is not the current one; the user pack "Core" is.
        "Core>All Presets*>Zap#11", "Core>All Presets*>Bass A#12", "Core>All Presets*>Duo#13", "Core>--",
        "Core>Filter>Zap#14", "Core>--", "Core>Bass>Bass A#16", "Core>Lead>Zap#17", "Core>Pad>Duo#18",
        "Empty>Filter>Zap#19", "Empty>--", "--", "Core*>All Presets*>Mine*#21", "Core*>--", "Core*>Filter>Zap#22",
        "Core*>--", "Core*>Pad>Mine*#24", "Empty>Filter>Zap#25", "Empty>--",
    };
    EXPECT_EQ(lines, expected);
    // The result list's rows, named or not, are entries of their own with index -1.
    ASSERT_EQ(menu.GetCache().size(), 26u);
    EXPECT_EQ(menu.GetCache()[5].mIndex, -1);
    EXPECT_EQ(menu.GetCache()[5].mId.mName, "");
    EXPECT_EQ(menu.GetResultListCount(), 2);
}

TEST_F(PresetMenu, MultiPartPresetsFollowTheModeAndShowTheirParts)
{
    mBrowser->mDatabase = { Preset("Duo", "Core", true, "Pad", 7, 1), Preset("Solo", "Core", true, "Pad", 7) };
    PresetData current;
    current.mId.mInstrumentId = 7;
    mManager.SetCurrent(current, 0);
    const auto allPresets = [](const PresetPopupMenu& menu) {
        std::vector<std::string> lines;
        for (const std::string& line : Lines(menu.GetMenu()))
            if (line.rfind("All Packs>All Presets*>", 0) == 0)
                lines.push_back(line.substr(23));
        return lines;
    };

    PresetPopupMenu hidden(mManager, PresetPopupMenu::kModeSingle, false);
    hidden.mShowResultList = false;
    hidden.ShowPopupMenu(0, false);
    EXPECT_EQ(allPresets(hidden), std::vector<std::string> { "Solo#1" });

    PresetPopupMenu parts(mManager, PresetPopupMenu::kModeSingle, true);
    parts.mShowResultList = false;
    parts.mCurrentItem = { Preset("Duo", "Core", true, "Pad", 7, 1), 1 };
    parts.ShowPopupMenu(0, false);
    EXPECT_EQ(allPresets(parts), (std::vector<std::string> { "Duo*>Upper#1", "Duo*>Lower*#2", "Solo#3" }));
    EXPECT_EQ(parts.GetCache()[1].mIndex, 1);

    PresetPopupMenu multi(mManager, PresetPopupMenu::kModeMulti, true);
    multi.mShowResultList = false;
    multi.ShowPopupMenu(0, false);
    EXPECT_EQ(allPresets(multi), (std::vector<std::string> { "Duo#1", "Solo#2" }));

}

TEST_F(PresetMenu, TheInstrumentComesFromTheCurrentPresetOrTheActiveSlot)
{
    PresetPopupMenu menu(mManager, PresetPopupMenu::kModeAll, false);
    PresetData current;
    current.mId.mInstrumentId = 0;
    mManager.SetCurrent(current, 0);
    menu.ShowPopupMenu(0, false);
    EXPECT_EQ(menu.GetInstrumentId(), 105);

    current.mId.mInstrumentId = 60;
    current.mChildren = { Preset("A", "P", false, "", 26), Preset("B", "P", false, "", 13) };
    mManager.SetCurrent(current, 2);
    menu.ShowPopupMenu(0, false);
    EXPECT_EQ(menu.GetInstrumentId(), 13);
    mManager.SetCurrent(current, 3);
    menu.ShowPopupMenu(0, false);
    EXPECT_EQ(menu.GetInstrumentId(), 60);
    EXPECT_EQ(mBrowser->mInstruments.back(), 60);
}

TEST_F(PresetMenu, ChoosingAnItemMakesItCurrentAndBadChoicesChangeNothing)
{
    TestSupport::LogCapture log({ "gui" });
    PresetPopupMenu menu(mManager, PresetPopupMenu::kModeAll, false);
    menu.mShowResultList = false;
    menu.ShowPopupMenu(1, false);
    const PresetMenuItem before = menu.mCurrentItem;
    EXPECT_EQ(menu.ChooseItem(0), 0);
    EXPECT_EQ(menu.ChooseItem(99), 0);
    EXPECT_EQ(menu.mCurrentItem.mId.mName, before.mId.mName);
    EXPECT_EQ(menu.ChooseItem(2), 2);
    EXPECT_EQ(menu.mCurrentItem.mId.mName, "Bass A");
    const auto errors = log.Texts("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("could not find the preset from index 99"), std::string::npos);
    const auto notices = log.Texts("notice");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("presetselected on popupmenu : Name [ Bass A ] - Pack [ Core ] - Idx [ 0 ]"),
              std::string::npos);

    // A manager event empties the cache.
    mManager.PostMessage(kPresetManagerChanged);
    EXPECT_TRUE(menu.GetCache().empty());

    mManager.SetPresetBrowserController(nullptr);
    EXPECT_THROW(menu.ShowPopupMenu(0, false), std::runtime_error);
}

TEST_F(PresetMenu, CharacteristicFiltersGiveOneMenuPerName)
{
    PresetPopupMenu menu(mManager, PresetPopupMenu::kModeAll, false);
    menu.mShowResultList = false;
    menu.SetFilter(false, "Genres+Styles[Pop[Deep+House;Moods|Dark;Bright", true);
    menu.ShowPopupMenu(1, false);
    std::vector<std::string> tops;
    for (const std::string& line : Lines(menu.GetMenu()))
    {
        const std::string top = line.substr(0, line.find('>'));
        if (tops.empty() || tops.back() != top)
            tops.push_back(top);
        ASSERT_EQ(line.find("Genres+Styles"), std::string::npos);
    }
    EXPECT_EQ(tops, (std::vector<std::string> { "All Presets*", "--", "Genres Styles", "Moods" }));
    const std::vector<std::vector<std::string>> queries(mBrowser->mCharacteristicQueries.begin(),
                                                        mBrowser->mCharacteristicQueries.end());
    EXPECT_NE(std::find(queries.begin(), queries.end(), std::vector<std::string> { "Genres", "Styles", "Deep", "House" }),
              queries.end());
    EXPECT_NE(std::find(queries.begin(), queries.end(), std::vector<std::string> { "Moods", "Bright" }), queries.end());
}
