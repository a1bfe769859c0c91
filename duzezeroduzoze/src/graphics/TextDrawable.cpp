#include "duzezeroduzoze/src/graphics/TextDrawable.h"

#include "basictools/CException.h"
#include "duzezeroduzoze/src/OColour.h"
#include "duzezeroduzoze/src/OFont.h"
#include "duzezeroduzoze/src/Utils/XMLUtils.h"
#include "duzezeroduzoze/src/graphics/BlurredShadow.h"

#include <utf8cpp/utf8.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <set>

namespace Orvessa::DuzeZeroduzOze {

namespace {

const std::string kEmpty;

// Description texts are not checked for UTF-8 when read, and JUCE reads past the end of a
// broken sequence: invalid bytes become U+FFFD first.
juce::String ToJuceText(const std::string& text)
{
    if (utf8::is_valid(text.begin(), text.end()))
        return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
    std::string valid;
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid));
    return juce::String::fromUTF8(valid.data(), static_cast<int>(valid.size()));
}

std::string ApplyCase(std::string text, int mode)
{
    bool wordStart = true;
    for (char& c : text)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        const bool letter = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
        if (mode == 1 && letter)
            c = static_cast<char>(std::toupper(u));
        else if (mode == 2 && letter)
            c = static_cast<char>(std::tolower(u));
        else if (mode == 3)
        {
            if (std::isspace(u))
            {
                wordStart = true;
                continue;
            }
            if (letter)
                c = static_cast<char>(wordStart ? std::toupper(u) : std::tolower(u));
            wordStart = false;
        }
    }
    return text;
}

int CountLines(juce::GlyphArrangement& glyphs, const juce::Font& font)
{
    std::set<int> tops;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        tops.insert(static_cast<int>(glyphs.getGlyph(i).getBaselineY() - font.getAscent()));
    return static_cast<int>(tops.size());
}

// Cuts laid-out lines that run below the box and ends the last line that fits with "...",
// at the last word that leaves room for it.
void EndOverflowWithEllipsis(juce::GlyphArrangement& glyphs, const juce::Font& font, const juce::Rectangle<float>& box)
{
    const float limit = glyphs.getGlyph(0).getTop() + box.getHeight();
    int overflow = -1;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        if (glyphs.getGlyph(i).getBottom() > limit)
        {
            overflow = i;
            break;
        }
    if (overflow <= 0)
        return;
    const float threshold = box.getRight() - std::ceil(font.getStringWidthFloat("..."));
    int cut = -1;
    if (glyphs.getGlyph(overflow - 1).getRight() < threshold)
        cut = overflow - 1;
    else
        for (int j = overflow; j >= 1; --j)
        {
            const juce::PositionedGlyph& glyph = glyphs.getGlyph(j);
            if (glyph.isWhitespace() && glyph.getRight() < threshold)
            {
                cut = j - 1;
                break;
            }
        }
    if (cut <= 0)
        return;
    const juce::PositionedGlyph last = glyphs.getGlyph(cut);
    glyphs.removeRangeOfGlyphs(cut + 1, -1);
    glyphs.addLineOfText(font, "...", last.getRight(), last.getBaselineY());
}

} // namespace

