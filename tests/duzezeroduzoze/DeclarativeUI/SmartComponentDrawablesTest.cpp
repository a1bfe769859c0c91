#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"
#include "duzezeroduzoze/src/graphics/DrawableImage.h"
#include "duzezeroduzoze/src/graphics/DrawableLine.h"

#include "tests/duzezeroduzoze/support/GuiTestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace DZ = Orvessa::DuzeZeroduzOze;
namespace UI = Orvessa::DuzeZeroduzOze::DeclarativeUI;
using EditorTest::Thrown;
using EditorTest::WithoutLocation;
using EditorTest::Xml;
using ::testing::HasSubstr;

// Named, so that the helpers meet no namesake in a unity batch.
namespace SmartComponentDrawablesTest {

namespace {

// Counts the repaints a component asks for.
class CountingComponent : public UI::SmartComponent
{
public:
    using UI::SmartComponent::SmartComponent;
    void RepaintDrawable(DZ::IDrawable& changed) override
    {
        ++repaints;
        UI::SmartComponent::RepaintDrawable(changed);
    }
    int repaints = 0;
};

// A description with one component element and, optionally, a predefined style "s".
struct Description
{
    Description(const std::string& component, const std::string& style = {})
        : xml("<root>" + component + (style.empty() ? "" : "<style " + style + "/>") + "</root>")
    {
        if (!style.empty())
            shared.mPredefinedStyles["s"] = xml.Child("style");
    }
    const Orvessa::XmlNode* Element() const { return xml.Child("c"); }
    const Orvessa::XmlNode* Style() const { return DZ::UIBuilderUtils::GetStyleNode(Element(), shared); }

