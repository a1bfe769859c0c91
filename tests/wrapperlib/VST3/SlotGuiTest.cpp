// A part's editor inside the main editor: built under its slot view from its own small
// description, its toolbars and settings panel lent to the main editor's places and recoloured,
// and everything given back and destroyed again on unload.

#include "ControllerTestSupport.h"

#include "basictools/logging/LoggingUsers.h"
#include "duzezeroduzoze/src/DeclarativeUI/SignalConnector.h"
#include "duzezeroduzoze/src/Preset/PresetManager.h"
#include "duzezeroduzoze/src/PresetBrowser/PresetBrowserController.h"
#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"
#include "duzezeroduzoze/src/widgets/Button.h"
#include "wrapperlib/src/Params/ParamIds.h"
#include "wrapperlib/src/VST3/ControllerUIBuilder.h"
#include "wrapperlib/src/VST3/ControllerViewComp.h"
#include "wrapperlib/src/VST3/ReservedParamNames.h"
#include "support/LogCapture.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace SlotGuiTest {

using namespace Orvessa;
using namespace Orvessa::WrapperLib;
using namespace Steinberg;
namespace DUI = Orvessa::DuzeZeroduzOze::DeclarativeUI;
using DuzeZeroduzOze::Button;

// The main editor: slot 1's view and places; slot 2 has no view. The top place is 200 × 40.
const std::string kMainGui = R"(<rootnode w="800" h="600">
  <panel name="Slot 1 View" x="0" y="100" w="10" h="10"/>
  <panel name="Slot 1 Toolbar_Specific" x="0" y="0" w="200" h="40"/>
  <panel name="Slot 1 Toolbar_bottom_Specific" x="0" y="560" w="300" h="40"/>
  <panel name="settingsPanel" x="600" y="0" w="200" h="400">
    <panel name="Settings Slot 1 Content" x="0" y="0" w="180" h="10"/>
  </panel>
  <button name="Close Instrument View 1" x="760" y="0" w="40" h="40"/>
  <panel name="Slot 2 Toolbar_Specific" x="0" y="0" w="200" h="40"/>
</rootnode>)";

constexpr const char* kPart = "PartSynth";

struct PartLayout
{
    // The top toolbar's own width; its children reach `childrenRight` (0: none).
    int toolbarWidth = 120;
    int childrenRight = 90;
    bool colour2 = true;
    bool topToolbar = true;
};

// A 400 × 300 part editor with a 40 px high top toolbar.
std::string PartGui(const PartLayout& layout)
{
    std::string children;
    if (layout.childrenRight > 0)
        children = "<button name=\"Part Prev\" x=\"0\" y=\"0\" w=\"30\" h=\"40\"/>"
                   "<button name=\"Part Next\" x=\"" + std::to_string(layout.childrenRight - 30)
                   + "\" y=\"0\" w=\"30\" h=\"40\"/><panel name=\"Part Label\" x=\"40\" y=\"0\" w=\"10\" h=\"40\"/>";
    const std::string top = layout.topToolbar ? "<panel name=\"Toolbar_Specific\" x=\"0\" y=\"0\" w=\""
                                                    + std::to_string(layout.toolbarWidth) + "\" h=\"40\">" + children
                                                    + "</panel>"
                                              : "";
    return std::string("<rootnode w=\"400\" h=\"300\">") + "<color name=\"BROWSER_SPEC_COLOR_1\" value=\"FF112233\"/>"
           + (layout.colour2 ? "<color name=\"BROWSER_SPEC_COLOR_2\" value=\"FF445566\"/>" : "")
           + "<panel name=\"toolbarfile\" x=\"0\" y=\"0\" w=\"400\" h=\"40\">" + top + "</panel>"
           + "<panel name=\"bottomtoolbarfile\" x=\"0\" y=\"260\" w=\"400\" h=\"40\">"
             "<panel name=\"Toolbar_bottom_BG\" x=\"0\" y=\"0\" w=\"400\" h=\"40\">"
             "<panel name=\"Toolbar_bottom_Specific\" x=\"0\" y=\"0\" w=\"100\" h=\"20\">"
             "<panel name=\"Bottom Knob\" x=\"0\" y=\"0\" w=\"60\" h=\"20\"/></panel></panel></panel>"
             "<panel name=\"Settings_Content_Fixed\" x=\"0\" y=\"40\" w=\"400\" h=\"200\">"
             "<panel name=\"settingsPanel\" x=\"0\" y=\"0\" w=\"50\" h=\"150\"/></panel>"
             "</rootnode>";
}

