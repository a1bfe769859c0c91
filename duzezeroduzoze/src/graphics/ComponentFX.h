#pragma once
// Visual effects of an editor component, painted below it, above it or over its children:
// a drop shadow, an inner shadow and a dual inner shadow, each following the component's
// outline at its display scale and kept as a cached image until the component moves or resizes.

#include "duzezeroduzoze/src/DeclarativeUI/ISmartComponent.h"
#include "duzezeroduzoze/src/graphics/ShadowEffect.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string_view>

namespace Orvessa::DuzeZeroduzOze {

class IComponentFX : public juce::ComponentListener
{
public:
    enum class Layer : int32_t
    {
        BelowComponent = 0,
        AboveComponent = 1,
        AboveChildren = 2,
    };

    IComponentFX(DeclarativeUI::ISmartComponent& component, Layer layer);
    ~IComponentFX() override;
    IComponentFX(const IComponentFX&) = delete;
    IComponentFX& operator=(const IComponentFX&) = delete;

    void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;

    // The area the effect draws on, in the coordinates of the component's parent.
    virtual juce::Rectangle<int> GetEffectBounds() const = 0;
    // "drop-shadow", "inner-shadow" or "dual-inner-shadow": the value that declares it.
    virtual std::string_view GetTypeName() const = 0;
    // Draws the effect; `area` is the component's painting area in its own coordinates.
    virtual void Paint(juce::Graphics& g, const juce::Rectangle<int>& area) = 0;
    // Copies this effect's settings into `other` when it is of the same class (and returns it);
    // otherwise logs and returns null.
    virtual IComponentFX* CopyToImpl(IComponentFX& other) const = 0;

    // Paints the effect, through its cached image when caching is on.
    void Render(juce::Graphics& g, const juce::Rectangle<int>& area);

    Layer GetLayer() const { return mLayer; }
    void SetLayer(Layer layer) { mLayer = layer; }
    bool IsOn() const { return mOn; }
    void SetOn(bool on);
    bool UsesCache() const { return mUseCache; }
    void SetUseCache(bool use);
    bool HasCache() const { return mCache.isValid(); }

protected:
    // The component's display scale times a length, truncated or rounded to whole pixels.
    int ScaledTruncated(float length) const;
    int ScaledRounded(float length) const;

    DeclarativeUI::ISmartComponent& mComponent;
    Layer mLayer;
    bool mOn = true;
    bool mUseCache = true;
    juce::Image mCache;
};

// What the shadow effects share: the switch that lets rectangles and ellipses use the fast
// approximations, and the drawing of one shadow record on an outline.
class ShadowFX : public IComponentFX
{
public:
    using IComponentFX::IComponentFX;

    bool mAllowApproximation = true;

protected:
    void DrawShadow(juce::Graphics& g, const ShadowEffect& effect, const DrawableShape& outline) const;
    // `other` as an effect of the class `Effect`, or null after logging the mismatch.
    template <typename Effect>
    static Effect* SameClass(IComponentFX& other, int line, const char* name);
};

// A drop or an inner shadow: one shadow record.
class SingleShadowFX : public ShadowFX
{
public:
    SingleShadowFX(DeclarativeUI::ISmartComponent& component, Layer layer, const ShadowEffect& shadow)
        : ShadowFX(component, layer), mShadow(shadow)
    {
    }

    ShadowEffect mShadow;

protected:
    template <typename Effect>
    IComponentFX* CopyAs(IComponentFX& other, int line, const char* name) const
    {
        Effect* same = SameClass<Effect>(other, line, name);
        if (same != nullptr)
        {
            same->mShadow = mShadow;
            same->mAllowApproximation = mAllowApproximation;
        }
        return same;
    }
};

class ComponentDropShadow : public SingleShadowFX
{
public:
    using SingleShadowFX::SingleShadowFX;

    juce::Rectangle<int> GetEffectBounds() const override;
    std::string_view GetTypeName() const override { return "drop-shadow"; }
    void Paint(juce::Graphics& g, const juce::Rectangle<int>& area) override;
    IComponentFX* CopyToImpl(IComponentFX& other) const override;
};

class ComponentInnerShadow : public SingleShadowFX
{
public:
    using SingleShadowFX::SingleShadowFX;

    juce::Rectangle<int> GetEffectBounds() const override;
    std::string_view GetTypeName() const override { return "inner-shadow"; }
    void Paint(juce::Graphics& g, const juce::Rectangle<int>& area) override;
    IComponentFX* CopyToImpl(IComponentFX& other) const override;
};

class ComponentDualInnerShadow : public ShadowFX
{
public:
    // The inner shadow as read; the outer one is the same shadow cast outward.
    ComponentDualInnerShadow(DeclarativeUI::ISmartComponent& component, Layer layer, const ShadowEffect& inner);

    juce::Rectangle<int> GetEffectBounds() const override;
    std::string_view GetTypeName() const override { return "dual-inner-shadow"; }
    void Paint(juce::Graphics& g, const juce::Rectangle<int>& area) override;
    IComponentFX* CopyToImpl(IComponentFX& other) const override;

    ShadowEffect mOuterShadow;
    ShadowEffect mInnerShadow;
};

} // namespace Orvessa::DuzeZeroduzOze
