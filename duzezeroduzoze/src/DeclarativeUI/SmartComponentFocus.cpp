#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"
#include "duzezeroduzoze/src/DeclarativeUI/HostFocusGuard.h"
#include "duzezeroduzoze/src/actions/AccessibilityLayer.h"
#include "duzezeroduzoze/src/actions/AccessibilityLayersManager.h"

#include <set>

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

void SmartComponent::SetTakesKeyboardFocus(bool takes)
{
    setWantsKeyboardFocus(takes);
    setMouseClickGrabsKeyboardFocus(takes);
}

void SmartComponent::parentHierarchyChanged()
{
    juce::Component::parentHierarchyChanged();
    if (getPeer() != nullptr)
        HostFocusGuard::Install();
}

bool SmartComponent::CanTakeKeyboardFocus(SmartComponent& candidate)
{
    // isShowing covers the parents' visibility and a window collapsed to an icon.
    if (!candidate.isShowing())
        return false;
    if (!candidate.isEnabled() && !candidate.mReactToMouseWhenDisabled)
        return false;
    juce::AccessibilityHandler* handler = candidate.getAccessibilityHandler();
    if (handler == nullptr || handler->getRole() == juce::AccessibilityRole::ignored
        || handler->getCurrentState().isIgnored())
        return false;
    // JUCE's answer already says no for a component whose own switch is off, whatever its
    // parents' are.
    return candidate.getWantsKeyboardFocus();
}

SmartComponent* SmartComponent::FindNextAccessibleComponent(SmartComponent* component, bool forward)
{
    if (component == nullptr || component->mAccessibilityLayer == nullptr)
        return nullptr;
    AccessibilityLayer* layer = component->mAccessibilityLayer;
    // One pass over the tree at most, whatever state the layers are left in.
    std::set<SmartComponent*> seen;
    for (;;)
    {
        SmartComponent* candidate = layer->GetNextComponent(forward);
        if (candidate == nullptr || !seen.insert(candidate).second)
            return nullptr;
        if (CanTakeKeyboardFocus(*candidate))
            return candidate;
        if (candidate->mAccessibilityLayer == nullptr)
            return nullptr;
        layer = candidate->mAccessibilityLayer;
        layer->MakeCurrent(candidate);
    }
}

bool SmartComponent::HandleAccessibilityKey(const juce::KeyPress& key)
{
    AccessibilityLayer* layer = mAccessibilityLayer;
    if (key.getKeyCode() == juce::KeyPress::tabKey)
    {
        const bool forward = !key.getModifiers().isShiftDown();
        SmartComponent* next = FindNextAccessibleComponent(this, forward);
        if (next == nullptr)
        {
            // Past the end: start again from this layer's other end, with the same skipping.
            next = AccessibilityLayersManager::GetEdgeComponent(layer, forward);
            if (next != nullptr && !CanTakeKeyboardFocus(*next))
            {
                if (next->mAccessibilityLayer != nullptr)
                    next->mAccessibilityLayer->MakeCurrent(next);
                next = FindNextAccessibleComponent(next, forward);
            }
        }
        if (next == nullptr)
            return false;
        next->grabKeyboardFocus();
        return true;
    }
    if (AccessibilityLayersManager* manager = layer->GetManager())
        if (SmartComponent* target = manager->FindShortcut(key))
        {
            target->grabKeyboardFocus();
            return true;
        }
    return false;
}

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
