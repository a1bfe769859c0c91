#pragma once
// What the fill and the stroke layers share: a colour, a gradient with its switch and an outline
// of their own, each inherited along the chain of layers of the same class.

#include "duzezeroduzoze/src/graphics/Gradient.h"
#include "duzezeroduzoze/src/graphics/IDrawable.h"

namespace Orvessa::DuzeZeroduzOze {

class ColouredDrawable : public IDrawable
{
public:
    using IDrawable::IDrawable;

    juce::Colour GetColour() const;
    void SetColour(juce::Colour colour) { SetProperty(mColour, colour); }
    bool IsGradientEnabled() const;
    void SetGradientEnabled(bool on) { SetProperty(mGradientEnabled, on); }
    const Gradient& GetGradient() const;
    // The layer's own gradient, copied from the effective one on first write; announces nothing.
    Gradient& EditGradient();
    const DrawableShape& GetShape() const;

protected:
    // Reads prefix + "color", "gradient" and the gradient attributes; absent ones are unset.
    void ReadPaintAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared,
                             const std::string& prefix);
    // Sets the colour or gradient of `g` for `rect`; false when nothing would be painted.
    bool ApplyPaint(juce::Graphics& g, const juce::Rectangle<float>& rect, std::optional<juce::ColourGradient>& gradient) const;
    // The outline Draw paints: the own shape when it differs from the default, else the rectangle.
    DrawableShape DrawnShape() const;

    template <typename Owner>
    static void AddPaintEntries(AttributesMap& map)
    {
        map.DefAccessors("color", [](const AttributesHolder& h) -> AttributeValue { return AttributesMap::Cast<Owner>(h).GetColour(); },
                         [](AttributesHolder& h, const AttributeValue& v) { AttributesMap::Cast<Owner>(h).SetColour(v.ToColour()); },
                         juce::Colour(0x00FFFFFFu));
        map.DefAccessors("gradient",
                         [](const AttributesHolder& h) -> AttributeValue { return AttributesMap::Cast<Owner>(h).IsGradientEnabled(); },
                         [](AttributesHolder& h, const AttributeValue& v) { AttributesMap::Cast<Owner>(h).SetGradientEnabled(v.ToBool()); },
                         false);
    }

    std::optional<juce::Colour> mColour;
    std::optional<Gradient> mGradient;
    std::optional<bool> mGradientEnabled;
    std::optional<DrawableShape> mShape;
};

} // namespace Orvessa::DuzeZeroduzOze
