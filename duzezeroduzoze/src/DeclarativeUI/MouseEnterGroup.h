#pragma once
// Watches a component and everything nested in it as one area, and tells when the mouse has
// entered or left that area as a whole: moving between the children inside says nothing.

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

class MouseEnterGroup
{
public:
    explicit MouseEnterGroup(juce::Component& owner);
    virtual ~MouseEnterGroup();
    MouseEnterGroup(const MouseEnterGroup&) = delete;
    MouseEnterGroup& operator=(const MouseEnterGroup&) = delete;

    // The state last reported.
    bool IsInsideGroup() const { return mReportedInside; }

protected:
    // Called on the message thread once the enters and exits of one move have settled, with the
    // last of them in the owner's coordinates.
    virtual void OnMouseEnterGroup(const juce::MouseEvent&) {}
    virtual void OnMouseExitGroup(const juce::MouseEvent&) {}

private:
    class Helper : public juce::MouseListener, public juce::AsyncUpdater
    {
    public:
        explicit Helper(MouseEnterGroup& group) : mGroup(group) {}
        void mouseEnter(const juce::MouseEvent& e) override { mGroup.Seen(true, e); }
        void mouseExit(const juce::MouseEvent& e) override { mGroup.Seen(false, e); }
        void handleAsyncUpdate() override { mGroup.Settle(); }

    private:
        MouseEnterGroup& mGroup;
    };

    void Seen(bool inside, const juce::MouseEvent& e);
    void Settle();

    juce::Component& mOwner;
    Helper mWatcher { *this };
    bool mReportedInside = false;
    bool mInside = false;
    // Names only the owner as its components, so that a child destroyed before the update runs
    // leaves nothing dangling in it.
    std::optional<juce::MouseEvent> mLastEvent;
};

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
