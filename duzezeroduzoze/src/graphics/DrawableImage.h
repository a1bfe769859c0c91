#pragma once
// A composite drawable that also paints an image from the image manager, stretched over its
// rectangle: a "drawable-image" child of a component's "graphics" element.

#include "duzezeroduzoze/src/graphics/ODrawable.h"

namespace Orvessa::DuzeZeroduzOze {

class DrawableImage : public ODrawable
{
public:
    using ODrawable::ODrawable;

    // Background, image, border, text, then foreground.
    void Draw(juce::Graphics& g) override;
    // The composite's attributes, then "bg-image" (without prefix) through the image manager.
    void SetAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared, const std::string& prefix,
                       bool readBounds) override;

    const std::string& GetImageName() const { return mImageName; }

private:
    std::string mImageName;
};

} // namespace Orvessa::DuzeZeroduzOze
