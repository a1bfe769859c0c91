#include "duzezeroduzoze/src/BaseLookAndFeel.h"
#include "duzezeroduzoze/src/OColour.h"
#include "duzezeroduzoze/src/OLookAndFeel.h"

#include "tests/duzezeroduzoze/support/GuiTestEnvironment.h"
#include "tests/support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

using namespace Orvessa::DuzeZeroduzOze;
using EditorTest::Pixel;
using EditorTest::Thrown;
using EditorTest::WithoutLocation;
using EditorTest::Xml;

namespace {

// A software renderer that records the alpha of every plain colour it is given.
class AlphaRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit AlphaRecorder(const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer(image) {}
    void setFill(const juce::FillType& fill) override
    {
        if (fill.isColour())
            alphas.push_back(fill.colour.getAlpha());
        juce::LowLevelGraphicsSoftwareRenderer::setFill(fill);
    }
    std::vector<int> alphas;
};

juce::Image Transparent(int w, int h)
{
    return juce::Image(juce::Image::ARGB, w, h, true);
}

} // namespace

TEST(LookAndFeel, DefaultsAndInheritance)
{
    BaseLookAndFeel look("test");
    const std::pair<const char*, float> defaults[] = {
        { "combo-roundedcorner", 5 },   { "combo-two-triangles", 0 }, { "combo-txt-padding", 2 },
        { "scrollbar-roundedcorner", 0 }, { "scrollbar-thumbindent", 2 }, { "popupmenu-item-height", 32 },
        { "popupmenu-rounded-corner-size", 0 },
    };
    for (const auto& [key, value] : defaults)
        EXPECT_EQ(look.GetConstant(key), value) << key;
    EXPECT_EQ(look.GetString("popupmenu-tick-icon"), "");
    EXPECT_EQ(look.findColour(juce::PopupMenu::backgroundColourId).getARGB(), 0xFF2E3033u);
    EXPECT_EQ(look.findColour(juce::TooltipWindow::backgroundColourId).getARGB(), 0xFF103D6Au);

    juce::LookAndFeel_V4 v4;
    const BaseLookAndFeel fromV4("copy", v4);
    EXPECT_EQ(fromV4.findColour(juce::TextEditor::backgroundColourId), v4.findColour(juce::TextEditor::backgroundColourId));
    EXPECT_EQ(fromV4.GetConstant("combo-roundedcorner"), 5.0f);

    DeclarativeUI::SShared shared;
    const Xml xml(R"(<lookandfeel><constants name="combo-roundedcorner" value="8px"/></lookandfeel>)");
    look.InitFromXML(xml.Root(), shared);
    const BaseLookAndFeel fromOurs("copy", look);
    EXPECT_EQ(fromOurs.GetConstant("combo-roundedcorner"), 8.0f);
}

TEST(LookAndFeel, GlowAlphasAndMenuFontScale)
{
    BaseLookAndFeel look("test");
    juce::Image image = Transparent(40, 40);
    AlphaRecorder recorder(image);
    juce::Graphics g(recorder);
    juce::Path path;
    path.addLineSegment({ 5, 5, 35, 35 }, 1.0f);
    look.DrawPathGlow(g, path, juce::Colours::white, 10.0f);
    EXPECT_THAT(recorder.alphas, testing::ElementsAre(5, 10, 15, 26));

    const float base = look.GetPopupMenuBaseFont().getHeight();
    look.SetPopupMenuFontScale(2.0f);
    EXPECT_FLOAT_EQ(look.getPopupMenuFont().getHeight(), 2.0f * base);
    look.SetPopupMenuFontScale(1e9f);
    EXPECT_FLOAT_EQ(look.getPopupMenuFont().getHeight(), 10000.0f);
}

TEST(LookAndFeel, ComboSeparatorAndBubbleGeometry)
{
    BaseLookAndFeel look("test");
    look.setColour(juce::ComboBox::backgroundColourId, juce::Colour(0xFF050505));
    look.setColour(juce::ComboBox::arrowColourId, juce::Colour(0xFFFFFFFF));
    juce::ComboBox box;
    box.setLookAndFeel(&look);
    box.setSize(100, 24);
    const juce::Image combo = box.createComponentSnapshot(box.getLocalBounds(), true, 1.0f);
    EXPECT_EQ(Pixel(combo, 1, 12), 0u);
    EXPECT_EQ(Pixel(combo, 3, 12), 0xFF050505u);
    EXPECT_EQ(Pixel(combo, 96, 12), 0xFF050505u);
    EXPECT_EQ(Pixel(combo, 98, 12), 0u);
    EXPECT_EQ(Pixel(combo, 50, 1), 0u);
    EXPECT_EQ(Pixel(combo, 50, 21), 0xFF050505u);
    EXPECT_EQ(Pixel(combo, 50, 22), 0u);
    // One down triangle from x 7.2 to 16.8, y 13.2 to 18.
    EXPECT_EQ(Pixel(combo, 12, 15), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(combo, 6, 15), 0xFF050505u);
    EXPECT_EQ(Pixel(combo, 17, 15), 0xFF050505u);
    EXPECT_EQ(Pixel(combo, 12, 10), 0xFF050505u);
    box.setLookAndFeel(nullptr);

    juce::Image item = Transparent(200, 10);
    {
        juce::Graphics g(item);
        look.drawPopupMenuItem(g, { 0, 0, 200, 10 }, true, true, false, false, false, "", "", nullptr, nullptr);
    }
    const juce::uint32 separator = look.findColour(BaseLookAndFeel::PopupMenuSeparatorColourId).getARGB();
    EXPECT_EQ(Pixel(item, 20, 5), separator);
    EXPECT_EQ(Pixel(item, 179, 5), separator);
    EXPECT_EQ(Pixel(item, 19, 5), 0u);
    EXPECT_EQ(Pixel(item, 180, 5), 0u);
    EXPECT_EQ(Pixel(item, 50, 4), 0u);
    EXPECT_EQ(Pixel(item, 50, 6), 0u);

    juce::Image bubble = Transparent(120, 80);
    {
        juce::Graphics g(bubble);
        struct Bubble : juce::BubbleComponent
        {
            void getContentSize(int& w, int& h) override { w = h = 10; }
            void paintContent(juce::Graphics&, int, int) override {}
        } component;
        look.drawBubble(g, component, { 60.0f, 75.0f }, { 10.0f, 10.0f, 100.0f, 40.0f });
    }
    EXPECT_EQ(Pixel(bubble, 60, 30), 0xFFFFFFFFu);
    int closest = 255;
    for (int x = 9; x <= 14; ++x)
    {
        const juce::Colour c = bubble.getPixelAt(x, 30);
        if (c.getAlpha() == 255 && c.getRed() == c.getGreen())
            closest = std::min(closest, std::abs(c.getRed() - 0x96));
    }
    EXPECT_LE(closest, 40);
}

