#include "duzezeroduzoze/src/graphics/OrvessaViewport.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Orvessa::DuzeZeroduzOze {

namespace {

// A wheel delta in whole pixels: any non-zero movement moves at least one pixel.
int WheelPixels(float delta, double singleStep)
{
    if (delta == 0.0f || !std::isfinite(delta))
        return 0;
    double v = static_cast<double>(delta) * 14.0 * singleStep;
    if (v > 0.0 && v < 1.0)
        v = 1.0;
    else if (v < 0.0 && v > -1.0)
        v = -1.0;
    constexpr double kLimit = 1 << 30;
    return static_cast<int>(std::trunc(std::clamp(v, -kLimit, kLimit)));
}

} // namespace

OrvessaViewport::OrvessaViewport(const juce::String& name)
    : juce::Viewport(name)
{
    getVerticalScrollBar().addComponentListener(&mSpanKeeper);
    getHorizontalScrollBar().addComponentListener(&mSpanKeeper);
}

OrvessaViewport::~OrvessaViewport()
{
    getVerticalScrollBar().removeComponentListener(&mSpanKeeper);
    getHorizontalScrollBar().removeComponentListener(&mSpanKeeper);
}

juce::ScrollBar* OrvessaViewport::createScrollBarComponent(bool isVertical)
{
    juce::ScrollBar* bar = juce::Viewport::createScrollBarComponent(isVertical);
    bar->addComponentListener(&mSpanKeeper);
    return bar;
}

void OrvessaViewport::SetScrollBarsShown(bool showVertical, bool showHorizontal, bool scrollVerticallyWithoutBar,
                                         bool scrollHorizontallyWithoutBar)
{
    mScrollVerticallyWithoutBar = scrollVerticallyWithoutBar;
    mScrollHorizontallyWithoutBar = scrollHorizontallyWithoutBar;
    setScrollBarsShown(showVertical, showHorizontal, scrollVerticallyWithoutBar, scrollHorizontallyWithoutBar);
}

void OrvessaViewport::SpanKeeper::componentMovedOrResized(juce::Component& bar, bool, bool)
{
    const juce::Rectangle<int> b = bar.getBounds();
    if (&bar == &mOwner.getVerticalScrollBar() && mOwner.mVerticalSpan)
    {
        const auto [top, height] = *mOwner.mVerticalSpan;
        if (b.getY() != top || b.getHeight() != height)
            bar.setBounds(b.getX(), top, b.getWidth(), height);
    }
    else if (&bar == &mOwner.getHorizontalScrollBar() && mOwner.mHorizontalSpan)
    {
        const auto [left, width] = *mOwner.mHorizontalSpan;
        if (b.getX() != left || b.getWidth() != width)
            bar.setBounds(left, b.getY(), width, b.getHeight());
    }
}

void OrvessaViewport::visibleAreaChanged(const juce::Rectangle<int>& area)
{
    // A listener may leave while it is told.
    const std::vector<IListener*> listeners(mListeners.begin(), mListeners.end());
    for (IListener* listener : listeners)
        if (mListeners.contains(listener))
            listener->VisibleAreaChanged(area);
}

void OrvessaViewport::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const bool canV = mScrollVerticallyWithoutBar || getVerticalScrollBar().isVisible();
    const bool canH = mScrollHorizontallyWithoutBar || getHorizontalScrollBar().isVisible();
    if (e.mods.isAltDown() || e.mods.isCtrlDown() || e.mods.isCommandDown() || !(canV || canH))
    {
        juce::Component::mouseWheelMove(e, wheel);
        return;
    }
    const int px = WheelPixels(wheel.deltaX, getHorizontalScrollBar().getSingleStepSize());
    const int py = WheelPixels(wheel.deltaY, getVerticalScrollBar().getSingleStepSize());
    juce::Point<int> position = getViewPosition();
    bool usedX = false, usedY = false;
    if (px != 0 && py != 0 && canV && canH)
    {
        position -= { px, py };
        usedX = usedY = true;
    }
    else if (canH && (px != 0 || e.mods.isShiftDown()))
    {
        if (e.mods.isShiftDown())
        {
            position.x -= py;
            usedX = usedY = true;
        }
        else
        {
            position.x -= px;
            usedX = true;
        }
    }
    else if (canV && py != 0)
    {
        position.y -= py;
        usedY = true;
    }
    if (position != getViewPosition())
        setViewPosition(position);

    juce::MouseWheelDetails rest = wheel;
    if (usedX)
        rest.deltaX = 0.0f;
    if (usedY)
        rest.deltaY = 0.0f;
    if (rest.deltaX != 0.0f || rest.deltaY != 0.0f)
        juce::Component::mouseWheelMove(e, rest);
}

} // namespace Orvessa::DuzeZeroduzOze
