#include "duzezeroduzoze/src/graphics/ComponentFXStack.h"
#include "duzezeroduzoze/src/graphics/StateColour.h"

#include "tests/duzezeroduzoze/support/GuiTestEnvironment.h"
#include "tests/support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Orvessa::DuzeZeroduzOze;
using EditorTest::Thrown;
using EditorTest::WithoutLocation;
using EditorTest::Xml;
using Layer = IComponentFX::Layer;

namespace {

// A plain component standing for an editor component: a rectangular outline of its size.
class FakeComponent : public juce::Component, public DeclarativeUI::ISmartComponent
{
public:
    juce::Component& GetComponent() override { return *this; }
    float GetScaleFactor() const override { return scale; }
    DrawableShape GetDropShadowShape() const override { return outline; }
    DrawableShape GetInnerShadowShape() const override { return outline; }
    bool IsHovered() const override { return hovered; }
    std::unique_ptr<ComponentFXStack>& GetFXStack() override { return stack; }

    float scale = 1.0f;
    bool hovered = false;
    DrawableShape outline;
    std::unique_ptr<ComponentFXStack> stack;
};

// An effect of a class the stack does not know.
class GlowFX : public IComponentFX
{
public:
    using IComponentFX::IComponentFX;
    juce::Rectangle<int> GetEffectBounds() const override { return {}; }
    std::string_view GetTypeName() const override { return "glow"; }
    void Paint(juce::Graphics&, const juce::Rectangle<int>&) override { ++paints; }
    IComponentFX* CopyToImpl(IComponentFX&) const override { return nullptr; }
    int paints = 0;
};

std::unique_ptr<ComponentFXStack> ReadStack(FakeComponent& owner, const std::string& attributes)
{
    DeclarativeUI::SShared shared;
    const Xml xml("<e " + attributes + "/>");
    return ComponentFXStack::ReadFromXml(owner, xml.Root(), nullptr, shared);
}

template <typename T>
T& EffectAt(const std::unique_ptr<ComponentFXStack>& stack, size_t index)
{
    return dynamic_cast<T&>(*stack->GetEffects().at(index));
}

int AlphaSum(const juce::Image& image)
{
    int sum = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            sum += image.getPixelAt(x, y).getAlpha();
    return sum;
}

} // namespace

TEST(ComponentFX, StacksReadFromNumberedAttributes)
{
    FakeComponent owner;
    EXPECT_EQ(ReadStack(owner, ""), nullptr);
    EXPECT_EQ(ReadStack(owner, "fx1=\"\""), nullptr);

    const auto drop = ReadStack(owner, R"(fx1="drop-shadow" fx1-drop-shadow-radius="6" fx3="inner-shadow")");
    ASSERT_EQ(drop->GetEffects().size(), 1u);
    const auto& shadow = EffectAt<ComponentDropShadow>(drop, 0);
    EXPECT_TRUE(shadow.mShadow.mEnabled);
    EXPECT_EQ(shadow.mShadow.mColour, juce::Colour(0xFF000000u));
    EXPECT_EQ(shadow.mShadow.mRadius, 6.0f);
    EXPECT_EQ(shadow.mShadow.mOffset, juce::Point<int>());
    EXPECT_FALSE(shadow.mShadow.mInner);
    EXPECT_EQ(shadow.GetLayer(), Layer::BelowComponent);
    EXPECT_TRUE(shadow.mAllowApproximation);
    EXPECT_TRUE(shadow.IsOn());
    EXPECT_TRUE(shadow.UsesCache());

    const auto mixed = ReadStack(owner, R"(fx1="inner-shadow" fx1-inner-shadow-over-children="1" fx1-inner-shadow-color="#80FF0000"
                                          fx1-inner-shadow-offset="2,,3" fx1-use-cache="0"
                                          fx2="dual-inner-shadow" fx2-dual-inner-shadow-offset="1.9,-1.9" fx2-on="false"
                                          fx2-dual-inner-shadow-allow-approximation="0")");
    ASSERT_EQ(mixed->GetEffects().size(), 2u);
    const auto& inner = EffectAt<ComponentInnerShadow>(mixed, 0);
    EXPECT_EQ(inner.GetLayer(), Layer::AboveChildren);
    EXPECT_TRUE(inner.mShadow.mInner);
    EXPECT_EQ(inner.mShadow.mColour, juce::Colour(0x80FF0000u));
    EXPECT_EQ(inner.mShadow.mOffset, juce::Point<int>(2, 3));
    EXPECT_FALSE(inner.UsesCache());
    const auto& dual = EffectAt<ComponentDualInnerShadow>(mixed, 1);
    EXPECT_EQ(dual.GetLayer(), Layer::AboveComponent);
    EXPECT_EQ(dual.mInnerShadow.mOffset, juce::Point<int>(1, -1));
    EXPECT_TRUE(dual.mInnerShadow.mInner);
    EXPECT_FALSE(dual.mOuterShadow.mInner);
    EXPECT_TRUE(dual.mOuterShadow.mEnabled);
    EXPECT_EQ(dual.mOuterShadow.mOffset, juce::Point<int>(1, -1));
    EXPECT_FALSE(dual.IsOn());
    EXPECT_FALSE(dual.mAllowApproximation);

    EXPECT_THAT(Thrown([&] { ReadStack(owner, R"(fx1="glow")"); }),
                testing::StartsWith("[ComponentFXStack] Unknown fx type : glow(duzezeroduzoze/src/graphics/ComponentFXStack:107)"));
    EXPECT_EQ(Thrown([&] { ReadStack(owner, R"(fx1="drop-shadow" fx1-drop-shadow-offset="4")"); }),
              "[ShadowEffect] wrong offset declaration, expecting \"x,y\", but using \"4\".(duzezeroduzoze/src/graphics/ShadowEffect:108)");
    EXPECT_THAT(Thrown([&] { ReadStack(owner, R"(fx1="drop-shadow" fx2="drop-shadow" fx2-drop-shadow-color="nope")"); }),
                testing::HasSubstr("nope"));

    // An offset beyond any screen keeps the one the record held, with a warning.
    TestSupport::LogCapture log;
    const auto far = ReadStack(owner, R"(fx1="drop-shadow" fx1-drop-shadow-offset="1000000000*1000,2")");
    EXPECT_EQ(EffectAt<ComponentDropShadow>(far, 0).mShadow.mOffset, juce::Point<int>());
    EXPECT_EQ(log.Texts("warning").size(), 1u);
}

