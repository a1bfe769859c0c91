#pragma once
// Paints the inside of an outline with a colour or a gradient.

#include "duzezeroduzoze/src/graphics/ColouredDrawable.h"

namespace Orvessa::DuzeZeroduzOze {

class FilledDrawable : public ColouredDrawable
{
public:
    using ColouredDrawable::ColouredDrawable;

    const AttributesMap& GetAttributesMap() const override;

protected:
    void ReadLayerAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared,
                             const std::string& prefix) override
    {
        ReadPaintAttributes(node, style, shared, prefix);
    }
    void PaintShape(juce::Graphics& g, const DrawableShape& shape,
                    const std::optional<juce::ColourGradient>& gradient) const override;
};

} // namespace Orvessa::DuzeZeroduzOze
