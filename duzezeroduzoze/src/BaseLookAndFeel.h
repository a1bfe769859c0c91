#pragma once
// The look of the standard JUCE widgets in the editor: colours from the named colour table,
// numeric and text settings read from descriptions, the editor's fonts, glow drawing, and the
// drawing overrides of combo boxes, popup menus, scroll bars, buttons, bubbles and title bars.

#include "basictools/xml_tools/xml_tools.h"
#include "duzezeroduzoze/src/DeclarativeUI/SShared.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Orvessa::DuzeZeroduzOze {

class BaseLookAndFeel : public juce::LookAndFeel_V3
{
public:
    // Receives each (name, colour) of a "colour" element.
    using ColourHandler = std::function<void(const std::string&, juce::Colour)>;

    // The popup menu separator colour has no JUCE id of its own.
    static constexpr int PopupMenuSeparatorColourId = 0x2000500;

    explicit BaseLookAndFeel(const std::string& name);
    // The defaults, then the 28 inherited colours of `other` (and its settings when it is ours).
    BaseLookAndFeel(const std::string& name, const juce::LookAndFeel& other);
    ~BaseLookAndFeel() override;

    // The colour keys a "lookandfeel" element may set, with the JUCE ids each key sets.
    static const std::vector<std::pair<std::string, std::vector<int>>>& LookAndFeelColourKeys();
    static const std::vector<int>& InheritedColourIds();

    virtual bool InitFromXML(const XmlNode* node, DeclarativeUI::SShared& shared, const ColourHandler& handler);
    virtual bool InitFromXML(const XmlNode* node, DeclarativeUI::SShared& shared);

    virtual juce::Font GetFontAwesomeFont();
    virtual juce::Font GetPopupMenuBaseFont();
    virtual juce::Font GetIconFont();
    virtual void SetPopupMenuFont(const juce::Font& font) { mPopupMenuFont = font; }
    void SetPopupMenuFontScale(float scale);

    virtual void StrokePathWithGlow(juce::Graphics& g, const juce::Path& path, juce::Colour colour, float strokeWidth,
                                    float glowWidth);
    virtual void StrokePathWithGradientGlow(juce::Graphics& g, const juce::Path& path, const juce::ColourGradient& gradient,
                                            float strokeWidth, float glowWidth);
    virtual void StrokePathTypeWithGlow(juce::Graphics& g, const juce::Path& path, juce::Colour colour,
                                        const juce::PathStrokeType& type, float glowWidth);
    virtual void FillPathWithGlow(juce::Graphics& g, const juce::Path& path, juce::Colour colour, float glowWidth);
    virtual void DrawPathGlow(juce::Graphics& g, const juce::Path& path, juce::Colour colour, float width);
    virtual void DrawPathGradientGlow(juce::Graphics& g, const juce::Path& path, juce::ColourGradient& gradient, float width);
    virtual void ApplyDefaultColours();

    float GetConstant(const std::string& key) const { return mConstants.at(key); }
    const std::string& GetString(const std::string& key) const { return mStrings.at(key); }
    bool UsesDefaultToggleButton() const { return mUseDefaultToggleButton; }
    const std::string& GetName() const { return mName; }

    // ---- JUCE drawing -------------------------------------------------------------------------
    void drawScrollbarButton(juce::Graphics&, juce::ScrollBar&, int width, int height, int direction, bool vertical,
                             bool over, bool down) override;
    void drawScrollbar(juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool vertical,
                       int thumbStart, int thumbSize, bool over, bool down) override;
    int getMinimumScrollbarThumbSize(juce::ScrollBar&) override;
    int getDefaultScrollbarWidth() override { return 5; }
    int getScrollbarButtonSize(juce::ScrollBar&) override;
    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void drawTickBox(juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked, bool enabled,
                     bool highlighted, bool down) override;
    void drawAlertBox(juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>&, juce::TextLayout&) override;
    int getAlertBoxWindowFlags() override { return 0x40000100; }
    int getAlertWindowButtonHeight() override { return 20; }
    juce::Font getAlertWindowFont() override { return juce::Font(12.0f); }
    void drawTreeviewPlusMinusBox(juce::Graphics&, const juce::Rectangle<float>& area, juce::Colour background, bool open,
                                  bool over) override;
    void drawTextEditorOutline(juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawBubble(juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                    const juce::Rectangle<float>& body) override;
    void drawPopupMenuBackground(juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem(juce::Graphics&, const juce::Rectangle<int>& area, bool separator, bool active,
                           bool highlighted, bool ticked, bool hasSubMenu, const juce::String& text,
                           const juce::String& shortcut, const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override { return mPopupMenuFont; }
    void drawMenuBarBackground(juce::Graphics&, int width, int height, bool over, juce::MenuBarComponent&) override;
    void drawComboBox(juce::Graphics&, int width, int height, bool down, int buttonX, int buttonY, int buttonW,
                      int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont(juce::ComboBox&) override;
    void positionComboBoxText(juce::ComboBox&, juce::Label&) override;
    void drawLinearSlider(juce::Graphics&, int x, int y, int width, int height, float position, float minPosition,
                          float maxPosition, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawTooltip(juce::Graphics&, const juce::String& text, int width, int height) override;
    void drawCornerResizer(juce::Graphics&, int w, int h, bool over, bool dragging) override;
    void drawResizableWindowBorder(juce::Graphics&, int, int, const juce::BorderSize<int>&, juce::ResizableWindow&) override {}
    void drawDocumentWindowTitleBar(juce::DocumentWindow&, juce::Graphics&, int w, int h, int titleSpaceX,
                                    int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton(int buttonType) override;

protected:
    // Reads the colour of a named entry of the colour table (red and one error line when missing).
    static juce::Colour NamedColour(const std::string& name);

private:
    void SetUpCloseButtonImages();
    // The BaseLookAndFeel handler: a name of LookAndFeelColourKeys sets its JUCE ids here.
    void SetKeyColour(const std::string& name, juce::Colour colour);

    bool mUseDefaultToggleButton = true;
    std::map<std::string, float> mConstants;
    std::map<std::string, std::string> mStrings;
    juce::Font mPopupMenuFont;
    std::string mName;
    juce::DrawableText mCloseButtonNormal;
    juce::DrawableText mCloseButtonOver;
    juce::DrawableText mCloseButtonDown;
    // The look-and-feel files being read, to stop a file that includes itself.
    std::vector<std::string> mFilesBeingRead;
};

} // namespace Orvessa::DuzeZeroduzOze
