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
    juce::Colour GetColour() const { return NearestOr(this, &TextDrawable::mColour, juce::Colour(0x00000000u)); }
    void SetColour(juce::Colour colour) { SetProperty(mColour, colour); }
    int GetJustification() const { return NearestOr(this, &TextDrawable::mJustification, 36); }
    void SetJustification(int flags) { SetProperty(mJustification, flags); }
    void SetFontSize(float scaled) { SetProperty(mFontSize, scaled / GetScaleFactor()); }
    void SetFont(const juce::Font& font) { SetProperty(mFont, font); }
    // The name a font was asked for under (the typeface name when no loaded font has it).
    std::string GetFontName() const;
    int GetLayoutMode() const { return NearestOr(this, &TextDrawable::mLayoutMode, 0); }
    void SetLayoutMode(int mode) { SetProperty(mLayoutMode, mode); }
    int GetCaseMode() const { return NearestOr(this, &TextDrawable::mCaseMode, 0); }
    void SetCaseMode(int mode) { SetProperty(mCaseMode, mode); }
    float GetRotation() const { return NearestOr(this, &TextDrawable::mRotation, 0.0f); }
    bool GetEllipsize() const { return NearestOr(this, &TextDrawable::mEllipsize, false); }
    void SetEllipsize(bool on) { SetProperty(mEllipsize, on); }
    bool GetUnderline() const { return NearestOr(this, &TextDrawable::mUnderline, false); }
    void SetUnderline(bool on) { SetProperty(mUnderline, on); }
    float GetCharSpacing() const { return NearestOr(this, &TextDrawable::mCharSpacing, 0.0f); }
    void SetCharSpacing(float factor) { SetProperty(mCharSpacing, factor); }
    int GetFittedMaxLines() const { return NearestOr(this, &TextDrawable::mFittedMaxLines, 1000); }
    void SetFittedMaxLines(int lines) { SetProperty(mFittedMaxLines, lines); }
    float GetFittedMaxAmount() const { return NearestOr(this, &TextDrawable::mFittedMaxAmount, 0.0f); }
    void SetFittedMaxAmount(float amount) { SetProperty(mFittedMaxAmount, amount); }
    bool GetGlow() const { return NearestOr(this, &TextDrawable::mGlow, false); }

private:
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
