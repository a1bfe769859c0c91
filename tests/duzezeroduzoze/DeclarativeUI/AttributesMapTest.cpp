#include "duzezeroduzoze/src/DeclarativeUI/AttributesMap.h"
#include "duzezeroduzoze/src/DeclarativeUI/ComponentStateColor.h"

#include "tests/duzezeroduzoze/support/GuiTestEnvironment.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Orvessa::DuzeZeroduzOze;
using EditorTest::Thrown;

namespace {

// A drawable-like holder and a subclass that redefines one of its entries.
class FakeDrawable : public AttributesHolder
{
public:
    juce::Colour mColour;
    std::string mTitle;
    const AttributesMap& GetAttributesMap() const override { return Map(); }
    static const AttributesMap& Map()
    {
        static const AttributesMap map = [] {
            AttributesMap m("drawable");
            m.DefAccessors(
                "bg-color", [](const AttributesHolder& h) -> AttributeValue { return AttributesMap::Cast<FakeDrawable>(h).mColour; },
                [](AttributesHolder& h, const AttributeValue& v) { AttributesMap::Cast<FakeDrawable>(h).mColour = v.ToColour(); },
                juce::Colour(0x00FFFFFF));
            m.DefReadWrite("title", &FakeDrawable::mTitle, "");
            return m;
        }();
        return map;
    }
};

class DerivedDrawable : public FakeDrawable
{
public:
    int mWrites = 0;
    const AttributesMap& GetAttributesMap() const override
    {
        static const AttributesMap map = [] {
            AttributesMap m("derived", FakeDrawable::Map());
            m.DefAccessors(
                "bg-color", [](const AttributesHolder&) -> AttributeValue { return juce::Colour(0xFF123456); },
                [](AttributesHolder& h, const AttributeValue& v) {
                    auto& self = AttributesMap::Cast<DerivedDrawable>(h);
                    self.mColour = v.ToColour();
                    ++self.mWrites;
                },
                juce::Colour(0x00FFFFFF));
            return m;
        }();
        return map;
    }
};

// A component-like holder: repaints are counted, the hover drawable may be of a derived class.
class FakeComponent : public juce::Component, public FakeDrawable
{
public:
    float mMargin = 0.0f;
    int mOrder = 0;
    ComponentStateColor mCurve { this, juce::Colour(0xFF101010) };
    std::unique_ptr<FakeDrawable> mHover = std::make_unique<FakeDrawable>();
    int mRepaints = 0;
    void RepaintPaintedArea() { ++mRepaints; }

    const AttributesMap& GetAttributesMap() const override
    {
        static const AttributesMap map = [] {
            AttributesMap m("smartcomponent", FakeDrawable::Map());
            m.DefSubMap("hover-",
                        [](AttributesHolder& h) -> AttributesHolder& { return *AttributesMap::Cast<FakeComponent>(h).mHover; },
                        FakeDrawable::Map());
            m.DefReadWrite("bg-image-margin-x", &FakeComponent::mMargin, 0.0f);
            m.DefReadWrite("flex-order", &FakeComponent::mOrder, 0, [](const std::string& text) { return text == "last" ? 9 : 0; });
            m.DefAccessors("x", AttributesMap::WrapGetter<juce::Component>(member_function_pointer_tag {}, &juce::Component::getX),
                           AttributesMap::WrapSetter<juce::Component, int>(classic_function_tag {},
                                                                           [](juce::Component& c, int x) {
                                                                               c.setBounds(x, c.getY(), c.getWidth(), c.getHeight());
                                                                           }),
                           0);
            m.DefConstant("type", AttributeValue(std::string("fake")));
            ComponentStateColor::AddAttributesToMap(m, "curve-color", &FakeComponent::mCurve, juce::Colour(0xFF101010));
            return m;
        }();
        return map;
    }
};

const AttributesMap::Entry& Entry(const AttributesHolder& h, std::string_view name)
{
    return h.GetAttributesMap().GetAttribute(name);
}

} // namespace

TEST(AttributesMap, InheritsAndOverridesEntriesByName)
{
    FakeComponent component;
    const AttributesMap& map = component.GetAttributesMap();
    EXPECT_EQ(map.GetTag(), "smartcomponent");
    for (const char* name : { "bg-color", "title", "hover-bg-color", "hover-title", "x", "type", "curve-color",
                              "hover-curve-color", "disable-curve-color" })
        EXPECT_NE(map.Find(name), nullptr) << name;

    DerivedDrawable derived;
    EXPECT_EQ(Entry(derived, "bg-color").getter(derived).ToColour().getARGB(), 0xFF123456u);
    EXPECT_EQ(Entry(derived, "title").kind, static_cast<int>(AttributeKind::String));

    EXPECT_EQ(Thrown([&] { map.GetAttribute("W"); }), "attribute W not found.");
    EXPECT_EQ(Thrown([&] { map.GetAttribute(""); }), "attribute  not found.");
    EXPECT_NO_ALLOCATION(map.Find("hover-bg-color"), map.GetAttribute("x"), map.Find("missing"));
}

