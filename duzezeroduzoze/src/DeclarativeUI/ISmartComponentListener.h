#pragma once
// The receiver of an editor component's events: clicks, mouse movement, focus, keys, size and
// visibility changes, and the component's destruction. Every event does nothing by default. The
// listener and its components know each other both ways, so whichever goes first unhooks itself.

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <unordered_set>

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

class SmartComponent;

class ISmartComponentListener
{
public:
    ISmartComponentListener() = default;
    ISmartComponentListener(const ISmartComponentListener&) = delete;
    ISmartComponentListener& operator=(const ISmartComponentListener&) = delete;
    // Unregisters from every component it still listens to.
    virtual ~ISmartComponentListener();

    virtual void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) {}
    virtual void onSmartComponentDoubleClicked(SmartComponent*, const juce::MouseEvent&) {}
    virtual void onSmartComponentMouseEnter(SmartComponent*, const juce::MouseEvent&) {}
    virtual void onSmartComponentMouseExit(SmartComponent*, const juce::MouseEvent&) {}
    virtual void onSmartComponentMouseDown(SmartComponent*, const juce::MouseEvent&) {}
    virtual void onSmartComponentMouseUp(SmartComponent*, const juce::MouseEvent&) {}
    virtual void onSmartComponentMouseDrag(SmartComponent*, const juce::MouseEvent&) {}
    virtual void onSmartComponentMouseMove(SmartComponent*, const juce::MouseEvent&) {}
    virtual void onSmartComponentFocusGained(SmartComponent*) {}
    virtual void onSmartComponentFocusLost(SmartComponent*) {}
    virtual void onSmartComponentToggled(SmartComponent*) {}
    virtual void onSmartComponentTextChanged(SmartComponent*) {}
    virtual void onSmartComponentEditingChanged(SmartComponent*, bool /*editing*/) {}
    virtual void onSmartComponentReturnKey(SmartComponent*) {}
    // True when the listener used the key.
    virtual bool onSmartComponentEscapeKey(SmartComponent*) { return false; }
    virtual bool onSmartComponentArrowKey(SmartComponent*, bool /*up*/) { return false; }
    virtual void onSmartComponentResized(SmartComponent*) {}
    virtual void onSmartComponentLayoutChanged(SmartComponent*) {}
    virtual void onSmartComponentMoved(SmartComponent*) {}
    // False vetoes the visibility change.
    virtual bool onSmartComponentVisibilityRequested(SmartComponent*, bool /*visible*/) { return true; }
    virtual void onSmartComponentShowingChanged(SmartComponent*, bool /*showing*/) {}
    virtual void onSmartComponentDeleted(SmartComponent*) {}
    virtual void onAllGUILoaded() {}

    const std::string& GetListenerName() const { return mName; }
    bool IsBeingDestroyed() const { return mIsBeingDestroyed; }
    const std::unordered_set<SmartComponent*>& GetListenedComponents() const { return mComponents; }

protected:
    // For log lines only.
    std::string mName;

private:
    friend class SmartComponent;

    bool mIsBeingDestroyed = false;
    std::unordered_set<SmartComponent*> mComponents;
};

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