TEST(LookAndFeel, DescriptionElementsAndTheirErrors)
{
    TestSupport::LogCapture log;
    DeclarativeUI::SShared shared;
    shared.SetSyntaxVersion(2);
    BaseLookAndFeel look("private");
    const Xml xml(R"(<r>
        <lookandfeel><constants name="combo-roundedcorner" value="8"/><user_togglebutton/>
          <string name="popupmenu-tick-icon" value="x"/><colour name="scrollbar-thumb" value="#00FF00"/></lookandfeel>
        <lookandfeel><constants name="combo-roundedcorner" value="abc"/></lookandfeel>
        <lookandfeel><constants name="combo-corner" value="1"/></lookandfeel>
        <lookandfeel><string name="nope" value="1"/></lookandfeel>
        <lookandfeel><colour name="window-bg" value="#000000"/></lookandfeel>
        <lookandfeel><colour value="#000000"/></lookandfeel>
        <lookandfeel><button/></lookandfeel>
        <lookandfeel><xmlfile filename="missing-look.xml"/></lookandfeel></r>)");
    const Orvessa::XmlNode* node = xml.Root()->first_node("lookandfeel");
    EXPECT_TRUE(look.InitFromXML(node, shared));
    EXPECT_EQ(look.GetConstant("combo-roundedcorner"), 8.0f);
    EXPECT_FALSE(look.UsesDefaultToggleButton());
    EXPECT_EQ(look.GetString("popupmenu-tick-icon"), "x");
    EXPECT_EQ(look.findColour(juce::ScrollBar::thumbColourId).getARGB(), 0xFF00FF00u);
    node = node->next_sibling("lookandfeel");
    look.InitFromXML(node, shared);
    EXPECT_EQ(look.GetConstant("combo-roundedcorner"), 0.0f);
    const char* messages[] = {
        "Attribute combo-corner not initialized on lookandfeel CTOR",
        "Attribute nope not initialized on lookandfeel <string>",
        "Colour window-bg is not a part of the colors available for look'n'feel customization.",
        "Attribute (name) required not defined",
        "[XML] Invalid Node in LookAndFeel: button",
    };
    for (const char* message : messages)
    {
        node = node->next_sibling("lookandfeel");
        EXPECT_EQ(WithoutLocation(Thrown([&] { look.InitFromXML(node, shared); })), message);
    }
    node = node->next_sibling("lookandfeel");
    EXPECT_TRUE(look.InitFromXML(node, shared));

    // A file that includes itself is a description error, not an endless recursion.
    const juce::File file = juce::File(EditorTest::ResourcesFolder()).getChildFile("self-look.xml");
    ASSERT_TRUE(file.replaceWithText(
        R"(<rootnode><lookandfeel><xmlfile filename="self-look.xml"/></lookandfeel></rootnode>)"));
    const Xml include(R"(<lookandfeel><xmlfile filename="self-look.xml"/></lookandfeel>)");
    EXPECT_THAT(Thrown([&] { look.InitFromXML(include.Root(), shared); }), testing::HasSubstr("includes itself"));
    file.deleteFile();
}

TEST(LookAndFeel, SingletonWritesTheNamedColourTable)
{
    TestSupport::LogCapture log;
    DeclarativeUI::SShared shared;
    OLookAndFeel::DestroyInstance();
    OLookAndFeel& look = *OLookAndFeel::GetInstance();
    const Xml xml(R"(<r><lookandfeel><colour name="scrollbar-thumb" value="#00FF00"/><colour name="window-bg" value="#010203"/></lookandfeel>
                    <lookandfeel><colour name="no-such" value="#000000"/></lookandfeel></r>)");
    look.InitFromXML(xml.Root()->first_node("lookandfeel"), shared);
    EXPECT_EQ(OColour::GetInstance()->GetColour("window-bg").getARGB(), 0xFF010203u);
    EXPECT_EQ(look.findColour(juce::ScrollBar::thumbColourId).getARGB(), 0xFF00FF00u);
    EXPECT_EQ(WithoutLocation(Thrown([&] { look.InitFromXML(xml.Root()->first_node("lookandfeel")->next_sibling(), shared); })),
              "Colour no-such not defined.");
    OLookAndFeel::DestroyInstance();
    EXPECT_FALSE(OColour::IsCreated());
}
