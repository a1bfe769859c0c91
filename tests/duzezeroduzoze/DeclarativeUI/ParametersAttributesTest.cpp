#include "duzezeroduzoze/src/DeclarativeUI/ParametersAttributes.h"

#include "duzezeroduzoze/src/DeclarativeUI/SShared.h"
#include "duzezeroduzoze/src/Utils/XMLUtils.h"
#include "tests/duzezeroduzoze/support/GuiTestEnvironment.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace ParametersAttributesTest {
namespace {

namespace DUI = Orvessa::DuzeZeroduzOze::DeclarativeUI;
using EditorTest::Thrown;
using EditorTest::WithoutLocation;
using EditorTest::Xml;

constexpr uint32_t kNone = 0xFFFFFFFFu;

// A build context whose resolver knows a few names and records every question.
class ParametersAttributesFixture : public ::testing::Test
{
protected:
    ParametersAttributesFixture()
    {
        mShared.mParamIdResolver = [this](const std::string& component, const std::string& text, bool internal) {
            mAsked.push_back(component + "|" + text + (internal ? "|internal" : ""));
            const auto found = mKnown.find(text);
            return found == mKnown.end() ? -1 : found->second;
        };
    }

    // The element is the first child of a root that also holds the styles.
    DUI::SParameterAttribute Read(const Xml& xml)
    {
        for (const Orvessa::XmlNode* style = xml.Root()->first_node("style"); style != nullptr;
             style = style->next_sibling("style"))
            mShared.mPredefinedStyles[style->first_attribute("name")->value()] = style;
        return DUI::ReadParameterAttributes(xml.Child("c"), "Knob", mShared, "param");
    }

    void SetSyntax(int version, bool defineIndex)
    {
        mShared.SetSyntaxVersion(version);
        if (defineIndex)
            Orvessa::XMLUtils::AddStringConstant(mShared, "PARAM_IDX", "0", false);
    }

    std::map<std::string, int32_t> mKnown { { "Cutoff", 1001 },    { "Osc1 Level", 2001 }, { "Osc2 Level", 2002 },
                                            { "Osc3 Level", 2003 }, { "Gain", 3000 },       { "Pan", 3001 } };
    std::vector<std::string> mAsked;
    DUI::SShared mShared;
};

TEST_F(ParametersAttributesFixture, ReadsSingleFamilyAndChildParametersWithTheirTooltipFields)
{
    struct Row
    {
        const char* xml;
        int syntax;
        std::string text;
        int32_t id;
        std::vector<uint32_t> ids;
        std::vector<std::string> titles;
        bool tooltip = true;
        int popup = 2;
        bool description = true;
    };
    const Row rows[] = {
        { R"(<r><c param="Cutoff"/></r>)", 2, "Cutoff", 1001, {}, {} },
        { R"(<r><c param="12"/></r>)", 2, "12", 12, {}, {} },
        { R"(<r><c param="12abc"/></r>)", 2, "12abc", 12, {}, {} },
        { R"(<r><c param="Reso"/></r>)", 2, "Reso", -1, {}, {} },
        { R"(<r><c param="99999999999"/></r>)", 2, "99999999999", -1, {}, {} },
        { R"(<r><c multi-param="Osc${PARAM_IDX} Level" param-idx-min="1" param-idx-max="3"/></r>)", 2, "", 2001,
          { 2001, 2002, 2003 }, { "Osc1 Level", "Osc2 Level", "Osc3 Level" } },
        { R"(<r><c multi-param="OscPARAM_IDX Level" param-idx-min="2" param-idx-max="3" param="Cutoff"/></r>)", 1,
          "Cutoff", 1001, { 2002, 2003 }, { "Osc2 Level", "Osc3 Level" } },
        { R"(<r><c multi-param="Osc${PARAM_IDX} Level" param-idx-min="4" param-idx-max="3"/></r>)", 2, "", -1, {}, {} },
        { R"(<r><c multi-param="Osc${PARAM_IDX} Level" param-idx-min="1" param-idx-max="1">)"
          R"(<multiple_params param="Gain" title="Amp"/></c></r>)",
          2, "", 2001, { 2001, 3000 }, { "Osc1 Level", "Amp" } },
        { R"(<r><c><multiple_params param="Gain"/><multiple_params param="Pan"/></c></r>)", 2, "", 3000,
          { 3000, 3001 }, {} },
        { R"(<r><style name="s" param-tooltip="0" param-tooltip-desc="0"/>)"
          R"(<c param="Cutoff" predefined-style="s" param-tooltip-popup="true"/></r>)",
          2, "Cutoff", 1001, {}, {}, false, 1, false },
        { R"(<r><style name="s" param-tooltip="0"/><c param="Cutoff" predefined-style="s" param-tooltip="1")"
          R"( param-tooltip-popup="false"/></r>)",
          2, "Cutoff", 1001, {}, {}, true, 0, true },
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.xml);
        mShared = {};
        mShared.mParamIdResolver = [this](const std::string&, const std::string& text, bool) {
            const auto found = mKnown.find(text);
            return found == mKnown.end() ? -1 : found->second;
        };
        SetSyntax(row.syntax, true);
        int generatorTag = 0;
        mShared.mParamControllerGenerator = reinterpret_cast<DUI::IParameterControllerGenerator*>(&generatorTag);
        const Xml xml(row.xml);
        const DUI::SParameterAttribute record = Read(xml);
        EXPECT_EQ(record.paramText, row.text);
        EXPECT_EQ(record.paramId, row.id);
        EXPECT_EQ(record.paramIds, row.ids);
        EXPECT_EQ(record.paramTitles, row.titles);
        EXPECT_EQ(record.tooltipEnabled, row.tooltip);
        EXPECT_EQ(record.tooltipPopupMode, row.popup);
        EXPECT_EQ(record.tooltipShowDescription, row.description);
        EXPECT_EQ(static_cast<void*>(record.generator), static_cast<void*>(&generatorTag));
    }
}

