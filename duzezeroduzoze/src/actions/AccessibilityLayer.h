#pragma once
// One node of the editor's keyboard-navigation tree: its components and child layers in Tab
// order, and where the focus last was in it. It listens to its components to follow the focus
// and to let a component go when it is destroyed.

#include "duzezeroduzoze/src/DeclarativeUI/ISmartComponentListener.h"

#include <string>
#include <vector>

namespace Orvessa::DuzeZeroduzOze {

class AccessibilityLayersManager;

class AccessibilityLayer : public DeclarativeUI::ISmartComponentListener
{
public:
    AccessibilityLayer(AccessibilityLayersManager* manager, const std::string& name);
    // Stops listening to the components still here and takes back their keyboard focus wish.
    ~AccessibilityLayer() override;

    const std::string& GetName() const { return mName; }
    AccessibilityLayersManager* GetManager() const { return mManager; }
    AccessibilityLayer* GetParent() const { return mParent; }
    const std::vector<DeclarativeUI::SmartComponent*>& GetComponents() const { return mComponents; }
    const std::vector<AccessibilityLayer*>& GetChildren() const { return mChildren; }

    // Inserts `component` at `index` (0 to the number of components) and makes it want the
    // keyboard focus; false for no component or an index out of range. A component already here
    // throws.
    bool AddComponent(DeclarativeUI::SmartComponent* component, int index);
    // Appends a child layer, which then navigates as part of this one; not owned.
    void AddChildLayer(AccessibilityLayer* child);

    // The next candidate in Tab order (the previous one backward), entering child layers and
    // climbing to the parent as needed; null past either end of the tree. Whether the candidate
    // can take the focus is the caller's question, and no position moves here.
    DeclarativeUI::SmartComponent* GetNextComponent(bool forward);
    // Records `component` as where the focus is, in this layer and up through its ancestors.
    void MakeCurrent(DeclarativeUI::SmartComponent* component);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentFocusGained(DeclarativeUI::SmartComponent* component) override;
    // Moves the focus on along the layers when the component going away holds it, then lets the
    // component go.
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

private:
    void Enter();
    // The first or last component of the layer, or null without components.
    DeclarativeUI::SmartComponent* EdgeOf(bool forward) const;

    AccessibilityLayersManager* mManager;
    std::vector<DeclarativeUI::SmartComponent*> mComponents;
    std::vector<AccessibilityLayer*> mChildren;
    AccessibilityLayer* mParent = nullptr;
    int mCurrentChild = 0;
    int mCurrentComponent = 0;
    // Set when navigation enters the layer: its first (or last) component, then its first (or
    // last) child layer, come next.
    bool mEnterComponents = false;
    bool mEnterChildren = false;
};

} // namespace Orvessa::DuzeZeroduzOze
