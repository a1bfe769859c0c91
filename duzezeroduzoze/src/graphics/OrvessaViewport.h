#pragma once
// The scrolling viewport of the editor's zoomable containers: tells listeners when its visible
// area changes, lays its scroll bars out in optional spans so that fixed headers can sit beside
// them, and hands the part of a wheel movement it cannot use on to its parent.

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <set>
#include <utility>

namespace Orvessa::DuzeZeroduzOze {

class OrvessaViewport : public juce::Viewport
{
public:
    class IListener
    {
    public:
        virtual void VisibleAreaChanged(const juce::Rectangle<int>& area) = 0;

    protected:
        ~IListener() = default;
    };

    // (start, length) of a scroll bar along the viewport, in viewport pixels.
    using Span = std::pair<int, int>;

    explicit OrvessaViewport(const juce::String& name);
    ~OrvessaViewport() override;

    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void visibleAreaChanged(const juce::Rectangle<int>& area) override;

    // A listener must leave before it is destroyed.
    void AddListener(IListener* listener) { mListeners.insert(listener); }
    void RemoveListener(IListener* listener) { mListeners.erase(listener); }

    // Take effect at the next layout of the scroll bars.
    void SetVerticalScrollBarSpan(std::optional<Span> span) { mVerticalSpan = span; }
    void SetHorizontalScrollBarSpan(std::optional<Span> span) { mHorizontalSpan = span; }

    // JUCE's setScrollBarsShown, remembering whether each axis scrolls without its bar (which the
    // wheel handling needs to know).
    void SetScrollBarsShown(bool showVertical, bool showHorizontal, bool scrollVerticallyWithoutBar,
                            bool scrollHorizontallyWithoutBar);

protected:
    juce::ScrollBar* createScrollBarComponent(bool isVertical) override;

private:
    // Puts each scroll bar into its span whenever the viewport has laid it out.
    class SpanKeeper : public juce::ComponentListener
    {
    public:
        explicit SpanKeeper(OrvessaViewport& owner) : mOwner(owner) {}
        void componentMovedOrResized(juce::Component& bar, bool wasMoved, bool wasResized) override;

    private:
        OrvessaViewport& mOwner;
    };

    std::set<IListener*> mListeners;
    std::optional<Span> mVerticalSpan;
    std::optional<Span> mHorizontalSpan;
    bool mScrollVerticallyWithoutBar = false;
    bool mScrollHorizontallyWithoutBar = false;
    SpanKeeper mSpanKeeper { *this };
};

} // namespace Orvessa::DuzeZeroduzOze