TEST_F(ParametersAttributesFixture, AFamilyLeavesItsConstantsAndPassesTheInternalFlag)
{
    SetSyntax(2, true);
    const Xml xml(R"(<r><c multi-param="Osc${PARAM_IDX} Level" param-idx-min="1" param-idx-max="3" internal="1")"
                  R"( param="Cutoff"/></r>)");
    const DUI::SParameterAttribute record = Read(xml);
    EXPECT_TRUE(record.internal);
    EXPECT_EQ(mAsked, (std::vector<std::string> { "Knob|Osc1 Level|internal", "Knob|Osc2 Level|internal",
                                                  "Knob|Osc3 Level|internal", "Knob|Cutoff|internal" }));
    EXPECT_EQ(mShared.mStringConstants.at("PARAM_IDX"), "3");
    EXPECT_EQ(mShared.mNumberConstants.at("PARAM_MIN"), 1.0);
    EXPECT_EQ(mShared.mNumberConstants.at("PARAM_MAX"), 3.0);
}

TEST_F(ParametersAttributesFixture, MalformedElementsStopTheBuildWithTheirMessage)
{
    struct Row
    {
        const char* xml;
        bool strict;
        bool defineIndex;
        const char* message;
    };
    const Row rows[] = {
        { R"(<r><c multi-param="P${PARAM_IDX}" param-idx-max="3"/></r>)", false, true,
          "Attribute (param-idx-min) required not defined" },
        { R"(<r><c multi-param="P${PARAM_IDX}"/></r>)", false, true, "Attribute (param-idx-min) required not defined" },
        { R"(<r><c multi-param="P${PARAM_IDX}" param-idx-min="1"/></r>)", false, true,
          "Attribute (param-idx-max) required not defined" },
        { R"(<r><c multi-param="Osc${PARAM_IDX} Level" param-idx-min="1" param-idx-max="3"/></r>)", false, false,
          "PARAM_IDX need to be defined as string when using multi-param" },
        { R"(<r><c multi-param="P${PARAM_IDX}" param-idx-min="5" param-idx-max="2"/></r>)", false, true,
          "Component Knob : param-idx-max 2 is below param-idx-min 5 - 1" },
        { R"(<r><c multi-param="P${PARAM_IDX}" param-idx-min="-2147483648" param-idx-max="2147483647"/></r>)", false,
          true, "Component Knob : the range from param-idx-min -2147483648 to param-idx-max 2147483647 is too large" },
        { R"(<r><c param="Reso"/></r>)", true, true, "Param id not found Reso" },
        { R"(<r><c param="Cutoff" predefined-style="missing"/></r>)", false, true, "Style missing not existing" },
        { R"(<r><c><multiple_params title="A"/></c></r>)", false, true, "Attribute (param) required not defined" },
        { R"(<r><c><multiple_params param="Gain"/><multiple_params param="Pan" title="B"/></c></r>)", false, true,
          "Component Knob : You cannot add multiple_params with a title after multiple_params without title." },
        { R"(<r><c><multiple_params param="Gain" title="A"/><multiple_params param="Pan" title="A"/></c></r>)", false,
          true, "Component Knob : There are multiple_params nodes sharing the same title, this seems to be a typo." },
        { R"(<r><c><multiple_params param="Nope"/></c></r>)", true, true, "Param id not found Nope" },
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.xml);
        mShared = {};
        SetSyntax(2, row.defineIndex);
        mShared.mStrictParamIds = row.strict;
        mAsked.clear();
        const Xml xml(row.xml);
        EXPECT_EQ(WithoutLocation(Thrown([&] { Read(xml); })), row.message);
    }
    // A missing index constant is found before any parameter is resolved.
    mShared = {};
    SetSyntax(2, false);
    mShared.mParamIdResolver = [this](const std::string&, const std::string& text, bool) {
        mAsked.push_back(text);
        return -1;
    };
    mAsked.clear();
    const Xml xml(R"(<r><c multi-param="P${PARAM_IDX}" param-idx-min="1" param-idx-max="2" param="Cutoff"/></r>)");
    EXPECT_NE(Thrown([&] { Read(xml); }), "(no exception)");
    EXPECT_TRUE(mAsked.empty());

    EXPECT_EQ(WithoutLocation(Thrown([&] { DUI::ReadSingleParameterAttribute(xml.Child("c"), "Knob", nullptr, mShared); })),
              "No parameter attribute for node Knob");
}

