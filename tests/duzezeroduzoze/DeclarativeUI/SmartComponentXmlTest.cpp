#include "duzezeroduzoze/src/BaseLookAndFeel.h"
#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"
#include "duzezeroduzoze/src/Utils/XMLUtils.h"

#include "tests/duzezeroduzoze/support/GuiTestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace DZ = Orvessa::DuzeZeroduzOze;
namespace UI = Orvessa::DuzeZeroduzOze::DeclarativeUI;
using EditorTest::Thrown;
using EditorTest::WithoutLocation;
using EditorTest::Xml;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Named, so that the helpers meet no namesake in a unity batch.
namespace SmartComponentXmlTest {

namespace {

// Shows what the description wrote into the component.
class Probe : public UI::SmartComponent
{
public:
    using UI::SmartComponent::SmartComponent;
    using UI::SmartComponent::mAlphaHitTestThreshold;
    using UI::SmartComponent::mBgImageCorners;
    using UI::SmartComponent::mBgImageMarginX;
    using UI::SmartComponent::mBgImageMarginY;
    using UI::SmartComponent::mCheckBounds;
    using UI::SmartComponent::mClipChildren;
    using UI::SmartComponent::mClipInsideBorders;
    using UI::SmartComponent::mDisabledOverlayColour;
    using UI::SmartComponent::mEffects;
    using UI::SmartComponent::mFitHeightToText;
    using UI::SmartComponent::mFitWidthToText;
    using UI::SmartComponent::mHitTestByBounds;
    using UI::SmartComponent::mImageAttributes;
    using UI::SmartComponent::mNoise;
    using UI::SmartComponent::mNoiseAlpha;
    using UI::SmartComponent::mOpenGLOverlayColour;
    using UI::SmartComponent::mReactToMouseWhenDisabled;
    using UI::SmartComponent::mRotate;
    using UI::SmartComponent::mTooltipDelayMs;
    using UI::SmartComponent::mTooltipOffsetX;
    using UI::SmartComponent::mTooltipOffsetXLeft;
    using UI::SmartComponent::mTooltipOffsetY;
    using UI::SmartComponent::mTooltipOnLeft;
    using UI::SmartComponent::mUrl;

    std::vector<std::string> hookCalls;

protected:
    void AfterInitFromNode(const Orvessa::XmlNode* element, const Orvessa::XmlNode* style, UI::SShared& shared) override
    {
        hookCalls.push_back(std::string(element->name()) + (style != nullptr ? " styled" : "") +
                            (shared.mNumberConstants.count("THIS_W") != 0 ? " sized" : ""));
    }
};

// A 200 × 100 parent holding the component "c" at (0, 0, 100, 50) and the description
// `<root>` + element + optional `<style name="s" …/>` + `</root>`.
struct Fixture
{
    explicit Fixture(const std::string& attributes, const std::string& style = {}, const std::string& children = {})
        : xml("<root><c " + std::string(style.empty() ? "" : "predefined-style=\"s\" ") + attributes + ">" + children +
              "</c><style " + style + "/></root>")
    {
        shared.mPredefinedStyles["s"] = xml.Child("style");
        parent.setSize(200, 100);
        component.setBounds(0, 0, 100, 50);
        parent.addAndMakeVisible(component);
    }
    ~Fixture() { parent.removeAllChildren(); }
    void Init() { component.InitFromNode(xml.Child("c"), shared); }
    std::string Fault()
    {
        return WithoutLocation(Thrown([this] { Init(); }));
    }

