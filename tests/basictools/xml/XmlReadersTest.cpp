#include "basictools/CException.h"
#include "basictools/xml_tools/XMLUtils.h"
#include "basictools/xml_tools/XmlDocumentHolder.h"
#include "basictools/xml_tools/xml_tools.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace Orvessa;

namespace {

// The full text of the CException thrown by `action`, or a marker when none is thrown.
template <typename Action>
std::string ThrownText(Action action)
{
    try
    {
        action();
    }
    catch (const CException& e)
    {
        return e.what();
    }
    return "<nothing thrown>";
}

// The message without the "(file:line)" every CException ends with.
template <typename Action>
std::string ThrownMessage(Action action)
{
    const std::string text = ThrownText(action);
    return text.substr(0, text.rfind('('));
}

} // namespace

TEST(XmlReaders, RequireNodeThrowsWithCallersLocation)
{
    XmlDocument document;
    XmlNode* node = document.allocate_node(rapidxml::node_element, "n");
    EXPECT_NO_THROW(RequireNode(node, "f.cpp", 12, "n"));
    EXPECT_EQ(ThrownText([] { RequireNode(nullptr, "f.cpp", 12, "params"); }), "Node (params) required not defined (f.cpp:12)");
    EXPECT_EQ(ThrownText([] { RequireNode(nullptr, "g.cpp", 3, "params", "synth.xml"); }),
              "synth.xml: Node (params) required not defined (g.cpp:3)");
}

TEST(XmlReaders, GetRequiredAttributeNamesTheContextAndLocation)
{
    XmlDocument document;
    XmlAttribute* attribute = document.allocate_attribute("a", "1");
    EXPECT_EQ(XMLUtils::GetRequiredAttribute(attribute, "f", 1, "a"), attribute);
    EXPECT_EQ(ThrownText([] { XMLUtils::GetRequiredAttribute(nullptr, "u.cpp", 18, "title"); }),
              "Attribute (title) required not defined(u.cpp:18)");
    EXPECT_EQ(ThrownText([] { XMLUtils::GetRequiredAttribute(nullptr, "u.cpp", 18, "title", "knob"); }),
              "knob: Attribute (title) required not defined(u.cpp:18)");
}

TEST(XmlReaders, BooleanValuesAreExactlyZeroOneTrueFalse)
{
    struct Case { const char* value; int expected; };  // -1: refused
    const Case cases[] = {
        { "1", 1 }, { "true", 1 }, { "0", 0 }, { "false", 0 },
        { "True", -1 }, { "TRUE", -1 }, { " 1", -1 }, { "1 ", -1 }, { "", -1 }, { "yes", -1 }, { "01", -1 },
    };
    for (const Case& c : cases)
    {
        if (c.expected >= 0)
            EXPECT_EQ(ParseBoolAttributeValue(c.value, "knob", "flag"), c.expected == 1) << c.value;
        else
            EXPECT_EQ(ThrownMessage([&] { ParseBoolAttributeValue(c.value, "knob", "flag"); }),
                      std::string("Invalid argument for attribute flag in node knob: required one of 0, false, 1, true instead of : ")
                          + c.value);
    }
}

TEST(XmlReaders, BoolAttributeNeedsTheAttribute)
{
    auto holder = ParseXmlString("<rootnode on=\"true\" off=\"0\" bad=\"on\"/>", false);
    const XmlNode* root = holder->GetRoot();
    EXPECT_TRUE(GetBoolAttribute(root->first_attribute("on"), "rootnode"));
    EXPECT_FALSE(GetBoolAttribute(root->first_attribute("off"), "rootnode"));
    EXPECT_EQ(ThrownMessage([&] { GetBoolAttribute(root->first_attribute("missing"), "rootnode"); }), "Attribute empty for node rootnode");
    EXPECT_EQ(ThrownMessage([&] { GetBoolAttribute(root->first_attribute("bad"), "rootnode"); }),
              "Invalid argument for attribute bad in node rootnode: required one of 0, false, 1, true instead of : on");
}