const AttributesMap& TextDrawable::GetAttributesMap() const
{
    static const AttributesMap map = [] {
        using T = TextDrawable;
        const auto cast = [](const AttributesHolder& h) -> const T& { return AttributesMap::Cast<T>(h); };
        const auto edit = [](AttributesHolder& h) -> T& { return AttributesMap::Cast<T>(h); };
        // A mode entry reads true when the nearest mode is `mode` and writes `mode` or 0.
        const auto modeEntry = [&](AttributesMap& m, const char* name, std::optional<int> T::*member, int mode) {
            m.DefAccessors(name,
                           [member, mode](const AttributesHolder& h) -> AttributeValue {
                               return NearestOr(&AttributesMap::Cast<T>(h), member, 0) == mode;
                           },
                           [member, mode](AttributesHolder& h, const AttributeValue& v) {
                               T& t = AttributesMap::Cast<T>(h);
                               t.SetProperty(t.*member, v.ToBool() ? mode : 0);
                           },
                           false);
        };
        AttributesMap m("text-drawable");
        m.DefAccessors("text", [cast](const AttributesHolder& h) -> AttributeValue { return AttributeValue::Reference(cast(h).GetText()); },
                       [edit](AttributesHolder& h, const AttributeValue& v) { edit(h).SetText(v.ToString()); }, std::string());
        DefInherited(m, "text-ellipsize", &T::mEllipsize, false, false);
        m.DefAccessors("text-font", [cast](const AttributesHolder& h) -> AttributeValue { return cast(h).GetFontName(); },
                       [edit](AttributesHolder& h, const AttributeValue& v) {
                           edit(h).SetFont(OFont::GetInstance()->GetFont(v.ToString()));
                       },
                       std::string("<Sans-Serif>"));
        m.DefAccessors("text-fontsize", [cast](const AttributesHolder& h) -> AttributeValue { return cast(h).GetFontSize(); },
                       [edit](AttributesHolder& h, const AttributeValue& v) { edit(h).SetFontSize(v.ToFloat()); }, 14.0);
        DefInherited(m, "text-color", &T::mColour, juce::Colour(0x00000000u), juce::Colour(0x00FFFFFFu));
        DefInherited(m, "text-justify", &T::mJustification, 36, 36, AttributesMap::WrapParser(&T::GetJustificationFromAttribute));
        DefInherited(m, "text-rotate", &T::mRotation, 0.0f, 0.0);
        DefInherited(m, "text-rotate-style", &T::mRotationStyle, Rotation::Center, 0u);
        modeEntry(m, "text-multiline", &T::mLayoutMode, 1);
        modeEntry(m, "text-fitted", &T::mLayoutMode, 2);
        DefInherited(m, "text-fitted-max-lines", &T::mFittedMaxLines, 1000, 1000);
        DefInherited(m, "text-fitted-max-amount", &T::mFittedMaxAmount, 0.0f, 0.0);
        DefInherited(m, "text-auto-reduce-fontsize", &T::mAutoReduceFontSize, false, false);
        modeEntry(m, "text-uppercase", &T::mCaseMode, 1);
        modeEntry(m, "text-lowercase", &T::mCaseMode, 2);
        modeEntry(m, "text-titlecase", &T::mCaseMode, 3);
        DefInherited(m, "text-char-spacing", &T::mCharSpacing, 0.0f, 0.0);
        DefInherited(m, "text-glow", &T::mGlow, false, false);
        DefInherited(m, "text-underline", &T::mUnderline, false, false);
        DefInherited(m, "text-flip-horizontally", &T::mFlipHorizontally, false, false);
        return m;
    }();
    return map;
}

std::string TextDrawable::GetFontName() const
{
    const juce::Font font = NearestOr(this, &TextDrawable::mFont, juce::Font(14.0f));
    return OFont::GetInstance()->GetRequestedName(font.getTypefaceName().toStdString());
}

int TextDrawable::GetJustificationFromAttribute(const std::string& value, const std::string& drawableName)
{
    const char* begin = value.c_str();
    char* end = nullptr;
    const long number = std::strtol(begin, &end, 0);
    if (number != 0)
        return static_cast<int>(number);
    if (end != begin)
        return 0;
    const std::string quoted = "\"" + value + "\".";
    if (value.empty() || value.size() > 2)
        ORV_THROW("Bad justification type for drawable " + drawableName + ": " + quoted);
    int flags = 0;
    int horizontal = 0;
    int vertical = 0;
    for (const char c : value)
    {
        switch (std::tolower(static_cast<unsigned char>(c)))
        {
        case 'l': flags |= 1; ++horizontal; break;
        case 'r': flags |= 2; ++horizontal; break;
        case 'j': flags |= 64; ++horizontal; break;
        case 't': flags |= 8; ++vertical; break;
        case 'b': flags |= 16; ++vertical; break;
        case 'c': break;
        default:
            ORV_THROW(std::string("Unknown justification flag '") + c + "' for drawable " + drawableName + ": " + quoted);
        }
    }
    if (horizontal > 1)
        ORV_THROW("2 horizontal flags in justification type for drawable " + drawableName + ": " + quoted);
    if (vertical > 1)
        ORV_THROW("2 vertical flags in justification type for drawable " + drawableName + ": " + quoted);
    if (horizontal == 0)
        flags |= 4;
    if (vertical == 0)
        flags |= 32;
    return flags;
}

