#include "duzezeroduzoze/src/graphics/StrokeDrawable.h"

#include "duzezeroduzoze/src/Utils/XMLUtils.h"

#include <limits>

namespace Orvessa::DuzeZeroduzOze {

namespace {

std::optional<float> ReadLength(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared,
                                const std::string& prefix, const char* key)
{
    if (XMLUtils::FindPrefixedAttribute(key, prefix, node, style) == nullptr)
        return std::nullopt;
    return XMLUtils::GetAttribute<float>(prefix + key, node, style, 0.0f, shared.mNumberConstants,
                                         std::numeric_limits<float>::max());
}

} // namespace

const AttributesMap& StrokeDrawable::GetAttributesMap() const
{
    static const AttributesMap map = [] {
        AttributesMap m("stroke-drawable");
        m.DefAccessors("thickness", [](const AttributesHolder& h) -> AttributeValue { return AttributesMap::Cast<StrokeDrawable>(h).GetThickness(); },
                       [](AttributesHolder& h, const AttributeValue& v) { AttributesMap::Cast<StrokeDrawable>(h).SetThickness(v.ToFloat()); },
                       0.0);
        AddPaintEntries<StrokeDrawable>(m);
        m.DefAccessors("dash-length", [](const AttributesHolder& h) -> AttributeValue { return AttributesMap::Cast<StrokeDrawable>(h).GetDashLength(); },
                       [](AttributesHolder& h, const AttributeValue& v) { AttributesMap::Cast<StrokeDrawable>(h).SetDashLength(v.ToFloat()); },
                       0.0);
        Gradient::AddAttributesToMap<StrokeDrawable>(m, &StrokeDrawable::EditGradient, &StrokeDrawable::GetGradient, "");
        return m;
    }();
    return map;
}

void StrokeDrawable::SetAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared,
                                   const std::string& prefix, bool readBounds)
{
    mThickness = ReadLength(node, style, shared, prefix, "thickness");
    ReadPaintAttributes(node, style, shared, prefix);
    mDashLength = ReadLength(node, style, shared, prefix, "dash-length");
    if (readBounds)
        ReadBounds(node, style, shared, prefix);
}

float StrokeDrawable::GetThickness() const
{
    const StrokeDrawable* holder = Holder(this, &StrokeDrawable::mThickness);
    if (holder == nullptr)
        return 0.0f;
    const float t = *holder->mThickness * holder->GetScaleFactor();
    return t > 0.0f && t < 0.1f ? 0.1f : t;
}

float StrokeDrawable::GetDashLength() const
{
    const StrokeDrawable* holder = Holder(this, &StrokeDrawable::mDashLength);
    return holder == nullptr ? 0.0f : *holder->mDashLength * holder->GetScaleFactor();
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

void StrokeDrawable::DrawShape(juce::Graphics& g, const DrawableShape& shape) const
{
    const float thickness = GetThickness();
    if (!(shape.rect.getWidth() > 0 && shape.rect.getHeight() > 0) || !(thickness > 0.0f))
        return;
    juce::Graphics::ScopedSaveState state(g);
    std::optional<juce::ColourGradient> gradient;
    if (!ApplyPaint(g, shape.rect, gradient))
        return;
    const juce::Path path = shape.ToPath();
    const juce::PathStrokeType type(thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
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
