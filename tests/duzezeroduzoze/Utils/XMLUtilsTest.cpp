#include "duzezeroduzoze/src/Utils/XMLUtils.h"
#include "duzezeroduzoze/src/DeclarativeUI/SShared.h"

#include "tests/duzezeroduzoze/support/GuiTestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

using namespace Orvessa;
using DuzeZeroduzOze::BasicShared;
using DuzeZeroduzOze::DeclarativeUI::SShared;
using EditorTest::Thrown;
using EditorTest::WithoutLocation;
using EditorTest::Xml;

namespace {

SShared Context(int syntax)
{
    SShared shared;
    shared.SetSyntaxVersion(syntax);
    return shared;
}

// A context whose components answer to the names "knob" (signals and slots).
class WiringContext : public SShared
{
public:
    DuzeZeroduzOze::DeclarativeUI::Signals* FindSignalSource(const std::string& name) override
    {
        return name == "knob" ? reinterpret_cast<DuzeZeroduzOze::DeclarativeUI::Signals*>(this) : nullptr;
    }
    DuzeZeroduzOze::DeclarativeUI::Slots* FindSlotTarget(const std::string& name) override
    {
        return name == "knob" ? reinterpret_cast<DuzeZeroduzOze::DeclarativeUI::Slots*>(this) : nullptr;
    }
};

} // namespace

TEST(DescriptionConstants, PlainSyntaxRefusesNamesInsideNames)
{
    SShared plain = Context(1);
    XMLUtils::AddStringConstant(plain, "KNOB", "40", false);
    EXPECT_EQ(WithoutLocation(Thrown([&] { XMLUtils::AddStringConstant(plain, "KNOB_SIZE", "1", false); })),
              "Conflict in constant names (one is a substring of the other): KNOB_SIZE vs KNOB ");
    EXPECT_EQ(WithoutLocation(Thrown([&] { XMLUtils::AddStringConstant(plain, "KNOB", "1", false); })),
              "String constant KNOB already exists !");
    XMLUtils::AddStringConstant(plain, "KNOB", "1", true);
    EXPECT_EQ(plain.mStringConstants.at("KNOB"), "40");
    EXPECT_EQ(plain.Substitute("KNOB+2"), "40+2");

    SShared dollar = Context(2);
    XMLUtils::AddStringConstant(dollar, "KNOB", "40", false);
    XMLUtils::AddStringConstant(dollar, "KNOB_SIZE", "1", false);
    EXPECT_EQ(dollar.Substitute("${KNOB}/${KNOB_SIZE}"), "40/1");

    XMLUtils::AddColorConstant(dollar, "BLUE", juce::Colour(0xFF0000FF), false);
    XMLUtils::AddColorConstant(dollar, "BLUE", juce::Colour(0xFF00FF00), true);
    EXPECT_EQ(dollar.mColourConstants.at("BLUE").getARGB(), 0xFF0000FFu);
    EXPECT_EQ(WithoutLocation(Thrown([&] { XMLUtils::AddColorConstant(dollar, "BLUE", {}, false); })),
              "Color constant BLUE already exists !");
    XMLUtils::AddDoubleConstant(dollar, "W", 1.0, false);
    EXPECT_EQ(WithoutLocation(Thrown([&] { XMLUtils::AddDoubleConstant(dollar, "W", 2.0, false); })),
              "Double constant Walready exists !");
}

TEST(DescriptionConstants, SetAliasAndWithConstants)
{
    SShared plain = Context(1);
    plain.mStringConstants = { { "A", "B" }, { "B", "c" } };
    EXPECT_EQ(plain.Substitute("A"), "B");
    EXPECT_EQ(plain.Substitute("xA"), "xc");
    XMLUtils::SetStringConstant("A", "xB", plain.mStringConstants, false);
    EXPECT_EQ(plain.mStringConstants.at("A"), "xc");
    EXPECT_EQ(WithoutLocation(Thrown([&] { XMLUtils::SetStringConstant("Q", "1", plain.mStringConstants, false); })),
              "Constant Q has not been defined in string constants");

    // An alias map that names a missing key stops there; earlier keys stay applied.
    SShared dollar = Context(2);
    dollar.mStringConstants = { { "A", "1" }, { "C", "3" } };
    EXPECT_THAT(Thrown([&] {
                    XMLUtils::ApplyAliasConstants({ { "A", "${C}0" }, { "B", "2" }, { "C", "9" } }, dollar.mStringConstants,
                                                  true);
                }),
                testing::StartsWith("Constant B has not been defined"));
    EXPECT_EQ(dollar.mStringConstants.at("A"), "30");
    EXPECT_EQ(dollar.mStringConstants.at("C"), "3");

    XMLUtils::WithConstants with;
    with.numbers = { { "N", 2.7 } };
    with.strings = { { "S", "text" } };
    with.colours = { { "K", juce::Colour(0xFF112233) } };
    XMLUtils::DefineWithConstants(with, dollar);
    EXPECT_EQ(dollar.mNumberConstants.at("N"), 2.7);
    EXPECT_EQ(dollar.mStringConstants.at("N"), "2.700000");
    EXPECT_EQ(ArithmeticExpression::Evaluate(dollar.Substitute("${N}*10"), dollar.mNumberConstants), 27.0);
    EXPECT_THAT(Thrown([&] { XMLUtils::DefineWithConstants(with, dollar); }), testing::HasSubstr("already exists"));
    XMLUtils::RemoveWithConstants(with, dollar);
    EXPECT_FALSE(dollar.mNumberConstants.contains("N"));
    EXPECT_FALSE(dollar.mStringConstants.contains("N"));
    EXPECT_FALSE(dollar.mStringConstants.contains("S"));
    EXPECT_FALSE(dollar.mColourConstants.contains("K"));

    plain.mStringConstants["${A}"] = "v";
    EXPECT_EQ(XMLUtils::GetConstStringAlias(plain, "${A}"), "v");
    EXPECT_EQ(WithoutLocation(Thrown([&] { XMLUtils::GetConstStringAlias(plain, "Z"); })), "String constant is missing : Z");
}

