#pragma once
// Strokes an outline: a solid or dashed line of a thickness, in a colour or a gradient; lengths
// are stored for the unscaled editor and multiplied by the display scale when drawn.

#include "duzezeroduzoze/src/graphics/ColouredDrawable.h"

namespace Orvessa::DuzeZeroduzOze {

class StrokeDrawable : public ColouredDrawable
{
public:
    using ColouredDrawable::ColouredDrawable;

    const AttributesMap& GetAttributesMap() const override;

    // Scaled thickness (a positive value below 0.1 counts as 0.1); 0 when none is set.
    float GetThickness() const;
    void SetThickness(float scaled) { SetProperty(mThickness, scaled / GetScaleFactor()); }
    float GetDashLength() const;
    void SetDashLength(float scaled) { SetProperty(mDashLength, scaled / GetScaleFactor()); }
    bool HasThickness() const { return Nearest(this, &StrokeDrawable::mThickness) != nullptr; }
    bool IsInvisible() const;

    // A stroke that takes everything but its colour and thickness from `parent`, set without any
    // announcement: how a composite strokes its outline in a colour of the caller's.
    static StrokeDrawable Override(const StrokeDrawable& parent, juce::Colour colour, float scaledThickness);

protected:
    void ReadLayerAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared,
                             const std::string& prefix) override;
    bool CanPaint() const override { return GetThickness() > 0.0f; }
    void PaintShape(juce::Graphics& g, const DrawableShape& shape,
                    const std::optional<juce::ColourGradient>& gradient) const override;

private:
    std::optional<float> mThickness;
    std::optional<float> mDashLength;
};

} // namespace Orvessa::DuzeZeroduzOze
