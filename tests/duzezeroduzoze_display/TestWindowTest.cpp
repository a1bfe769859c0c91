#include "duzezeroduzoze/src/BaseLookAndFeel.h"
#include "duzezeroduzoze/src/OLookAndFeel.h"
#include "tools/drawing-preview/PreviewContent.h"

#include "tests/duzezeroduzoze_display/support/DisplayEnvironment.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Orvessa::DrawingPreview;
using Orvessa::DuzeZeroduzOze::BaseLookAndFeel;

namespace {

using DisplayTest::Ink;
using DisplayTest::Near;

// The preview's content as a top-level window on the display of this run's scale.
class TestWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Everything below is in logical pixels times this run's display scale: check it first.
        ASSERT_NO_FATAL_FAILURE(DisplayTest::AssertDisplayScale());
        mScale = DisplayTest::ExpectedScale();
        mContent = std::make_unique<PreviewContent>(TARSYN_PREVIEW_DESCRIPTION);
        DisplayTest::ShowWindow(*mContent, 30, 30);
        ASSERT_TRUE(Capture([&] { return Near(At(5, 5), juce::Colour(PanelBoard::kBackground)); }))
            << "the window was never painted";
    }
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        mContent.reset();
        DisplayTest::Pump(50);
    }

    // Reads the window until `ready` holds (or a few seconds pass).
    bool Capture(const std::function<bool()>& ready = [] { return true; })
    {
        return DisplayTest::PumpUntil([&] {
            mScreen = DisplayTest::ScreenPixels(*mContent);
            return mScreen.isValid() && ready();
        });
    }
    // The colour of logical pixel (x, y) of the window: the middle of its physical block.
    juce::Colour At(int x, int y) const { return mScreen.getPixelAt(x * mScale + mScale / 2, y * mScale + mScale / 2); }
    juce::Rectangle<int> Physical(juce::Rectangle<int> logical) const { return logical * mScale; }

    int mScale = 1;
    std::unique_ptr<PreviewContent> mContent;
    juce::Image mScreen;
};

} // namespace

TEST_F(TestWindow, DescribedPanelsDrawFillBorderGradientShadowAndText)
{
    const juce::Colour background(PanelBoard::kBackground);
    // The rounded panel at (24, 24, 200, 80): its fill, its white border, its cut corner.
    EXPECT_EQ(At(34, 64), juce::Colour(0xFF3A6EA5u));
    EXPECT_EQ(At(25, 64), juce::Colours::white);
    EXPECT_NE(At(24, 24), juce::Colour(0xFF3A6EA5u));
    EXPECT_NE(At(24, 24), juce::Colours::white);
    // Its drop shadow, 6 lower and 10 wide, darkens what lies below it and nothing further.
    EXPECT_LT(At(124, 108).getRed(), background.getRed() - 8);
    EXPECT_TRUE(Near(At(124, 126), background, 0));
    EXPECT_TRUE(Near(At(250, 64), background, 0));

    // Its text, in Inter, lies in the box the text layer lays it out in.
    DescribedPanel* title = mContent->FindPanel("title");
    ASSERT_NE(title, nullptr);
    const auto& text = title->GetDrawable().GetTextPart();
    EXPECT_EQ(text.GetFont().getTypefaceName(), "Inter");
    const juce::Rectangle<int> layout = (text.GetTextBounds("Tarsyn", true) + juce::Point<float>(24, 24)).getSmallestIntegerContainer();
    const juce::Rectangle<int> ink = Ink(mScreen, Physical({ 30, 30, 188, 68 }),
                                         [](juce::Colour c) { return c.getRed() > 200 && c.getBlue() > 200; });
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(Physical(layout).expanded(mScale).contains(ink)) << ink.toString() << " in " << Physical(layout).toString();
    EXPECT_GT(ink.getWidth(), Physical(layout).getWidth() * 7 / 10);

    // The gradient panel runs from orange on the left to purple on the right.
    const juce::Colour left = At(36, 166), right = At(212, 166);
    EXPECT_GT(left.getRed(), right.getRed() + 100);
    EXPECT_LT(left.getBlue(), right.getBlue() - 100);
    EXPECT_TRUE(Near(At(24, 136), background, 0)); // "tl" rounds the top-left corner...
    EXPECT_FALSE(Near(At(223, 195), background, 20)); // ...but not the bottom-right one
    // Its inner shadow darkens the inside of its edge.
    EXPECT_LT(At(30, 188).getRed(), At(30, 166).getRed());

    // The panel of children: a line at y 30 and an image at (80, 10, 30, 20).
    EXPECT_TRUE(Near(At(300, 166), juce::Colour(0xFFFFAA00u), 8));
    EXPECT_FALSE(Near(At(343, 156), juce::Colour(0xFF2E3033u), 8));
}

