#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"

#include "tests/duzezeroduzoze/support/GuiTestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Orvessa::DuzeZeroduzOze::DeclarativeUI;
using EditorTest::Xml;

namespace SmartComponentPlacementTests {

class FlexPanel : public SmartComponent
{
public:
    using SmartComponent::SmartComponent;
    bool IsFlexContainer() const override { return true; }
};

// Shows the flex-item record.
class Probe : public SmartComponent
{
public:
    using SmartComponent::SmartComponent;
    std::vector<int> FlexItem() const
    {
        return { mAlignSelf, mFlexOrder, mFlex, mMinWidth, mMaxWidth, mMinHeight, mMaxHeight,
                 mFlexMarginLeft, mFlexMarginRight, mFlexMarginTop, mFlexMarginBottom, mForceScaleResize ? 1 : 0 };
    }
};

// A panel 100 × 50, optionally holding a sibling at (20, 30, 40, 10), and a component C of the
// creator's size placed in it from `xml`.
struct Scene
{
    explicit Scene(bool sibling, int creatorW = 0, int creatorH = 0, bool flex = false)
        : panel(flex ? std::make_unique<FlexPanel>("Panel") : std::make_unique<SmartComponent>("Panel"))
    {
        panel->setSize(100, 50);
        if (sibling)
        {
            auto s = std::make_unique<SmartComponent>("S");
            s->setBounds(20, 30, 40, 10);
            panel->addChildComponent(*s);
            panel->AddChild(std::move(s));
        }
        component = std::make_unique<Probe>("C");
        component->setSize(creatorW, creatorH);
        panel->addChildComponent(*component);
    }
    // The bounds the element gives C, or the fault's text.
    std::string Place(const std::string& xml)
    {
        Xml element(xml);
        const std::string fault = EditorTest::Thrown([&] { component->PlaceFromNode(element.Root(), nullptr, shared); });
        if (fault != "(no exception)")
            return EditorTest::WithoutLocation(fault);
        return component->getBounds().toString().toStdString();
    }

