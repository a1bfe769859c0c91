#pragma once
// What the fill and the stroke layers share: a colour, a gradient with its switch and an outline
// of their own, each inherited along the chain of layers of the same class, and the frame of
// their drawing (the outline, the paint, the saved graphics state).

#include "duzezeroduzoze/src/graphics/Gradient.h"
#include "duzezeroduzoze/src/graphics/IDrawable.h"

namespace Orvessa::DuzeZeroduzOze {

class ColouredDrawable : public IDrawable
{
public:
    using IDrawable::IDrawable;

    void Draw(juce::Graphics& g) override { DrawShape(g, DrawnShape()); }
    void SetAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared, const std::string& prefix,
                       bool readBounds) override;
    // Paints the layer along an outline of the caller's; nothing for an empty rectangle.
    void DrawShape(juce::Graphics& g, const DrawableShape& shape) const;

    juce::Colour GetColour() const { return NearestOr(this, &ColouredDrawable::mColour, juce::Colour(0x00000000u)); }
    void SetColour(juce::Colour colour) { SetProperty(mColour, colour); }
    // Unsets the own colour, so that the chain's colour shows again.
    void ClearColour()
    {
        if (!mColour.has_value())
            return;
        mColour.reset();
        AnnounceChange();
    }
    bool IsGradientEnabled() const { return NearestOr(this, &ColouredDrawable::mGradientEnabled, false); }
    void SetGradientEnabled(bool on) { SetProperty(mGradientEnabled, on); }
    const Gradient& GetGradient() const;
    // The layer's own gradient, copied from the effective one on first write; announces nothing.
    Gradient& EditGradient();
    // Gives the layer its own gradient by the setter rule.
    void SetGradient(const Gradient& gradient);
    const DrawableShape& GetShape() const;

protected:
    // Reads the layer's own attributes, prefix + key, from the element and its style.
    virtual void ReadLayerAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared,
                                     const std::string& prefix) = 0;
    // Whether the layer paints anything at all before its paint is looked at.
    virtual bool CanPaint() const { return true; }
    // Paints the outline with the paint already set on `g` (`gradient` when it is a gradient).
    virtual void PaintShape(juce::Graphics& g, const DrawableShape& shape,
                            const std::optional<juce::ColourGradient>& gradient) const = 0;

    // Reads prefix + "color", "gradient" and the gradient attributes; absent ones are unset.
    void ReadPaintAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared,
                             const std::string& prefix);
    // The outline Draw paints: the own shape when it differs from the default, else the rectangle.
    DrawableShape DrawnShape() const;

    // The "color" and "gradient" entries of the layer's table.
    static void AddPaintEntries(AttributesMap& map);

    std::optional<juce::Colour> mColour;
    std::optional<Gradient> mGradient;
    std::optional<bool> mGradientEnabled;
    std::optional<DrawableShape> mShape;

private:
    // Sets the colour or gradient of `g` for `rect`; false when nothing would be painted.
    bool ApplyPaint(juce::Graphics& g, const juce::Rectangle<float>& rect, std::optional<juce::ColourGradient>& gradient) const;
};

} // namespace Orvessa::DuzeZeroduzOze
