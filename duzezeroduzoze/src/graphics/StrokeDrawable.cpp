#include "duzezeroduzoze/src/graphics/StrokeDrawable.h"

namespace Orvessa::DuzeZeroduzOze {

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
    else
        g.strokePath(path, type);
}

} // namespace Orvessa::DuzeZeroduzOze
