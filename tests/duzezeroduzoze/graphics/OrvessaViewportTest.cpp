#include "duzezeroduzoze/src/graphics/OrvessaViewport.h"

#include "tests/duzezeroduzoze/support/GuiTestEnvironment.h"

#include <gtest/gtest.h>

using namespace Orvessa::DuzeZeroduzOze;

namespace {

// Receives what the viewport passes on.
class Parent : public juce::Component
{
public:
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel) override
    {
        received.push_back({ wheel.deltaX, wheel.deltaY });
    }
    std::vector<std::pair<float, float>> received;
};

struct Scroller
{
    // A 100 x 100 viewport on 1000 x 1000 content, starting at (500, 500).
    Scroller(bool vertical, bool horizontal)
    {
        parent.setBounds(0, 0, 200, 200);
        parent.addAndMakeVisible(viewport);
        viewport.setBounds(0, 0, 100, 100);
        content.setSize(1000, 1000);
        viewport.setViewedComponent(&content, false);
        viewport.SetScrollBarsShown(vertical, horizontal, false, false);
        viewport.setViewPosition(500, 500);
    }
    void Wheel(float dx, float dy, juce::ModifierKeys mods = {})
    {
        const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), { 50, 50 }, mods, 0, 0, 0, 0, 0,
                                 &viewport, &viewport, juce::Time(), { 50, 50 }, juce::Time(), 0, false);
        juce::MouseWheelDetails wheel {};
        wheel.deltaX = dx;
        wheel.deltaY = dy;
        viewport.mouseWheelMove(e, wheel);
    }
    Parent parent;
    OrvessaViewport viewport { "ZoomViewport" };
    juce::Component content;
};

class Recorder : public OrvessaViewport::IListener
{
public:
    void VisibleAreaChanged(const juce::Rectangle<int>& area) override { areas.push_back(area); }
    std::vector<juce::Rectangle<int>> areas;
};

} // namespace

TEST(OrvessaViewport, WheelMovementsItCannotUseGoToItsParent)
{
    struct Case
    {
        bool vertical, horizontal;
        float dx, dy;
        bool shift;
        juce::Point<int> position;
        std::vector<std::pair<float, float>> passedOn;
    };
    const Case cases[] = {
        // Horizontal only, a vertical movement: no move, passed on; with shift: scrolls sideways.
        { false, true, 0.0f, 0.5f, false, { 500, 500 }, { { 0.0f, 0.5f } } },
        { false, true, 0.0f, 0.5f, true, { 388, 500 }, {} },
        // Both ways, a trackpad's two deltas: diagonal, nothing passed on.
        { true, true, 0.25f, -0.5f, false, { 444, 612 }, {} },
        // Vertical bar hidden: the horizontal part scrolls, the vertical part goes on.
        { false, true, 0.25f, -0.5f, false, { 444, 500 }, { { 0.0f, -0.5f } } },
        // The smallest delta moves a whole step's share: 0.1 x 14 x 16 = 22.4.
        { true, false, 0.0f, 0.1f, false, { 500, 478 }, {} },
        { true, false, 0.0f, 0.001f, false, { 500, 499 }, {} },
    };
    for (const Case& c : cases)
    {
        Scroller s(c.vertical, c.horizontal);
        s.Wheel(c.dx, c.dy, c.shift ? juce::ModifierKeys(juce::ModifierKeys::shiftModifier) : juce::ModifierKeys());
        EXPECT_EQ(s.viewport.getViewPosition(), c.position) << c.dx << "," << c.dy << " shift " << c.shift;
        EXPECT_EQ(s.parent.received, c.passedOn) << c.dx << "," << c.dy << " shift " << c.shift;
    }
    // With a modifier the whole movement goes on untouched.
    Scroller s(true, true);
    s.Wheel(0.25f, 0.5f, juce::ModifierKeys(juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ(s.viewport.getViewPosition(), juce::Point<int>(500, 500));
    EXPECT_EQ(s.parent.received, (std::vector<std::pair<float, float>> { { 0.25f, 0.5f } }));
    // Non-finite deltas move nothing.
    Scroller odd(true, true);
    odd.Wheel(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(odd.viewport.getViewPosition(), juce::Point<int>(500, 500));
}

TEST(OrvessaViewport, ScrollBarsTakeTheirSpans)
{
    Scroller s(true, true);
    s.viewport.SetVerticalScrollBarSpan(OrvessaViewport::Span { 20, 180 });
    s.viewport.SetHorizontalScrollBarSpan(OrvessaViewport::Span { 10, 50 });
    s.viewport.setSize(120, 300);
    const juce::Rectangle<int> vertical = s.viewport.getVerticalScrollBar().getBounds();
    EXPECT_EQ(vertical.getY(), 20);
    EXPECT_EQ(vertical.getHeight(), 180);
    EXPECT_EQ(vertical.getRight(), 120);
    const juce::Rectangle<int> horizontal = s.viewport.getHorizontalScrollBar().getBounds();
    EXPECT_EQ(horizontal.getX(), 10);
    EXPECT_EQ(horizontal.getWidth(), 50);
    EXPECT_EQ(horizontal.getBottom(), 300);
    // Cleared, the bar runs along the content area again at the next layout.
    s.viewport.SetVerticalScrollBarSpan(std::nullopt);
    s.viewport.setScrollBarThickness(10);
    EXPECT_EQ(s.viewport.getVerticalScrollBar().getY(), 0);
    // The spans survive scroll bars made anew for a new look-and-feel.
    juce::LookAndFeel_V4 look;
    s.viewport.setLookAndFeel(&look);
    s.viewport.setSize(121, 300);
    EXPECT_EQ(s.viewport.getHorizontalScrollBar().getX(), 10);
    s.viewport.setLookAndFeel(nullptr);
}

TEST(OrvessaViewport, ListenersHearVisibleAreaChangesUntilTheyLeave)
{
    Scroller s(true, true);
    Recorder first, second;
    s.viewport.AddListener(&first);
    s.viewport.AddListener(&second);
    s.viewport.setViewPosition(100, 200);
    ASSERT_EQ(first.areas.size(), 1u);
    EXPECT_EQ(first.areas[0].getPosition(), juce::Point<int>(100, 200));
    s.viewport.RemoveListener(&second);
    s.viewport.setViewPosition(0, 0);
    EXPECT_EQ(first.areas.size(), 2u);
    EXPECT_EQ(second.areas.size(), 1u);
}