TEST(XmlReaders, RequiredAttributeString)
{
    auto holder = ParseXmlString("<rootnode first=\"1\" empty=\"\" name=\"a\" name=\"b\"><bare/></rootnode>", false);
    const XmlNode* root = holder->GetRoot();
    EXPECT_EQ(GetRequiredAttributeString(root, "name"), "a");
    EXPECT_EQ(GetRequiredAttributeString(root, ""), "1");
    EXPECT_EQ(GetRequiredAttributeString(root, "empty"), "");
    EXPECT_EQ(ThrownMessage([&] { GetRequiredAttributeString(root, "Name"); }), "Attribute (Name) required not defined");
    EXPECT_EQ(ThrownMessage([&] { GetRequiredAttributeString(root->first_node("bare"), ""); }), "Attribute () required not defined");
    EXPECT_EQ(ThrownMessage([] { GetRequiredAttributeString(nullptr, "x"); }), "Attribute (x) required not defined");
}

TEST(XmlReaders, VersionAttributeSplitsIntoThreeNumbers)
{
    struct Good { const char* version; int major, minor, patch; };
    const Good good[] = {
        { "10.20.30", 10, 20, 30 },
        { "4.10.2b", 4, 10, 2 },
        { " 1. 2.-3", 1, 2, -3 },
        { "1.2.3.4", 1, 2, 3 },
    };
    for (const Good& c : good)
    {
        auto holder = ParseXmlString(std::string("<rootnode version=\"") + c.version + "\"/>", false);
        int major = 0, minor = 0, patch = 0;
        EXPECT_TRUE(ParseVersionAttribute(holder->GetRoot(), major, minor, patch));
        EXPECT_EQ(major, c.major) << c.version;
        EXPECT_EQ(minor, c.minor) << c.version;
        EXPECT_EQ(patch, c.patch) << c.version;
    }

    struct Bad { const char* version; const char* message; };
    const Bad bad[] = {
        { "1.2", "Version without 2 . : 1.2" },
        { "1.", "Version without 2 . : 1." },
        { "12", "Version without . : 12" },
        { "", "Version without . : " },
        // Only the text before a NUL counts.
        { "1&#0;.2.3", "Version without . : 1" },
    };
    int major = 0, minor = 0, patch = 0;
    for (const Bad& c : bad)
    {
        auto holder = ParseXmlString(std::string("<rootnode version=\"") + c.version + "\"/>", false);
        EXPECT_EQ(ThrownMessage([&] { ParseVersionAttribute(holder->GetRoot(), major, minor, patch); }), c.message);
    }
    for (const char* version : { "1.2.", "1.x.3", "a.1.1" })
    {
        auto holder = ParseXmlString(std::string("<rootnode version=\"") + version + "\"/>", false);
        EXPECT_THROW(ParseVersionAttribute(holder->GetRoot(), major, minor, patch), std::invalid_argument) << version;
    }
    auto huge = ParseXmlString("<rootnode version=\"99999999999.1.1\"/>", false);
    EXPECT_THROW(ParseVersionAttribute(huge->GetRoot(), major, minor, patch), std::out_of_range);
    auto none = ParseXmlString("<rootnode/>", false);
    EXPECT_EQ(ThrownMessage([&] { ParseVersionAttribute(none->GetRoot(), major, minor, patch); }),
              "Attribute (version) required not defined");
}

TEST(XmlReaders, PredefinedStyleName)
{
    auto holder = ParseXmlString(
        "<rootnode>"
        "<predefined-style title=\"big\" predefined-style=\"ignored\"/>"
        "<predefined-style/>"
        "<knob predefined-style=\"big\" title=\"k\"/>"
        "<knob title=\"k\"/>"
        "</rootnode>",
        false);
    const XmlNode* node = holder->GetRoot()->first_node();
    const char* expected[] = { "big", "", "big", "" };
    for (const char* name : expected)
    {
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(GetPredefinedStyleName(node), name);
        node = node->next_sibling();
    }
    EXPECT_EQ(GetPredefinedStyleName(nullptr), "");
}
