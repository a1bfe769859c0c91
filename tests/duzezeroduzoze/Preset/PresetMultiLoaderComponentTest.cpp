#include "duzezeroduzoze/src/DeclarativeUI/IToggleState.h"
#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"
#include "duzezeroduzoze/src/Preset/BasicPresetParamWrapper.h"
#include "duzezeroduzoze/src/Preset/IPresetManager.h"
#include "duzezeroduzoze/src/Preset/PresetFiles.h"
#include "duzezeroduzoze/src/Preset/PresetLoaderComponent.h"
#include "duzezeroduzoze/src/Preset/PresetMultiLoaderComponent.h"
#include "duzezeroduzoze/src/Preset/PresetPopupMenu.h"
#include "tests/duzezeroduzoze/Preset/PresetTestSupport.h"
#include "tests/duzezeroduzoze/support/GuiTestEnvironment.h"
#include "tests/support/LogCapture.h"
#include "wrapperlib/src/VST3/UndoSystem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Orvessa::DuzeZeroduzOze;
using namespace PresetTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace UI = Orvessa::DuzeZeroduzOze::DeclarativeUI;

namespace {

// Records the values applied to parameters: the id and how many values the applied preset held.
class RecordingWrapper : public BasicPresetParamWrapper
{
public:
    explicit RecordingWrapper(std::vector<std::string>& journal) : mJournal(journal) {}
    void ApplyStoredValue(PresetData& preset, uint32_t paramId, int layout) override
    {
        mJournal.push_back("apply " + std::to_string(paramId) + " of " + std::to_string(preset.mParamValues.size()));
        BasicPresetParamWrapper::ApplyStoredValue(preset, paramId, layout);
    }

private:
    std::vector<std::string>& mJournal;
};

// A manager with the controller's undo history (every change a step of its own) and a record of
// its loading state.
class MultiManager : public TestManager
{
public:
    MultiManager()
        : mUndo([this] { return mNow += 1'000'000'000; },
                [](std::function<void()> f) {
                    f();
                    return true;
                })
    {
        SetPresetParamWrapper(std::make_unique<RecordingWrapper>(mJournal));
    }
    Orvessa::WrapperLib::IUndoSystem* GetUndoSystem() override { return mWithUndo ? &mUndo : nullptr; }
    void SetPresetLoading(bool loading, bool quiet) override
    {
        mJournal.push_back(std::string(loading ? "loading" : "loaded") + (quiet ? " quiet" : ""));
    }

    int64_t mNow = 10'000'000'000;
    Orvessa::WrapperLib::UndoSystem mUndo;
    bool mWithUndo = true;
    std::vector<std::string> mJournal;
};

class Toggle : public UI::SmartComponent, public UI::IToggleState
{
public:
    using SmartComponent::SmartComponent;
    bool GetToggleState() const override { return mOn; }
    bool mOn = true;
};

PresetDataId Part(const std::string& name)
{
    PresetDataId identity;
    identity.mName = name;
    identity.mBankName = "Pack";
    identity.mInstrumentId = 72;
    return identity;
}

juce::MouseEvent ClickOn(juce::Component& c)
{
    const juce::Point<float> p(1, 1);
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys(), 0.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, &c, &c, juce::Time(), p, juce::Time(), 1, false);
}

// A multi loader with `names.size()` rows, each with its loader bar, group label, enable toggle
// and reset button, showing a multi preset whose parts carry `names`.
struct Rig
{
    explicit Rig(const std::vector<std::string>& names, std::string resetName = {})
        : multi("Multi", manager,
                PresetMultiLoaderAttributes { static_cast<int32_t>(names.size()), "voice", std::move(resetName) }, 0)
    {
        multi.setSize(400, 400);
        for (size_t i = 0; i < names.size(); ++i)
        {
            const std::string n = std::to_string(i + 1);
            Add(std::make_unique<PresetLoaderComponent>("PresetMultiLoader_Preset_Single" + n, manager,
                                                        PresetPopupMenu::kModeAll, true));
            Add(std::make_unique<UI::SmartComponent>("PresetMultiLoader_SC_Group" + n));
            toggles.push_back(static_cast<Toggle*>(Add(std::make_unique<Toggle>("PresetMultiLoader_Button_Single" + n))));
            Add(std::make_unique<UI::SmartComponent>("PresetMultiLoader_Button_reset" + n));
        }
        multi.BuildRows();
        Watch();
        multi.SetConfirmationPopup([this](const std::string& title, const std::string& message,
                                          const std::string& confirm, const std::string& cancel,
                                          std::function<void(int)> onResult) {
            signals.push_back("confirm " + title + "|" + message + "|" + confirm + "|" + cancel);
            answer = std::move(onResult);
        });
        Show(names, 1);
        signals.clear();
    }