TEST_F(TestWindow, ComboBoxAndItsMenuInTheProductsLook)
{
    juce::ComboBox& combo = mContent->mCombo;
    const juce::Colour fill = combo.findColour(juce::ComboBox::backgroundColourId);
    const juce::Colour arrow = combo.findColour(juce::ComboBox::arrowColourId);
    // (400, 24, 176, 24): filled over (2, 2, w - 4, 20), a triangle from x 7.2 to 16.8.
    EXPECT_TRUE(Near(At(400 + 3, 24 + 12), fill));
    EXPECT_TRUE(Near(At(400 + 172, 24 + 12), fill));
    EXPECT_TRUE(Near(At(400 + 1, 24 + 12), juce::Colour(PanelBoard::kBackground)));
    EXPECT_TRUE(Near(At(400 + 100, 24 + 1), juce::Colour(PanelBoard::kBackground)));
    EXPECT_TRUE(Near(At(400 + 12, 24 + 15), fill.overlaidWith(arrow)));
    EXPECT_TRUE(Near(At(400 + 6, 24 + 15), fill));
    EXPECT_TRUE(Near(At(400 + 17, 24 + 15), fill));

    DisplayTest::Focus(*mContent);
    combo.showPopup();
    juce::Component::SafePointer<juce::Component> menu;
    ASSERT_TRUE(DisplayTest::PumpUntil([&] {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (juce::Component* c = juce::Desktop::getInstance().getComponent(i); c != mContent.get() && c->isShowing())
                menu = c;
        return menu != nullptr;
    }));
    // It opens within a few pixels of the combo box, on the menu colour.
    const juce::Rectangle<int> comboOnScreen = combo.getScreenBounds();
    EXPECT_LE(std::abs(menu->getScreenX() - comboOnScreen.getX()), 4);
    EXPECT_LE(std::abs(menu->getScreenY() - comboOnScreen.getBottom()), 4);
    juce::Image screen;
    const juce::Colour menuColour(0xFF2E3033u);
    ASSERT_TRUE(DisplayTest::PumpUntil([&] {
        if (menu == nullptr)
            return false;
        screen = DisplayTest::ScreenPixels(*menu);
        return screen.isValid() && Near(screen.getPixelAt(screen.getWidth() - 2 * mScale, screen.getHeight() / 2), menuColour);
    })) << "the menu was never painted on its colour";
    ASSERT_NE(menu, nullptr) << "the menu closed";

    // Its text is drawn at the display's scale once, not twice: the ink of the items on screen is
    // the scale times their ink drawn at scale 1.
    const auto light = [&](juce::Colour c) { return !Near(c, menuColour, 40); };
    const juce::Image logical = menu->createComponentSnapshot(menu->getLocalBounds(), true, 1.0f);
    const juce::Rectangle<int> inkLogical = Ink(logical, logical.getBounds().reduced(1), light);
    const juce::Rectangle<int> inkScreen = Ink(screen, screen.getBounds().reduced(mScale), light);
    ASSERT_FALSE(inkLogical.isEmpty());
    EXPECT_NEAR(inkScreen.getHeight(), inkLogical.getHeight() * mScale, 2 * mScale);
    EXPECT_NEAR(inkScreen.getWidth(), inkLogical.getWidth() * mScale, 2 * mScale);
}

TEST_F(TestWindow, SeparatorIsABarOneLogicalPixelHigh)
{
    // The 200 x 10 strip at (392, 80): a 160 x 1 bar at (20, 5).
    const juce::Colour bar = mContent->getLookAndFeel().findColour(BaseLookAndFeel::PopupMenuSeparatorColourId);
    EXPECT_TRUE(Near(At(392 + 20, 85), bar));
    EXPECT_TRUE(Near(At(392 + 179, 85), bar));
    EXPECT_FALSE(Near(At(392 + 19, 85), bar));
    EXPECT_FALSE(Near(At(392 + 180, 85), bar));
    EXPECT_FALSE(Near(At(392 + 100, 84), bar));
    EXPECT_FALSE(Near(At(392 + 100, 86), bar));
    const juce::Rectangle<int> ink = Ink(mScreen, Physical({ 392, 80, 200, 10 }), [&](juce::Colour c) { return Near(c, bar); });
    EXPECT_EQ(ink, Physical({ 412, 85, 160, 1 }));
}

TEST_F(TestWindow, BubbleIsWhiteAndEdgedInGrey)
{
    mContent->ShowBubble(0);
    juce::Rectangle<int> bubble;
    ASSERT_TRUE(Capture([&] {
        bubble = mContent->mBubble.getBounds();
        return mContent->mBubble.isVisible() && At(bubble.getCentreX(), bubble.getCentreY()) == juce::Colours::white;
    }));
    // Along the row through its middle, the first pixels off the window's background are its
    // grey edge (physical pixels: at scale 2 the edge is two of them wide).
    const juce::Colour background(PanelBoard::kBackground);
    const int y = bubble.getCentreY() * mScale;
    int x = bubble.getX() * mScale;
    while (x < bubble.getCentreX() * mScale && Near(mScreen.getPixelAt(x, y), background, 8))
        ++x;
    int closest = 255;
    for (int i = 0; i < 3; ++i)
    {
        const juce::Colour c = mScreen.getPixelAt(x + i, y);
        if (c.getRed() == c.getGreen() && c.getGreen() == c.getBlue())
            closest = std::min(closest, std::abs(c.getRed() - 0x96));
    }
    EXPECT_LE(closest, 40);
}

TEST_F(TestWindow, TooltipsAreDrawnWithoutALogLine)
{
    TestSupport::LogCapture log;
    juce::TooltipWindow tooltips(nullptr, 0);
    tooltips.setLookAndFeel(Orvessa::DuzeZeroduzOze::OLookAndFeel::GetInstance());
    const juce::Point<int> at = mContent->getScreenBounds().getCentre();
    tooltips.displayTip(at, "A tooltip in the product's look");
    juce::Image screen;
    const juce::Colour background = tooltips.findColour(juce::TooltipWindow::backgroundColourId);
    const juce::Colour text = tooltips.findColour(juce::TooltipWindow::textColourId);
    ASSERT_TRUE(DisplayTest::PumpUntil([&] {
        screen = DisplayTest::ScreenPixels(tooltips);
        return screen.isValid() && Near(screen.getPixelAt(screen.getWidth() / 2, 2 * mScale), background);
    })) << "the tooltip was never painted";
    EXPECT_FALSE(Ink(screen, screen.getBounds(), [&](juce::Colour c) { return Near(c, text, 30); }).isEmpty());
    tooltips.hideTip();
    tooltips.setLookAndFeel(nullptr);
    EXPECT_TRUE(log.Texts().empty());
}
