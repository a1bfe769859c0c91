#include "duzezeroduzoze/src/graphics/ComponentFX.h"

#include "basictools/logging/CLog.h"
#include "duzezeroduzoze/src/graphics/BlurredShadow.h"
#include "duzezeroduzoze/src/graphics/IDrawable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Orvessa::DuzeZeroduzOze {

namespace {

// A cached picture larger than this (a 4096-pixel square) is not kept: such an effect is
// painted each time, within what the graphics context shows.
constexpr int64_t kMostCachedPixels = int64_t(1) << 24;

int ToPixels(double value)
{
    return static_cast<int>(std::clamp(std::isnan(value) ? 0.0 : value, -kLongestLength, kLongestLength));
}

juce::Rectangle<int> ComponentBounds(DeclarativeUI::ISmartComponent& component)
{
    return component.GetComponent().getBounds();
}

} // namespace

IComponentFX::IComponentFX(DeclarativeUI::ISmartComponent& component, Layer layer)
    : mComponent(component)
    , mLayer(layer)
{
    mComponent.GetComponent().addComponentListener(this);
}

IComponentFX::~IComponentFX()
{
    mComponent.GetComponent().removeComponentListener(this);
}

void IComponentFX::componentMovedOrResized(juce::Component&, bool wasMoved, bool wasResized)
{
    if ((wasMoved || wasResized) && mUseCache)
        mCache = {};
}

void IComponentFX::SetOn(bool on)
{
    if (on != mOn)
        mCache = {};
    mOn = on;
}

void IComponentFX::SetUseCache(bool use)
{
    if (use != mUseCache)
        mCache = {};
    mUseCache = use;
}

void IComponentFX::Render(juce::Graphics& g, const juce::Rectangle<int>& area)
{
    if (!mOn)
        return;
    if (!mUseCache || int64_t(area.getWidth()) * area.getHeight() > kMostCachedPixels)
    {
        Paint(g, area);
        return;
    }
    if (!mCache.isValid())
    {
        if (area.isEmpty())
            return;
        juce::Image image(juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        {
            juce::Graphics cache(image);
            cache.setOrigin(-area.getPosition());
            Paint(cache, area);
        }
        mCache = image;
    }
    if (!g.isClipEmpty())
        g.drawImageAt(mCache, area.getX(), area.getY());
}

int IComponentFX::ScaledTruncated(float length) const
{
    return ToPixels(std::trunc(static_cast<double>(length) * mComponent.GetScaleFactor()));
}

int IComponentFX::ScaledRounded(float length) const
{
    return ToPixels(std::round(static_cast<double>(length) * mComponent.GetScaleFactor()));
}

template <typename Effect>
Effect* ShadowFX::SameClass(IComponentFX& other, int line, const char* name)
{
    if (auto* same = dynamic_cast<Effect*>(&other))
        return same;
    CLog::GetInstance()->LogMessage("gui", CLog::kError, "IComponentFX", ":", line, " [", "CopyToImpl", "] ",
                                    "Trying to copy an ", name, " into a component FX that is not a ", name, ".");
    return nullptr;
}

void ShadowFX::DrawShadow(juce::Graphics& g, const ShadowEffect& effect, const DrawableShape& outline) const
{
    const bool approximate = mAllowApproximation;
    const int radius = ScaledTruncated(effect.mRadius);
    if (!effect.mEnabled || effect.mColour.getAlpha() == 0 || radius <= 0)
        return;
    const ShadowParams params { effect.mColour, radius,
                                { ScaledTruncated(static_cast<float>(effect.mOffset.x)),
                                  ScaledTruncated(static_cast<float>(effect.mOffset.y)) } };
    const bool sized = outline.rect.getWidth() > 0 && outline.rect.getHeight() > 0;
    if (approximate && outline.kind == DrawableShape::Kind::Rectangle)
    {
        if (sized)
            RenderRectangleShadow(params, g, outline.rect, effect.mInner);
        return;
    }
    if (approximate && outline.kind == DrawableShape::Kind::Ellipse)
    {
        if (sized)
            RenderEllipseShadow(params, g, outline.rect, effect.mInner);
        return;
    }
    const juce::Path path = outline.ToPath();
    if (!path.isEmpty())
        RenderBlurredShadow(params, g, path, effect.mInner);
}

// ---- Drop shadow ----------------------------------------------------------------------------------

juce::Rectangle<int> ComponentDropShadow::GetEffectBounds() const
{
    const juce::Rectangle<int> b = ComponentBounds(mComponent);
    const int r = ScaledRounded(mShadow.mRadius);
    const int ox = ScaledTruncated(static_cast<float>(mShadow.mOffset.x));
    const int oy = ScaledTruncated(static_cast<float>(mShadow.mOffset.y));
    return { b.getX() + ox - r, b.getY() + oy - r, std::max(0, b.getWidth() + 2 * r), std::max(0, b.getHeight() + 2 * r) };
}

void ComponentDropShadow::Paint(juce::Graphics& g, const juce::Rectangle<int>&)
{
    DrawShadow(g, mShadow, mComponent.GetDropShadowShape());
}

IComponentFX* ComponentDropShadow::CopyToImpl(IComponentFX& other) const
{
    return CopyAs<ComponentDropShadow>(other, 143, "ComponentDropShadow");
}

// ---- Inner shadow ---------------------------------------------------------------------------------

juce::Rectangle<int> ComponentInnerShadow::GetEffectBounds() const
{
    return ComponentBounds(mComponent);
}

void ComponentInnerShadow::Paint(juce::Graphics& g, const juce::Rectangle<int>&)
{
    DrawShadow(g, mShadow, mComponent.GetInnerShadowShape());
}

IComponentFX* ComponentInnerShadow::CopyToImpl(IComponentFX& other) const
{
    return CopyAs<ComponentInnerShadow>(other, 195, "ComponentInnerShadow");
}

// ---- Dual inner shadow ----------------------------------------------------------------------------

ComponentDualInnerShadow::ComponentDualInnerShadow(DeclarativeUI::ISmartComponent& component, Layer layer,
                                                   const ShadowEffect& inner)
    : ShadowFX(component, layer)
    , mOuterShadow(inner)
    , mInnerShadow(inner)
{
    mOuterShadow.mEnabled = true;
    mOuterShadow.mInner = false;
}

juce::Rectangle<int> ComponentDualInnerShadow::GetEffectBounds() const
{
    return ComponentBounds(mComponent);
}

void ComponentDualInnerShadow::Paint(juce::Graphics& g, const juce::Rectangle<int>&)
{
    DrawShadow(g, mInnerShadow, mComponent.GetDropShadowShape());
    DrawShadow(g, mOuterShadow, mComponent.GetInnerShadowShape());
}

IComponentFX* ComponentDualInnerShadow::CopyToImpl(IComponentFX& other) const
{
    auto* same = SameClass<ComponentDualInnerShadow>(other, 263, "ComponentDualInnerShadow");
    if (same != nullptr)
    {
        same->mOuterShadow = mOuterShadow;
        same->mInnerShadow = mInnerShadow;
        same->mAllowApproximation = mAllowApproximation;
    }
    return same;
}

} // namespace Orvessa::DuzeZeroduzOze