    Xml xml;
    UI::SShared shared;
    UI::SmartComponent parent { "parent" };
    Probe component { "c" };
};

} // namespace

TEST(SmartComponentXml, ReadsEveryKindOfAttribute)
{
    struct Case
    {
        const char* attributes;
        std::function<void(Probe&)> check;
    };
    const std::vector<Case> cases {
        // Expressions, over the number constants and the component's own size.
        { R"(tooltip-delay-ms="2*ANSWER" tooltip-offset-x="THIS_W" tooltip-offset-x-left="THIS_H" tooltip-offset-y="-3")",
          [](Probe& c) {
              EXPECT_EQ(c.mTooltipDelayMs, 84);
              EXPECT_EQ(c.mTooltipOffsetX, 100);
              EXPECT_EQ(c.mTooltipOffsetXLeft, 50);
              EXPECT_EQ(c.mTooltipOffsetY, -3);
          } },
        { R"(rotate="45" bg-image-margin-x="99.5" bg-image-margin-y="10" alpha-hit-test-threshold="0.25")",
          [](Probe& c) {
              EXPECT_EQ(c.mRotate, 45.0f);
              EXPECT_EQ(c.mBgImageMarginX, 99.5f);
              EXPECT_EQ(c.mBgImageMarginY, 10.0f);
              EXPECT_EQ(c.mAlphaHitTestThreshold, 0.25f);
          } },
        // Flags, strict flags and flags over constants.
        { R"(tooltip-on-left="${ONE}" bg-image-corners="true" react-to-mouse-when-disabled="1" alpha-hit-test="false"
             check-bounds="0" should-save-bounds="false" is-opaque="1" bring-to-front-on-click="true")",
          [](Probe& c) {
              EXPECT_TRUE(c.mTooltipOnLeft);
              EXPECT_TRUE(c.mBgImageCorners);
              EXPECT_TRUE(c.mReactToMouseWhenDisabled);
              EXPECT_TRUE(c.mHitTestByBounds);
              EXPECT_FALSE(c.mCheckBounds);
              EXPECT_FALSE(c.GetShouldSaveBounds());
              EXPECT_TRUE(c.isOpaque());
              EXPECT_TRUE(c.isBroughtToFrontOnMouseClick());
          } },
        { R"(disable="ON_TEXT")", [](Probe& c) { EXPECT_FALSE(c.isEnabled()); } },
        { R"(disable="0")", [](Probe& c) { EXPECT_TRUE(c.isEnabled()); } },
        // Texts resolve string constants.
        { R"(tooltip="GREETING" url="https://example.org/")",
          [](Probe& c) {
              EXPECT_EQ(c.GetTooltip(), "hello");
              EXPECT_EQ(c.mUrl, "https://example.org/");
          } },
        // Colours.
        { R"(hover-color="#FF00FF00" bg-disable-color="#FF0000FF" text-disable-color="#FFFF0000"
             border-disable-color="#FF010203" disable-color="#80112233" opengl-overlay-color="#40445566")",
          [](Probe& c) {
              EXPECT_EQ(c.GetHoverDrawable().GetBackground().GetColour().getARGB(), 0xFF00FF00u);
              EXPECT_EQ(c.GetDisableDrawable().GetBackground().GetColour().getARGB(), 0xFF0000FFu);
              EXPECT_EQ(c.GetDisableDrawable().GetTextColour().getARGB(), 0xFFFF0000u);
              EXPECT_EQ(c.GetDisableDrawable().GetBorder().GetColour().getARGB(), 0xFF010203u);
              EXPECT_EQ(c.mDisabledOverlayColour.getARGB(), 0x80112233u);
              EXPECT_EQ(c.mOpenGLOverlayColour.getARGB(), 0x40445566u);
          } },
        // Regions, as fractions of the 100 × 50 component.
        { R"(excluded-region="c,c,10,10" extend-painting-bounds-by="2,0,2,0")",
          [](Probe& c) {
              EXPECT_EQ(c.GetExcludedRegion(), juce::Rectangle<float>(0.45f, 0.4f, 0.1f, 0.2f));
              EXPECT_DOUBLE_EQ(c.GetExtendedPaintingBounds().getX(), -0.02);
              EXPECT_DOUBLE_EQ(c.GetExtendedPaintingBounds().getWidth(), 1.04);
              EXPECT_DOUBLE_EQ(c.GetExtendedPaintingBounds().getHeight(), 1.0);
          } },
        { R"(excluded-region="5,THIS_H-10,20,10" extend-painting-bounds-by="")",
          [](Probe& c) {
              EXPECT_EQ(c.GetExcludedRegion(), juce::Rectangle<float>(0.05f, 0.8f, 0.2f, 0.2f));
              EXPECT_TRUE(c.GetExtendedPaintingBounds().isEmpty());
          } },
        { R"(clip-children="1" clip-inside-borders="true")",
          [](Probe& c) {
              EXPECT_TRUE(c.mClipChildren);
              EXPECT_TRUE(c.mClipInsideBorders);
          } },
        { R"(clip-children="0" clip-inside-borders="true" excluded-region="0,0,1,1")",
          [](Probe& c) {
              EXPECT_FALSE(c.mClipChildren);
              EXPECT_FALSE(c.mClipInsideBorders);
          } },
        { R"(popup-position="10,-5")", [](Probe& c) { EXPECT_EQ(c.GetPopupPosition(), std::make_pair(10, -5)); } },
        { R"(popup-position="+3,0")", [](Probe& c) { EXPECT_EQ(c.GetPopupPosition(), std::make_pair(3, 0)); } },
        { R"(tooltip-container="earlier")",
          [](Probe& c) { EXPECT_EQ(c.GetTooltipContainer()->getName(), "earlier"); } },
        // Images.
        { R"(bg-image="images/panel.png" hover-bg-image="images/panel.png" bg-image-hover="images/none.png")",
          [](Probe& c) {
              EXPECT_FALSE(c.GetImageAttributeValue("bg-image").empty());
              EXPECT_EQ(c.GetImageAttributeValue("bg-image-hover"), c.GetImageAttributeValue("bg-image"));
          } },
        { R"(bg-noise="1" bg-noise-texture="images/panel.png" bg-noise-alpha="0.5")",
          [](Probe& c) {
              EXPECT_TRUE(c.mNoise);
              EXPECT_FALSE(c.GetImageAttributeValue("bg-noise-texture").empty());
              EXPECT_EQ(c.mNoiseAlpha, 0.5f);
          } },
        { R"(bg-noise="0")", [](Probe& c) { EXPECT_FALSE(c.mNoise); } },
        // A private look-and-feel, the effect stack, the hook.
        { R"(fx1="drop-shadow")", [](Probe& c) { EXPECT_NE(c.mEffects, nullptr); } },
        { "", [](Probe& c) { EXPECT_EQ(c.hookCalls, std::vector<std::string> { "c sized" }); } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        Fixture f(c.attributes);
        f.shared.mNumberConstants["ANSWER"] = 42;
        f.shared.mNumberConstants["ONE"] = 1;
        Orvessa::XMLUtils::AddStringConstant(f.shared, "GREETING", "hello", false);
        Orvessa::XMLUtils::AddStringConstant(f.shared, "ON_TEXT", "true", false);
        UI::SmartComponent earlier("earlier");
        f.shared.mComponents["earlier"] = &earlier;
        f.Init();
        c.check(f.component);
        EXPECT_EQ(f.shared.mNumberConstants.count("THIS_W"), 0u);
        EXPECT_EQ(f.shared.mNumberConstants.count("THIS_H"), 0u);
    }
}

