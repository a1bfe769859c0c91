#include "duzezeroduzoze/src/DeclarativeUI/OrvessaContext.h"
#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"

#include "tests/duzezeroduzoze/support/GuiTestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace DZ = Orvessa::DuzeZeroduzOze;
namespace UI = Orvessa::DuzeZeroduzOze::DeclarativeUI;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Named, so that the helpers meet no namesake in a unity batch.
namespace SmartComponentLayoutTest {

namespace {

void Set(UI::SmartComponent& c, const char* name, const DZ::AttributeValue& value)
{
    c.GetAttributesMap().GetAttribute(name).setter(c, value);
}

// Adds a child at `bounds` inside `parent` (as a JUCE child and an owned one).
UI::SmartComponent& Adopt(UI::SmartComponent& parent, const char* name, juce::Rectangle<int> bounds)
{
    auto child = std::make_unique<UI::SmartComponent>(name);
    UI::SmartComponent& raw = *child;
    child->setBounds(bounds);
    parent.addAndMakeVisible(raw);
    parent.AddChild(std::move(child));
    return raw;
}

// Records the events a resize and a move tell listeners.
class Moves : public UI::ISmartComponentListener
{
public:
    std::vector<std::string> events;
    void onSmartComponentResized(UI::SmartComponent* c) override { events.push_back("resized " + c->getName().toStdString()); }
    void onSmartComponentMoved(UI::SmartComponent* c) override { events.push_back("moved " + c->getName().toStdString()); }
};

} // namespace

TEST(SmartComponentLayout, ChildrenFollowTheirLayoutMode)
{
    UI::OrvessaContext context;
    context.mDisplayScale = 1.5f;
    context.mDesktopScale = 2.0f;
    UI::SmartComponent parent("parent");
    parent.SetContext(&context);
    parent.setSize(100, 40);
    UI::SmartComponent& relative = Adopt(parent, "relative", { 25, 20, 50, 10 });
    UI::SmartComponent& scaled = Adopt(parent, "scaled", { 10, 10, 100, 30 });
    UI::SmartComponent& desktop = Adopt(parent, "desktop", { 10, 10, 100, 30 });
    UI::SmartComponent& fixed = Adopt(parent, "fixed", { 3, 4, 5, 6 });
    Set(scaled, "using-scale", true);
    Set(desktop, "using-desktop-scale", true);
    Set(fixed, "is-resizing", false);

    std::vector<std::string> journal;
    for (const char* name : { "HeightChanged", "WidthChanged" })
    {
        UI::SignalInfo info;
        ASSERT_TRUE(parent.GetSignal(name, info));
        boost::any_cast<UI::Signal<void(int)>*>(info.value)->connect(
            [&journal, name](int v) { journal.push_back(std::string(name) + "(" + std::to_string(v) + ")"); });
    }
    parent.setSize(101, 40);

    EXPECT_EQ(relative.getBounds(), juce::Rectangle<int>(25, 20, 51, 10));
    EXPECT_EQ(scaled.getBounds(), juce::Rectangle<int>(15, 15, 150, 45));
    EXPECT_EQ(desktop.getBounds(), juce::Rectangle<int>(10, 10, 100, 30)) << "half the desktop scale";
    EXPECT_EQ(fixed.getBounds(), juce::Rectangle<int>(3, 4, 5, 6));
    EXPECT_THAT(journal, ElementsAre("HeightChanged(40)", "WidthChanged(101)"));
    EXPECT_EQ(parent.GetEffectiveBounds(), juce::Rectangle<float>(0, 0, 101, 40)) << "the drawable follows";
    EXPECT_EQ(parent.GetScaledBounds(), juce::Rectangle<int>(0, 0, 152, 60)) << "covering rectangle of 151.5 x 60";
}

TEST(SmartComponentLayout, RotationTurnsAboutTheCentreAndZeroTakesItBack)
{
    UI::SmartComponent c("c");
    c.setBounds(10, 20, 41, 30);
    c.SetRotation(90.0f);
    EXPECT_EQ(c.getTransform(), juce::AffineTransform::rotation(90.0f * 0.017453294f, 30.0f, 35.0f));
    c.SetRotation(0.0f);
    EXPECT_FALSE(c.isTransformed());
}

TEST(SmartComponentLayout, FittingToTextKeepsThePaddedSizeThroughTheParentsNextLayout)
{
    UI::SmartComponent parent("parent");
    parent.setSize(200, 100);
    UI::SmartComponent& label = Adopt(parent, "label", { 10, 10, 20, 20 });
    Set(label, "padding-for-fit-to-text", 4);
    Set(label, "fit-width-to-text", true);

    label.SetText("Cutoff");
    const juce::Font font = label.GetTextPart().GetFont();
    const int width = static_cast<int>(std::ceil(font.getStringWidthFloat(" Cutoff "))) + 8;
    EXPECT_EQ(label.getWidth(), width);
    parent.LayoutChildren();
    EXPECT_EQ(label.getWidth(), width) << "the entry holds the fitted width";

    const juce::Rectangle<int> before = label.getBounds();
    label.SetText("Cutoff"); // the same text resizes nothing
    EXPECT_EQ(label.getBounds(), before);

    Set(label, "fit-height-to-text", true);
    label.FitHeightToText("", 2);
    const int height = 2 + static_cast<int>(std::ceil(font.getHeight())) + 8;
    EXPECT_EQ(label.getHeight(), height);
    parent.LayoutChildren();
    EXPECT_EQ(label.getHeight(), height) << "the entry holds the padded height as well";
}

TEST(SmartComponentLayout, SizeFromImageFillsOnlyMissingExtents)
{
    UI::SmartComponent c("c");
    c.setBounds(5, 6, 0, 24);
    c.SetSizeFromImage("bg-image"); // no image: nothing
    EXPECT_EQ(c.getBounds(), juce::Rectangle<int>(5, 6, 0, 24));
    ASSERT_TRUE(c.SetImageAttribute("bg-image", UI::SmartComponent::kNoImage, false));
    c.SetSizeFromImage("bg-image");
    EXPECT_EQ(c.getBounds(), juce::Rectangle<int>(5, 6, 0, 24));
    ASSERT_TRUE(c.SetImageAttribute("bg-image", EditorTest::ResourcePath("images/panel.png"), false));
    c.SetSizeFromImage("bg-image");
    EXPECT_EQ(c.getBounds(), juce::Rectangle<int>(5, 6, 40, 24)) << "the 40 x 30 image gives only the width";
}

TEST(SmartComponentLayout, ListenersHearResizesAndMovesAndOffScreenHeightIsUnbounded)
{
    UI::SmartComponent c("c");
    Moves moves;
    c.AddListener(&moves);
    c.setBounds(0, 0, 10, 10);
    c.setBounds(5, 0, 10, 10);
    c.setBounds(5, 0, 12, 10);
    EXPECT_THAT(moves.events, ElementsAre("resized c", "moved c", "resized c"));

    c.setTopLeftPosition(1000000, 1000000);
    EXPECT_EQ(c.GetMaxHeightOnScreen(), INT_MAX);
}

} // namespace SmartComponentLayoutTest
