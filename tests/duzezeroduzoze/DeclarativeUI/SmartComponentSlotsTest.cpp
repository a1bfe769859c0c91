#include "duzezeroduzoze/src/DeclarativeUI/ComponentNames.h"
#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"
#include "duzezeroduzoze/src/DeclarativeUI/SShared.h"
#include "duzezeroduzoze/src/graphics/ComponentFX.h"
#include "duzezeroduzoze/src/graphics/ComponentFXStack.h"
#include "tests/duzezeroduzoze/DeclarativeUI/SignalJournal.h"
#include "tests/duzezeroduzoze/support/GuiTestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace UI = Orvessa::DuzeZeroduzOze::DeclarativeUI;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Named, so that the helpers meet no namesake in a unity batch.
namespace SmartComponentSlotsTest {

namespace {

// A component that journals the mouse calls the simulation slots make and shows its tooltip flag.
class Target : public UI::SmartComponent
{
public:
    using SmartComponent::SmartComponent;
    std::vector<std::string> mouse;
    int colourUpdates = 0;

    void mouseDown(const juce::MouseEvent& e) override { Record("down", e); }
    void mouseUp(const juce::MouseEvent& e) override { Record("up", e); }
    void mouseEnter(const juce::MouseEvent& e) override { Record("enter", e); }
    void mouseExit(const juce::MouseEvent& e) override { Record("exit", e); }
    void UpdateOnColorChanged() override { ++colourUpdates; }
    bool TooltipOnlyParamName() const { return mTooltipOnlyParamName; }
    std::unique_ptr<Orvessa::DuzeZeroduzOze::ComponentFXStack>& Effects() { return mEffects; }