TEST(SmartComponentXml, TheStyleAnswersWhatTheElementDoesNotSay)
{
    Fixture f(R"(tooltip="own" hover-bg-color="#FF00FF00")",
              R"(tooltip="styled" tooltip-delay-ms="20" bg-color="#FF112233")",
              R"(<lookandfeel/>)");
    f.Init();
    EXPECT_EQ(f.component.GetTooltip(), "own");
    EXPECT_EQ(f.component.mTooltipDelayMs, 20);
    EXPECT_EQ(f.component.GetBackground().GetColour().getARGB(), 0xFF112233u);
    EXPECT_EQ(f.component.GetHoverDrawable().GetBackground().GetColour().getARGB(), 0xFF00FF00u);
    EXPECT_TRUE(f.component.GetRepaintsOnMouseActivity());
    EXPECT_EQ(f.component.hookCalls, std::vector<std::string> { "c styled sized" });
    EXPECT_NE(dynamic_cast<DZ::BaseLookAndFeel*>(&f.component.getLookAndFeel()), nullptr);

    // A look-and-feel given only on the style is the component's too.
    Fixture styled("", R"(tooltip="styled")", "");
    Xml withLookAndFeel(R"(<style><lookandfeel/></style>)");
    styled.shared.mPredefinedStyles["s"] = withLookAndFeel.Root();
    styled.Init();
    EXPECT_NE(dynamic_cast<DZ::BaseLookAndFeel*>(&styled.component.getLookAndFeel()), nullptr);
}

