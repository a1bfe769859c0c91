#include "duzezeroduzoze/src/graphics/TextDrawable.h"

#include "tests/duzezeroduzoze/support/GuiTestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

using namespace Orvessa::DuzeZeroduzOze;
using EditorTest::Pixel;
using EditorTest::Xml;

namespace {

class TextAnnouncements : public IDrawable::RepaintHandler
{
public:
    void RepaintDrawable(IDrawable&) override { ++count; }
    int count = 0;
};

// A software renderer that records the plain colours and the images it is given.
class TextRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit TextRecorder(const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer(image) {}
    void setFill(const juce::FillType& fill) override
    {
        if (fill.isColour())
            colours.push_back(fill.colour);
        juce::LowLevelGraphicsSoftwareRenderer::setFill(fill);
    }
    void clipToImageAlpha(const juce::Image& image, const juce::AffineTransform& t) override
    {
        imageWidths.push_back(image.getWidth());
        juce::LowLevelGraphicsSoftwareRenderer::clipToImageAlpha(image, t);
    }
    std::vector<juce::Colour> colours;
    std::vector<int> imageWidths;
};

TextDrawable Read(const std::string& attributes, juce::Rectangle<float> area)
{
    DeclarativeUI::SShared shared;
    const Xml xml("<e " + attributes + "/>");
    TextDrawable text;
    text.SetArea(area);
    text.SetAttributes(xml.Root(), nullptr, shared, "", false);
    return text;
}

int Lines(juce::GlyphArrangement& glyphs)
{
    std::set<float> baselines;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        baselines.insert(glyphs.getGlyph(i).getBaselineY());
    return static_cast<int>(baselines.size());
}

} // namespace

TEST(TextDrawable, TableEntriesReadTheChainAndWriteTheLayer)
{
    TextDrawable parent, text;
    text.SetParent(&parent);
    const AttributesMap& map = text.GetAttributesMap();
    EXPECT_EQ(map.GetTag(), "text-drawable");
    EXPECT_EQ(map.GetEntries().size(), 20u);
    const auto get = [&](const char* name) { return map.GetAttribute(name).getter(text); };
    const auto set = [&](const char* name, AttributeValue v) { map.GetAttribute(name).setter(text, v); };

    const TextDrawable rotated = Read("text-rotate=\"90\"", {});
    EXPECT_FLOAT_EQ(rotated.GetRotation(), 1.5707964f);
    EXPECT_FLOAT_EQ(map.GetAttribute("text-rotate").getter(rotated).ToFloat(), 1.5707964f);
    set("text-rotate", 90.0);
    EXPECT_EQ(text.GetRotation(), 90.0f);

    map.GetAttribute("text-fitted").setter(parent, true);
    EXPECT_TRUE(get("text-fitted").ToBool());
    EXPECT_FALSE(get("text-multiline").ToBool());
    set("text-multiline", false);
    EXPECT_EQ(text.GetLayoutMode(), 0);
    EXPECT_EQ(parent.GetLayoutMode(), 2);

    EXPECT_EQ(get("text-color").ToColour(), juce::Colour(0x00000000u));
    EXPECT_EQ(map.GetAttribute("text-color").defaultValue.ToColour(), juce::Colour(0x00FFFFFFu));
    EXPECT_EQ(get("text-rotate-style").ToUnsigned(), 0u);
    EXPECT_EQ(map.GetAttribute("text-justify").parser("tl", "text-justify").ToInt(), 9);
    EXPECT_EQ(EditorTest::WithoutLocation(EditorTest::Thrown([&] { map.GetAttribute("text-justify").parser("lr", "text-justify"); })),
              "2 horizontal flags in justification type for drawable text-justify: \"lr\".");
}

TEST(TextDrawable, RewritingAnyValueAnnouncesNothing)
{
    TextDrawable text;
    TextAnnouncements announcements;
    text.SetRepaintHandler(&announcements);
    const AttributesMap& map = text.GetAttributesMap();
    for (const auto& [name, entry] : map.GetEntries())
        entry.setter(text, entry.getter(text));
    EXPECT_GT(announcements.count, 0);
    announcements.count = 0;
    for (const auto& [name, entry] : map.GetEntries())
        entry.setter(text, entry.getter(text));
    EXPECT_EQ(announcements.count, 0);
}

