// Drawable elements: an element read as a component's composite look (and its hover look), its
// "graphics" children, its effect stack and a state colour. Reading gives values or throws
// CException; every outline, rectangle and length worked out from what was read is finite, and
// drawing it into an image neither crashes nor hangs.

#include "basictools/CException.h"
#include "duzezeroduzoze/src/graphics/ComponentFXStack.h"
#include "duzezeroduzoze/src/graphics/GraphicsChildren.h"
#include "duzezeroduzoze/src/graphics/ODrawable.h"
#include "duzezeroduzoze/src/graphics/StateColour.h"
#include "tests/fuzz/EditorFuzz.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cmath>

using namespace Orvessa;
using namespace Orvessa::DuzeZeroduzOze;

namespace {

using EditorFuzz::Finite;

class Component : public juce::Component, public DeclarativeUI::ISmartComponent
{
public:
    explicit Component(const ODrawable& drawable) : mDrawable(drawable) { setBounds(0, 0, 64, 48); }
    ~Component() override { mStack.reset(); }
    juce::Component& GetComponent() override { return *this; }
    float GetScaleFactor() const override { return mDrawable.GetScaleFactor(); }
    DrawableShape GetDropShadowShape() const override { return mDrawable.GetShapePath(); }
    DrawableShape GetInnerShadowShape() const override { return mDrawable.HitTestShape(); }
    bool IsHovered() const override { return true; }
    std::unique_ptr<ComponentFXStack>& GetFXStack() override { return mStack; }

private:
    const ODrawable& mDrawable;
    std::unique_ptr<ComponentFXStack> mStack;
};

void CheckShape(const DrawableShape& shape)
{
    TARSYN_FUZZ_CHECK(Finite(shape.rect));
    TARSYN_FUZZ_CHECK(Finite(shape.path.getBounds()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const auto holder = EditorFuzz::ParseElement(data, size);
    if (!holder)
        return 0;
    const XmlNode* node = holder->GetRoot();
    DeclarativeUI::SShared shared = EditorFuzz::MakeShared();
    DeclarativeUI::OrvessaContext context;
    context.mDisplayScale = 1.5f;
    ODrawable main("fuzz"), hover;
    hover.SetParent(&main);
    main.SetContext(&context);
    main.SetArea({ 0, 0, 64, 48 });
    const bool read = EditorFuzz::Attempt([&] { main.SetAttributes(node, nullptr, shared, "", true); })
                      && EditorFuzz::Attempt([&] { hover.SetAttributes(node, nullptr, shared, "hover-", false); });

    Component component(main);
    std::vector<std::unique_ptr<IDrawable>> children;
    EditorFuzz::Attempt([&] {
        if (const XmlNode* graphics = node->first_node("graphics"))
            children = ReadGraphicsChildren(graphics, shared, 64, 48, nullptr);
    });
    EditorFuzz::Attempt([&] { component.GetFXStack() = ComponentFXStack::ReadFromXml(component, node, nullptr, shared); });
    StateColour colour;
    EditorFuzz::Attempt([&] { StateColour::ReadFromXml(colour, "curve-color", node, nullptr, shared, &component); });
    colour.GetColour();

    for (const ODrawable* drawable : { &main, &hover })
    {
        TARSYN_FUZZ_CHECK(Finite(drawable->GetEffectiveBounds()));
        CheckShape(drawable->BuildFillPath());
        CheckShape(drawable->BuildStrokePath());
        CheckShape(drawable->HitTestShape());
        TARSYN_FUZZ_CHECK(std::isfinite(drawable->GetTextPart().GetFontSize()));
        TARSYN_FUZZ_CHECK(Finite(drawable->GetTextPart().GetEffectiveBounds()));
    }
    for (const auto& child : children)
        TARSYN_FUZZ_CHECK(Finite(child->GetEffectiveBounds()));

    if (read)
    {
        juce::Image image(juce::Image::ARGB, 64, 48, true);
        juce::Graphics g(image);
        main.Draw(g);
        hover.Draw(g);
        for (const auto& child : children)
            child->Draw(g);
        if (component.GetFXStack())
            for (const auto layer : { IComponentFX::Layer::BelowComponent, IComponentFX::Layer::AboveComponent,
                                      IComponentFX::Layer::AboveChildren })
                component.GetFXStack()->RenderLayer(g, layer, component.GetFXStack()->GetPaintingBounds(component));
    }
    return 0;
}
