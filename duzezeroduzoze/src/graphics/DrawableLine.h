#pragma once
// A straight stroked line between two end points given as fractions of the area: a "line" child
// of a component's "graphics" element.

#include "duzezeroduzoze/src/graphics/StrokeDrawable.h"

namespace Orvessa::DuzeZeroduzOze {

class DrawableLine : public StrokeDrawable
{
public:
    using StrokeDrawable::StrokeDrawable;

    void Draw(juce::Graphics& g) override;
    // Reads the stroke with the prefix "line-" and the end points "x1", "y1", "x2", "y2".
    void SetAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared, const std::string& prefix,
                       bool readBounds) override;
    DrawableLine* GetParent() const override { return static_cast<DrawableLine*>(mParent); }

    // The end points (x1, y1, x2, y2) in pixels of the nearest area.
    std::array<float, 4> GetEndPoints() const;

private:
    // x1, y1, x2, y2 as fractions of the area's width and height.
    std::optional<std::array<float, 4>> mEndpoints;
};

} // namespace Orvessa::DuzeZeroduzOze
