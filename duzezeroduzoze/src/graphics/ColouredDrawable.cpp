#include "duzezeroduzoze/src/graphics/ColouredDrawable.h"

#include "duzezeroduzoze/src/OColour.h"
#include "duzezeroduzoze/src/Utils/XMLUtils.h"

namespace Orvessa::DuzeZeroduzOze {

namespace {

const Gradient kDefaultGradient;
const DrawableShape kDefaultShape;

} // namespace

void ColouredDrawable::AddPaintEntries(AttributesMap& map)
{
    DefInherited(map, "color", &ColouredDrawable::mColour, juce::Colour(0x00000000u), juce::Colour(0x00FFFFFFu));
    DefInherited(map, "gradient", &ColouredDrawable::mGradientEnabled, false, false);
}

const Gradient& ColouredDrawable::GetGradient() const
{
    const auto* value = Nearest(this, &ColouredDrawable::mGradient);
    return value != nullptr ? **value : kDefaultGradient;
}

Gradient& ColouredDrawable::EditGradient()
{
    if (!mGradient)
        mGradient = GetGradient();
    return *mGradient;
}

void ColouredDrawable::SetGradient(const Gradient& gradient)
{
    if (mGradient && !(*mGradient != gradient))
        return;
    mGradient = gradient;
    AnnounceChange();
}

const DrawableShape& ColouredDrawable::GetShape() const
{
    const auto* value = Nearest(this, &ColouredDrawable::mShape);
    return value != nullptr ? **value : kDefaultShape;
}

void ColouredDrawable::SetAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared,
                                     const std::string& prefix, bool readBounds)
{
    ReadLayerAttributes(node, style, shared, prefix);
    if (readBounds)
        ReadBounds(node, style, shared, prefix);
}

void ColouredDrawable::ReadPaintAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared,
                                           const std::string& prefix)
{
    const XmlAttribute* colour = XMLUtils::FindAttribute(prefix + "color", node, style);
    mColour = colour != nullptr ? std::optional(OColour::GetColourFromAttribute(colour, shared)) : std::nullopt;
    const XmlAttribute* gradient = XMLUtils::FindAttribute(prefix + "gradient", node, style);
    mGradientEnabled = gradient != nullptr
        ? std::optional(XMLUtils::GetBoolValue({ gradient->value(), gradient->value_size() }, "gradient", prefix + "gradient",
                                               shared.mNumberConstants))
        : std::nullopt;
    if (Gradient::HasGradientAttributes(node, style, prefix))
    {
        Gradient read;
        Gradient::ReadFromXml(read, node, style, shared, GetTitle(), prefix);
        mGradient = read;
    }
    else
        mGradient.reset();
}

void ColouredDrawable::DrawShape(juce::Graphics& g, const DrawableShape& shape) const
{
    if (!(shape.rect.getWidth() > 0 && shape.rect.getHeight() > 0) || !CanPaint())
        return;
    juce::Graphics::ScopedSaveState state(g);
    std::optional<juce::ColourGradient> gradient;
    if (ApplyPaint(g, shape.rect, gradient))
        PaintShape(g, shape, gradient);
}

bool ColouredDrawable::ApplyPaint(juce::Graphics& g, const juce::Rectangle<float>& rect,
                                  std::optional<juce::ColourGradient>& gradient) const
{
    const juce::Colour colour = GetColour();
    if (IsGradientEnabled())
    {
        gradient = Gradient::ToColourGradient(GetGradient(), rect, colour);
        g.setGradientFill(*gradient);
        return true;
    }
    if (colour.getAlpha() == 0)
        return false;
    g.setColour(colour);
    return true;
}

DrawableShape ColouredDrawable::DrawnShape() const
{
    const DrawableShape& shape = GetShape();
    if (!(shape == kDefaultShape))
        return shape;
    DrawableShape rectangle;
    rectangle.rect = GetEffectiveBounds();
    return rectangle;
}

} // namespace Orvessa::DuzeZeroduzOze
