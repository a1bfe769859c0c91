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
    void Draw(juce::Graphics& g) override { DrawShape(g, DrawnShape()); }
    void SetAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared, const std::string& prefix,
                       bool readBounds) override;
    void DrawShape(juce::Graphics& g, const DrawableShape& shape) const;

    // Scaled thickness (a positive value below 0.1 counts as 0.1); 0 when none is set.
    float GetThickness() const;
    void SetThickness(float scaled) { SetProperty(mThickness, scaled / GetScaleFactor()); }
    float GetDashLength() const;
    void SetDashLength(float scaled) { SetProperty(mDashLength, scaled / GetScaleFactor()); }
    bool HasThickness() const { return Nearest(this, &StrokeDrawable::mThickness) != nullptr; }
    bool IsInvisible() const;

private:
    std::optional<float> mThickness;
    std::optional<float> mDashLength;
};

} // namespace Orvessa::DuzeZeroduzOze