TEST(AttributesMap, SubMapFollowsTheSubObjectsOwnClass)
{
    FakeComponent component;
    Entry(component, "hover-bg-color").setter(component, juce::Colour(0xFF00FF00));
    EXPECT_EQ(component.mHover->mColour.getARGB(), 0xFF00FF00u);
    EXPECT_EQ(component.mColour.getARGB(), 0u);

    // Swapping in a derived drawable: the same entry now reaches the derived class's definition.
    auto derived = std::make_unique<DerivedDrawable>();
    DerivedDrawable* raw = derived.get();
    component.mHover = std::move(derived);
    Entry(component, "hover-bg-color").setter(component, juce::Colour(0xFF0000FF));
    EXPECT_EQ(raw->mWrites, 1);
    EXPECT_EQ(Entry(component, "hover-bg-color").getter(component).ToColour().getARGB(), 0xFF123456u);
}

TEST(AttributesMap, ReadWriteSkipsEqualValuesAndNaN)
{
    FakeComponent component;
    const auto& margin = Entry(component, "bg-image-margin-x");
    EXPECT_EQ(margin.kind, static_cast<int>(AttributeKind::Number));
    margin.setter(component, 0.0);
    EXPECT_EQ(component.mRepaints, 0);
    margin.setter(component, 3.5);
    EXPECT_EQ(component.mRepaints, 1);
    EXPECT_EQ(component.mMargin, 3.5f);
    // A NaN does not fit a float member: refused, nothing stored, nothing repainted.
    EXPECT_THROW(margin.setter(component, std::nan("")), std::out_of_range);
    EXPECT_EQ(component.mMargin, 3.5f);
    EXPECT_EQ(component.mRepaints, 1);
    EXPECT_EQ(Thrown([&] { margin.setter(component, std::string("4")); }),
              "std::string attribute '4' can't implicitly convert to double. Use ToDouble()");
    EXPECT_EQ(component.mMargin, 3.5f);

    // A string member reads back as a reference to itself.
    component.mTitle = "knob";
    const AttributeValue title = Entry(component, "title").getter(component);
    EXPECT_EQ(title.GetIndex(), AttributeValue::kStringRef);
    EXPECT_EQ(&title.ToString(), &component.mTitle);
}

TEST(AttributesMap, ConstantsAndParsersAndComponentAccessors)
{
    FakeComponent component;
    const auto& type = Entry(component, "type");
    EXPECT_EQ(type.flags, AttributeFlags::ReadOnly | AttributeFlags::NotCopied);
    type.setter(component, std::string("other"));
    EXPECT_EQ(type.getter(component).ToString(), "fake");

    // One-string parsers ignore the context text.
    EXPECT_EQ(Entry(component, "flex-order").parser("last", "ctx").ToInt(), 9);
    const auto twoStrings = AttributesMap::WrapParser([](const std::string& text, const std::string& context) {
        return static_cast<int>(text.size() + context.size());
    });
    EXPECT_EQ(twoStrings("ab", "cde").ToInt(), 5);

    component.setBounds(1, 2, 30, 40);
    Entry(component, "x").setter(component, 10);
    EXPECT_EQ(component.getBounds(), juce::Rectangle<int>(10, 2, 30, 40));
    // A holder that is not a component cannot use a component accessor.
    FakeDrawable plain;
    EXPECT_THROW(Entry(component, "x").getter(plain), std::bad_cast);
}

TEST(AttributesMap, StateColourHasThreeDistinctNames)
{
    FakeComponent component;
    EXPECT_EQ(Entry(component, "hover-curve-color").getter(component).ToColour().getARGB(), 0xFF101010u);
    Entry(component, "curve-color").setter(component, juce::Colour(0xFF202020));
    Entry(component, "hover-curve-color").setter(component, juce::Colour(0xFF303030));
    Entry(component, "disable-curve-color").setter(component, juce::Colour(0xFF404040));
    EXPECT_EQ(component.mCurve.GetNormal().getARGB(), 0xFF202020u);
    EXPECT_EQ(component.mCurve.GetHover().getARGB(), 0xFF303030u);
    EXPECT_EQ(component.mCurve.GetDisabled().getARGB(), 0xFF404040u);
}

TEST(CopyAttributes, CopiesSharedNamesOfTheSameKindOnly)
{
    FakeComponent source;
    source.mTitle = "source";
    source.mMargin = 2.0f;
    source.mColour = juce::Colour(0xFF445566);
    FakeComponent same;
    same.mTitle = "source";
    same.mMargin = 2.0f;
    same.mColour = juce::Colour(0xFF445566);
    same.mCurve = source.mCurve;
    *same.mHover = *source.mHover;
    CopyAttributes(same, source);
    EXPECT_EQ(same.mRepaints, 0);

    FakeComponent target;
    CopyAttributes(target, source);
    EXPECT_EQ(target.mTitle, "source");
    EXPECT_EQ(target.mMargin, 2.0f);

    // Between classes only the names both tables hold, with the same kind, are copied.
    FakeDrawable drawable;
    CopyAttributes(drawable, source);
    EXPECT_EQ(drawable.mColour.getARGB(), 0xFF445566u);
    EXPECT_EQ(drawable.mTitle, "source");
}