TEST(AttributeAccess, FindsOnTheElementThenItsStyle)
{
    const Xml xml(R"(<r><e a="own" b="2.9" c="-2.9" hover-image="x" t="${T}"/><s a="style" d="1.5" hover="y" u="-1"/>
                    <empty/></r>)");
    const XmlNode* e = xml.Child("e");
    const XmlNode* s = xml.Child("s");
    const XmlNode* empty = xml.Child("empty");
    SShared shared = Context(2);
    shared.mStringConstants["T"] = "expanded";
    const NumericConstants none;

    EXPECT_EQ(XMLUtils::GetAttributeString("a", e, s, "-"), "own");
    EXPECT_EQ(XMLUtils::GetAttributeString("d", e, s, "-"), "1.5");
    EXPECT_EQ(XMLUtils::GetAttributeString("z", e, s, "-"), "-");
    EXPECT_STREQ(XMLUtils::FindAttribute("", e, s)->name(), "a");
    EXPECT_STREQ(XMLUtils::FindAttribute("", empty, s)->name(), "a");
    EXPECT_EQ(XMLUtils::FindPrefixedAttribute("image", "hover-", e, s)->value(), std::string("x"));
    EXPECT_TRUE(XMLUtils::HasAttributeWithPrefix("hover-", e, nullptr));
    EXPECT_FALSE(XMLUtils::HasAttributeWithPrefix("hover-", s, nullptr));
    EXPECT_EQ(WithoutLocation(Thrown([&] { XMLUtils::FindAttribute("w", nullptr, s); })),
              "Node null when accessing to attribute w");
    EXPECT_EQ(XMLUtils::GetStringAttribute(shared, "t", e, s, "${T}"), "expanded");
    EXPECT_EQ(XMLUtils::GetStringAttribute(shared, "missing", e, s, "${T}"), "${T}");

    int count = 0;
    for (auto walk = XMLUtils::GetAttributesNamed(e, ""); walk.Current() != nullptr; walk.Next())
        ++count;
    EXPECT_EQ(count, 5);
}

TEST(AttributeAccess, BoundedNumbersAndTheirMessages)
{
    const Xml xml(R"(<r><e two="2.9" minus="-2.9" neg="-1" f="1.5" big="3000000000" huge="10^40" x="W/2" bad="1/0"/></r>)");
    const XmlNode* e = xml.Child("e");
    NumericConstants constants { { "W", 100.0 } };
    constexpr int kMaxInt = std::numeric_limits<int>::max();
    EXPECT_EQ(XMLUtils::GetAttribute<int>("two", e, nullptr, 0, constants, kMaxInt), 2);
    EXPECT_EQ(XMLUtils::GetAttribute<int>("minus", e, nullptr, 0, constants, kMaxInt), -2);
    EXPECT_EQ(XMLUtils::GetAttribute<int>("x", e, nullptr, 0, constants, kMaxInt), 50);
    EXPECT_EQ(XMLUtils::GetAttribute<int>("absent", e, nullptr, 500, constants, 10), 500);
    EXPECT_EQ(WithoutLocation(Thrown([&] { XMLUtils::GetAttribute<float>("f", e, nullptr, 0.0f, constants, 1.0f); })),
              "attribute f too big: 1.500000 (max 1.000000)");
    EXPECT_EQ(WithoutLocation(Thrown([&] { XMLUtils::GetAttribute<int>("x", e, nullptr, 0, constants, 10); })),
              "attribute x too big: 50 (max 10)");
    // Unsigned readers refuse negatives instead of wrapping them.
    EXPECT_EQ(WithoutLocation(Thrown([&] { XMLUtils::GetAttribute<unsigned>("neg", e, nullptr, 0u, constants, 4294967295u); })),
              "attribute neg must not be negative: -1");
    EXPECT_EQ(WithoutLocation(Thrown([&] { XMLUtils::GetAttribute<int>("huge", e, nullptr, 0, constants, kMaxInt); })),
              "attribute huge too big: 10000000000000000303786028427003666890752 (max 2147483647)");
    EXPECT_THAT(Thrown([&] { XMLUtils::GetAttribute<int>("bad", e, nullptr, 0, constants, kMaxInt); }),
                testing::StartsWith("Division by zero"));
    EXPECT_EQ(XMLUtils::GetAttribute<unsigned>("big", e, nullptr, 0u, constants, 4294967295u), 3000000000u);
    EXPECT_EQ(WithoutLocation(Thrown([&] {
                  XMLUtils::GetRequiredBoundedAttribute<int>("absent", e, nullptr, constants, 10, "knob");
              })),
              "knob: Attribute (absent) required not defined");
    EXPECT_EQ(WithoutLocation(Thrown([&] { XMLUtils::GetRequiredBoundedAttribute<int>("x", e, nullptr, constants, 10, "knob"); })),
              "knob: attribute x too big: 50 (max 10)");
    EXPECT_EQ(*XMLUtils::GetAttributeNumber("two", e, nullptr), 2.9);
    EXPECT_FALSE(XMLUtils::GetAttributeNumber("absent", e, nullptr).has_value());
    EXPECT_THAT(Thrown([&] { XMLUtils::GetAttributeNumber("x", e, nullptr); }), testing::StartsWith("Unknown constant: W"));
}