TEST(SmartComponentXml, AbsentAttributesClearSomeFieldsAndKeepOthers)
{
    Fixture f("");
    Probe& c = f.component;
    c.setBroughtToFrontOnMouseClick(true);
    c.mBgImageCorners = true;
    c.mTooltipOnLeft = true;
    c.mClipChildren = true;
    c.mCheckBounds = false;
    c.SetShouldSaveBounds(false);
    c.mHitTestByBounds = true;
    c.setOpaque(true);
    c.mDisabledOverlayColour = juce::Colour(0x12345678);
    c.mTooltipDelayMs = 5;
    c.setEnabled(false);
    f.Init();
    EXPECT_FALSE(c.isBroughtToFrontOnMouseClick());
    EXPECT_FALSE(c.mBgImageCorners);
    EXPECT_FALSE(c.mTooltipOnLeft);
    EXPECT_FALSE(c.mClipChildren);
    EXPECT_EQ(c.mTooltipDelayMs, 350);
    EXPECT_FALSE(c.mCheckBounds);
    EXPECT_FALSE(c.GetShouldSaveBounds());
    EXPECT_TRUE(c.mHitTestByBounds);
    EXPECT_TRUE(c.isOpaque());
    EXPECT_EQ(c.mDisabledOverlayColour.getARGB(), 0x12345678u);
    EXPECT_FALSE(c.isEnabled());
}

TEST(SmartComponentXml, VisibilityMouseAndMarginsFollowTheirRules)
{
    struct Case
    {
        const char* attributes;
        bool hostedEditor;
        bool hiddenBefore;
        bool visible;
        bool enabled;
    };
    const std::vector<Case> visibility {
        { R"(hide="0")", false, true, false, true },
        { R"(hide="2")", false, false, false, true },
        { R"(hide="1-1")", false, false, true, true },
        { R"(hide-if-hosted="1" disable-if-hosted="true")", true, false, false, false },
        { R"(hide-if-hosted="1" disable-if-hosted="true")", false, false, true, true },
    };
    for (const Case& c : visibility)
    {
        SCOPED_TRACE(c.attributes);
        Fixture f(c.attributes);
        f.shared.mHosted = c.hostedEditor;
        if (c.hiddenBefore)
            f.component.Hide();
        f.Init();
        EXPECT_EQ(f.component.isVisible(), c.visible);
        EXPECT_EQ(f.component.isEnabled(), c.enabled);
    }

    struct Mouse
    {
        const char* attributes;
        bool intercepts;
        bool childrenIntercept;
    };
    const std::vector<Mouse> mouse {
        // JUCE reports children as clickable only for a component that ignores clicks itself.
        { R"(intercept-mouse="1" allow-click-on-children="1")", true, false },
        { R"(intercept-mouse="0")", false, false },
        { R"(intercept-mouse="0" allow-click-on-children="1")", false, true },
    };
    for (const Mouse& m : mouse)
    {
        SCOPED_TRACE(m.attributes);
        Fixture f(m.attributes);
        f.Init();
        bool self = false, children = false;
        f.component.getInterceptsMouseClicks(self, children);
        EXPECT_EQ(self, m.intercepts);
        EXPECT_EQ(children, m.childrenIntercept);
    }

    // A margin as large as the side is ignored.
    Fixture margins(R"(bg-image-margin-x="100" bg-image-margin-y="49")");
    margins.component.mBgImageMarginX = 3;
    margins.Init();
    EXPECT_EQ(margins.component.mBgImageMarginX, 3.0f);
    EXPECT_EQ(margins.component.mBgImageMarginY, 49.0f);
}

TEST(SmartComponentXml, TextFittingAndItsConflicts)
{
    Fixture width(R"(text="Some words" fit-width-to-text="1" padding-for-fit-to-text="4")");
    width.Init();
    EXPECT_TRUE(width.component.mFitWidthToText);
    EXPECT_FALSE(width.component.mFitHeightToText);
    const juce::Font font = width.component.GetTextPart().GetFont();
    const int expected = static_cast<int>(std::ceil(font.getStringWidthFloat(" Some words "))) + 8;
    EXPECT_EQ(width.component.getWidth(), expected);

    Fixture height(R"(text="a b c d e f g h i j k l m n o p" text-multiline="1" w="20" fit-height-to-text="true")");
    height.Init();
    EXPECT_TRUE(height.component.mFitHeightToText);
    EXPECT_GT(height.component.getHeight(), static_cast<int>(std::ceil(font.getHeight())));

    // Height fitting without multiline text keeps the size.
    Fixture single(R"(text="a" fit-height-to-text="1")");
    single.Init();
    EXPECT_TRUE(single.component.mFitHeightToText);
    EXPECT_EQ(single.component.getHeight(), 50);
}