    Xml xml;
    UI::SShared shared;
};

std::vector<std::string> Titles(const UI::SmartComponent& c)
{
    std::vector<std::string> titles;
    for (const auto& d : c.GetExtraDrawables())
        titles.push_back(d->GetTitle());
    return titles;
}

} // namespace

TEST(SmartComponentDrawables, MainHoverAndDisabledDrawablesReadTheirPrefixes)
{
    struct Case
    {
        const char* what;
        std::string element;
        std::string style;
        juce::uint32 hoverFill;
        juce::uint32 disabledText;
        bool repaintsOnMouse;
    };
    // The main drawable fills FF112233 with text FF445566; the hover and disabled looks inherit
    // those unless their own prefix says otherwise.
    const std::vector<Case> cases {
        { "no state attributes", R"(<c bg-color="#FF112233" text-color="#FF445566"/>)", "", 0xFF112233, 0xFF445566,
          false },
        { "hover on the element", R"(<c bg-color="#FF112233" text-color="#FF445566" hover-bg-color="#FF00FF00"/>)", "",
          0xFF00FF00, 0xFF445566, true },
        { "hover only on the style", R"(<c predefined-style="s" bg-color="#FF112233" text-color="#FF445566"/>)",
          R"(hover-bg-color="#FF00FF00")", 0xFF00FF00, 0xFF445566, true },
        { "disabled on the element", R"(<c bg-color="#FF112233" text-color="#FF445566" disable-text-color="#FF0000FF"/>)",
          "", 0xFF112233, 0xFF0000FF, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Description d(c.element, c.style);
        UI::SmartComponent component("c");
        component.setSize(60, 20);
        component.ConfigureMainDrawable(d.Element(), d.Style(), d.shared);
        component.ConfigureStateDrawables(d.Element(), d.Style(), d.shared);
        EXPECT_EQ(component.GetBackground().GetColour().getARGB(), 0xFF112233u);
        EXPECT_EQ(component.GetEffectiveBounds(), juce::Rectangle<float>(0, 0, 60, 20));
        EXPECT_EQ(component.GetHoverDrawable().GetBackground().GetColour().getARGB(), c.hoverFill);
        EXPECT_EQ(component.GetDisableDrawable().GetTextColour().getARGB(), c.disabledText);
        EXPECT_EQ(component.GetRepaintsOnMouseActivity(), c.repaintsOnMouse);
    }
}

TEST(SmartComponentDrawables, GraphicsChildrenDescribeTheComponentInDocumentOrder)
{
    Description d(R"(<c><graphics>
                        <drawable title="half" x="0" y="0" w="PW/2" h="PH"/>
                        <line title="edge" x1="0" y1="0" x2="1" y2="1"/>
                        <drawable-image title="picture"/>
                      </graphics><graphics><drawable title="ignored"/></graphics></c>)");
    d.shared.mNumberConstants["PW"] = 500;
    d.shared.mNumberConstants["PXE"] = 7;
    CountingComponent component("c");
    component.setSize(80, 30);
    component.ReadExtraDrawables(d.Element(), d.shared);

    EXPECT_EQ(Titles(component), (std::vector<std::string> { "half", "edge", "picture" }));
    const auto& extras = component.GetExtraDrawables();
    EXPECT_EQ(extras[0]->GetEffectiveBounds(), juce::Rectangle<float>(0, 0, 40, 30));
    EXPECT_NE(dynamic_cast<DZ::DrawableLine*>(extras[1].get()), nullptr);
    EXPECT_NE(dynamic_cast<DZ::DrawableImage*>(extras[2].get()), nullptr);
    EXPECT_EQ(d.shared.mNumberConstants.count("PXE"), 0u);

    // They repaint through the component.
    component.repaints = 0;
    static_cast<DZ::ODrawable&>(*extras[0]).SetBackgroundColour(juce::Colour(0xFF123456));
    EXPECT_EQ(component.repaints, 1);
}

TEST(SmartComponentDrawables, BadGraphicsChildrenFailAndKeepWhatWasReadBefore)
{
    struct Case
    {
        const char* what;
        std::string children;
        std::string style;
        std::string message;
    };
    const std::vector<Case> cases {
        { "unknown element", R"(<rect title="box"/>)", "", "Unknown drawable type : rect for drawable box" },
        { "title only on the style", R"(<drawable predefined-style="s"/>)", R"(title="styled")",
          "Attribute (title) required not defined" },
        { "sibling constant", R"(<drawable title="d" x="PXE"/>)", "", "Unknown constant: PXE" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Description d(R"(<c><graphics><drawable title="first"/>)" + c.children + "</graphics></c>", c.style);
        d.shared.mNumberConstants["PXE"] = 7;
        UI::SmartComponent component("c");
        component.setSize(80, 30);
        EXPECT_THAT(Thrown([&] { component.ReadExtraDrawables(d.Element(), d.shared); }), HasSubstr(c.message));
        EXPECT_EQ(Titles(component), std::vector<std::string> { "first" });
    }
}

TEST(SmartComponentDrawables, CopiesKeepTheKindAndTheProperties)
{
    EXPECT_EQ(UI::SmartComponent::CopyDrawable(nullptr), nullptr);

    Description d(R"(<c><graphics>
                        <drawable title="box" bg-color="#FF102030" x="2" y="3" w="10" h="5"/>
                        <line title="edge" x1="20" y1="0" x2="60" y2="40" line-thickness="3"/>
                        <drawable-image title="picture" bg-image="images/panel.png" text="caption"/>
                      </graphics></c>)");
    UI::SmartComponent component("c");
    component.setSize(80, 40);
    component.ReadExtraDrawables(d.Element(), d.shared);
    const auto& extras = component.GetExtraDrawables();
    ASSERT_EQ(extras.size(), 3u);

    const auto box = UI::SmartComponent::CopyDrawable(extras[0].get());
    const auto* boxCopy = dynamic_cast<const DZ::ODrawable*>(box.get());
    ASSERT_NE(boxCopy, nullptr);
    EXPECT_EQ(dynamic_cast<const DZ::DrawableImage*>(boxCopy), nullptr);
    EXPECT_EQ(boxCopy->GetTitle(), "box");
    EXPECT_EQ(boxCopy->GetBackground().GetColour().getARGB(), 0xFF102030u);
    EXPECT_EQ(boxCopy->GetEffectiveBounds(), juce::Rectangle<float>(2, 3, 10, 5));

    const auto line = UI::SmartComponent::CopyDrawable(extras[1].get());
    const auto* lineCopy = dynamic_cast<const DZ::DrawableLine*>(line.get());
    ASSERT_NE(lineCopy, nullptr);
    EXPECT_EQ(lineCopy->GetEndPoints(), (std::array<float, 4> { 20, 0, 60, 40 }));
    EXPECT_EQ(lineCopy->GetThickness(), 3.0f);

    const auto picture = UI::SmartComponent::CopyDrawable(extras[2].get());
    const auto* pictureCopy = dynamic_cast<const DZ::DrawableImage*>(picture.get());
    ASSERT_NE(pictureCopy, nullptr);
    EXPECT_FALSE(pictureCopy->GetImageName().empty());
    EXPECT_EQ(pictureCopy->GetImageName(), static_cast<const DZ::DrawableImage&>(*extras[2]).GetImageName());
    EXPECT_EQ(pictureCopy->GetText(), "caption");

    // A copy is independent of its source.
    static_cast<DZ::ODrawable&>(*extras[0]).SetBackgroundColour(juce::Colour(0xFFFFFFFF));
    EXPECT_EQ(boxCopy->GetBackground().GetColour().getARGB(), 0xFF102030u);

    // A layer of a composite is none of the three kinds.
    DZ::StrokeDrawable stroke("outline");
    EXPECT_EQ(WithoutLocation(Thrown([&] { UI::SmartComponent::CopyDrawable(&stroke); })),
              "Can't copy drawable outline: Unknown drawable type.");
}

} // namespace SmartComponentDrawablesTest
