#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"
#include "duzezeroduzoze/src/actions/AccessibilityLayer.h"
#include "duzezeroduzoze/src/actions/AccessibilityLayersManager.h"

#include "tests/duzezeroduzoze_display/support/DisplayEnvironment.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace Orvessa::DuzeZeroduzOze;
using DeclarativeUI::SmartComponent;

namespace TabNavigationTests {

// A component whose accessibility role a test chooses.
class RoleComponent : public SmartComponent
{
public:
    using SmartComponent::SmartComponent;
    void SetRole(juce::AccessibilityRole role)
    {
        mRole = role;
        invalidateAccessibilityHandler();
    }
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        return std::make_unique<SmartComponentAH>(*this, mRole);
    }

private:
    juce::AccessibilityRole mRole = juce::AccessibilityRole::unspecified;
};

// A window holding A and B, a panel with C and D, then E and F; "Main Layer" holds the layers
// Top (A, B), Panel (C, D) and Tail (E, F).
class Tree
{
public:
    Tree()
    {
        mRoot = std::make_unique<SmartComponent>("Root");
        mRoot->setSize(360, 90);
        SmartComponent* panel = Add(*mRoot, "Panel", { 0, 40, 360, 40 });
        AccessibilityLayer& main = mManager.CreateLayer(AccessibilityLayersManager::kRootName, nullptr);
        const std::pair<const char*, std::vector<const char*>> layers[] = {
            { "Top", { "A", "B" } }, { "Panel", { "C", "D" } }, { "Tail", { "E", "F" } }
        };
        int x = 0;
        for (const auto& [layerName, names] : layers)
        {
            AccessibilityLayer& layer = mManager.CreateLayer(layerName, &main);
            for (const char* name : names)
            {
                SmartComponent& parent = std::string(layerName) == "Panel" ? *panel : *mRoot;
                layer.AddComponent(Add(parent, name, { x, 10, 50, 20 }), static_cast<int>(layer.GetComponents().size()));
                x += 60;
            }
        }
        DisplayTest::ShowWindow(*mRoot, 660, 40);
    }
    ~Tree()
    {
        mRoot.reset();
        DisplayTest::Pump(10);
    }

    RoleComponent& operator[](const std::string& name) { return *mByName.at(name); }
    AccessibilityLayersManager& Manager() { return mManager; }
    SmartComponent& Root() { return *mRoot; }

    // Gives `from` the keyboard focus and hands it `key`; the name of the component that holds the
    // focus afterwards. The window takes the focus of its display again when another took it.
    std::string Press(const std::string& from, const juce::KeyPress& key, bool* handled = nullptr)
    {
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            DisplayTest::Focus(*mRoot);
            (*this)[from].grabKeyboardFocus();
            if (!(*this)[from].hasKeyboardFocus(false))
                continue;
            const bool used = (*this)[from].keyPressed(key);
            if (!mRoot->getPeer()->isFocused())
                continue;
            if (handled != nullptr)
                *handled = used;
            juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
            return focused == nullptr ? "none" : focused->getName().toStdString();
        }
        return "the window never kept the focus";
    }
    std::string Tab(const std::string& from, bool forward, bool* handled = nullptr)
    {
        return Press(from, juce::KeyPress(juce::KeyPress::tabKey, forward ? 0 : juce::ModifierKeys::shiftModifier, 0),
                     handled);
    }

private:
    RoleComponent* Add(SmartComponent& parent, const std::string& name, juce::Rectangle<int> bounds)
    {
        auto component = std::make_unique<RoleComponent>(name);
        component->setBounds(bounds);
        parent.addAndMakeVisible(*component);
        RoleComponent* raw = component.get();
        parent.AddChild(std::move(component));
        mByName[name] = raw;
        return raw;
    }

    AccessibilityLayersManager mManager;
    std::unique_ptr<SmartComponent> mRoot;
    std::map<std::string, RoleComponent*> mByName;
};

