#include "duzezeroduzoze/src/graphics/StrokeDrawable.h"

#include <optional>

namespace Orvessa::DuzeZeroduzOze {

namespace {

// The rectangle of a path made of one closed sub-path of four axis-aligned sides, if it is one.
std::optional<juce::Rectangle<float>> AxisAlignedRectangle(const juce::Path& path)
{
    juce::Path::Iterator it(path);
    juce::Point<float> corners[4];
    int count = 0;
    bool closed = false;
    while (it.next())
    {
        const bool start = it.elementType == juce::Path::Iterator::startNewSubPath;
        if (closed || (count == 0) != start)
            return std::nullopt;
        if (it.elementType == juce::Path::Iterator::closePath)
            closed = true;
        else if ((start || it.elementType == juce::Path::Iterator::lineTo) && count < 4)
            corners[count++] = { it.x1, it.y1 };
        else
            return std::nullopt;
    }
    if (!closed || count != 4)
        return std::nullopt;
    for (int i = 0; i < 4; ++i)
    {
        const juce::Point<float> a = corners[i], b = corners[(i + 1) % 4];
        if (a.x != b.x && a.y != b.y)
            return std::nullopt;
    }
    const auto bounds = juce::Rectangle<float>::findAreaContainingPoints(corners, 4);
    if (bounds.getWidth() <= 0.0f || bounds.getHeight() <= 0.0f)
        return std::nullopt;
    return bounds;
}

} // namespace

const AttributesMap& StrokeDrawable::GetAttributesMap() const
{
    static const AttributesMap map = [] {
        using S = StrokeDrawable;
        AttributesMap m("stroke-drawable");
        m.DefAccessors("thickness", [](const AttributesHolder& h) -> AttributeValue { return AttributesMap::Cast<S>(h).GetThickness(); },
                       [](AttributesHolder& h, const AttributeValue& v) { AttributesMap::Cast<S>(h).SetThickness(v.ToFloat()); },
                       0.0);
        AddPaintEntries(m);
        m.DefAccessors("dash-length", [](const AttributesHolder& h) -> AttributeValue { return AttributesMap::Cast<S>(h).GetDashLength(); },
                       [](AttributesHolder& h, const AttributeValue& v) { AttributesMap::Cast<S>(h).SetDashLength(v.ToFloat()); },
                       0.0);
        Gradient::AddAttributesToMap<StrokeDrawable>(m, &StrokeDrawable::EditGradient, &StrokeDrawable::GetGradient, "");
        return m;
    }();
    return map;
}

StrokeDrawable StrokeDrawable::Override(const StrokeDrawable& parent, juce::Colour colour, float scaledThickness)
{
    StrokeDrawable stroke;
    stroke.SetParent(const_cast<StrokeDrawable*>(&parent));
    stroke.mColour = colour;
    stroke.mThickness = scaledThickness / stroke.GetScaleFactor();
    return stroke;
}

void StrokeDrawable::ReadLayerAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared,
                                         const std::string& prefix)
{
    const PrefixedAttributes read(node, style, shared, prefix);
    mThickness = read.Number("thickness");
    ReadPaintAttributes(node, style, shared, prefix);
    mDashLength = read.Number("dash-length");
}

float StrokeDrawable::GetThickness() const
{
    const StrokeDrawable* holder = Holder(this, &StrokeDrawable::mThickness);
    if (holder == nullptr)
        return 0.0f;
    const float t = GeometryValue(static_cast<double>(*holder->mThickness) * holder->GetScaleFactor());
    return t > 0.0f && t < 0.1f ? 0.1f : t;
}

float StrokeDrawable::GetDashLength() const
{
    const StrokeDrawable* holder = Holder(this, &StrokeDrawable::mDashLength);
    return holder == nullptr ? 0.0f : GeometryValue(static_cast<double>(*holder->mDashLength) * holder->GetScaleFactor());
}

bool StrokeDrawable::IsInvisible() const
{
    if (!HasThickness() || !(GetThickness() > 0.0f))
        return true;
    const juce::uint8 alpha = GetColour().getAlpha();
    if (!IsGradientEnabled())
        return alpha == 0;
    const Gradient& gradient = GetGradient();
    for (const Gradient::Stop& stop : gradient.mStops)
        if (stop.colour.getAlpha() != 0)
            return false;
    return !(gradient.mStops.size() == 1 && alpha != 0);
}

void StrokeDrawable::PaintShape(juce::Graphics& g, const DrawableShape& shape,
                                const std::optional<juce::ColourGradient>&) const
{
    const juce::Path path = shape.ToPath();
    const juce::PathStrokeType type(GetThickness(), juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    const float dash = GetDashLength();
    if (dash > 0.0f)
    {
        juce::Path dashed;
        const float pattern[] = { dash, dash };
        type.createDashedStroke(dashed, path, pattern, 2, {}, 1.0f);
        g.fillPath(dashed);
    }
    else if (const auto rect = AxisAlignedRectangle(path))
    {
        // A path whose right edge lies on a pixel boundary leaves that column a little
        // uncovered; filled rectangles cover whole pixels, so a border stays crisp at any
        // display scale.
        const float half = GetThickness() / 2;
        juce::RectangleList<float> ring(rect->expanded(half));
        ring.subtract(rect->reduced(std::min(half, rect->getWidth() / 2), std::min(half, rect->getHeight() / 2)));
        g.fillRectList(ring);
    }
    else
        g.strokePath(path, type);
}

} // namespace Orvessa::DuzeZeroduzOze
