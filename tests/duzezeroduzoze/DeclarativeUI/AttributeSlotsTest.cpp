#include "duzezeroduzoze/src/DeclarativeUI/AttributeSlots.h"

#include "duzezeroduzoze/src/DeclarativeUI/SignalConnector.h"
#include "tests/duzezeroduzoze/DeclarativeUI/WiredObject.h"
#include "tests/support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace UI = Orvessa::DuzeZeroduzOze::DeclarativeUI;
using Orvessa::DuzeZeroduzOze::AttributesHolder;
using Orvessa::DuzeZeroduzOze::AttributesMap;
using Orvessa::DuzeZeroduzOze::AttributeValue;
using TestSupport::LogCapture;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// A component stand-in whose slot hook ends in the attribute-setting slots, as components' do.
class Panel : public AttributesHolder, public UI::Slots
{
public:
    bool mHide = false;
    int mTooltipDelayMs = 0;
    double mBgImageMarginX = 0.0;
    std::string mTitle = "Panel";
    std::string mUrlPath;
    juce::Colour mHoverColor { 0xFF010203 };
    int mFlex2 = 0;
    int mX = 0;

    const AttributesMap& GetAttributesMap() const override
    {
        static const AttributesMap map = [] {
            AttributesMap m("panel");
            m.DefReadWrite("hide", &Panel::mHide, false)
                .DefReadWrite("tooltip-delay-ms", &Panel::mTooltipDelayMs, 0)
                .DefReadWrite("bg-image-margin-x", &Panel::mBgImageMarginX, 0.0)
                .DefReadWrite("title", &Panel::mTitle, "")
                .DefReadWrite("url-path", &Panel::mUrlPath, "")
                .DefReadWrite("hover-color", &Panel::mHoverColor, juce::Colour())
                .DefReadWrite("flex2", &Panel::mFlex2, 0)
                .DefReadWrite("x", &Panel::mX, 0)
                .DefConstant("kind", AttributeValue(std::string("panel")));
            return m;
        }();
        return map;
    }

    // Calls the slot `name` (found or created through the registry) with `arguments`.
    template <typename Sig, typename... A>
    void Call(const std::string& name, const A&... arguments)
    {
        UI::SignalInfo info;
        ASSERT_TRUE(GetSlot(name, info)) << name;
        boost::any_cast<UI::SlotFunction<Sig>>(info.value)(arguments...);
    }

protected:
    bool RegisterSlotImpl(const std::string& name) override
    {
        return UI::AttributeSlots::Register(*this, *this, [this] { return mTitle; }, name);
    }
};

std::string Argb(juce::Colour colour)
{
    return colour.toDisplayString(true).toStdString();
}

} // namespace

TEST(AttributeSlots, SlotNamesGiveKebabCaseAttributeNames)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        { "BgImageMarginX", "bg-image-margin-x" }, { "TooltipDelayMs", "tooltip-delay-ms" },
        { "X", "x" },                              { "URLPath", "url-path" },
        { "Flex2", "flex2" },                      { "HTTPServer", "http-server" },
        { "ABC", "abc" },                          { "hover", "hover" },
        { "aB", "a-b" },                           { "Flex2Item", "flex2-item" },
    };
    for (const auto& [camel, kebab] : cases)
        EXPECT_EQ(UI::AttributeSlots::AttributeName(camel), kebab) << camel;
}