TEST(SmartComponentXml, BadValuesFailWithTheirMessages)
{
    struct Case
    {
        const char* attributes;
        std::string message;
    };
    const std::vector<Case> cases {
        { R"(bg-image="NONE_IMAGE")", "Can't find background image NONE_IMAGE for component c" },
        { R"(bg-image-hover="images/none.png")", "Can't find background image hover images/none.png for component c" },
        { R"(excluded-region="1,2,3")", "Excluded region must explicit x, y, w & h coordinates for component c" },
        { R"(extend-painting-bounds-by="1,2,3")",
          "Extended painting bounds must explicit l, t, r & b offsets for component c" },
        { R"(tooltip-container="later")", "The tooltip container later has not been found." },
        { R"(clip-children="1" excluded-region="c,c,10,10")", "c: excluded-region and clip-children are incompatible" },
        { R"(fit-height-to-text="1" fit-width-to-text="1")", "c: fit-height-to-text and fit-width-to-text are incompatible" },
        { R"(text-ellipsize="1" fit-height-to-text="1")",
          R"(c: fit-height-to-text="1" is not compatible with ellipsize="1")" },
        { R"(text-multiline="1" fit-width-to-text="1")", "c: fit-width-to-text and text-multiline are incompatible" },
        { R"(popup-position="10")", R"(Poupup position must be defined as a string "x,y" for component c)" },
        { R"(popup-position="10,5,1")", R"(Poupup position must be defined as a string "x,y" for component c)" },
        { R"(popup-position="a,5")", "x and y position for popup must be integers for component c" },
        { R"(popup-position="10 ,5")", "x and y position for popup must be integers for component c" },
        { R"(popup-position="10,5x")", "x and y position for popup must be integers for component c" },
        { R"(bg-noise="true")", "Attribute (bg-noise-texture) required not defined" },
        { R"(check-bounds="yes")",
          "Invalid argument for attribute check-bounds in node c: required one of 0, false, 1, true instead of : yes" },
        { R"(tooltip-delay-ms="3000000000")", "attribute tooltip-delay-ms too big: " },
        { R"(hide="1/0")", "Division by zero" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        Fixture f(c.attributes);
        Orvessa::XMLUtils::AddStringConstant(f.shared, "NONE_IMAGE", "images/none.png", false);
        EXPECT_THAT(f.Fault(), StartsWith(c.message));
    }

    // Faults of the description name the component's source; the required texture its reader's.
    Fixture region(R"(excluded-region="1")");
    EXPECT_THAT(Thrown([&] { region.Init(); }), HasSubstr("(duzezeroduzoze/src/DeclarativeUI/SmartComponent:"));
    Fixture noise(R"(bg-noise="1")");
    EXPECT_THAT(Thrown([&] { noise.Init(); }), HasSubstr("(duzezeroduzoze/src/Utils/XMLUtils:"));

    // What was read before a fault stays.
    Fixture partial(R"(tooltip="kept" tooltip-container="later")");
    EXPECT_THAT(partial.Fault(), HasSubstr("has not been found"));
    EXPECT_EQ(partial.component.GetTooltip(), "kept");

    UI::SShared shared;
    Probe orphan("orphan");
    EXPECT_EQ(WithoutLocation(Thrown([&] { orphan.InitFromNode(nullptr, shared); })),
              "Node null when accessing to attribute bg-image");
}

TEST(SmartComponentXml, GraphicsChildrenComeLastAndMeasureTheComponent)
{
    Fixture f(R"(x="10" y="PH-60" w="PW/2" h="40")", "", R"(<graphics><drawable title="inner" w="PW-10"/></graphics>)");
    f.shared.mNumberConstants["PXE"] = 5;
    f.Init();
    EXPECT_EQ(f.component.getBounds(), juce::Rectangle<int>(10, 40, 100, 40));
    ASSERT_EQ(f.component.GetExtraDrawables().size(), 1u);
    EXPECT_EQ(f.component.GetExtraDrawables()[0]->GetEffectiveBounds().getWidth(), 90.0f);
    EXPECT_EQ(f.component.GetEffectiveBounds(), juce::Rectangle<float>(0, 0, 100, 40));
    EXPECT_EQ(f.shared.mNumberConstants.count("PXE"), 0u);
}

} // namespace SmartComponentXmlTest