    std::unique_ptr<SmartComponent> panel;
    std::unique_ptr<Probe> component;
    SShared shared;
};

TEST(SmartComponentPlacement, PositionsAndSizesFollowTheElementTheSiblingAndTheImage)
{
    struct Case
    {
        const char* what;
        bool sibling;
        int creatorW, creatorH;
        const char* xml;
        const char* expected;
    };
    const Case cases[] = {
        { "first child by offset", false, 0, 0, R"(<c offset-x="10" w="20" h="5"/>)", "10 0 20 5" },
        { "first child by offset, no size", false, 0, 0, R"(<c offset-x="10"/>)",
          "Height is negative or null for component C (h=0.000000)" },
        { "offset after a sibling", true, 0, 0, R"(<c offset-x="5" check-bounds="0"/>)", "65 30 40 10" },
        { "x wins over offset-x", true, 0, 0, R"(<c offset-x="5" x="7"/>)", "7 30 40 10" },
        { "sibling's edges as constants", true, 0, 0, R"(<c x="PXE+4" y="PYC" w="PXC-PXB" h="PYE-PYB"/>)",
          "64 35 20 10" },
        { "centre", false, 0, 0, R"(<c center-x="50" y="0" w="20" h="10"/>)", "40 0 20 10" },
        { "centre filling", false, 0, 0, R"(<c center-x="30" y="0" w="FILL" h="10"/>)", "0 0 60 10" },
        { "filling from x", false, 0, 0, R"(<c x="10" y="0" w="FILL" h="FILL"/>)", "10 0 90 50" },
        { "width from the creator's aspect", false, 40, 10, R"(<c x="0" y="0" w="scale" h="20"/>)", "0 0 80 20" },
        { "height from the creator's aspect", false, 40, 10, R"(<c x="0" y="0" w="20" h="scale"/>)", "0 0 20 5" },
        { "scale without a size", false, 0, 0, R"(<c x="0" y="0" w="scale" h="20"/>)",
          "C: 'scale' is available only when using an image to deduce the size." },
        { "scale both ways", false, 40, 10, R"(<c x="0" y="0" w="scale" h="scale"/>)",
          "C: can't use 'scale' for both w and h." },
        { "zero width", false, 0, 0, R"(<c x="0" y="0" w="0" h="5"/>)", "Width is negative or null for component C (w=0.000000)" },
        { "zero width and height", false, 0, 0, R"(<c x="0" y="0" w="0" h="0"/>)",
          "Height is negative or null for component C (h=0.000000)" },
        { "truncated", false, 0, 0, R"(<c x="10.9" y="0" w="5.99" h="5"/>)", "10 0 5 5" },
        { "no x", false, 10, 10, R"(<c y="0"/>)", "C: Attribute (x) required not defined" },
        { "negative x", false, 0, 0, R"(<c x="-0.5" y="0" w="5" h="5"/>)",
          "Position X is negative for component C (x=-0.500000)" },
        { "negative y", false, 0, 0, R"(<c x="0" y="-2" w="5" h="5"/>)", "Position Y is negative for component C (y=-2.000000)" },
        { "past the right edge", false, 0, 0, R"(<c x="90" y="0" w="20" h="5"/>)",
          "Horizontal Bounds Failure: C (x:90.000000,w:20.000000,right:110.000000) Parent : Panel (w:100)\n" },
        { "past the bottom edge", false, 0, 0, R"(<c x="0" y="45" w="5" h="10"/>)",
          "Vertical Bounds Failure: C (y:45.000000,h:10.000000,bot:55.000000) Parent : Panel (h:50)\n" },
        { "outside, unchecked", false, 0, 0, R"(<c x="90" y="0" w="20" h="5" check-bounds="0"/>)", "90 0 20 5" },
        { "beyond what bounds hold", false, 0, 0, R"(<c x="0" y="0" w="3000000000" h="5" check-bounds="0"/>)",
          "Bounds out of range for component C (x=0.000000,y=0.000000,w=3000000000.000000,h=5.000000)" },
    };
    for (const Case& c : cases)
    {
        Scene scene(c.sibling, c.creatorW, c.creatorH);
        EXPECT_EQ(scene.Place(c.xml), c.expected) << c.what;
    }
}

TEST(SmartComponentPlacement, TheContextCanTurnTheBoundsCheckOffAndTheResultIsKeptAsConstants)
{
    Scene scene(false);
    scene.shared.mBoundsChecking = false;
    EXPECT_EQ(scene.Place(R"(<c x="90" y="-3" w="20" h="5"/>)"), "90 -3 20 5");
    EXPECT_EQ(scene.component->GetInitialBounds(), juce::Rectangle<int>(90, -3, 20, 5));
    EXPECT_EQ(scene.shared.mNumberConstants.at("THIS_W"), 20.0);
    EXPECT_EQ(scene.shared.mNumberConstants.at("THIS_H"), 5.0);
    EXPECT_EQ(scene.shared.mNumberConstants.at("PW"), 100.0);
}

TEST(SmartComponentPlacement, ABackgroundImageOfUnknownSizeGivesNoSize)
{
    Scene scene(false, 40, 10);
    ASSERT_TRUE(scene.component->SetImageAttribute(SmartComponent::kBgImage, SmartComponent::kNoImage, false));
    EXPECT_EQ(scene.Place(R"(<c bg-image="NO_IMAGE" x="0" y="0" h="5"/>)"), "C: Attribute (w) required not defined");
    EXPECT_EQ(scene.Place(R"(<c bg-image="NO_IMAGE" x="0" y="0" w="5" h="scale"/>)"),
              "C: 'scale' is available only when using an image to deduce the size.");
}

TEST(SmartComponentPlacement, APreviousSiblingThatIsGoneIsAFault)
{
    Scene scene(true);
    auto other = std::make_unique<SmartComponent>("T");
    scene.panel->addChildComponent(*other);
    scene.panel->AddChild(std::move(other));
    auto removed = scene.panel->RemoveChild("T");
    EXPECT_EQ(scene.Place(R"(<c offset-x="5"/>)"), "Error when getting previous component of component C");
}

TEST(SmartComponentPlacement, FlexItemsAreReadOnlyInsideAFlexContainer)
{
    const char* xml = R"(<c x="0" y="0" w="5" h="5" flex="2" flex-margin-left="3" align-self="center"/>)";
    Scene flex(false, 0, 0, true);
    EXPECT_EQ(flex.Place(xml), "0 0 5 5");
    EXPECT_EQ(flex.component->FlexItem(), (std::vector<int> { 3, 0, 2, 0, -1, 0, -1, 3, 0, 0, 0, 1 }));
    Scene outside(false);
    EXPECT_EQ(outside.Place(xml), "0 0 5 5");
    EXPECT_EQ(outside.component->FlexItem(), (std::vector<int> { 0, 0, -1, 0, -1, 0, -1, -1, -1, -1, -1, 1 }));
    Scene plain(false);
    EXPECT_EQ(plain.Place(R"(<c x="0" y="0" w="5" h="5" align-self="middle"/>)"), "0 0 5 5");
    Scene wrong(false, 0, 0, true);
    EXPECT_EQ(wrong.Place(R"(<c x="0" y="0" w="5" h="5" align-self="middle"/>)"), "middle: 'middle' doesn't exist.");
    Scene big(false, 0, 0, true);
    EXPECT_EQ(big.Place(R"(<c x="0" y="0" w="5" h="5" flex="3000000000"/>)"),
              "attribute flex too big: 3000000000 (max 2147483647)");
}

TEST(SmartComponentPlacement, TheScalingModeFollowsItsThreeAttributes)
{
    struct Case
    {
        const char* attributes;
        const char* expected; // the layout mode, or the fault
    };
    const Case cases[] = {
        { "", "1" },
        { R"(using-desktop-scale="0")", "0" },
        { R"(using-scale="0")", "1" },
        { R"(using-scale="1")", "2" },
        { R"(using-desktop-scale="true")", "3" },
        { R"(is-resizing="0")", "0" },
        { R"(is-resizing="2-1")", "1" },
        { R"(using-scale="1" using-desktop-scale="1")", "C: Can't use both 'using-scale' and 'using-desktop-scale'" },
        { R"(using-desktop-scale="yes")",
          "Invalid argument for attribute using-desktop-scale in node c: required one of 0, false, 1, true instead of : yes" },
    };
    for (const Case& c : cases)
    {
        Scene scene(false);
        const std::string placed = scene.Place(std::string(R"(<c x="0" y="0" w="5" h="5" )") + c.attributes + "/>");
        const std::string outcome = placed == "0 0 5 5" ? std::to_string(scene.component->GetLayoutMode()) : placed;
        EXPECT_EQ(outcome, c.expected) << c.attributes;
    }
}

} // namespace SmartComponentPlacementTests
