#include "duzezeroduzoze/src/graphics/ComponentFXStack.h"

#include "basictools/CException.h"
#include "basictools/logging/CLog.h"
#include "duzezeroduzoze/src/Utils/XMLUtils.h"

namespace Orvessa::DuzeZeroduzOze {

namespace {

using Layer = IComponentFX::Layer;

const ShadowEffect kBlack {};

ShadowEffect InnerBlack()
{
    ShadowEffect shadow;
    shadow.mInner = true;
    return shadow;
}

std::unique_ptr<ShadowFX> MakeEffect(std::string_view type, DeclarativeUI::ISmartComponent& owner, Layer layer,
                                         const ShadowEffect& shadow)
{
    if (type == "drop-shadow")
        return std::make_unique<ComponentDropShadow>(owner, layer, shadow);
    if (type == "inner-shadow")
        return std::make_unique<ComponentInnerShadow>(owner, layer, shadow);
    if (type == "dual-inner-shadow")
        return std::make_unique<ComponentDualInnerShadow>(owner, layer, shadow);
    return nullptr;
}

} // namespace

std::unique_ptr<ComponentFXStack> ComponentFXStack::ReadFromXml(DeclarativeUI::ISmartComponent& owner, const XmlNode* node,
                                                                const XmlNode* style, DeclarativeUI::SShared& shared)
{
    std::unique_ptr<ComponentFXStack> stack;
    for (int n = 1;; ++n)
    {
        const std::string P = "fx" + std::to_string(n) + "-";
        const std::string type = XMLUtils::GetStringAttribute(shared, "fx" + std::to_string(n), node, style, "");
        if (type.empty())
            break;
        const auto flag = [&](const std::string& name, bool fallback) {
            return XMLUtils::GetAttributeBool(P + name, node, style, fallback, shared.mNumberConstants);
        };
        std::string part;
        if (type == "drop-shadow")
            part = "drop-";
        else if (type == "inner-shadow")
            part = "inner-";
        else if (type == "dual-inner-shadow")
            part = "dual-inner-";
        else
            throw CException("[ComponentFXStack] Unknown fx type : " + type, "duzezeroduzoze/src/graphics/ComponentFXStack", 107);

        ShadowEffect shadow = part == "drop-" ? kBlack : InnerBlack();
        ShadowEffect::ReadAttributes(shadow, node, style, shared, P + part);
        shadow.mEnabled = true;
        const Layer layer = part == "drop-" ? Layer::BelowComponent
            : flag(part + "shadow-over-children", false) ? Layer::AboveChildren
                                                         : Layer::AboveComponent;
        std::unique_ptr<ShadowFX> effect = MakeEffect(type, owner, layer, shadow);
        effect->mAllowApproximation = flag(part + "shadow-allow-approximation", true);
        effect->SetUseCache(flag("use-cache", true));
        effect->SetOn(flag("on", true));
        if (!stack)
            stack = std::make_unique<ComponentFXStack>();
        stack->Add(std::move(effect));
    }
    return stack;
}

void ComponentFXStack::CopyTo(DeclarativeUI::ISmartComponent& target) const
{
    std::unique_ptr<ComponentFXStack>& targetStack = target.GetFXStack();
    if (!targetStack)
        targetStack = std::make_unique<ComponentFXStack>();
    for (const auto& effect : mEffects)
    {
        const std::string_view type = effect->GetTypeName();
        const Layer layer = type == "drop-shadow" ? Layer::BelowComponent : Layer::AboveComponent;
        std::unique_ptr<ShadowFX> copy = MakeEffect(type, target, layer, type == "drop-shadow" ? kBlack : InnerBlack());
        if (!copy)
        {
            CLog::GetInstance()->LogMessage("gui", CLog::kError, "ComponentFXStack", ":", 77, " [", "CopyTo", "] ",
                                            "Trying to copy unknown FX type :", type,
                                            ". Maybe you forgot to add it to the ComponentFXStack::CopyTo() method.");
            continue;
        }
        copy->SetLayer(effect->GetLayer());
        copy->SetUseCache(effect->UsesCache());
        copy->SetOn(effect->IsOn());
        effect->CopyToImpl(*copy);
        targetStack->Add(std::move(copy));
    }
}

juce::Rectangle<int> ComponentFXStack::GetPaintingBounds(const juce::Component& component) const
{
    juce::Rectangle<int> bounds = component.getBounds();
    for (const auto& effect : mEffects)
    {
        const juce::Rectangle<int> effectBounds = effect->GetEffectBounds();
        if (!effectBounds.isEmpty())
            bounds = bounds.getUnion(effectBounds);
    }
    return bounds;
}

void ComponentFXStack::RenderLayer(juce::Graphics& g, IComponentFX::Layer layer, const juce::Rectangle<int>& area) const
{
    for (const auto& effect : mEffects)
        if (effect->GetLayer() == layer)
            effect->Render(g, area);
}

} // namespace Orvessa::DuzeZeroduzOze
