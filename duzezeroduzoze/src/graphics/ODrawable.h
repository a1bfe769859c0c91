#pragma once
// The composite drawable of every editor component: a background fill, a border, a text and a
// foreground fill in one rectangle, with rounded corners, border sides and a border offset, each
// part inheriting from the like part of the parent composite.

#include "duzezeroduzoze/src/graphics/FilledDrawable.h"
#include "duzezeroduzoze/src/graphics/StrokeDrawable.h"
#include "duzezeroduzoze/src/graphics/TextDrawable.h"

namespace Orvessa::DuzeZeroduzOze {

class ODrawable : public IDrawable
{
public:
    // The sides of a rectangle; a corner counts as selected when either of its sides is.
    enum Sides : uint32_t
    {
        None = 0,
        Top = 1,
        Bottom = 2,
        Left = 4,
        Right = 8,
        All = 15,
    };

    using IDrawable::IDrawable;

    const AttributesMap& GetAttributesMap() const override;
    void Draw(juce::Graphics& g) override;
    void SetAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared, const std::string& prefix,
                       bool readBounds) override;
    void SetArea(const juce::Rectangle<float>& area) override;
    void SetBounds(const juce::Rectangle<float>& bounds) override;
    void SetParent(IDrawable* parent) override;
    ODrawable* GetParent() const override { return static_cast<ODrawable*>(mParent); }
    void SetContext(DeclarativeUI::OrvessaContext* context) override;
    void SetRepaintHandler(RepaintHandler* handler) override;

    // The outline the fills cover; components answer for the drawable of their current state.
    virtual DrawableShape GetShapePath() const { return BuildFillPath(); }
    // That outline shrunk by the border width.
    virtual DrawableShape HitTestShape() const;
    virtual void SetText(std::string_view text) { mText.SetText(text); }
    virtual const std::string& GetText() const { return mText.GetText(); }
    virtual void SetTextColour(juce::Colour colour) { mText.SetColour(colour); }
    // Sets the text font; with `withSize` also the size, from the font's height in points.
    virtual void SetTextFont(const juce::Font& font, bool withSize);

    juce::Colour GetTextColour() const { return mText.GetColour(); }
    void SetBackgroundColour(juce::Colour colour) { mBackground.SetColour(colour); }

    DrawableShape BuildFillPath(std::optional<juce::Rectangle<float>> rect = std::nullopt) const;
    DrawableShape BuildStrokePath(std::optional<float> thickness = std::nullopt,
                                  std::optional<juce::Rectangle<float>> rect = std::nullopt) const;
    void DrawTextPart(juce::Graphics& g);
    void DrawStrokePart(juce::Graphics& g);
    // Fills the outline with a plain colour (nothing for a transparent one).
    void FillShape(juce::Graphics& g, juce::Colour colour) const;
    // Strokes the border outline in a colour and thickness of the caller's, every other stroke
    // property coming from the border; stores nothing.
    void StrokeShape(juce::Graphics& g, juce::Colour colour, float thickness, const juce::Rectangle<float>& rect) const;

    // A sides value: an integer (1 all, other non-zero none) or up to `maxLetters` of a, t, b, l, r.
    static Sides GetSidesFromAttribute(const std::string& value, const std::string& title, uint8_t maxLetters);

    FilledDrawable& GetBackground() { return mBackground; }
    const FilledDrawable& GetBackground() const { return mBackground; }
    StrokeDrawable& GetBorder() { return mBorder; }
    const StrokeDrawable& GetBorder() const { return mBorder; }
    TextDrawable& GetTextPart() { return mText; }
    const TextDrawable& GetTextPart() const { return mText; }
    FilledDrawable& GetForeground() { return mForeground; }

    float GetCornerSize() const;
    Sides GetRoundedCorners() const { return NearestOr(this, &ODrawable::mRoundedCorners, None); }
    bool IsBorderEnabled() const { return NearestOr(this, &ODrawable::mBorderEnabled, false); }
    void SetBorderEnabled(bool on) { SetProperty(mBorderEnabled, on); }

protected:
    FilledDrawable mBackground;
    StrokeDrawable mBorder;
    TextDrawable mText;
    FilledDrawable mForeground;
    std::optional<float> mCornerSize;
    std::optional<Sides> mRoundedCorners;
    std::optional<bool> mBorderEnabled;
    std::optional<bool> mTextDisplay;
    std::optional<float> mBorderOffset;
    std::optional<Sides> mBorderSides;

private:
    // A length of this composite's chain times the scale of the drawable that holds it.
    float ScaledLength(std::optional<float> ODrawable::*member) const;
    // The rectangle the outlines are built on: the override, else the effective bounds.
    juce::Rectangle<float> OutlineRect(const std::optional<juce::Rectangle<float>>& rect) const;
    // The short text attributes of the main drawable (empty prefix only).
    void ReadTextShortcuts(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared);
};

} // namespace Orvessa::DuzeZeroduzOze
