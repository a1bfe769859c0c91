#pragma once
// A component's effects in the order they were declared ("fx1", "fx2", ...): read from its
// description, copied to other components, and painted layer by layer around the component.

#include "duzezeroduzoze/src/graphics/ComponentFX.h"

#include <memory>
#include <vector>

namespace Orvessa::DuzeZeroduzOze {

class ComponentFXStack
{
public:
    // The stack the element declares, or null when "fx1" is absent or empty.
    static std::unique_ptr<ComponentFXStack> ReadFromXml(DeclarativeUI::ISmartComponent& owner, const XmlNode* node,
                                                         const XmlNode* style, DeclarativeUI::SShared& shared);
    // Appends copies of every effect, bound to `target`, to the target's stack (made when missing).
    void CopyTo(DeclarativeUI::ISmartComponent& target) const;

    void Add(std::unique_ptr<IComponentFX> effect) { mEffects.push_back(std::move(effect)); }
    const std::vector<std::unique_ptr<IComponentFX>>& GetEffects() const { return mEffects; }

    // The component's bounds together with every effect's (parent coordinates).
    juce::Rectangle<int> GetPaintingBounds(const juce::Component& component) const;
    // Renders the effects of one layer, in order; `area` is the painting area in the
    // component's own coordinates.
    void RenderLayer(juce::Graphics& g, IComponentFX::Layer layer, const juce::Rectangle<int>& area) const;

private:
    std::vector<std::unique_ptr<IComponentFX>> mEffects;
};

} // namespace Orvessa::DuzeZeroduzOze
