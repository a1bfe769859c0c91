#pragma once
// A plain JUCE component painted by drawables read from a description element: its composite
// look, its "graphics" children and its stack of effects. It stands where the editor's component
// base will stand, so that the drawing layer can be seen and probed in a window.

#include "duzezeroduzoze/src/DeclarativeUI/ISmartComponent.h"
#include "duzezeroduzoze/src/graphics/ComponentFXStack.h"
#include "duzezeroduzoze/src/graphics/ODrawable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace Orvessa::DrawingPreview {

class DescribedPanel : public juce::Component,
                       public DuzeZeroduzOze::DeclarativeUI::ISmartComponent,
                       public DuzeZeroduzOze::IDrawable::RepaintHandler
{
public:
    // Reads "name", the bounds "x", "y", "w", "h", the drawable attributes, the "graphics" child
    // and the "fx" attributes of the element.
    DescribedPanel(const XmlNode* element, DuzeZeroduzOze::DeclarativeUI::SShared& shared,
                   DuzeZeroduzOze::DeclarativeUI::OrvessaContext* context);
    ~DescribedPanel() override;

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;

    juce::Component& GetComponent() override { return *this; }
    float GetScaleFactor() const override { return mDrawable.GetScaleFactor(); }
    DuzeZeroduzOze::DrawableShape GetDropShadowShape() const override { return mDrawable.GetShapePath(); }
    DuzeZeroduzOze::DrawableShape GetInnerShadowShape() const override { return mDrawable.HitTestShape(); }
    bool IsHovered() const override { return isMouseOver(false); }
    std::unique_ptr<DuzeZeroduzOze::ComponentFXStack>& GetFXStack() override { return mEffects; }

    void RepaintDrawable(DuzeZeroduzOze::IDrawable& changed) override;

    DuzeZeroduzOze::ODrawable& GetDrawable() { return mDrawable; }
    // Paints the effects below the panel into its parent's graphics (parent coordinates).
    void PaintEffectsBelow(juce::Graphics& g);

private:
    // The painting area in the panel's own coordinates.
    juce::Rectangle<int> PaintingArea() const;

    DuzeZeroduzOze::ODrawable mDrawable;
    std::vector<std::unique_ptr<DuzeZeroduzOze::IDrawable>> mExtraDrawables;
    std::unique_ptr<DuzeZeroduzOze::ComponentFXStack> mEffects;
};

// The panels' parent: paints every panel's effects of the layer below it before the panels.
class PanelBoard : public juce::Component
{
public:
    static constexpr juce::uint32 kBackground = 0xFF202428;
    void paint(juce::Graphics& g) override;
};

} // namespace Orvessa::DrawingPreview
