#pragma once
// Building small trees of editor components in tests: attributes set by name, children adopted
// both as JUCE children and as owned ones.

#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"

#include <memory>
#include <utility>

namespace EditorTest {

inline void SetAttribute(Orvessa::DuzeZeroduzOze::DeclarativeUI::SmartComponent& c, const char* name,
                         const Orvessa::DuzeZeroduzOze::AttributeValue& value)
{
    c.GetAttributesMap().GetAttribute(name).setter(c, value);
}

// A new child of type T at `bounds`, shown, owned by `parent`, on the parent's render context.
template <typename T, typename... Args>
T& Adopt(Orvessa::DuzeZeroduzOze::DeclarativeUI::SmartComponent& parent, juce::Rectangle<int> bounds, Args&&... args)
{
    auto child = std::make_unique<T>(std::forward<Args>(args)...);
    T& raw = *child;
    child->setBounds(bounds);
    parent.addAndMakeVisible(raw);
    parent.AddChild(std::move(child));
    raw.AttachToParentRenderContext();
    return raw;
}

} // namespace EditorTest
