#include "tools/drawing-preview/DescribedPanel.h"

#include "duzezeroduzoze/src/DeclarativeUI/SShared.h"
#include "duzezeroduzoze/src/Utils/XMLUtils.h"
#include "duzezeroduzoze/src/graphics/GraphicsChildren.h"

#include <cmath>

namespace Orvessa::DrawingPreview {

using namespace DuzeZeroduzOze;

DescribedPanel::DescribedPanel(const XmlNode* element, DeclarativeUI::SShared& shared,
                               DeclarativeUI::OrvessaContext* context)
    : juce::Component(XMLUtils::GetStringAttribute(shared, "name", element, nullptr, ""))
    , mDrawable(getName().toStdString())
{
    const XmlNode* style = UIBuilderUtils::GetStyleNode(element, shared);
    const auto length = [&](const char* key) {
        return XMLUtils::GetAttribute<int>(key, element, style, 0, shared.mNumberConstants, 100000);
    };
    setBounds(length("x"), length("y"), length("w"), length("h"));
    mDrawable.SetContext(context);
    mDrawable.SetRepaintHandler(this);
    mDrawable.SetArea(getLocalBounds().toFloat());
    mDrawable.SetAttributes(element, style, shared, "", false);
    if (const XmlNode* graphics = element->first_node("graphics"))
        mExtraDrawables = ReadGraphicsChildren(graphics, shared, static_cast<float>(getWidth()),
                                               static_cast<float>(getHeight()), this);
    for (auto& drawable : mExtraDrawables)
        drawable->SetContext(context);
    mEffects = ComponentFXStack::ReadFromXml(*this, element, style, shared);
}

DescribedPanel::~DescribedPanel()
{
    // The effects listen to this component: they go while it still is one.
    mEffects.reset();
}

juce::Rectangle<int> DescribedPanel::PaintingArea() const
{
    const juce::Rectangle<int> bounds = mEffects ? mEffects->GetPaintingBounds(*this) : getBounds();
    return bounds - getPosition();
}

void DescribedPanel::paint(juce::Graphics& g)
{
    mDrawable.Draw(g);
    for (auto& drawable : mExtraDrawables)
        drawable->Draw(g);
    if (mEffects)
        mEffects->RenderLayer(g, IComponentFX::Layer::AboveComponent, PaintingArea());
}

void DescribedPanel::paintOverChildren(juce::Graphics& g)
{
    if (mEffects)
        mEffects->RenderLayer(g, IComponentFX::Layer::AboveChildren, PaintingArea());
}

void DescribedPanel::PaintEffectsBelow(juce::Graphics& g)
{
    if (!mEffects)
        return;
    juce::Graphics::ScopedSaveState state(g);
    g.setOrigin(getPosition());
    mEffects->RenderLayer(g, IComponentFX::Layer::BelowComponent, PaintingArea());
}

void DescribedPanel::resized()
{
    mDrawable.SetArea(getLocalBounds().toFloat());
    for (auto& drawable : mExtraDrawables)
        drawable->SetArea(getLocalBounds().toFloat());
}

void DescribedPanel::RepaintDrawable(IDrawable& changed)
{
    const juce::Rectangle<float> b = changed.GetEffectiveBounds();
    const juce::Rectangle<int> area = juce::Rectangle<int>::leftTopRightBottom(
        static_cast<int>(std::floor(b.getX())), static_cast<int>(std::floor(b.getY())), static_cast<int>(std::ceil(b.getRight())),
        static_cast<int>(std::ceil(b.getBottom())));
    const juce::Rectangle<int> visible = area.getIntersection(getLocalBounds());
    if (!visible.isEmpty())
        repaint(visible);
}

void PanelBoard::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(kBackground));
    for (juce::Component* child : getChildren())
        if (auto* panel = dynamic_cast<DescribedPanel*>(child))
            panel->PaintEffectsBelow(g);
}

} // namespace Orvessa::DrawingPreview
