#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"
#include "duzezeroduzoze/src/actions/AccessibilityLayer.h"
#include "duzezeroduzoze/src/actions/AccessibilityLayersManager.h"

#include "basictools/CException.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace Orvessa::DuzeZeroduzOze;
using DeclarativeUI::SmartComponent;

namespace AccessibilityLayerTests {

// "Main Layer" over three layers: Top (A, B), Panel (C, D), Tail (E, F).
class LayerTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AccessibilityLayer& main = mManager.CreateLayer(AccessibilityLayersManager::kRootName, nullptr);
        const std::map<std::string, std::vector<std::string>> layers { { "Top", { "A", "B" } },
                                                                       { "Panel", { "C", "D" } },
                                                                       { "Tail", { "E", "F" } } };
        for (const char* layerName : { "Top", "Panel", "Tail" })
        {
            AccessibilityLayer& layer = mManager.CreateLayer(layerName, &main);
            for (const std::string& name : layers.at(layerName))
            {
                mComponents[name] = std::make_unique<SmartComponent>(name);
                ASSERT_TRUE(layer.AddComponent(mComponents[name].get(), static_cast<int>(layer.GetComponents().size())));
            }
        }
    }
    SmartComponent* C(const std::string& name) { return mComponents.at(name).get(); }
    // The layers' answer after `name` took the focus.
    std::string After(const std::string& name, bool forward)
    {
        C(name)->GetAccessibilityLayer()->MakeCurrent(C(name));
        SmartComponent* next = C(name)->GetAccessibilityLayer()->GetNextComponent(forward);
        return next == nullptr ? "none" : next->getName().toStdString();
    }

    std::map<std::string, std::unique_ptr<SmartComponent>> mComponents;
    AccessibilityLayersManager mManager;
};

TEST_F(LayerTree, StepsThroughTheLayersInOrderAndEndsAtEitherEnd)
{
    struct Step
    {
        const char* from;
        bool forward;
        const char* expected;
    };
    const Step steps[] = {
        { "A", true, "B" },  { "B", true, "C" },  { "D", true, "E" },     { "E", true, "F" },
        { "F", true, "none" }, { "C", false, "B" }, { "E", false, "D" }, { "A", false, "none" },
    };
    for (const Step& step : steps)
        EXPECT_EQ(After(step.from, step.forward), step.expected) << step.from << (step.forward ? " forward" : " backward");
}

TEST_F(LayerTree, EdgesAreTheFirstAndLastComponentsOfASubtree)
{
    EXPECT_EQ(AccessibilityLayersManager::GetEdgeComponent(mManager.GetRootLayer(), true), C("A"));
    EXPECT_EQ(AccessibilityLayersManager::GetEdgeComponent(mManager.GetRootLayer(), false), C("F"));
    EXPECT_EQ(AccessibilityLayersManager::GetEdgeComponent(mManager.FindLayer("Panel"), false), C("D"));
    EXPECT_EQ(AccessibilityLayersManager::GetEdgeComponent(nullptr, true), nullptr);
}