TEST(TextDrawable, GlowIsATenthOfTheTextAlphaAndHalfTheHeight)
{
    TextDrawable text = Read("text=\"Glow\" text-color=\"#FFFFFFFF\" text-glow=\"1\" text-fontsize=\"20\"", { 0, 0, 200, 30 });
    juce::Image image(juce::Image::ARGB, 400, 200, true);
    TextRecorder recorder(image);
    {
        juce::Graphics g(recorder);
        g.addTransform(juce::AffineTransform::translation(100, 80));
        text.Draw(g);
    }
    ASSERT_GE(recorder.colours.size(), 2u);
    EXPECT_EQ(recorder.colours.front(), juce::Colour(0x1AFFFFFFu)); // alpha 25.5 rounds to even: 26
    EXPECT_EQ(recorder.colours.back(), juce::Colour(0xFFFFFFFFu));
    // The mask reaches the radius plus one beyond the glyphs on each side: radius 30 / 2 = 15.
    // (Its width is what the renderer is handed as the alpha mask of the glow colour.)
    juce::GlyphArrangement glyphs;
    text.ArrangeText(glyphs, "Glow", true);
    juce::Path outline;
    glyphs.createPath(outline);
    ASSERT_EQ(recorder.imageWidths.size(), 1u);
    EXPECT_EQ(recorder.imageWidths[0], outline.getBounds().getSmallestIntegerContainer().getWidth() + 2 * 16);

    TextDrawable invisible = Read("text=\"Glow\" text-color=\"#00FFFFFF\" text-glow=\"1\"", { 0, 0, 200, 30 });
    TextRecorder nothing(image);
    {
        juce::Graphics g(nothing);
        invisible.Draw(g);
    }
    EXPECT_TRUE(nothing.colours.empty());
    EXPECT_TRUE(nothing.imageWidths.empty());
}

TEST(TextDrawable, MirroringMapsXToWidthMinusX)
{
    const std::string attributes = "text=\"I\" text-color=\"#FFFFFFFF\" text-justify=\"l\" text-fontsize=\"20\"";
    TextDrawable plain = Read(attributes, { 0, 0, 100, 30 });
    TextDrawable flipped = Read(attributes + " text-flip-horizontally=\"1\"", { 0, 0, 100, 30 });
    const auto columns = [](TextDrawable& text) {
        juce::Image image(juce::Image::ARGB, 100, 30, true);
        {
            juce::Graphics g(image);
            text.Draw(g);
        }
        std::pair<int, int> lit { 100, -1 };
        for (int x = 0; x < 100; ++x)
            for (int y = 0; y < 30; ++y)
                if (image.getPixelAt(x, y).getAlpha() > 64)
                {
                    lit.first = std::min(lit.first, x);
                    lit.second = std::max(lit.second, x);
                }
        return lit;
    };
    const auto a = columns(plain);
    const auto b = columns(flipped);
    ASSERT_GE(a.second, 0);
    EXPECT_EQ(b.first, 99 - a.second);
    EXPECT_EQ(b.second, 99 - a.first);
}

TEST(TextDrawable, SeveralLinesEndWithAnEllipsisAtAWord)
{
    const juce::Font font = Read("", {}).GetFont();
    const float lineHeight = font.getHeight();
    // Four lines of text in a box with room for two.
    TextDrawable text = Read("text=\"alpha beta gamma delta epsilon zeta eta theta\" text-multiline=\"1\" "
                             "text-ellipsize=\"1\" text-justify=\"tl\"",
                             { 0, 0, 100, 2.2f * lineHeight });
    juce::GlyphArrangement glyphs;
    text.ArrangeText(glyphs, text.GetText(), true);
    ASSERT_GE(glyphs.getNumGlyphs(), 4);
    EXPECT_EQ(Lines(glyphs), 2);
    const int n = glyphs.getNumGlyphs();
    for (int i = n - 3; i < n; ++i)
        EXPECT_EQ(glyphs.getGlyph(i).getCharacter(), '.');
    EXPECT_NE(glyphs.getGlyph(n - 4).getCharacter(), '.');
    EXPECT_LE(glyphs.getGlyph(n - 1).getRight(), 100.0f);

    // Without the ellipsis flag the four lines stay.
    juce::GlyphArrangement all;
    text.ArrangeText(all, text.GetText(), false);
    EXPECT_GT(Lines(all), 2);

    // Fitted into one line: the font shrinks until the text fits it or reaches 8.
    TextDrawable fitted = Read("text=\"alpha beta gamma delta\" text-fitted=\"1\" text-fitted-max-lines=\"1\"",
                               { 0, 0, 100, 40 });
    juce::GlyphArrangement one;
    fitted.ArrangeText(one, fitted.GetText(), true);
    EXPECT_EQ(Lines(one), 1);
}

TEST(TextDrawable, BrokenUtf8IsArrangedWithReplacementCharacters)
{
    // A lead byte with nothing after it once made the arrangement read past the text.
    for (const std::string& broken : { std::string("ab\xF0"), std::string("\xC3"), std::string("a\xE2\x82 b\xFF") })
    {
        SCOPED_TRACE(broken);
        TextDrawable text = Read("text-multiline=\"1\"", { 0, 0, 100, 40 });
        text.SetText(broken);
        juce::GlyphArrangement glyphs;
        text.ArrangeText(glyphs, text.GetText(), false);
        bool replaced = false;
        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
            replaced = replaced || glyphs.getGlyph(i).getCharacter() == 0xFFFD;
        EXPECT_TRUE(replaced);
        EXPECT_GT(text.GetTextBounds(broken, false).getHeight(), 0.0f);
    }
}
