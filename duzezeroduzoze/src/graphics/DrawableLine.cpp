#include "duzezeroduzoze/src/graphics/DrawableLine.h"

namespace Orvessa::DuzeZeroduzOze {

void DrawableLine::SetAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared,
                                 const std::string&, bool)
{
    StrokeDrawable::SetAttributes(node, style, shared, "line-", false);
    const PrefixedAttributes attributes(node, style, shared, "");
    const std::optional<float> read[] = { attributes.Number("x1"), attributes.Number("y1"), attributes.Number("x2"),
                                          attributes.Number("y2") };
    if (!read[0] && !read[1] && !read[2] && !read[3])
        return;
    const juce::Rectangle<float> a = GetNearestArea();
    const auto over = [](std::optional<float> v, float size) { return GeometryValue(static_cast<double>(v.value_or(0.0f)) / size); };
    if (a.getWidth() > 0 && a.getHeight() > 0)
        mEndpoints = std::array<float, 4> { over(read[0], a.getWidth()), over(read[1], a.getHeight()), over(read[2], a.getWidth()),
                                            over(read[3], a.getHeight()) };
    else
        mEndpoints = std::array<float, 4> {};
}

std::array<float, 4> DrawableLine::GetEndPoints() const
{
    const std::array<float, 4> e = NearestOr(this, &DrawableLine::mEndpoints, std::array<float, 4> {});
    const juce::Rectangle<float> a = GetNearestArea();
    const auto times = [](float fraction, float size) { return GeometryValue(static_cast<double>(fraction) * size); };
    return { times(e[0], a.getWidth()), times(e[1], a.getHeight()), times(e[2], a.getWidth()), times(e[3], a.getHeight()) };
}

void DrawableLine::Draw(juce::Graphics& g)
{
    const std::array<float, 4> p = GetEndPoints();
    DrawableShape shape;
    shape.kind = DrawableShape::Kind::Path;
    shape.path.startNewSubPath(p[0], p[1]);
    shape.path.lineTo(p[2], p[3]);
    const juce::Rectangle<float> bounds = GetEffectiveBounds();
    shape.rect = bounds.getWidth() > 0 && bounds.getHeight() > 0 ? bounds : shape.path.getBounds();
    DrawShape(g, shape);
}

} // namespace Orvessa::DuzeZeroduzOze