TEST_F(LayerTree, AddingRefusesBadPositionsAndThrowsForAComponentAlreadyThere)
{
    AccessibilityLayer& top = *mManager.FindLayer("Top");
    SmartComponent extra("Extra");
    EXPECT_FALSE(top.AddComponent(nullptr, 0));
    EXPECT_FALSE(top.AddComponent(&extra, -1));
    EXPECT_FALSE(top.AddComponent(&extra, 3));
    EXPECT_EQ(extra.GetAccessibilityLayer(), nullptr);
    EXPECT_FALSE(extra.getWantsKeyboardFocus());
    try
    {
        top.AddComponent(C("A"), 0);
        FAIL() << "no exception";
    }
    catch (const Orvessa::CException& e)
    {
        EXPECT_NE(std::string(e.what()).find("[AccessibilityLayer] The component A is already a child of Top"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_TRUE(top.AddComponent(&extra, 1));
    EXPECT_EQ(top.GetComponents()[1], &extra);
    EXPECT_TRUE(extra.getWantsKeyboardFocus());
    EXPECT_THROW(mManager.CreateLayer("Top", nullptr), Orvessa::CException);
}

TEST_F(LayerTree, ADestroyedComponentLeavesItsLayerAndTheLayersLetGoOfTheRest)
{
    AccessibilityLayer& panel = *mManager.FindLayer("Panel");
    panel.MakeCurrent(C("D"));
    mComponents.erase("D");
    EXPECT_EQ(panel.GetComponents(), std::vector<SmartComponent*> { C("C") });
    // The position still points past the end: steps from there stay inside the list.
    EXPECT_EQ(panel.GetNextComponent(false), C("C"));
    EXPECT_EQ(panel.GetNextComponent(true), C("E"));

    auto manager = std::make_unique<AccessibilityLayersManager>();
    auto component = std::make_unique<SmartComponent>("Lone");
    manager->CreateLayer(AccessibilityLayersManager::kRootName, nullptr).AddComponent(component.get(), 0);
    manager.reset();
    EXPECT_EQ(component->GetAccessibilityLayer(), nullptr);
    EXPECT_FALSE(component->getWantsKeyboardFocus());
    EXPECT_TRUE(component->GetListeners().empty());
}

TEST(AccessibilityShortcuts, KeyPressesReadAsModifierWordsInOneOrderAndALowerCaseCharacter)
{
    struct Case
    {
        int modifiers;
        int keyCode;
        const char* text;
    };
    const Case cases[] = {
        { juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 'A', "Ctrl+Shift+a" },
        { juce::ModifierKeys::altModifier | juce::ModifierKeys::ctrlModifier, '1', "Ctrl+Alt+1" },
        { 8, 'A', "a" }, // the command key adds nothing
        { 0, 'z', "z" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(AccessibilityLayersManager::GetShortcutText(c.modifiers, c.keyCode), c.text);

    TestSupport::LogCapture log;
    EXPECT_EQ(AccessibilityLayersManager::GetShortcutText(0, 0), "");
    EXPECT_EQ(log.Texts("error"), std::vector<std::string> { "0 : Invalid key code, cannot create a shortcut string" });
}

TEST(AccessibilityShortcuts, OnlyShortcutsWrittenInTheTablesOrderFireAndDuplicatesThrow)
{
    TestSupport::LogCapture log;
    AccessibilityLayersManager manager;
    auto target = std::make_unique<SmartComponent>("Target");
    SmartComponent other("Other");
    manager.AddShortcut("Ctrl+Shift+A", target.get());
    manager.AddShortcut("Shift+Ctrl+B", &other);
    manager.AddShortcut("ctrl+c", &other);
    const int ctrlShift = juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier;
    EXPECT_EQ(manager.FindShortcut(juce::KeyPress('A', ctrlShift, 0)), target.get());
    EXPECT_EQ(manager.FindShortcut(juce::KeyPress('A', juce::ModifierKeys::ctrlModifier, 0)), nullptr);
    EXPECT_EQ(manager.FindShortcut(juce::KeyPress('B', ctrlShift, 0)), nullptr);
    EXPECT_EQ(manager.FindShortcut(juce::KeyPress('C', juce::ModifierKeys::ctrlModifier, 0)), nullptr);
    EXPECT_EQ(log.Texts("error"), std::vector<std::string> { "ctrl : invalid token while parsing ctrl+c as a shorcut string" });

    EXPECT_THROW(manager.AddShortcut("Ctrl+Shift+a", &other), Orvessa::CException);
    // An entry whose component is gone finds nothing.
    target.reset();
    EXPECT_EQ(manager.FindShortcut(juce::KeyPress('A', ctrlShift, 0)), nullptr);
}

} // namespace AccessibilityLayerTests