TEST(AttributeSlots, ASlotIsMadeForEveryWritableAttributeAndTheGenericNames)
{
    struct Case
    {
        std::string name;
        int kind; // -1: no slot
        std::string logged; // "category level text" of the one line, or empty
    };
    const std::vector<Case> cases = {
        { "SetBgImageMarginX", UI::e_void_double, "" },
        { "SetHide", UI::e_void_int, "" },
        { "SetTitle", UI::e_void_string, "" },
        { "SetHoverColor", UI::e_void_string, "" },
        { "SetURLPath", UI::e_void_string, "" },
        { "SetFlex2", UI::e_void_int, "" },
        { "SetX", UI::e_void_int, "" },
        { "SetAttributeInt", UI::e_void_string_int, "" },
        { "SetAttributeDouble", UI::e_void_string_double, "" },
        { "SetAttributeStr", UI::e_void_string_string, "" },
        { "SetAttributeColor", UI::e_void_string_string, "" },
        { "Set", -1, "internal warning [GetSlot] this slot has not been created: Set" },
        { "Hide", -1, "internal warning [GetSlot] this slot has not been created: Hide" },
        { "SetNoSuchThing", -1, "gui warning Slot SetNoSuchThing: attribute 'no-such-thing' not found in component 'Panel'" },
        { "SetKind", -1, "gui error Slot SetKind: attribute 'kind' is read only in component 'Panel'" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Panel panel;
        UI::SignalInfo info;
        EXPECT_EQ(panel.GetSlot(c.name, info), c.kind >= 0);
        std::vector<std::string> lines;
        for (const auto& line : log.Lines())
            lines.push_back(line.category + " " + line.level + " " + line.text);
        if (c.kind >= 0)
        {
            EXPECT_EQ(info.kind, c.kind);
            EXPECT_THAT(lines, IsEmpty());
        }
        else if (c.logged.starts_with("internal"))
            EXPECT_THAT(lines, ElementsAre(::testing::EndsWith(c.logged.substr(c.logged.find('[')))));
        else
            EXPECT_THAT(lines, ElementsAre(c.logged, ::testing::HasSubstr("this slot has not been created: " + c.name)));
    }
}

TEST(AttributeSlots, SlotsWriteTheirAttributeAndKeepItWhenTheValueIsRefused)
{
    LogCapture log;
    Panel panel;
    panel.Call<void(double)>("SetBgImageMarginX", 3.5);
    EXPECT_EQ(panel.mBgImageMarginX, 3.5);
    panel.Call<void(int)>("SetHide", 1);
    EXPECT_TRUE(panel.mHide);
    panel.Call<void(int)>("SetHide", 0);
    EXPECT_FALSE(panel.mHide);
    panel.Call<void(const std::string&)>("SetURLPath", std::string("https://example.org"));
    EXPECT_EQ(panel.mUrlPath, "https://example.org");
    panel.Call<void(int)>("SetFlex2", 3);
    panel.Call<void(int)>("SetX", -4);
    EXPECT_EQ(panel.mFlex2, 3);
    EXPECT_EQ(panel.mX, -4);
    panel.Call<void(const std::string&, double)>("SetAttributeDouble", std::string("bg-image-margin-x"), 2.25);
    EXPECT_EQ(panel.mBgImageMarginX, 2.25);
    panel.Call<void(const std::string&)>("SetTitle", std::string("Knob"));
    EXPECT_EQ(panel.mTitle, "Knob");
    EXPECT_THAT(log.Lines(), IsEmpty());

    // Messages name the title of the moment, bare.
    panel.Call<void(const std::string&, int)>("SetAttributeInt", std::string("nothing"), 1);
    panel.Call<void(const std::string&, int)>("SetAttributeInt", std::string("kind"), 1);
    EXPECT_THAT(log.Texts("error"), ElementsAre("Slot SetAttributeInt: attribute 'nothing' not found in component Knob",
                                                "Slot SetAttributeInt: attribute 'kind' is read only in component Knob"));

    // A colour attribute refuses a string value: logged, the colour stays.
    log.Clear();
    panel.Call<void(const std::string&, const std::string&)>("SetAttributeStr", std::string("hover-color"),
                                                             std::string("80FF0000"));
    EXPECT_EQ(Argb(panel.mHoverColor), "FF010203");
    ASSERT_EQ(log.Texts("error").size(), 1u);
    EXPECT_THAT(log.Texts("error")[0],
                ::testing::StartsWith("Slot SetAttributeStr: attribute 'hover-color' of component Knob keeps its value: "));
}

TEST(AttributeSlots, ColourTextsAreBase16ArgbAndWithoutDigitsTransparentWhite)
{
    struct Case
    {
        std::string text;
        std::string argb;
        bool logged;
    };
    const std::vector<Case> cases = {
        { "FF202020", "FF202020", false }, { "80FF0000", "80FF0000", false }, { "0x80FF0000", "80FF0000", false },
        { "FF0000", "00FF0000", false },   { " ff00ff00zz", "FF00FF00", false }, { "1FF00FF00", "FF00FF00", false },
        { "#FF0000", "00FFFFFF", true },   { "", "00FFFFFF", true },             { "red", "00FFFFFF", true },
        { "FFFFFFFFFFFFFFFFF", "00FFFFFF", true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        for (const bool generic : { false, true })
        {
            LogCapture log;
            Panel panel;
            if (generic)
                panel.Call<void(const std::string&, const std::string&)>("SetAttributeColor", std::string("hover-color"), c.text);
            else
                panel.Call<void(const std::string&)>("SetHoverColor", c.text);
            EXPECT_EQ(Argb(panel.mHoverColor), c.argb);
            EXPECT_EQ(log.Texts("warning").size(), c.logged ? 1u : 0u);
        }
    }
}

TEST(AttributeSlots, AConnectionTextWritesAnAttributeFromASignal)
{
    TestSupport::WiredObject source;
    Panel panel;
    ASSERT_TRUE(UI::SignalConnector(source, panel).ConnectWithAdapter("Value", "SetAttributeInt('tooltip-delay-ms', $1)"));
    ASSERT_TRUE(UI::SignalConnector(source, panel).ConnectWithAdapter("Number", "SetBgImageMarginX"));
    source.value(1);
    source.number(0.5);
    EXPECT_EQ(panel.mTooltipDelayMs, 1);
    EXPECT_EQ(panel.mBgImageMarginX, 0.5);
    source.value(0);
    EXPECT_EQ(panel.mTooltipDelayMs, 0);
}
