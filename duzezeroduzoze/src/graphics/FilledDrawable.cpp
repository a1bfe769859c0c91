#include "duzezeroduzoze/src/graphics/FilledDrawable.h"

namespace Orvessa::DuzeZeroduzOze {

const AttributesMap& FilledDrawable::GetAttributesMap() const
{
    static const AttributesMap map = [] {
        AttributesMap m("filled-drawable");
        AddPaintEntries<FilledDrawable>(m);
        Gradient::AddAttributesToMap<FilledDrawable>(m, &FilledDrawable::EditGradient, &FilledDrawable::GetGradient, "");
        return m;
    }();
    return map;
}

void FilledDrawable::SetAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared,
                                   const std::string& prefix, bool readBounds)
{
    ReadPaintAttributes(node, style, shared, prefix);
    if (readBounds)
        ReadBounds(node, style, shared, prefix);
}

void FilledDrawable::DrawShape(juce::Graphics& g, const DrawableShape& shape) const
{
    if (!(shape.rect.getWidth() > 0 && shape.rect.getHeight() > 0))
        return;
    juce::Graphics::ScopedSaveState state(g);
    std::optional<juce::ColourGradient> gradient;
    if (!ApplyPaint(g, shape.rect, gradient))
        return;
    const juce::Path path = shape.ToPath();
    if (gradient)
        Gradient::FillPath(g, path, *gradient, GetGradient().mType);
    else if (shape.kind == DrawableShape::Kind::Rectangle)
        g.fillRect(shape.rect);
    else
        g.fillPath(path);
}

} // namespace Orvessa::DuzeZeroduzOze