TEST_F(ParametersAttributesFixture, ChildParametersFollowTheTitleRulesAcrossStyleAndNode)
{
    struct Row
    {
        const char* xml;
        std::vector<uint32_t> ids;
        std::vector<std::string> titles;
    };
    const Row rows[] = {
        // Titled after untitled is refused (above); the other way round is accepted.
        { R"(<r><c><multiple_params param="Gain" title="A"/><multiple_params param="Pan"/></c></r>)", { 3000, 3001 },
          { "A" } },
        // The node replaces the style's entry of the same title.
        { R"(<r><style name="s"><multiple_params param="Gain" title="A"/><multiple_params param="Cutoff" title="B"/>)"
          R"(</style><c predefined-style="s"><multiple_params param="Pan" title="A"/></c></r>)",
          { 3001, 1001 }, { "A", "B" } },
        // Repeated titles inside the style: the later one wins.
        { R"(<r><style name="s"><multiple_params param="Gain" title="A"/><multiple_params param="Pan" title="A"/>)"
          R"(</style><c predefined-style="s"/></r>)",
          { 3001 }, { "A" } },
        // Nested "params" keep document order.
        { R"(<r><c><multiple_params param="Gain"/><params><params><multiple_params param="Pan"/></params>)"
          R"(<multiple_params param="Cutoff"/></params><other param="Osc1 Level"/></c></r>)",
          { 3000, 3001, 1001 }, {} },
        // Unknown texts without strict ids: a number, else none.
        { R"(<r><c><multiple_params param="12"/><multiple_params param="Reso"/></c></r>)", { 12, kNone }, {} },
        // A title with a constant is resolved before it is compared.
        { R"(<r><style name="s"><multiple_params param="Gain" title="${T}"/></style>)"
          R"(<c predefined-style="s"><multiple_params param="Pan" title="Amp"/></c></r>)",
          { 3001 }, { "Amp" } },
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.xml);
        mShared.mPredefinedStyles.clear();
        SetSyntax(2, false);
        Orvessa::XMLUtils::AddStringConstant(mShared, "T", "Amp", true);
        const Xml xml(row.xml);
        const DUI::SParameterAttribute record = Read(xml);
        EXPECT_EQ(record.paramIds, row.ids);
        EXPECT_EQ(record.paramTitles, row.titles);
    }

    // A fault keeps what was added before it.
    std::vector<uint32_t> ids;
    std::vector<std::string> titles;
    const Xml xml(R"(<r><c><multiple_params param="Gain" title="A"/><multiple_params param="Pan" title="A"/></c></r>)");
    EXPECT_NE(Thrown([&] { DUI::AddMultipleParameterNodes(xml.Child("c"), "Knob", mShared, ids, titles); }),
              "(no exception)");
    EXPECT_EQ(ids, (std::vector<uint32_t> { 3000 }));
    EXPECT_EQ(titles, (std::vector<std::string> { "A" }));
}

} // namespace
} // namespace ParametersAttributesTest
