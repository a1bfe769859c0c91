// The pages NKS hosts show: the section tree of slot 0's host parameters, the performance list
// and the text file with its menu, from a hand-made instrument.

#include "ControllerTestSupport.h"

#include "support/TempFolder.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/Params/InstrumentRegistry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

using namespace Orvessa::WrapperLib;
using ControllerTest::StartedController;

namespace {

constexpr uint32_t kPagesInstrument = 9002;

struct SParam
{
    std::string mName;
    std::string mSection;
    std::string mGroup;
    int32_t mVst3Flags = HostFlags::kCanAutomate;
    uint64_t mFlags = ParamFlags::kDefault;
    std::string mDisplayName;
    std::string mShortDisplayName;
};

SParam P(std::string name, std::string section, std::string group, int32_t vst3Flags = HostFlags::kCanAutomate,
         uint64_t flags = ParamFlags::kDefault, std::string display = {}, std::string shortDisplay = {})
{
    return { std::move(name), std::move(section), std::move(group), vst3Flags, flags, std::move(display),
             std::move(shortDisplay) };
}

void AddPagesInstrument()
{
    const std::vector<SParam> params = {
        P("Osc2 Wave Shape", "Osc2", "Wave"),
        P("Osc Wave Mix", "Osc2", "Wave", HostFlags::kCanAutomate, ParamFlags::kDefault, "Wave Mix"),
        P("Osc2 Wave 2", "Osc2", "Wave"),
        P("CC helper", "Osc2", "Wave", HostFlags::kMidiCCHelper),
        P("Pitch", "Osc2", "Osc2 Pitch", HostFlags::kMidiCCHelper | HostFlags::kCanAutomate),
        P("Hidden", "", "", HostFlags::kCanAutomate, ParamFlags::kMidiAssignable),
        P("Filter Env Attack", "Filter", "Env", HostFlags::kCanAutomate, ParamFlags::kSavedInPreset, "Attack", "Atk"),
        P("Filter Cutoff", "Filter", "", HostFlags::kCanAutomate, ParamFlags::kSavedInState),
        P("Level", "", ""),
    };
    ParameterDescriptors& d = InstrumentParamDescArray::GetInstance()->AddInstrument(kPagesInstrument);
    for (const SParam& p : params)
    {
        ParamDescriptor descriptor;
        descriptor.mName = p.mName;
        descriptor.mParentGroup = p.mSection;
        descriptor.mGroup = p.mGroup;
        descriptor.mVst3Flags = p.mVst3Flags;
        descriptor.mFlags = p.mFlags;
        descriptor.mDisplayName = p.mDisplayName;
        descriptor.mShortDisplayName = p.mShortDisplayName;
        d.AddDescriptor(ParameterDescriptors::kVst, std::move(descriptor), InternalParamIds::MakeParamId(0, d.VstCount(), false));
    }
}

// A controller whose MIDI learn knows one configuration, and which keeps its menu.
class PagesController : public StartedController
{
public:
    using StartedController::StartedController;
    const std::map<int32_t, uint32_t>* FindMidiConfiguration(const std::string& name) override
    {
        mAskedFor.push_back(name);
        return mConfiguration ? &*mConfiguration : nullptr;
    }
    void ShowNksMenu(juce::PopupMenu menu) override
    {
        mMenu = std::move(menu);
        ++mMenusShown;
    }
    std::optional<std::map<int32_t, uint32_t>> mConfiguration;
    std::vector<std::string> mAskedFor;
    juce::PopupMenu mMenu;
    int mMenusShown = 0;
};

// The tree as lines "section/group: index name, ...".
std::vector<std::string> Lines(const std::vector<ParamSection>& sections)
{
    std::vector<std::string> lines;
    for (const ParamSection& section : sections)
    {
        for (const ParamGroup& group : section.mGroups)
        {
            std::string line = section.mName + "/" + group.mName + ":";
            for (const ParamEntry& entry : group.mParams)
                line += " " + std::to_string(entry.mIndex) + " " + entry.mName + ",";
            lines.push_back(line);
        }
    }
    return lines;
}

// The menu as indented lines "<id> <text>" for items and "<text>" for submenus.
void DescribeMenu(const juce::PopupMenu& menu, const std::string& indent, std::vector<std::string>& lines)
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const juce::PopupMenu::Item& item = it.getItem();
        if (item.subMenu != nullptr)
        {
            lines.push_back(indent + item.text.toStdString());
            DescribeMenu(*item.subMenu, indent + "  ", lines);
            continue;
        }
        EXPECT_TRUE(item.isEnabled);
        EXPECT_FALSE(item.isTicked);
        lines.push_back(indent + std::to_string(item.itemID) + " " + item.text.toStdString());
    }
}

// Points the home folder at a temporary one for the test's length.
class TemporaryHome
{
public:
    TemporaryHome()
    {
        if (const char* home = std::getenv("HOME"))
            mOld = home;
        ::setenv("HOME", mFolder.Path().c_str(), 1);
    }
    ~TemporaryHome()
    {
        if (mOld)
            ::setenv("HOME", mOld->c_str(), 1);
        else
            ::unsetenv("HOME");
    }
    const TestSupport::TempFolder& Folder() const { return mFolder; }

private:
    TestSupport::TempFolder mFolder;
    std::optional<std::string> mOld;
};