TEST(AttributeAccess, BooleansThroughConstants)
{
    const Xml xml(R"(<r><node a="${P6}" b="${TWO}" c="yes" d="P6" e="${NOPE}" f="${S}"/></r>)");
    const XmlNode* node = xml.Child("node");
    NumericConstants numbers { { "P6", 0.6 }, { "TWO", 2.0 }, { "P4", 0.4 } };
    EXPECT_TRUE(XMLUtils::GetAttributeBool("a", node, nullptr, false, numbers));
    EXPECT_TRUE(XMLUtils::GetAttributeBool("d", node, nullptr, false, numbers));
    EXPECT_TRUE(XMLUtils::GetAttributeBool("absent", node, nullptr, true, numbers));
    EXPECT_FALSE(XMLUtils::GetBoolValue("P4", "n", "a", numbers));
    EXPECT_EQ(WithoutLocation(Thrown([&] { XMLUtils::GetAttributeBool("b", node, nullptr, false, numbers); })),
              "Invalid argument for attribute b in node node: required one of 0, false, 1, true instead of : 2");
    EXPECT_EQ(WithoutLocation(Thrown([&] { XMLUtils::GetAttributeBool("e", node, nullptr, false, numbers); })),
              "Invalid argument for attribute e in node node: required one of 0, false, 1, true instead of : ${NOPE}");
    // The XmlTools reader substitutes string constants leniently first.
    const ConstantsMap strings { { "S", "true" } };
    EXPECT_TRUE(XmlTools::GetBoolAttribute(node->first_attribute("f"), "node", numbers, strings, true));
    EXPECT_EQ(WithoutLocation(Thrown([&] { XmlTools::GetBoolAttribute(nullptr, "node", numbers, strings, true); })),
              "Attribute empty for node node");
    EXPECT_THAT(Thrown([&] { XmlTools::GetBoolAttribute(node->first_attribute("c"), "node", numbers, strings, true); }),
                testing::HasSubstr("instead of : yes"));
}

TEST(AttributeAccess, SignalSourcesAndSlotDestinations)
{
    const Xml xml(R"(<r><connect signal="Clicked" src="knob" slot="Show" dest="knob"/><a signal="S"/><b src="x"/>
                    <c slot="S"/><d dest="x"/><e signal="S" src="ghost"/><f/></r>)");
    WiringContext context;
    std::string signal, source;
    EXPECT_NE(XMLUtils::FindSignalSource(context, xml.Child("connect"), signal, source), nullptr);
    EXPECT_EQ(signal, "Clicked");
    std::string slot, destination;
    EXPECT_NE(XMLUtils::FindSlotDestination(context, xml.Child("connect"), slot, destination), nullptr);
    EXPECT_EQ(slot, "Show");
    const std::pair<const char*, const char*> failures[] = {
        { "a", "a: can't have attribute signal without attribute src." },
        { "b", "b: can't have attribute src without attribute signal." },
        { "e", "e: Connector src (ghost) not found on component or listener" },
    };
    for (const auto& [name, message] : failures)
        EXPECT_EQ(WithoutLocation(Thrown([&] { XMLUtils::FindSignalSource(context, xml.Child(name), signal, source); })),
                  message);
    EXPECT_EQ(WithoutLocation(Thrown([&] { XMLUtils::FindSlotDestination(context, xml.Child("c"), slot, destination); })),
              "c: can't have attribute slot without attribute dest.");
    EXPECT_EQ(WithoutLocation(Thrown([&] { XMLUtils::FindSlotDestination(context, xml.Child("d"), slot, destination); })),
              "d: can't have attribute dest without attribute slot.");
    EXPECT_EQ(XMLUtils::FindSignalSource(context, xml.Child("f"), signal, source), nullptr);
    EXPECT_EQ(signal, "");
    EXPECT_EQ(source, "");
}
