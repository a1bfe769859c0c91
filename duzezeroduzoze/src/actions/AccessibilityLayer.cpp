#include "duzezeroduzoze/src/actions/AccessibilityLayer.h"

#include "basictools/CException.h"
#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"

#include <algorithm>

namespace Orvessa::DuzeZeroduzOze {

using DeclarativeUI::SmartComponent;

AccessibilityLayer::AccessibilityLayer(AccessibilityLayersManager* manager, const std::string& name)
    : mManager(manager)
{
    mName = name;
}

AccessibilityLayer::~AccessibilityLayer()
{
    for (SmartComponent* component : mComponents)
    {
        component->RemoveListener(this);
        component->SetTakesKeyboardFocus(false);
        if (component->GetAccessibilityLayer() == this)
            component->SetAccessibilityLayer(nullptr);
    }
}

bool AccessibilityLayer::AddComponent(SmartComponent* component, int index)
{
    if (component == nullptr || index < 0 || index > static_cast<int>(mComponents.size()))
        return false;
    if (std::find(mComponents.begin(), mComponents.end(), component) != mComponents.end())
        ORV_THROW("[AccessibilityLayer] The component " + component->getName().toStdString() + " is already a child of "
                  + mName);
    if (mCurrentComponent == index)
        mCurrentComponent = index + 1;
    mComponents.insert(mComponents.begin() + index, component);
    component->SetAccessibilityLayer(this);
    component->AddListener(this);
    component->SetTakesKeyboardFocus(true);
    return true;
}

void AccessibilityLayer::AddChildLayer(AccessibilityLayer* child)
{
    if (child == nullptr || child == this)
        return;
    child->mParent = this;
    mChildren.push_back(child);
}

void AccessibilityLayer::Enter()
{
    mEnterComponents = true;
    mEnterChildren = true;
}

SmartComponent* AccessibilityLayer::EdgeOf(bool forward) const
{
    if (mComponents.empty())
        return nullptr;
    return forward ? mComponents.front() : mComponents.back();
}

SmartComponent* AccessibilityLayer::GetNextComponent(bool forward)
{
    AccessibilityLayer* layer = this;
    while (layer != nullptr)
    {
        AccessibilityLayer& l = *layer;
        if (l.mEnterComponents && !l.mComponents.empty())
        {
            l.mEnterComponents = false;
            return l.EdgeOf(forward);
        }
        if (l.mEnterChildren && !l.mChildren.empty())
        {
            l.mEnterChildren = false;
            AccessibilityLayer* child = forward ? l.mChildren.front() : l.mChildren.back();
            if (!child->mComponents.empty())
                return child->EdgeOf(forward);
            if (!child->mChildren.empty())
            {
                AccessibilityLayer* grandChild = forward ? child->mChildren.front() : child->mChildren.back();
                grandChild->Enter();
                return grandChild->GetNextComponent(forward);
            }
        }
        const int components = static_cast<int>(l.mComponents.size());
        const int children = static_cast<int>(l.mChildren.size());
        if (forward)
        {
            if (l.mCurrentComponent + 1 < components)
                return l.mComponents[static_cast<size_t>(l.mCurrentComponent + 1)];
            if (l.mCurrentChild + 1 < children)
            {
                layer = l.mChildren[static_cast<size_t>(++l.mCurrentChild)];
                layer->Enter();
                continue;
            }
        }
        else
        {
            // Removals leave the position where it was, possibly past the end.
            if (l.mCurrentComponent > 0 && components > 0)
                return l.mComponents[static_cast<size_t>(std::min(l.mCurrentComponent, components) - 1)];
            if (l.mCurrentChild > 0 && children > 0)
            {
                l.mCurrentChild = std::min(l.mCurrentChild, children) - 1;
                layer = l.mChildren[static_cast<size_t>(l.mCurrentChild)];
                layer->Enter();
                continue;
            }
        }
        layer = l.mParent;
    }
    return nullptr;
}

void AccessibilityLayer::MakeCurrent(SmartComponent* component)
{
    const auto it = std::find(mComponents.begin(), mComponents.end(), component);
    if (it != mComponents.end())
        mCurrentComponent = static_cast<int>(it - mComponents.begin());
    for (AccessibilityLayer* layer = this; layer->mParent != nullptr; layer = layer->mParent)
    {
        auto& siblings = layer->mParent->mChildren;
        const auto at = std::find(siblings.begin(), siblings.end(), layer);
        if (at == siblings.end())
            break;
        layer->mParent->mCurrentChild = static_cast<int>(at - siblings.begin());
    }
}

void AccessibilityLayer::onSmartComponentFocusGained(SmartComponent* component)
{
    MakeCurrent(component);
}

void AccessibilityLayer::onSmartComponentDeleted(SmartComponent* component)
{
    juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused != nullptr && (focused == component || component->isParentOf(focused)))
        component->keyPressed(juce::KeyPress(juce::KeyPress::tabKey));
    component->SetTakesKeyboardFocus(false);
    mComponents.erase(std::remove(mComponents.begin(), mComponents.end(), component), mComponents.end());
    if (component->GetAccessibilityLayer() == this)
        component->SetAccessibilityLayer(nullptr);
}

} // namespace Orvessa::DuzeZeroduzOze
