#pragma once
// What drawing needs of an editor component: its JUCE component, its display scale, the
// outlines its shadows follow, its hover state and its stack of effects. The editor's component
// base implements it.

#include "duzezeroduzoze/src/graphics/IDrawable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Orvessa::DuzeZeroduzOze {

class ComponentFXStack;

namespace DeclarativeUI {

class ISmartComponent
{
public:
    virtual ~ISmartComponent() = default;

    virtual juce::Component& GetComponent() = 0;
    // The display scale of the component's drawing context, 1 without one.
    virtual float GetScaleFactor() const = 0;
    // The outline of the component's background fill, and that outline inset by its border.
    virtual DrawableShape GetDropShadowShape() const = 0;
    virtual DrawableShape GetInnerShadowShape() const = 0;
    // The mouse is over the component itself, or it is forced into its hover look.
    virtual bool IsHovered() const = 0;
    // The component's effects; null when it has none.
    virtual std::unique_ptr<ComponentFXStack>& GetFXStack() = 0;
};

} // namespace DeclarativeUI
} // namespace Orvessa::DuzeZeroduzOze