    UI::SmartComponent* Add(std::unique_ptr<UI::SmartComponent> child)
    {
        UI::SmartComponent* raw = child.get();
        raw->setBounds(0, 0, 10, 10);
        multi.addAndMakeVisible(*raw);
        multi.AddChild(std::move(child));
        return raw;
    }

    void Watch()
    {
        UI::SignalInfo info;
        ASSERT_TRUE(multi.GetSignal("Children_State_Changed", info));
        boost::any_cast<UI::Signal<void(int, int)>*>(info.value)->connect([this](int row, int state) {
            signals.push_back("state " + std::to_string(row) + "=" + std::to_string(state));
        });
        for (const char* name : { "CurrentGroupChanged_PresetName", "CurrentGroupChanged_Id" })
        {
            ASSERT_TRUE(multi.GetSignal(name, info));
            boost::any_cast<UI::Signal<void(const std::string&)>*>(info.value)->connect(
                [this, name](const std::string& v) { signals.push_back(std::string(name) + " " + v); });
        }
        ASSERT_TRUE(multi.GetSignal("SingleWasReset", info));
        boost::any_cast<UI::Signal<void(int)>*>(info.value)->connect(
            [this](int row) { signals.push_back("reset " + std::to_string(row)); });
    }

    void Show(const std::vector<std::string>& names, int mode)
    {
        PresetData& current = manager.GetCurrentPresetForEdit();
        current.mId = Part("Whole");
        current.mId.mMode = mode;
        current.mChildren.clear();
        for (const std::string& name : names)
            current.mChildren.push_back(Part(name));
        signals.clear();
        multi.OnPresetChanged();
    }

    std::vector<int32_t> Groups() const
    {
        std::vector<int32_t> groups;
        for (const auto& row : multi.GetRows())
            groups.push_back(row.mGroupId);
        return groups;
    }
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> shown;
        for (const auto& row : multi.GetRows())
            shown.push_back(row.mLoader->GetShownText() + "/" + row.mGroupLabel->GetText());
        return shown;
    }
    std::vector<std::string> Parts() const
    {
        std::vector<std::string> parts;
        for (const PresetDataId& part : manager.GetCurrentPreset().mChildren)
            parts.push_back(part.mName);
        return parts;
    }
    std::vector<std::string> Changes() const
    {
        std::vector<std::string> changes;
        for (int i = 1; i <= manager.mUndo.GetNbChanges(); ++i)
            changes.push_back(manager.mUndo.GetChangeName(i));
        return changes;
    }
    void Invoke(const std::string& slot, const std::function<void(UI::SignalInfo&)>& call)
    {
        UI::SignalInfo info;
        ASSERT_TRUE(multi.GetSlot(slot, info)) << slot;
        call(info);
    }

    MultiManager manager;
    PresetMultiLoaderComponent multi;
    std::vector<Toggle*> toggles;
    std::vector<std::string> signals;
    std::function<void(int)> answer;
};

} // namespace

