#include "duzezeroduzoze/src/graphics/FilledDrawable.h"

namespace Orvessa::DuzeZeroduzOze {

const AttributesMap& FilledDrawable::GetAttributesMap() const
{
    static const AttributesMap map = [] {
        AttributesMap m("filled-drawable");
        AddPaintEntries(m);
        Gradient::AddAttributesToMap<FilledDrawable>(m, &FilledDrawable::EditGradient, &FilledDrawable::GetGradient, "");
        return m;
    }();
    return map;
}

void FilledDrawable::PaintShape(juce::Graphics& g, const DrawableShape& shape,
                                const std::optional<juce::ColourGradient>& gradient) const
{
    const juce::Path path = shape.ToPath();
    if (gradient)
        Gradient::FillPath(g, path, *gradient, GetGradient().mType);
    else if (shape.kind == DrawableShape::Kind::Rectangle)
        g.fillRect(shape.rect);
    else
        g.fillPath(path);
}

} // namespace Orvessa::DuzeZeroduzOze