    // Calls the slot `name`, made on first request, with `arguments`.
    template <typename Sig, typename... A>
    void Call(const std::string& name, const A&... arguments)
    {
        UI::SignalInfo info;
        ASSERT_TRUE(GetSlot(name, info)) << name;
        boost::any_cast<UI::SlotFunction<Sig>>(info.value)(arguments...);
    }

private:
    void Record(const char* what, const juce::MouseEvent& e)
    {
        mouse.push_back(std::string(what) + (e.position.isOrigin() && e.mods == juce::ModifierKeys() ? "" : "?"));
    }
};

using Text = void(const std::string&);

} // namespace

TEST(SmartComponentSlots, EveryBuiltInNameIsMadeWithItsListedKindBeforeTheBindingIsAsked)
{
    Target c("c");
    for (const auto& entry : UI::ComponentNames::kSlots)
    {
        UI::SignalInfo info;
        ASSERT_TRUE(c.GetSlot(std::string(entry.name), info)) << entry.name;
        EXPECT_EQ(info.kind, entry.kind) << entry.name;
    }

    // The effect slots exist only for the effects the component has, counted from 1.
    UI::SignalInfo info;
    EXPECT_FALSE(c.GetSlot("ActivateComponentFX_1", info));
    Target withEffect("e");
    EditorTest::Xml xml(R"(<c fx1="drop-shadow"/>)");
    UI::SShared shared;
    withEffect.Effects() = Orvessa::DuzeZeroduzOze::ComponentFXStack::ReadFromXml(withEffect, xml.Root(), nullptr,
                                                                                  shared);
    ASSERT_NE(withEffect.Effects(), nullptr);
    ASSERT_EQ(withEffect.Effects()->GetEffects().size(), 1u);
    EXPECT_FALSE(withEffect.GetSlot("ActivateComponentFX_0", info));
    EXPECT_FALSE(withEffect.GetSlot("ActivateComponentFX_2", info));
    withEffect.Call<void(int)>("ActivateComponentFX_1", 0);
    EXPECT_FALSE(withEffect.Effects()->GetEffects()[0]->IsOn());
    withEffect.Call<void(int)>("ActivateComponentFX_1", 1);
    EXPECT_TRUE(withEffect.Effects()->GetEffects()[0]->IsOn());
    withEffect.Effects().reset();
    withEffect.Call<void(int)>("ActivateComponentFX_1", 0); // the effect has gone: nothing happens
}

TEST(SmartComponentSlots, TextSlotsChangeTheTextAndSignalOnlyAChange)
{
    Target c("c");
    std::vector<std::string> journal;
    TestSupport::Watch(c, { "TextChanged", "TextChangedVoid" }, journal);

    c.Call<Text>("SetText", std::string("gain"));
    c.Call<Text>("SetText", std::string("gain"));
    c.Call<Text>("SetTextUpperCase", std::string("Gain 2x"));
    EXPECT_EQ(c.GetText(), "GAIN 2X");
    EXPECT_THAT(journal, ElementsAre("TextChanged(gain)", "TextChangedVoid", "TextChanged(GAIN 2X)", "TextChangedVoid"));
}

TEST(SmartComponentSlots, ColourSlotsParseHexArgbAndWriteTheirLayer)
{
    struct Row
    {
        const char* slot;
        const char* text;
        juce::uint32 argb;
    };
    const Row rows[] = {
        { "SetTextColor", "FF0000", 0x00FF0000 },           { "SetTextColor", "80FF0000", 0x80FF0000 },
        { "SetBackgroundColor", "0x80FF0000", 0x80FF0000 }, { "SetBorderColor", "  ff00ff00", 0xFF00FF00 },
        { "SetForegroundColor", "#FF0000", 0x00FFFFFF },    { "SetTextDisableColor", "FF123456zz", 0xFF123456 },
    };
    for (const Row& row : rows)
    {
        Target c("c");
        c.Call<Text>(row.slot, std::string(row.text));
        const std::string slot = row.slot;
        const juce::Colour written = slot == "SetTextColor"          ? c.GetTextColour()
                                     : slot == "SetBackgroundColor"  ? c.GetBackground().GetColour()
                                     : slot == "SetBorderColor"      ? c.GetBorder().GetColour()
                                     : slot == "SetForegroundColor"  ? c.GetForeground().GetColour()
                                                                     : c.GetDisableDrawable().GetTextColour();
        EXPECT_EQ(written.getARGB(), row.argb) << row.slot << " " << row.text;
    }

    Target c("c");
    c.Call<void(int)>("DisplayBorder", 1);
    EXPECT_TRUE(c.IsBorderEnabled());
    c.Call<void(int)>("DisplayBorder", 0);
    EXPECT_FALSE(c.IsBorderEnabled());
    c.Call<void(int)>("SetUnderlined", 2);
    EXPECT_TRUE(c.GetTextPart().GetUnderline());
    c.Call<void()>("UpdateOnColorChanged");
    EXPECT_EQ(c.colourUpdates, 1);
}

TEST(SmartComponentSlots, VisibilitySizeAndEnablementSlots)
{
    UI::SmartComponent parent("parent");
    Target& c = *new Target("c");
    parent.addAndMakeVisible(c);
    parent.AddChild(std::unique_ptr<UI::SmartComponent>(&c));
    c.setBounds(0, 0, 10, 10);

    c.Call<void()>("OpenOrCloseVoid");
    EXPECT_FALSE(c.isVisible());
    c.Call<void()>("OpenOrCloseVoid");
    EXPECT_TRUE(c.isVisible()) << "twice gives the first visibility back";
    c.Call<Text>("CloseComponent", std::string("ignored"));
    EXPECT_FALSE(c.isVisible());
    c.Call<void(int)>("OpenOrClose", 1);
    EXPECT_TRUE(c.isVisible());
    c.Call<void(int)>("CloseOrOpen", 1);
    EXPECT_FALSE(c.isVisible());
    c.Call<void()>("OpenComponentVoid");
    EXPECT_TRUE(c.isVisible());

    c.Call<void(int)>("SetWidth", 40);
    c.Call<void(int)>("SetHeight", 25);
    EXPECT_EQ(c.getBounds(), juce::Rectangle<int>(0, 0, 40, 25));

    std::vector<std::string> journal;
    TestSupport::Watch(c, { "EnablementChanged" }, journal);
    c.Call<void(int)>("SetDisabled", 1);
    c.Call<void()>("SetEnabledVoid");
    parent.setEnabled(false); // an ancestor's change reaches the child's signal
    parent.setEnabled(true);
    c.Call<void(int)>("SetEnabled", 0);
    EXPECT_THAT(journal, ElementsAre("EnablementChanged(0)", "EnablementChanged(1)", "EnablementChanged(0)",
                                     "EnablementChanged(1)", "EnablementChanged(0)"));

    c.Call<void(int)>("SetAlpha", 128);
    EXPECT_FLOAT_EQ(c.getAlpha(), 128.0f / 255.0f);
    for (const auto& [alpha, expected] : { std::pair { 0.5f, 128.0f }, std::pair { 1.7f, 255.0f },
                                           std::pair { -1.0f, 0.0f } })
    {
        parent.SetAlpha(true, alpha);
        EXPECT_FLOAT_EQ(c.getAlpha(), expected / 255.0f) << alpha << ": owned children follow";
    }
}

TEST(SmartComponentSlots, MouseInterceptionAndSimulatedEvents)
{
    struct Row
    {
        const char* slot;
        int value;
        bool self, children;
    };
    const Row rows[] = {
        { "SetInterceptMouseClick", 1, true, true },
        { "SetInterceptMouseClick", 0, false, false },
        { "SetInterceptMouseClickAllowClickOnChildren", 0, false, true },
        { "SetNotInterceptMouseClickAllowClickOnChildren", 0, true, true },
        { "SetNotInterceptMouseClickAllowClickOnChildren", 3, false, true },
    };
    for (const Row& row : rows)
    {
        Target c("c");
        c.Call<void(int)>("SetInterceptMouseClick", row.self ? 0 : 1); // start from the other state
        c.Call<void(int)>(row.slot, row.value);
        bool self = false, children = false;
        c.getInterceptsMouseClicks(self, children);
        EXPECT_EQ(self, row.self) << row.slot << " " << row.value;
        EXPECT_EQ(children, row.children) << row.slot << " " << row.value;
    }

    Target c("c");
    c.Call<void()>("SimulateMouseClick");
    c.Call<void()>("SimulateMouseDown");
    c.Call<void()>("SimulateMouseUp");
    c.Call<void(int)>("SimulateMouseHover", 1);
    EXPECT_TRUE(c.IsHovered());
    c.Call<void(int)>("SimulateMouseHover", 0);
    EXPECT_FALSE(c.IsHovered());
    EXPECT_THAT(c.mouse, ElementsAre("down", "up", "down", "up", "enter", "exit"))
        << "made-up events sit at the origin without modifiers";

    c.Call<void(int)>("TooltipDisplayOnlyParamName", 1);
    EXPECT_TRUE(c.TooltipOnlyParamName());
}

TEST(SmartComponentSlots, ImageSlotsKeepTheAttributesWhenAPathCannotBeResolved)
{
    Target c("c");
    const std::string image = EditorTest::ResourcePath("images/knob2.png");
    c.Call<Text>("SetBackgroundAndHoverImages", image);
    const std::string resolved = c.GetImageAttributeValue("bg-image");
    EXPECT_FALSE(resolved.empty());
    EXPECT_EQ(c.GetImageAttributeValue("bg-image-hover"), resolved);

    c.Call<Text>("SetBackgroundAndHoverImages", std::string("no/such/image.png"));
    EXPECT_EQ(c.GetImageAttributeValue("bg-image"), resolved);
    EXPECT_EQ(c.GetImageAttributeValue("bg-image-hover"), resolved);

    c.Call<Text>("SetBackgroundImageHover", std::string());
    EXPECT_EQ(c.GetImageAttributeValue("bg-image-hover"), "");
    EXPECT_EQ(c.GetImageAttributeValue("bg-image"), resolved);
    c.Call<Text>("SetBackgroundAndHoverImages", std::string());
    EXPECT_EQ(c.GetImageAttributeValue("bg-image"), "");

    c.Call<Text>("SetImage", std::string("no/such/image.png"));
    EXPECT_EQ(c.GetImageAttributeValue("image"), "");
    c.Call<Text>("SetImage", image);
    EXPECT_EQ(c.GetImageAttributeValue("image"), resolved);
}

} // namespace SmartComponentSlotsTest
