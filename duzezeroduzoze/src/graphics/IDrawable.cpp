#include "duzezeroduzoze/src/graphics/IDrawable.h"

#include "duzezeroduzoze/src/Utils/XMLUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Orvessa::DuzeZeroduzOze {

float GeometryValue(double value)
{
    return std::isnan(value) ? 0.0f : static_cast<float>(std::clamp(value, -kLongestLength, kLongestLength));
}

bool DrawableShape::operator==(const DrawableShape& other) const
{
    if (kind != other.kind)
        return false;
    if (kind != Kind::Path)
        return rect == other.rect;
    return path == other.path && path.isUsingNonZeroWinding() == other.path.isUsingNonZeroWinding();
}

juce::Path DrawableShape::ToPath() const
{
    if (kind == Kind::Path)
        return path;
    juce::Path result;
    if (kind == Kind::Rectangle)
        result.addRectangle(rect);
    else
        result.addEllipse(rect);
    return result;
}

DeclarativeUI::OrvessaContext* IDrawable::FindContext() const
{
    for (const IDrawable* d = this; d != nullptr; d = d->GetParent())
        if (d->mContext != nullptr)
            return d->mContext;
    return nullptr;
}

float IDrawable::GetScaleFactor() const
{
    const DeclarativeUI::OrvessaContext* context = FindContext();
    return context != nullptr ? context->mDisplayScale : 1.0f;
}

juce::Rectangle<float> IDrawable::GetNearestArea() const
{
    for (const IDrawable* d = this; d != nullptr; d = d->GetParent())
        if (d->mArea)
            return *d->mArea;
    return {};
}

juce::Rectangle<float> IDrawable::GetEffectiveBounds() const
{
    if (mAbsoluteBounds)
        return { GeometryValue(mAbsoluteBounds->getX()), GeometryValue(mAbsoluteBounds->getY()),
                 GeometryValue(mAbsoluteBounds->getWidth()), GeometryValue(mAbsoluteBounds->getHeight()) };
    juce::Rectangle<float> relative(0, 0, 1, 1);
    for (const IDrawable* d = this; d != nullptr; d = d->GetParent())
        if (d->mRelativeBounds)
        {
            relative = *d->mRelativeBounds;
            break;
        }
    const juce::Rectangle<float> a = GetNearestArea();
    const auto times = [](float fraction, float size) { return GeometryValue(static_cast<double>(fraction) * size); };
    return { times(relative.getX(), a.getWidth()), times(relative.getY(), a.getHeight()), times(relative.getWidth(), a.getWidth()),
             times(relative.getHeight(), a.getHeight()) };
}

void IDrawable::SetBounds(const juce::Rectangle<float>& b)
{
    const juce::Rectangle<float> a = GetNearestArea();
    if (a.getWidth() > 0 && a.getHeight() > 0)
    {
        const auto over = [](float length, float size) { return GeometryValue(static_cast<double>(length) / size); };
        mRelativeBounds = juce::Rectangle<float>(over(b.getX(), a.getWidth()), over(b.getY(), a.getHeight()),
                                                 over(b.getWidth(), a.getWidth()), over(b.getHeight(), a.getHeight()));
        mAbsoluteBounds.reset();
    }
    else
    {
        mAbsoluteBounds = b;
        mRelativeBounds.reset();
    }
}

void IDrawable::SetArea(const juce::Rectangle<float>& area)
{
    mArea = area;
    if (mAbsoluteBounds)
    {
        juce::Rectangle<float> b = *mAbsoluteBounds;
        if (b.getWidth() <= 0)
            b.setWidth(area.getWidth());
        if (b.getHeight() <= 0)
            b.setHeight(area.getHeight());
        SetBounds(b);
    }
}

XmlAttribute* PrefixedAttributes::Find(std::string_view key) const
{
    return XMLUtils::FindPrefixedAttribute(key, mPrefix, mNode, mStyle);
}

std::optional<float> PrefixedAttributes::Number(std::string_view key) const
{
    if (Find(key) == nullptr)
        return std::nullopt;
    return XMLUtils::GetAttribute<float>(mPrefix + std::string(key), mNode, mStyle, 0.0f, mShared.mNumberConstants,
                                         std::numeric_limits<float>::max());
}

std::optional<bool> PrefixedAttributes::Bool(std::string_view key) const
{
    const XmlAttribute* a = Find(key);
    if (a == nullptr)
        return std::nullopt;
    return XMLUtils::GetBoolValue({ a->value(), a->value_size() }, { mNode->name(), mNode->name_size() },
                                  mPrefix + std::string(key), mShared.mNumberConstants);
}

std::string PrefixedAttributes::Text(std::string_view key) const
{
    return XMLUtils::GetPrefixedAttributeString(mShared, key, mPrefix, mNode, mStyle, "");
}

void IDrawable::ReadBounds(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared,
                           const std::string& prefix)
{
    const PrefixedAttributes read(node, style, shared, prefix);
    const auto x = read.Number("x"), y = read.Number("y"), w = read.Number("w"), h = read.Number("h");
    if (!x && !y && !w && !h)
        return;
    const juce::Rectangle<float> a = GetNearestArea();
    const float bx = x.value_or(0.0f);
    const float by = y.value_or(0.0f);
    SetBounds({ bx, by, w.value_or(a.getWidth() - bx), h.value_or(a.getHeight() - by) });
}

void IDrawable::AnnounceChange()
{
    for (IDrawable* d = this; d != nullptr; d = d->GetParent())
        if (d->mRepaintHandler != nullptr)
        {
            d->mRepaintHandler->RepaintDrawable(*this);
            return;
        }
}

} // namespace Orvessa::DuzeZeroduzOze