TEST(ComponentFX, DropShadowBoundsScaleRoundAndTruncate)
{
    FakeComponent owner;
    owner.setBounds(10, 10, 100, 50);
    owner.scale = 1.5f;
    const auto stack = ReadStack(owner, R"(fx1="drop-shadow" fx1-drop-shadow-radius="5" fx1-drop-shadow-offset="3,3"
                                          fx2="inner-shadow" fx2-inner-shadow-radius="5")");
    EXPECT_EQ(stack->GetEffects()[0]->GetEffectBounds(), juce::Rectangle<int>(6, 6, 116, 66));
    EXPECT_EQ(stack->GetEffects()[1]->GetEffectBounds(), juce::Rectangle<int>(10, 10, 100, 50));
    EXPECT_EQ(stack->GetPaintingBounds(owner), juce::Rectangle<int>(6, 6, 116, 66));
}

TEST(ComponentFX, NothingIsDrawnForATransparentColourOrASubPixelRadius)
{
    FakeComponent owner;
    owner.setBounds(20, 20, 40, 40);
    owner.outline.rect = { 0, 0, 40, 40 };
    const auto render = [&](const std::string& attributes) {
        const auto stack = ReadStack(owner, attributes);
        juce::Image image(juce::Image::ARGB, 80, 80, true);
        {
            juce::Graphics g(image);
            g.setOrigin(20, 20);
            stack->RenderLayer(g, Layer::BelowComponent, { -20, -20, 80, 80 });
        }
        return AlphaSum(image);
    };
    EXPECT_GT(render(R"(fx1="drop-shadow" fx1-drop-shadow-radius="4")"), 0);
    EXPECT_EQ(render(R"(fx1="drop-shadow" fx1-drop-shadow-radius="4" fx1-drop-shadow-color="#00000000")"), 0);
    owner.scale = 0.5f;
    EXPECT_EQ(render(R"(fx1="drop-shadow" fx1-drop-shadow-radius="1.9")"), 0);
}

TEST(ComponentFX, CacheLastsUntilTheComponentMovesOrTheEffectIsSwitched)
{
    FakeComponent owner;
    owner.setBounds(0, 0, 30, 30);
    owner.outline.rect = { 0, 0, 30, 30 };
    const auto stack = ReadStack(owner, R"(fx1="inner-shadow" fx1-inner-shadow-radius="6")");
    IComponentFX& effect = *stack->GetEffects()[0];
    juce::Image image(juce::Image::ARGB, 30, 30, true);
    juce::Graphics g(image);
    effect.Render(g, { 0, 0, 30, 30 });
    EXPECT_TRUE(effect.HasCache());
    // A new outline with the same bounds keeps the cached picture.
    owner.outline.rect = { 5, 5, 20, 20 };
    effect.Render(g, { 0, 0, 30, 30 });
    EXPECT_TRUE(effect.HasCache());
    owner.setTopLeftPosition(1, 0);
    EXPECT_FALSE(effect.HasCache());
    effect.Render(g, { 0, 0, 30, 30 });
    owner.setSize(31, 30);
    EXPECT_FALSE(effect.HasCache());
    effect.Render(g, { 0, 0, 30, 30 });
    effect.SetOn(false);
    EXPECT_FALSE(effect.HasCache());
    effect.Render(g, { 0, 0, 30, 30 });
    EXPECT_FALSE(effect.HasCache());
}

TEST(ComponentFX, AnEffectTooLargeToCacheIsPaintedWithinTheClip)
{
    FakeComponent owner;
    owner.setBounds(0, 0, 30, 30);
    owner.outline.rect = { 0, 0, 30, 30 };
    const auto stack = ReadStack(owner, R"(fx1="drop-shadow" fx1-drop-shadow-radius="100000" fx1-drop-shadow-offset="300000000000000000000,0")");
    IComponentFX& effect = *stack->GetEffects()[0];
    const juce::Rectangle<int> area = stack->GetPaintingBounds(owner);
    EXPECT_GT(int64_t(area.getWidth()) * area.getHeight(), int64_t(1) << 24);
    juce::Image image(juce::Image::ARGB, 30, 30, true);
    juce::Graphics g(image);
    effect.Render(g, area);
    EXPECT_FALSE(effect.HasCache());
}

TEST(ComponentFX, CopiesKeepKnownEffectsAndLogTheOthers)
{
    FakeComponent source, target;
    source.stack = ReadStack(source, R"(fx1="drop-shadow" fx1-drop-shadow-radius="3" fx1-on="0"
                                        fx2="inner-shadow" fx2-inner-shadow-over-children="1" fx2-inner-shadow-offset="4,5"
                                        fx3="dual-inner-shadow" fx3-dual-inner-shadow-radius="7")");
    source.stack->Add(std::make_unique<GlowFX>(source, Layer::AboveComponent));
    source.stack->Add(std::make_unique<GlowFX>(source, Layer::AboveComponent));
    TestSupport::LogCapture log;
    source.stack->CopyTo(target);
    ASSERT_NE(target.stack, nullptr);
    ASSERT_EQ(target.stack->GetEffects().size(), 3u);
    const auto& drop = EffectAt<ComponentDropShadow>(target.stack, 0);
    EXPECT_EQ(drop.mShadow.mRadius, 3.0f);
    EXPECT_FALSE(drop.IsOn());
    const auto& inner = EffectAt<ComponentInnerShadow>(target.stack, 1);
    EXPECT_EQ(inner.GetLayer(), Layer::AboveChildren);
    EXPECT_EQ(inner.mShadow.mOffset, juce::Point<int>(4, 5));
    EXPECT_EQ(EffectAt<ComponentDualInnerShadow>(target.stack, 2).mInnerShadow.mRadius, 7.0f);
    const std::string unknown = "ComponentFXStack:77 [CopyTo] Trying to copy unknown FX type :glow. Maybe you forgot to add "
                                "it to the ComponentFXStack::CopyTo() method.";
    EXPECT_THAT(log.Texts("error"), testing::ElementsAre(unknown, unknown));

    log.Clear();
    EXPECT_EQ(source.stack->GetEffects()[0]->CopyToImpl(*target.stack->GetEffects()[1]), nullptr);
    EXPECT_EQ(source.stack->GetEffects()[2]->CopyToImpl(*target.stack->GetEffects()[0]), nullptr);
    EXPECT_THAT(log.Texts("error"),
                testing::ElementsAre("IComponentFX:143 [CopyToImpl] Trying to copy an ComponentDropShadow into a component FX "
                                     "that is not a ComponentDropShadow.",
                                     "IComponentFX:263 [CopyToImpl] Trying to copy an ComponentDualInnerShadow into a "
                                     "component FX that is not a ComponentDualInnerShadow."));
}

TEST(StateColour, StateSelectsTheVariant)
{
    DeclarativeUI::SShared shared;
    juce::Component parent;
    FakeComponent owner;
    parent.addChildComponent(owner);
    StateColour colour;
    colour.mNormal = juce::Colour(0xFF010203u);
    EXPECT_EQ(colour.GetColour(), juce::Colour(0x00000000u)); // no owner yet

    const Xml hoverOnly(R"(<e hover-curve-color="#FF00FF00"/>)");
    StateColour::ReadFromXml(colour, "curve-color", hoverOnly.Root(), nullptr, shared, &owner);
    EXPECT_EQ(colour.GetColour(), juce::Colour(0xFF010203u));
    owner.hovered = true;
    EXPECT_EQ(colour.GetColour(), juce::Colour(0xFF00FF00u));
    // Disabled without a disabled variant: the hover rule still applies.
    owner.setEnabled(false);
    EXPECT_EQ(colour.GetColour(), juce::Colour(0xFF00FF00u));

    const Xml all(R"(<e curve-color="#FFFFFFFF" disable-curve-color="#FF808080"/>)");
    StateColour::ReadFromXml(colour, "curve-color", all.Root(), nullptr, shared, &owner);
    EXPECT_FALSE(colour.mHasHover);
    EXPECT_EQ(colour.mHover, juce::Colour(0x00000000u));
    EXPECT_EQ(colour.GetColour(), juce::Colour(0xFF808080u));
    owner.setEnabled(true);
    parent.setEnabled(false);
    EXPECT_EQ(colour.GetColour(), juce::Colour(0xFF808080u));
    parent.setEnabled(true);
    EXPECT_EQ(colour.GetColour(), juce::Colour(0xFFFFFFFFu));
}