TEST(TabNavigation, TabAndShiftTabSkipWhatCannotTakeTheFocusAndWrapAtTheEnds)
{
    struct Case
    {
        const char* what;
        const char* from;
        bool forward;
        void (*change)(Tree&);
        const char* expected;
    };
    const Case cases[] = {
        { "next in the layer", "A", true, [](Tree&) {}, "B" },
        { "into the next layer", "B", true, [](Tree&) {}, "C" },
        { "back into the previous layer", "C", false, [](Tree&) {}, "B" },
        { "past the end: the layer's other end", "F", true, [](Tree&) {}, "E" },
        { "before the start: the layer's other end", "A", false, [](Tree&) {}, "B" },
        { "disabled", "B", true, [](Tree& t) { t["C"].setEnabled(false); }, "D" },
        { "disabled, backward", "D", false, [](Tree& t) { t["C"].setEnabled(false); }, "B" },
        { "hidden", "B", true, [](Tree& t) { t["C"].setVisible(false); }, "D" },
        { "inside a hidden panel", "B", true, [](Tree& t) { t.Root().FindChild("Panel", false)->setVisible(false); }, "E" },
        { "inside a disabled panel", "B", true, [](Tree& t) { t.Root().FindChild("Panel", false)->setEnabled(false); }, "E" },
        { "ignored role", "B", true, [](Tree& t) { t["C"].SetRole(juce::AccessibilityRole::ignored); }, "D" },
        { "not accessible", "B", true, [](Tree& t) { t["C"].setAccessible(false); }, "D" },
        { "refusing the focus", "B", true, [](Tree& t) { t["C"].setWantsKeyboardFocus(false); }, "D" },
        { "wrapping onto a disabled edge", "F", true, [](Tree& t) { t["E"].setEnabled(false); }, "F" },
    };
    for (const Case& c : cases)
    {
        Tree tree;
        c.change(tree);
        bool handled = false;
        EXPECT_EQ(tree.Tab(c.from, c.forward, &handled), c.expected) << c.what;
        EXPECT_TRUE(handled) << c.what;
    }
}

TEST(TabNavigation, WithNoCandidateAnywhereTheKeyGoesOn)
{
    Tree tree;
    for (const char* name : { "B", "C", "D", "E", "F" })
        tree[name].setEnabled(false);
    bool handled = false;
    // The layer's other end is A itself, which still takes the focus.
    EXPECT_EQ(tree.Tab("A", true, &handled), "A");
    EXPECT_TRUE(handled);

    DisplayTest::Focus(tree.Root());
    tree["A"].grabKeyboardFocus();
    tree["A"].setWantsKeyboardFocus(false);
    EXPECT_FALSE(tree["A"].keyPressed(juce::KeyPress(juce::KeyPress::tabKey)));
    EXPECT_FALSE(tree["A"].keyPressed(juce::KeyPress(juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0)));
}

TEST(TabNavigation, InsideADisabledPanelOnlyComponentsReactingWhenDisabledAndNotThemselvesDisabledAreFound)
{
    Tree tree;
    SmartComponent& panel = *tree.Root().FindChild("Panel", false);
    tree["B"].GetAccessibilityLayer()->MakeCurrent(&tree["B"]);
    panel.setEnabled(false);
    tree["C"].SetReactToMouseWhenDisabled(true);
    EXPECT_EQ(SmartComponent::FindNextAccessibleComponent(&tree["B"], true), &tree["C"]);

    // C's own switch, set while the panel hides it, still counts.
    tree["C"].setEnabled(false);
    tree["D"].SetReactToMouseWhenDisabled(true);
    tree["B"].GetAccessibilityLayer()->MakeCurrent(&tree["B"]);
    EXPECT_EQ(SmartComponent::FindNextAccessibleComponent(&tree["B"], true), &tree["D"]);
    panel.setEnabled(true);
    EXPECT_TRUE(tree["C"].IsItselfDisabled());
    EXPECT_FALSE(tree["D"].IsItselfDisabled());
    EXPECT_EQ(SmartComponent::FindNextAccessibleComponent(nullptr, true), nullptr);
    EXPECT_EQ(SmartComponent::FindNextAccessibleComponent(&tree.Root(), true), nullptr);
}

TEST(TabNavigation, AShortcutMovesTheFocusStraightToItsComponent)
{
    Tree tree;
    tree.Manager().AddShortcut("Ctrl+e", &tree["E"]);
    bool handled = false;
    EXPECT_EQ(tree.Press("A", juce::KeyPress('E', juce::ModifierKeys::ctrlModifier, 0), &handled), "E");
    EXPECT_TRUE(handled);
    EXPECT_EQ(tree.Press("A", juce::KeyPress('Q', juce::ModifierKeys::ctrlModifier, 0), &handled), "A");
    EXPECT_FALSE(handled);
}

TEST(TabNavigation, DestroyingTheFocusedComponentMovesTheFocusOnFirst)
{
    Tree tree;
    ASSERT_EQ(tree.Tab("B", true), "C");
    SmartComponent* panel = tree.Root().FindChild("Panel", false);
    panel->DeleteChild(&tree["C"]);
    juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->getName(), "D");
    EXPECT_EQ(tree.Manager().FindLayer("Panel")->GetComponents(), std::vector<SmartComponent*> { &tree["D"] });
}

} // namespace TabNavigationTests