class PartController : public ControllerTest::StartedController
{
public:
    using StartedController::StartedController;
    void SetTerminating(bool terminating) { mTerminating = terminating; }
    std::optional<int32_t> mNewerVersion;

protected:
    std::optional<int32_t> GetNewerInstrumentId(int32_t) const override { return mNewerVersion; }
};

bool LoggedAny(const std::vector<std::string>& texts, const std::string& part)
{
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

class SlotGui : public ControllerTest::ShippedDescriptionSuite
{
protected:
    SlotGui() : ShippedDescriptionSuite("SlotGuiProduct")
    {
        AcquireLogging();
        mRoot.Write("data/SlotGuiProduct_gui.xml", kMainGui);
        WritePart({});
        mController->SetParamXmlPath(std::string(TARSYN_RESOURCES_DIR) + "/Tarsyn V4.xml");
        EXPECT_EQ(mController->initialize(&mHost), kResultOk) << ::testing::PrintToString(mLog.Texts("error"));
        // Slot 1 holds the product's own instrument, which has "GUI Visible".
        mController->LoadSlot(1, kTarsynInstrumentId);
        EXPECT_TRUE(mController->LoadGuiXml(false));
        mLog.Clear();
    }
    ~SlotGui() override
    {
        mController->terminate();
        ReleaseLogging();
    }

    void WritePart(const PartLayout& layout) { mRoot.Write(std::string("data/") + kPart + "_gui.xml", PartGui(layout)); }
    DUI::SmartComponent* Main(const std::string& name) { return mController->GetSlotUIBuilder(0)->FindComponent(name); }
    DUI::SmartComponent* Part(const std::string& name) { return mController->GetSlotUIBuilder(1)->FindComponent(name); }
    std::optional<float> GuiVisible(uint32_t slot)
    {
        const std::optional<uint32_t> id
            = mController->GetReservedInternalParamId(ReservedRow(kReservedInternalParamNames, "GUI Visible"), slot);
        const BaseParameter* param = id ? mController->GetParamObject(*id) : nullptr;
        return param != nullptr ? std::optional<float>(param->GetValue().GetFloat()) : std::nullopt;
    }
    static std::vector<std::string> ChildNames(const DUI::SmartComponent& component)
    {
        std::vector<std::string> names;
        for (const auto& entry : component.GetChildEntries())
            names.push_back(entry.name);
        return names;
    }

    Vst::HostApplication mHost;
    TestSupport::LogCapture mLog { { "gui" } };
    IPtr<PartController> mController { new PartController("/opt/plugins/libSlotGuiProduct.so"), false };
};

TEST_F(SlotGui, AFullBuildLendsThePiecesToTheMainEditorAndAnUnloadTakesThemBack)
{
    ASSERT_TRUE(mController->BuildSlotGUI(1, kPart, false, false)) << ::testing::PrintToString(mLog.Texts("error"));
    DUI::SmartComponent& view = *Main("Slot 1 View");
    ASSERT_EQ(ChildNames(view), std::vector<std::string>({ "Slot 1 View Comp" }));
    DUI::SmartComponent& slotRoot = *view.GetChildEntries().front().child;
    EXPECT_TRUE(slotRoot.isVisible());
    // The view takes the part editor's size, the slot root the view's.
    EXPECT_EQ(view.getBounds(), juce::Rectangle<int>(0, 100, 400, 300));
    EXPECT_EQ(slotRoot.getBounds(), juce::Rectangle<int>(0, 0, 400, 300));

    // Top toolbar: as wide as its children, at the place's right less a quarter of its height.
    DUI::SmartComponent& top = *Main("Slot 1 Toolbar_Specific");
    ASSERT_EQ(ChildNames(top), std::vector<std::string>({ "Toolbar_Specific" }));
    DUI::SmartComponent& toolbar = *top.GetChildEntries().front().child;
    EXPECT_EQ(toolbar.getParentComponent(), &top);
    EXPECT_EQ(toolbar.getBounds(), juce::Rectangle<int>(200 - 90 - 10, 0, 90, 40));
    EXPECT_FALSE(Part("toolbarfile")->isVisible());
    // Bottom toolbar: 20 high in a 40 high place, centred.
    DUI::SmartComponent& bottom = *Main("Slot 1 Toolbar_bottom_Specific");
    ASSERT_EQ(ChildNames(bottom), std::vector<std::string>({ "Toolbar_bottom_Specific" }));
    EXPECT_EQ(bottom.GetChildEntries().front().child->getBounds(), juce::Rectangle<int>(300 - 60 - 5, 10, 60, 20));
    EXPECT_FALSE(Part("bottomtoolbarfile")->isVisible());
    // Settings panel: the place grows to the panel's height, the panel to the place's width.
    DUI::SmartComponent& settings = *Main("Settings Slot 1 Content");
    ASSERT_EQ(ChildNames(settings), std::vector<std::string>({ "settingsPanel" }));
    EXPECT_EQ(settings.getHeight(), 150);
    EXPECT_EQ(settings.GetChildEntries().front().child->getBounds(), juce::Rectangle<int>(0, 0, 180, 150));

    // Colours: the toolbar's buttons and the close button.
    for (const auto& entry : toolbar.GetChildEntries())
    {
        if (const auto* button = dynamic_cast<const Button*>(entry.child.get()))
        {
            EXPECT_EQ(button->GetHoverTextColour(), 0xFF445566u) << entry.name;
        }
    }
    const auto* close = dynamic_cast<const Button*>(Main("Close Instrument View 1"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->GetActiveBackgroundColour(true), std::optional<juce::uint32>(0xFF112233u));
    EXPECT_EQ(close->GetActiveBackgroundColour(false), std::optional<juce::uint32>(0xFF112233u));
    EXPECT_EQ(close->GetMouseOverColour(), 0xFF445566u);
    EXPECT_TRUE(close->GetRepaintsOnMouseActivity());
    EXPECT_EQ(close->GetHoverTextColour(), 0xFF112233u);

    EXPECT_TRUE(mController->IsSlotGuiVisible(1));
    EXPECT_EQ(GuiVisible(1), std::optional<float>(1.0f));
    EXPECT_FALSE(mController->IsGuiRebuilding());

    // A connection of the main editor's root into the part's tree goes with it.
    DUI::SmartComponent* partLabel = Part("Part Label");
    ASSERT_TRUE(DUI::SignalConnector(*mController->GetRootComponent(), *partLabel).ConnectWithAdapter("SlotLoaded", "OpenComponentVoid"));
    ASSERT_EQ(mController->GetRootComponent()->GetConnections().size(), 1u);

    mController->UnloadSlotGUI(1, true);
    EXPECT_TRUE(mController->GetRootComponent()->GetConnections().empty());
    EXPECT_EQ(mController->GetSlotUIBuilder(1), nullptr);
    EXPECT_TRUE(view.GetChildEntries().empty());
    EXPECT_TRUE(top.GetChildEntries().empty());
    EXPECT_TRUE(bottom.GetChildEntries().empty());
    EXPECT_TRUE(settings.GetChildEntries().empty());
    EXPECT_FALSE(mController->IsSlotGuiVisible(1));
    EXPECT_EQ(GuiVisible(1), std::optional<float>(0.0f));
}

TEST_F(SlotGui, AToolbarAsWideAsItsPlaceIsTakenAndAWiderOneIsPlacedButReported)
{
    struct Case
    {
        const char* what;
        PartLayout layout;
        bool result;
        juce::Rectangle<int> bounds;
    };
    const std::vector<Case> cases = {
        { "as wide as its place", { 200, 90, true, true }, true, { 100, 0, 90, 40 } },
        { "one pixel wider", { 201, 90, true, true }, false, { 100, 0, 90, 40 } },
        { "without children", { 120, 0, true, true }, true, { 190, 0, 0, 40 } },
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        WritePart(test.layout);
        mLog.Clear();
        EXPECT_EQ(mController->BuildSlotGUI(1, kPart, false, false), test.result);
        EXPECT_EQ(LoggedAny(mLog.Texts("error"), "Error when loading specific toolbar - w:201 must be < 200"), !test.result);
        DUI::SmartComponent& top = *Main("Slot 1 Toolbar_Specific");
        ASSERT_EQ(ChildNames(top), std::vector<std::string>({ "Toolbar_Specific" }));
        EXPECT_EQ(top.GetChildEntries().front().child->getBounds(), test.bounds);
        // The rest of the build went on.
        EXPECT_EQ(ChildNames(*Main("Settings Slot 1 Content")), std::vector<std::string>({ "settingsPanel" }));
        mController->UnloadSlotGUI(1, true);
    }
}

TEST_F(SlotGui, AMissingSecondColourReadsAsTransparentAndStaysDefined)
{
    WritePart({ 120, 90, false, true });
    ASSERT_TRUE(mController->BuildSlotGUI(1, kPart, false, false));
    JucedUIBuilder& part = *mController->GetSlotUIBuilder(1);
    EXPECT_TRUE(part.HasColourConstant("BROWSER_SPEC_COLOR_2"));
    EXPECT_EQ(part.GetColourConstant("BROWSER_SPEC_COLOR_2"), 0u);
    EXPECT_EQ(dynamic_cast<const Button*>(part.FindComponent("Part Prev"))->GetHoverTextColour(), 0u);
    const auto* close = dynamic_cast<const Button*>(Main("Close Instrument View 1"));
    EXPECT_EQ(close->GetMouseOverColour(), 0u);
    // Transparent black is a colour: only the no-colour value stops the repaints.
    EXPECT_TRUE(close->GetRepaintsOnMouseActivity());
}

TEST_F(SlotGui, FailedOrSkippedBuildsTableOfWhatIsLeft)
{
    struct Case
    {
        const char* what;
        uint32_t slot;
        std::string name;
        bool light;
        std::optional<int32_t> newer;
        bool result;
        // Whether a slot root hangs under the view afterwards, and what the log says.
        bool attached;
        bool builder;
        const char* logged;
    };
    const std::vector<Case> cases = {
        { "a light build of an instrument with a newer version", 1, kPart, true, 42, true, false, false, nullptr },
        { "a light build without the side-panel description", 1, kPart, true, std::nullopt, false, true, true, nullptr },
        { "an instrument without description", 1, "NoSuchPart", false, std::nullopt, false, false, false, nullptr },
        { "a slot the main editor has no view for", 2, kPart, false, std::nullopt, false, false, false,
          "The GUI file does not contain any instrument View" },
        { "a part description without its top toolbar", 1, "NoToolbarPart", false, std::nullopt, false, true, true,
          "Cannot find Toolbar_Specific component on slot 1" },
    };
    mRoot.Write("data/NoToolbarPart_gui.xml", PartGui({ 120, 90, true, false }));
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        mController->mNewerVersion = test.newer;
        ParamValue zero(0.0f);
        const uint32_t guiVisibleId
            = *mController->GetReservedInternalParamId(ReservedRow(kReservedInternalParamNames, "GUI Visible"), 1);
        mController->PushParamValue(2, guiVisibleId, zero);
        mLog.Clear();

        ControllerTest::RecordingListener heard;
        const std::optional<uint32_t> slotParam = GetParamIdByName(kTarsynInstrumentId, "VCF1_LpfCutoffFreq");
        ASSERT_TRUE(slotParam.has_value());
        mController->AddParamListener(kParamIdsPerSlot + *slotParam, &heard);

        EXPECT_EQ(mController->BuildSlotGUI(test.slot, test.name, test.light, false), test.result);
        EXPECT_EQ(mController->GetSlotUIBuilder(test.slot) != nullptr, test.builder);
        DUI::SmartComponent* view = mController->GetRootComponent()->FindChild("Slot 1 View", true);
        EXPECT_EQ(!view->GetChildEntries().empty(), test.attached);
        // An attached root always comes with the slot's values sent again.
        EXPECT_EQ(!heard.mChanges.empty(), test.attached);
        const std::vector<std::string> errors = mLog.Texts("error");
        EXPECT_EQ(errors.empty(), test.logged == nullptr) << ::testing::PrintToString(errors);
        EXPECT_TRUE(test.logged == nullptr || LoggedAny(errors, test.logged)) << ::testing::PrintToString(errors);
        // Light builds never report the editor as shown; a full one that got that far does.
        EXPECT_EQ(GuiVisible(1), std::optional<float>(!test.light && test.attached ? 1.0f : 0.0f));
        EXPECT_FALSE(mController->IsGuiRebuilding());
        mController->GetListenerRegistry().RemoveListener(kParamIdsPerSlot + *slotParam, &heard);
        mController->UnloadSlotGUI(test.slot, true);
        mController->UnloadSlotGUI(1, true);
    }
}

TEST_F(SlotGui, UnloadingWhileTerminatingOrWithoutAViewTableOfWhatStays)
{
    // Terminating: the flag clears, the parameter keeps its value.
    ASSERT_TRUE(mController->BuildSlotGUI(1, kPart, false, false));
    mController->SetTerminating(true);
    mController->UnloadSlotGUI(1, true);
    mController->SetTerminating(false);
    EXPECT_FALSE(mController->IsSlotGuiVisible(1));
    EXPECT_EQ(GuiVisible(1), std::optional<float>(1.0f));
    EXPECT_EQ(mController->GetSlotUIBuilder(1), nullptr);

    // Slot 2 has no view in the main editor: its builder outlives the unload.
    mController->CreateUIBuilder(2, kPart, mController->GetRootComponent());
    mController->UnloadSlotGUI(2, false);
    EXPECT_NE(mController->GetSlotUIBuilder(2), nullptr);
    EXPECT_EQ(mController->GetSlotGuiInstrumentName(2), "");
}

TEST_F(SlotGui, ResettingASlotUnloadsItsEditorWithoutTellingGuiVisible)
{
    ASSERT_TRUE(mController->BuildSlotGUI(1, kPart, false, false));
    mController->ResetSlotObjects(1);
    EXPECT_EQ(mController->GetSlotUIBuilder(1), nullptr);
    EXPECT_TRUE(Main("Slot 1 View")->GetChildEntries().empty());
    EXPECT_FALSE(mController->IsSlotGuiVisible(1));
    EXPECT_EQ(GuiVisible(1), std::optional<float>(1.0f));
}

TEST_F(SlotGui, PickingAPartShowsItsEditorOnlyWhenItsInstrumentChanged)
{
    // Parts of registry instruments: one with an editor description, one without.
    constexpr int32_t kWithEditor = 5;
    constexpr int32_t kWithoutEditor = 6;
    mRoot.Write("data/" + GetInstrumentName(kWithEditor, true) + "_gui.xml", PartGui({}));
    std::vector<std::string> heard;
    JucedViewComp::SignalsOfRoot& signals = mController->GetRootComponent()->GetRootSignals();
    signals.currentSlotEdited.connect([&](int slot) { heard.push_back("edited " + std::to_string(slot)); });
    signals.currentGuiVariation.connect([&](const std::string& splash) { heard.push_back("splash " + splash); });
    signals.slotLoaded.connect([&] { heard.push_back("loaded"); });
    signals.currentGuiBuildInvalid.connect([&] { heard.push_back("invalid"); });
    const auto setParts = [&](int32_t first) {
        DuzeZeroduzOze::PresetData preset;
        preset.mId.mInstrumentId = kHostInstrumentId;
        preset.mChildren.resize(2);
        preset.mChildren[0].mInstrumentId = first;
        mController->GetPresetManager()->SetCurrentPreset(preset, std::string(), 1);
    };
    const std::string splash = "splash images/instrument_splash/" + GetInstrumentBaseName(kWithEditor) + ".jpg";
    const std::string failedSplash = "splash images/instrument_splash/" + GetInstrumentBaseName(kWithoutEditor) + ".jpg";

    struct Case
    {
        const char* what;
        int slot;
        int32_t part;
        std::vector<std::string> heard;
        bool built;
    };
    const std::vector<Case> cases = {
        { "a new instrument", 1, kWithEditor, { "edited 1", splash, "loaded", "splash " }, true },
        { "the same instrument again", 1, kWithEditor, { "edited 1", "loaded", "splash " }, true },
        { "a part without instrument", 2, kWithEditor, {}, true },
        { "not a part", 0, kWithEditor, {}, true },
        { "an instrument without editor", 1, kWithoutEditor, { "edited 1", failedSplash, "loaded", "splash ", "invalid" }, false },
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        setParts(test.part);
        heard.clear();
        mLog.Clear();
        mController->ShowEditedSlotGui(test.slot);
        EXPECT_EQ(heard, test.heard);
        EXPECT_EQ(mController->GetSlotUIBuilder(1) != nullptr, test.built);
        EXPECT_EQ(mController->GetSlotGuiInstrumentName(1), test.built ? GetInstrumentName(kWithEditor, true) : "");
        EXPECT_EQ(LoggedAny(mLog.Texts("error"), "Building gui failed for " + GetInstrumentName(kWithoutEditor, true)),
                  !test.built);
    }

    mController->GetPresetManager()->SetPresetBrowserController(nullptr);
    try
    {
        mController->ShowEditedSlotGui(1);
        ADD_FAILURE() << "no browser controller";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "The preset Browser Controller hasn't been created yet");
    }
}

} // namespace SlotGuiTest
