#pragma once
// The text layer of a drawable: the text and its inherited style (font, size, colour,
// justification, case, layout mode, rotation, mirroring) and its arrangement in the rectangle.

#include "duzezeroduzoze/src/graphics/IDrawable.h"

namespace Orvessa::DuzeZeroduzOze {

class TextDrawable : public IDrawable
{
public:
    enum class Rotation : uint32_t
    {
        Center = 0,
        Left = 1,
    };

    using IDrawable::IDrawable;

    const AttributesMap& GetAttributesMap() const override;
    void Draw(juce::Graphics& g) override;
    void SetAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared, const std::string& prefix,
                       bool readBounds) override;
    TextDrawable* GetParent() const override { return static_cast<TextDrawable*>(mParent); }

    static int GetJustificationFromAttribute(const std::string& value, const std::string& drawableName);

    juce::Font GetFont() const;
    float GetFontSize() const;
    const std::string& GetText() const;
    std::string GetDisplayText() const;
    void ArrangeText(juce::GlyphArrangement& glyphs, const std::string& text, bool allowEllipsis) const;
    juce::Rectangle<float> GetTextBounds(const std::string& text, bool allowEllipsis) const;
    bool IsInvisible() const;

    void SetText(std::string_view text) { SetProperty(mText, std::string(text)); }
    juce::Colour GetColour() const { return Value(&TextDrawable::mColour, juce::Colour(0x00000000u)); }
    void SetColour(juce::Colour colour) { SetProperty(mColour, colour); }
    int GetJustification() const { return Value(&TextDrawable::mJustification, 36); }
    void SetJustification(int flags) { SetProperty(mJustification, flags); }
    void SetFontSize(float scaled) { SetProperty(mFontSize, scaled / GetScaleFactor()); }
    void SetFont(const juce::Font& font) { SetProperty(mFont, font); }
    int GetLayoutMode() const { return Value(&TextDrawable::mLayoutMode, 0); }
    int GetCaseMode() const { return Value(&TextDrawable::mCaseMode, 0); }
    float GetRotation() const { return Value(&TextDrawable::mRotation, 0.0f); }

private:
    template <typename T>
    T Value(std::optional<T> TextDrawable::*member, T fallback) const
    {
        const auto* value = Nearest(this, member);
        return value != nullptr ? **value : fallback;
    }

    std::optional<std::string> mText;
    std::optional<bool> mEllipsize;
    std::optional<juce::Font> mFont;
    std::optional<float> mFontSize;
    std::optional<bool> mUnderline;
    std::optional<bool> mFlipHorizontally;
    std::optional<float> mCharSpacing;
    std::optional<juce::Colour> mColour;
    std::optional<bool> mGlow;
    std::optional<int> mJustification;
    std::optional<int> mCaseMode;
    std::optional<float> mRotation;
    std::optional<Rotation> mRotationStyle;
    std::optional<int> mLayoutMode;
    std::optional<int> mFittedMaxLines;
    std::optional<float> mFittedMaxAmount;
    std::optional<bool> mAutoReduceFontSize;
};

} // namespace Orvessa::DuzeZeroduzOze