void TextDrawable::SetAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared,
                                 const std::string& prefix, bool readBounds)
{
    const PrefixedAttributes read(node, style, shared, prefix);
    const auto find = [&](const char* key) { return read.Find(key); };
    const auto text = [&](const XmlAttribute* a) { return shared.Substitute({ a->value(), a->value_size() }); };
    const auto boolean = [&](const char* key) { return read.Bool(key); };
    const auto number = [&](const char* key) { return read.Number(key); };
    const XmlAttribute* a = find("text");
    mText = a != nullptr ? std::optional(text(a)) : std::nullopt;
    mEllipsize = boolean("text-ellipsize");
    if ((a = find("text-font")) != nullptr && a->value_size() > 0)
        mFont = OFont::GetInstance()->GetFont(text(a));
    mFontSize = number("text-fontsize");
    a = find("text-color");
    mColour = a != nullptr ? std::optional(OColour::GetColourFromAttribute(a, shared)) : std::nullopt;
    if ((a = find("text-justify")) != nullptr && a->value_size() > 0)
        mJustification = GetJustificationFromAttribute(text(a), "");
    if (const auto degrees = number("text-rotate"))
        mRotation = *degrees * 0.017453294f;
    else
        mRotation.reset();
    if ((a = find("text-rotate-style")) != nullptr && a->value_size() > 0)
    {
        const std::string value = text(a);
        if (value == "left")
            mRotationStyle = Rotation::Left;
        else if (value == "center")
            mRotationStyle = Rotation::Center;
        else
            throw CException("[TextDrawable] Invalid rotation type attribute: " + value, "InitFromXML", 804);
    }
    const auto multiline = boolean("text-multiline");
    const auto fitted = boolean("text-fitted");
    if (multiline.value_or(false) && fitted.value_or(false))
        throw CException("[TextDrawable] Attributes text-multiline and text-fitted are exclusive.", "InitFromXML", 814);
    if (multiline || fitted)
        mLayoutMode = multiline.value_or(false) ? 1 : fitted.value_or(false) ? 2 : 0;
    if ((a = find("text-fitted-max-lines")) != nullptr)
    {
        const double lines = ArithmeticExpression::Evaluate({ a->value(), a->value_size() }, shared.mNumberConstants);
        mFittedMaxLines = static_cast<int>(std::max(-2147483648.0, std::min(2147483647.0, lines)));
    }
    else
        mFittedMaxLines.reset();
    mFittedMaxAmount = number("text-fitted-max-amount");
    mAutoReduceFontSize = boolean("text-auto-reduce-fontsize");
    const std::optional<bool> cases[] = { boolean("text-uppercase"), boolean("text-lowercase"), boolean("text-titlecase") };
    int present = 0;
    int chosen = 0;
    for (int i = 0; i < 3; ++i)
    {
        present += cases[i].has_value() ? 1 : 0;
        if (cases[i].value_or(false))
        {
            if (chosen != 0)
                throw CException("[TextDrawable] Attributes text-uppercase and text-lowercase and text-titlecase are exclusive.",
                                 "InitFromXML", 844);
            chosen = i + 1;
        }
    }
    if (present > 0)
        mCaseMode = chosen;
    mCharSpacing = number("text-char-spacing");
    mGlow = boolean("text-glow");
    mUnderline = boolean("text-underline");
    mFlipHorizontally = boolean("text-flip-horizontally");
    if (readBounds)
        ReadBounds(node, style, shared, prefix + "text-");
}

const std::string& TextDrawable::GetText() const
{
    const auto* value = Nearest(this, &TextDrawable::mText);
    return value != nullptr ? **value : kEmpty;
}

std::string TextDrawable::GetDisplayText() const
{
    return ApplyCase(GetText(), GetCaseMode());
}

float TextDrawable::GetFontSize() const
{
    const TextDrawable* holder = Holder(this, &TextDrawable::mFontSize);
    if (holder != nullptr)
        return GeometryValue(static_cast<double>(*holder->mFontSize) * holder->GetScaleFactor());
    const TextDrawable* last = this;
    while (last->GetParent() != nullptr)
        last = last->GetParent();
    return 14.0f * (last->mContext != nullptr ? last->mContext->mDisplayScale : 1.0f);
}

juce::Font TextDrawable::GetFont() const
{
    juce::Font font = NearestOr(this, &TextDrawable::mFont, juce::Font(14.0f));
    font.setHeight(GetFontSize());
    const float spacing = NearestOr(this, &TextDrawable::mCharSpacing, 0.0f);
    if (spacing != 0.0f)
        font.setExtraKerningFactor(spacing);
    if (NearestOr(this, &TextDrawable::mUnderline, false))
        font.setUnderline(true);
    return font;
}