TEST(PresetMultiLoader, RowsGroupThePartsByNameAndTellTheActiveGroup)
{
    struct Case
    {
        std::vector<std::string> names;
        int mode;
        std::vector<int32_t> groups;
        std::vector<std::string> signals;
    };
    const Case cases[] = {
        { { "Pad", "Pad", "Bass" }, 1, { 0, 0, 1 },
          { "state 0=1", "state 1=1", "state 2=0", "CurrentGroupChanged_PresetName Pad", "CurrentGroupChanged_Id 1" } },
        { { "Bass", "Pad", "Bass" }, 1, { 0, 1, 0 },
          { "state 0=1", "state 1=0", "state 2=1", "CurrentGroupChanged_PresetName Bass", "CurrentGroupChanged_Id 1" } },
        // A single preset: one group, and only the first row active.
        { { "Pad", "Bass", "Keys" }, 0, { 0, 0, 0 },
          { "state 0=1", "state 1=0", "state 2=0", "CurrentGroupChanged_PresetName Pad", "CurrentGroupChanged_Id 1" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.names[0] + "," + c.names[1] + "," + c.names[2]);
        Rig rig(c.names);
        rig.Show(c.names, c.mode);
        EXPECT_EQ(rig.Groups(), c.groups);
        EXPECT_EQ(rig.signals, c.signals);
        EXPECT_EQ(rig.multi.GetActiveGroup(), 0);
        EXPECT_EQ(rig.multi.GetRows()[1].mGroupLabel->GetText(), std::to_string(c.groups[1] + 1));
    }
}

TEST(PresetMultiLoader, AModifiedPartMarksItsWholeGroupOnceAndTellsTheListeners)
{
    Rig rig({ "Pad", "Pad", "Bass" });
    RecordingListener listener;
    rig.manager.AddListener(&listener);
    for (int repeat = 0; repeat < 2; ++repeat)
        rig.Invoke("presetmodified", [](UI::SignalInfo& slot) {
            boost::any_cast<UI::SlotFunction<void(int)>>(slot.value)(1);
        });
    EXPECT_TRUE(rig.manager.IsEdited());
    EXPECT_THAT(rig.Shown(), ElementsAre("Pad*/1", "Pad*/1", "Bass/2"));
    EXPECT_THAT(rig.signals, ElementsAre("CurrentGroupChanged_PresetName Pad*"));
    EXPECT_THAT(listener.mEvents, ElementsAre("edited Whole 1 -1", "edited Whole 1 -1"));
    rig.manager.RemoveListener(&listener);
}

TEST(PresetMultiLoader, MovingAPartToAGroupCopiesTheGroupsPresetAndIsUndoneAsOneStep)
{
    BasicParamTable::Get().Clear();
    Rig rig({ "Pad", "Pad", "Bass" });
    rig.manager.mJournal.clear();
    rig.multi.AssignGroupId(2, 0);
    EXPECT_THAT(rig.Shown(), ElementsAre("Pad/1", "Pad/1", "Pad/1"));
    EXPECT_THAT(rig.Parts(), ElementsAre("Pad", "Pad", "Pad"));
    EXPECT_THAT(rig.manager.mJournal, ElementsAre("loading", "loaded"));
    EXPECT_THAT(rig.Changes(), ElementsAre("Assign Voice 3 to Group : 2 --> 1"));

    rig.manager.mUndo.Undo();
    EXPECT_THAT(rig.Groups(), ElementsAre(0, 0, 1));
    rig.manager.mUndo.Redo();
    EXPECT_THAT(rig.Groups(), ElementsAre(0, 0, 0));
    EXPECT_THAT(rig.Changes(), ElementsAre("Assign Voice 3 to Group : 2 --> 1"));

    // A dismissed menu and a group no row can have move nothing and record nothing.
    for (const int group : { -1, 3, 7 })
        rig.multi.AssignGroupId(0, group);
    rig.multi.OnGroupMenuResult(0, 0);
    EXPECT_THAT(rig.Groups(), ElementsAre(0, 0, 0));
    EXPECT_EQ(rig.manager.mUndo.GetNbChanges(), 1);
}

TEST(PresetMultiLoader, UndoEntriesThatOutliveTheirComponentDoNothing)
{
    MultiManager manager;
    auto multi = std::make_unique<PresetMultiLoaderComponent>("Multi", manager,
                                                              PresetMultiLoaderAttributes { 1, "single", "" }, 0);
    auto loader = std::make_unique<PresetLoaderComponent>("PresetMultiLoader_Preset_Single1", manager,
                                                          PresetPopupMenu::kModeAll, true);
    multi->addAndMakeVisible(*loader);
    multi->AddChild(std::move(loader));
    multi->BuildRows();
    multi->SetSingleName("Renamed", 0);
    ASSERT_EQ(manager.mUndo.GetNbChanges(), 1);
    multi.reset();
    manager.mUndo.Undo();
    manager.mUndo.Redo();
    EXPECT_EQ(manager.mUndo.GetCurrentIndex(), 1);
}

TEST(PresetMultiLoader, TheGroupMenuListsTheGroupsAndANewOne)
{
    Rig rig({ "Pad", "Pad", "Bass", "Keys" });
    rig.multi.AssignGroupId(3, 1);
    const juce::PopupMenu menu = rig.multi.BuildGroupMenu();
    std::vector<std::string> items;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        items.push_back(std::to_string(it.getItem().itemID) + " " + it.getItem().text.toStdString());
    EXPECT_THAT(items, ElementsAre("0 Assign To", "1 G1: Pad", "2 G2: Bass", "0 ", "3 Create New group"));

    // A click on a group label opens the menu; its answer moves the row.
    std::function<void(int)> choose;
    rig.multi.SetMenuPresenter([&](const juce::PopupMenu&, juce::Component&, std::function<void(int)> onResult) {
        choose = std::move(onResult);
    });
    UI::SmartComponent& label = *rig.multi.GetRows()[0].mGroupLabel;
    label.mouseUp(ClickOn(label));
    ASSERT_TRUE(choose);
    choose(3);
    EXPECT_THAT(rig.Groups(), ElementsAre(2, 0, 1, 1));
    EXPECT_THAT(rig.Shown(), ElementsAre("Pad (2)/3", "Pad/1", "Bass/2", "Bass/2"));
}

TEST(PresetMultiLoader, AGroupSuffixReplacesOnlyWhatItAddedWhateverItsLengthOrTheNameBecame)
{
    // Twelve rows of one name: the twelfth moves to group 10 and then to group 11 while another
    // group carries its name.
    const std::vector<std::string> names(12, "A");
    struct Case
    {
        const char* what;
        std::function<void(PresetMultiLoaderComponent&)> between;
        std::string expected;
    };
    const Case cases[] = {
        { "two-digit suffix", [](PresetMultiLoaderComponent& m) { m.SetSingleName("A (10)", 0); }, "A (11)" },
        { "renamed to a short name",
          [](PresetMultiLoaderComponent& m) {
              m.SetSingleName("Z", 11);
              m.SetSingleName("Z", 0);
          },
          "Z (11)" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Rig rig(names);
        rig.multi.AssignGroupId(11, 10);
        ASSERT_EQ(rig.multi.GetRows()[11].mIdentity.mName, "A (10)");
        c.between(rig.multi);
        rig.multi.AssignGroupId(11, 11);
        EXPECT_EQ(rig.multi.GetRows()[11].mIdentity.mName, c.expected);
        EXPECT_EQ(rig.multi.GetRows()[11].mLoader->GetShownText(), c.expected);
    }
}

TEST(PresetMultiLoader, RenamingAPartRenamesItsGroupAsOneUndoableChange)
{
    Rig rig({ "Pad", "Pad", "Bass" });
    RecordingListener listener;
    rig.manager.AddListener(&listener);
    rig.Invoke("SetSingleName", [](UI::SignalInfo& slot) {
        boost::any_cast<UI::SlotFunction<void(const std::string&, int)>>(slot.value)("Lead", 1);
    });
    EXPECT_THAT(rig.Parts(), ElementsAre("Lead", "Lead", "Bass"));
    EXPECT_THAT(rig.Shown(), ElementsAre("Lead*/1", "Lead*/1", "Bass/2"));
    EXPECT_THAT(listener.mEvents, ElementsAre("edited Lead 0 0", "edited Lead 0 1"));
    EXPECT_THAT(rig.Changes(), ElementsAre("Single 2 rename : Pad --> Lead"));

    // The same name again records nothing; a row out of range changes nothing.
    rig.multi.SetSingleName("Lead", 0);
    rig.multi.SetSingleName("Other", 3);
    rig.multi.SetSingleName("Other", -1);
    EXPECT_EQ(rig.manager.mUndo.GetNbChanges(), 1);

    rig.manager.mUndo.Undo();
    EXPECT_THAT(rig.Parts(), ElementsAre("Pad", "Pad", "Bass"));
    rig.manager.mUndo.Redo();
    EXPECT_THAT(rig.Parts(), ElementsAre("Lead", "Lead", "Bass"));
    rig.manager.RemoveListener(&listener);

    // Without an undo history the rename still happens.
    rig.manager.mWithUndo = false;
    rig.multi.SetSingleName("Solo", 2);
    EXPECT_THAT(rig.Parts(), ElementsAre("Lead", "Lead", "Solo"));
}

TEST(PresetMultiLoader, EditGroupSlotsSkipDisabledGroupsAndWrapRound)
{
    Rig rig({ "Pad", "Bass", "Keys" });
    struct Step
    {
        const char* slot;
        std::vector<bool> on;
        int32_t active;
    };
    const Step steps[] = {
        { "EditNextGroup", { true, true, true }, 1 },
        { "EditNextGroup", { true, true, false }, 0 },
        { "EditPreviousGroup", { true, true, false }, 1 },
        { "EditPreviousGroup", { false, true, true }, 2 },
        // Nothing else usable: the active group stays.
        { "EditNextGroup", { false, false, true }, 2 },
    };
    for (const Step& s : steps)
    {
        for (size_t i = 0; i < s.on.size(); ++i)
            rig.toggles[i]->mOn = s.on[i];
        rig.Invoke(s.slot, [](UI::SignalInfo& slot) {
            boost::any_cast<UI::SlotFunction<void(const std::string&)>>(slot.value)("ignored text");
        });
        EXPECT_EQ(rig.multi.GetActiveGroup(), s.active) << s.slot;
    }

    // The enable toggle of a row whose group went off moves the active group on.
    rig.toggles[0]->mOn = true;
    rig.toggles[2]->mOn = false;
    Toggle& toggle = *rig.toggles[2];
    toggle.mouseUp(ClickOn(toggle));
    EXPECT_EQ(rig.multi.GetActiveGroup(), 0);
}

TEST(PresetMultiLoader, AConfirmedResetReturnsThePartToItsDefaultsOrToTheResetPreset)
{
    ScopedPresetPlace place;
    BasicParamTable& table = BasicParamTable::Get();
    table.Clear();
    table.Set(1, { "Cutoff", "Cutoff", 0, 0.5f, {} });
    table.Set(2, { "Level", "Level", 2, 0.5f, {} });
    table.Set(3, { "Pan", "Pan", 2, 0.5f, {} });

    struct Case
    {
        std::string resetName;
        std::vector<std::string> journal;
        std::string shown;
        std::string part;
    };
    const Case cases[] = {
        { "", { "loading", "apply 2 of 0", "apply 3 of 0", "loaded" }, "", "Bass" },
        { "Init", { "loading", "apply 2 of 1", "apply 3 of 1", "loaded" }, "Init", "Init" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.resetName);
        Rig rig({ "Pad", "Pad", "Bass" }, c.resetName);
        PresetData init = MakePreset("Factory", "Init");
        init.mParamValues = { { "Level", 0.1f } };
        const std::string path = place.Folder() / "Init";
        ASSERT_TRUE(WritePresetFile(path, init));
        rig.manager.Browser().mFoundPath = path;
        rig.manager.mJournal.clear();

        UI::SmartComponent& reset = *rig.multi.GetRows()[2].mResetButton;
        reset.mouseUp(ClickOn(reset));
        ASSERT_THAT(rig.signals, ElementsAre("confirm Reset|Are you sure you want to reset this voice?|Reset|Cancel"));
        EXPECT_THAT(rig.manager.mJournal, IsEmpty());

        rig.signals.clear();
        rig.answer(0);
        EXPECT_THAT(rig.signals, IsEmpty());
        EXPECT_EQ(rig.multi.GetRows()[2].mLoader->GetShownText(), "Bass");

        rig.answer(1);
        EXPECT_EQ(rig.manager.mJournal, c.journal);
        EXPECT_EQ(rig.multi.GetRows()[2].mLoader->GetShownText(), c.shown);
        EXPECT_EQ(rig.Parts()[2], c.part);
        ASSERT_FALSE(rig.signals.empty());
        EXPECT_EQ(rig.signals.front(), "reset 2");
    }
    table.Clear();
}

TEST(PresetMultiLoader, AResetClickWithoutAConfirmationPopupIsOnlyLogged)
{
    Rig rig({ "Pad", "Bass" });
    rig.multi.SetConfirmationPopup({});
    TestSupport::LogCapture log;
    rig.manager.mJournal.clear();
    UI::SmartComponent& reset = *rig.multi.GetRows()[1].mResetButton;
    reset.mouseUp(ClickOn(reset));
    EXPECT_THAT(log.Texts(), ::testing::Contains("PresetMultiLoaderComponent: MessagePopup not found. (Required if "
                                                 "you have Reset buttons)"));
    EXPECT_THAT(rig.manager.mJournal, IsEmpty());
    EXPECT_EQ(rig.multi.GetRows()[1].mLoader->GetShownText(), "Bass");
}

TEST(PresetMultiLoader, AChoiceInARowsLoaderLoadsTheWholeGroupInOneTransaction)
{
    Rig rig({ "Pad", "Pad", "Bass" });
    PresetLoaderComponent& loader = *rig.multi.GetRows()[1].mLoader;
    loader.GetPopupMenu().mCurrentItem = { Part("Strings"), 0 };
    rig.signals.clear();
    loader.SetPreset(Part("Strings"), true);
    EXPECT_THAT(rig.Shown(), ElementsAre("Strings/1", "Strings/1", "Bass/2"));
    EXPECT_THAT(rig.Parts(), ElementsAre("Strings", "Strings", "Bass"));
    EXPECT_THAT(rig.signals, ElementsAre("state 0=1", "state 1=1", "state 2=0",
                                         "CurrentGroupChanged_PresetName Strings*", "CurrentGroupChanged_Id 1"));

    // A whole multi preset is refused for one part.
    PresetDataId whole = Part("Whole");
    whole.mMode = 1;
    loader.GetPopupMenu().mCurrentItem = { whole, -1 };
    loader.SetPreset(whole, true);
    EXPECT_THAT(rig.Parts(), ElementsAre("Strings", "Strings", "Bass"));
}

TEST(PresetMultiLoader, ARowWithoutALoaderBarFailsTheBuild)
{
    MultiManager manager;
    PresetMultiLoaderComponent multi("Multi", manager, PresetMultiLoaderAttributes { 1, "single", "" }, 0);
    EXPECT_EQ(EditorTest::WithoutLocation(EditorTest::Thrown([&] { multi.BuildRows(); })),
              "The PresetLoaderComponent has not been defined - PresetMultiLoader_Preset_Single1");
}