class NksPages : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        InstrumentParamDescArray::GetInstance()->RemoveInstrument(kPagesInstrument);
        AddPagesInstrument();
    }
    static void TearDownTestSuite() { InstrumentParamDescArray::GetInstance()->RemoveInstrument(kPagesInstrument); }

    void Load(uint32_t instrument)
    {
        SlotData data = mController->GetSlotData(0);
        ASSERT_TRUE(mController->CreateSlotParameters(data, mTables, instrument));
    }

    Steinberg::IPtr<PagesController> mController { new PagesController("libCtrlNks.so"), false };
    std::array<ReservedParamIds, kSlotCount> mTables;
};

} // namespace

TEST(NksParamPrefix, StripsOnlyWhatLeavesANameThatDoesNotStartWithADigit)
{
    struct Case
    {
        const char* text;
        const char* prefix;
        const char* expected;
    };
    const Case cases[] = {
        { "Osc Wave Mix", "Osc Wave", "Mix" },
        { "Osc Wave \t Mix \r\n", "Osc Wave", "Mix" },
        { "Osc Wave 2", "Osc Wave", "Osc Wave 2" },
        { "Osc Wave", "Osc Wave", "Osc Wave" },
        { "Osc Wave  ", "Osc Wave", "Osc Wave  " },
        { "Osc Waveform", "Osc Wave", "form" },
        { "Filter Cutoff", "Osc", "Filter Cutoff" },
        { "Cutoff", "", "Cutoff" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(StripParamPrefix(c.text, c.prefix), c.expected) << c.text << " / " << c.prefix;
}

TEST_F(NksPages, SectionsAndGroupsComeFromTheDescriptorsWithMasterAndMainFirst)
{
    Load(kPagesInstrument);
    EXPECT_EQ(Lines(mController->BuildParamSectionTree()),
              (std::vector<std::string> {
                  "Master/Main: 8 Level,",
                  "Osc2/Wave: 0 Shape, 1 Mix, 2 Wave 2,",
                  "Osc2/Pitch: 4 Pitch,",
                  "Filter/Main: 7 Cutoff,",
                  "Filter/Env: 6 Attack,",
              }));
}

TEST_F(NksPages, TheTextFileAndTheMenuHoldThePerformanceListAndTheTree)
{
    TemporaryHome home;
    home.Folder().MakeFolder("Desktop");
    Load(kPagesInstrument);
    // Two controllers on one parameter, one on a parameter the page has no entry for.
    mController->mConfiguration = std::map<int32_t, uint32_t> { { 74, 1 }, { 71, 1 }, { 16, 6 }, { 20, 0 } };
    mController->ExportNKSInfo();

    EXPECT_EQ(mController->mAskedFor, std::vector<std::string> { "Corvel 3" });
    // An instrument outside the registry has no name: the file is called by its ending alone.
    EXPECT_EQ(TestSupport::ReadWholeFile(home.Folder() / "Desktop/_NKS2.txt"),
              "# PERFORMANCE\n"
              "--- 1 Wave Mix\n"
              "--- 1 Wave Mix\n"
              "--- 6 Atk\n"
              "# GROUPS\n"
              "# Master\n"
              "=== Main\n"
              "----- 8 Level\n"
              "# Osc2\n"
              "=== Wave\n"
              "----- 0 Shape\n"
              "----- 1 Mix\n"
              "----- 2 Wave 2\n"
              "=== Pitch\n"
              "----- 4 Pitch\n"
              "# Filter\n"
              "=== Main\n"
              "----- 7 Cutoff\n"
              "=== Env\n"
              "----- 6 Attack\n");

    std::vector<std::string> menu;
    DescribeMenu(mController->mMenu, "", menu);
    EXPECT_EQ(menu, (std::vector<std::string> {
                        "Performance", "  1 Wave Mix", "  2 Wave Mix", "  3 Atk",
                        // One group: its entries sit in the section's menu.
                        "Master", "  4 Level",
                        "Osc2", "  Wave", "    5 Shape", "    6 Mix", "    7 Wave 2", "  Pitch", "    8 Pitch",
                        "Filter", "  Main", "    9 Cutoff", "  Env", "    10 Attack",
                    }));
}

TEST_F(NksPages, WithoutAConfigurationOrADesktopOnlyWhatThereIsIsWritten)
{
    TemporaryHome home;
    Load(kPagesInstrument);
    // No desktop folder: nothing is written, and the menu still shows, empty.
    mController->ExportNKSInfo();
    EXPECT_EQ(mController->mMenusShown, 1);
    EXPECT_EQ(mController->mMenu.getNumItems(), 0);
    EXPECT_FALSE(std::filesystem::exists(home.Folder() / "Desktop/_NKS2.txt"));

    home.Folder().Write("Desktop/_NKS2.txt", std::string(5000, 'x'));
    Load(0);
    mController->ExportNKSInfo();
    EXPECT_EQ(TestSupport::ReadWholeFile(home.Folder() / "Desktop/_NKS2.txt"), "# PERFORMANCE\n# GROUPS\n");
    EXPECT_TRUE(mController->BuildNksPerformanceList().empty());
}