void TextDrawable::ArrangeText(juce::GlyphArrangement& glyphs, const std::string& original, bool allowEllipsis) const
{
    juce::Font font = GetFont();
    const juce::Rectangle<float> box = GetEffectiveBounds();
    const juce::Justification justification(GetJustification());
    const bool ellipsis = NearestOr(this, &TextDrawable::mEllipsize, false) && allowEllipsis;
    const juce::String text = ToJuceText(ApplyCase(original, GetCaseMode()));
    switch (GetLayoutMode())
    {
    case 0:
        if (NearestOr(this, &TextDrawable::mAutoReduceFontSize, false))
        {
            const float width = font.getStringWidthFloat(text);
            if (width > box.getWidth() && width > 0.0f)
                font.setHeight(font.getHeight() * box.getWidth() / width);
        }
        glyphs.addCurtailedLineOfText(font, text, 0.0f, 0.0f, box.getWidth(), ellipsis);
        glyphs.justifyGlyphs(0, glyphs.getNumGlyphs(), box.getX(), box.getY(), box.getWidth(), box.getHeight(), justification);
        break;
    case 1:
    {
        glyphs.addJustifiedText(font, text, box.getX(), 0.0f, box.getWidth(), justification);
        if (ellipsis && glyphs.getNumGlyphs() > 0)
            EndOverflowWithEllipsis(glyphs, font, box);
        const juce::Rectangle<float> bounds = glyphs.getBoundingBox(0, -1, true);
        float shift = box.getY() - bounds.getY();
        if (justification.testFlags(juce::Justification::bottom))
            shift += box.getHeight() - bounds.getHeight();
        else if (justification.testFlags(juce::Justification::verticallyCentred))
            shift += (box.getHeight() - bounds.getHeight()) / 2.0f;
        if (shift != 0.0f)
            glyphs.moveRangeOfGlyphs(0, -1, 0.0f, shift);
        break;
    }
    case 2:
    {
        const int maxLines = NearestOr(this, &TextDrawable::mFittedMaxLines, 1000);
        const float amount = NearestOr(this, &TextDrawable::mFittedMaxAmount, 0.0f);
        const auto linesAt = [&](float height) {
            glyphs.clear();
            juce::Font sized = font;
            sized.setHeight(height);
            glyphs.addFittedText(sized, text, box.getX(), box.getY(), box.getWidth(), box.getHeight(), justification,
                                 std::max(1, maxLines), amount);
            return CountLines(glyphs, sized);
        };
        // The largest height, in steps of 0.1 down from the font's, that fits the line count;
        // found by bisection so that a huge size costs a few layouts, not one per step.
        const float start = font.getHeight();
        if (start > 8.0f && linesAt(start) > maxLines)
        {
            int fits = static_cast<int>((start - 8.0f) / 0.1f) + 1;
            int fails = 0;
            if (linesAt(start - fits * 0.1f) <= maxLines)
            {
                while (fits - fails > 1)
                {
                    const int middle = fails + (fits - fails) / 2;
                    if (linesAt(start - middle * 0.1f) <= maxLines)
                        fits = middle;
                    else
                        fails = middle;
                }
            }
            linesAt(start - fits * 0.1f);
        }
        break;
    }
    default:
        break;
    }
}

juce::Rectangle<float> TextDrawable::GetTextBounds(const std::string& text, bool allowEllipsis) const
{
    if (text.empty())
        return {};
    juce::GlyphArrangement glyphs;
    ArrangeText(glyphs, text, allowEllipsis);
    return glyphs.getBoundingBox(0, -1, true);
}

bool TextDrawable::IsInvisible() const
{
    return GetText().empty() || !(GetFontSize() > 0.0f) || GetColour().getAlpha() == 0;
}

void TextDrawable::Draw(juce::Graphics& g)
{
    if (IsInvisible())
        return;
    juce::Graphics::ScopedSaveState state(g);
    const juce::Rectangle<float> r = GetEffectiveBounds();
    const float angle = GetRotation();
    if (angle != 0.0f)
    {
        const bool left = NearestOr(this, &TextDrawable::mRotationStyle, Rotation::Center) == Rotation::Left;
        const juce::Point<float> pivot = left ? r.getPosition() : r.getCentre();
        g.addTransform(juce::AffineTransform::rotation(angle, pivot.x, pivot.y));
    }
    if (NearestOr(this, &TextDrawable::mFlipHorizontally, false))
        g.addTransform(juce::AffineTransform(-1.0f, 0.0f, r.getWidth(), 0.0f, 1.0f, 0.0f));
    juce::GlyphArrangement glyphs;
    ArrangeText(glyphs, GetText(), true);
    const juce::Colour colour = GetColour();
    if (GetGlow())
    {
        juce::Path outline;
        glyphs.createPath(outline);
        ShadowParams glow;
        glow.colour = colour.withAlpha(static_cast<juce::uint8>(std::min(255.0, std::nearbyint(colour.getAlpha() * 0.1))));
        glow.radius = static_cast<int>(std::clamp(r.getHeight(), 0.0f, 1.0e9f)) / 2;
        RenderBlurredShadow(glow, g, outline, false);
    }
    g.setColour(colour);
    glyphs.draw(g);
}

} // namespace Orvessa::DuzeZeroduzOze
