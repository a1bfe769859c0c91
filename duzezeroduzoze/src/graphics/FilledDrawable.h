#pragma once
// Paints the inside of an outline with a colour or a gradient.

#include "duzezeroduzoze/src/graphics/ColouredDrawable.h"

namespace Orvessa::DuzeZeroduzOze {

class FilledDrawable : public ColouredDrawable
{
public:
    using ColouredDrawable::ColouredDrawable;

    const AttributesMap& GetAttributesMap() const override;
    void Draw(juce::Graphics& g) override { DrawShape(g, DrawnShape()); }
    void SetAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared, const std::string& prefix,
                       bool readBounds) override;
    void DrawShape(juce::Graphics& g, const DrawableShape& shape) const;
};

} // namespace Orvessa::DuzeZeroduzOze
