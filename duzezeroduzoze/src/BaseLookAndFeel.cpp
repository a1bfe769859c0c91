#include "duzezeroduzoze/src/BaseLookAndFeel.h"

#include "basictools/CException.h"
#include "basictools/logging/CLog.h"
#include "basictools/resources/Resources.h"
#include "basictools/xml_tools/XmlDocumentHolder.h"
#include "duzezeroduzoze/src/DeclarativeUI/EditorNames.h"
#include "duzezeroduzoze/src/OColour.h"
#include "duzezeroduzoze/src/OFont.h"
#include "duzezeroduzoze/src/Utils/XMLUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Orvessa::DuzeZeroduzOze {

namespace {

using PM = juce::PopupMenu;

const juce::String kCloseGlyph = juce::String::fromUTF8("\xEE\xA4\x85");

constexpr std::pair<int, juce::uint32> kFixedColours[] = {
    { juce::TextButton::buttonColourId, 0xFF111111 },
    { juce::TextButton::textColourOffId, 0xFFFFFFFF },
    { juce::TextButton::textColourOnId, 0xFF99B9E7 },
    { juce::ComboBox::outlineColourId, 0x00000000 },
    { juce::Label::textColourId, 0xFFD3D3D3 },
    { juce::TextEditor::backgroundColourId, 0xFF000000 },
    { juce::TextEditor::outlineColourId, 0xFF808080 },
    { juce::TextEditor::focusedOutlineColourId, 0xFFD3D3D3 },
    { juce::TextEditor::shadowColourId, 0xFF555555 },
    { juce::TextEditor::highlightColourId, 0xFFFFFFFF },
    { juce::TextEditor::highlightedTextColourId, 0xFF000000 },
    { juce::TextEditor::textColourId, 0xFFFFFFFF },
    { juce::CaretComponent::caretColourId, 0xFFFFFFFF },
    { juce::TooltipWindow::backgroundColourId, 0xFF103D6A },
    { juce::TooltipWindow::textColourId, 0xFFD3D3D3 },
    { juce::TooltipWindow::outlineColourId, 0xFF9AE6FF },
    { juce::Slider::textBoxOutlineColourId, 0x00000000 },
};

juce::Colour WithAlphaFactor(juce::Colour colour, float factor)
{
    const int alpha = std::min(255, juce::roundToInt(colour.getAlpha() * factor));
    return colour.withAlpha(static_cast<juce::uint8>(alpha));
}

void LogFontFailure(const std::exception& e)
{
    CLog::GetInstance()->LogMessage("description", CLog::kError, e.what());
}

bool IsDisabled(const juce::Component& component)
{
    return !component.isEnabled();
}

// The decimal number at the start of a text (blanks skipped), 0 when there is none.
float LeadingNumber(const std::string& text, const std::string& name)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    const float value = std::strtof(begin, &end);
    if (end == begin || !std::isfinite(value))
    {
        CLog::GetInstance()->LogMessage("description", CLog::kWarning, "Look-and-feel constant ", name,
                                        " has no number in its value \"", text, "\": 0 is used");
        return 0.0f;
    }
    return value;
}

} // namespace

const std::vector<std::pair<std::string, std::vector<int>>>& BaseLookAndFeel::LookAndFeelColourKeys()
{
    static const std::vector<std::pair<std::string, std::vector<int>>> keys = {
        { "popupmenu-bg", { PM::backgroundColourId } },
        { "popupmenu-text", { PM::textColourId } },
        { "popupmenu-active-bg", { PM::highlightedBackgroundColourId } },
        { "popupmenu-active-text", { PM::highlightedTextColourId } },
        { "popupmenu-header-color", { PM::headerTextColourId } },
        { "popupmenu-separator-color", { PopupMenuSeparatorColourId } },
        { "scrollbar-bg", { juce::ScrollBar::backgroundColourId } },
        { "scrollbar-thumb", { juce::ScrollBar::thumbColourId } },
        { "combobox-bg", { juce::ComboBox::backgroundColourId } },
        { "combobox-text",
          { juce::ComboBox::textColourId, juce::ComboBox::buttonColourId, juce::ComboBox::arrowColourId } },
    };
    return keys;
}

const std::vector<int>& BaseLookAndFeel::InheritedColourIds()
{
    static const std::vector<int> ids = { 0x1000700, 0x1000601, 0x1000600, 0x1000900, 0x1000800, 0x1000300, 0x1000400,
                                          0x1000100, 0x1000102, 0x1000103, 0x1000C00, 0x1000B00, 0x1000A00, 0x1000D00,
                                          0x1000E00, 0x1000281, 0x1000200, 0x1000205, 0x1000206, 0x1000207, 0x1000202,
                                          0x1000203, 0x1000201, 0x1000204, 0x1001B00, 0x1001C00, 0x1001C10, 0x1001700 };
    return ids;
}

BaseLookAndFeel::BaseLookAndFeel(const std::string& name)
    : mName(name)
{
    setUsingNativeAlertWindows(true);
    ApplyDefaultColours();
    using namespace EditorNames;
    mConstants = {
        { std::string(kComboRoundedCorner), 5.0f },   { std::string(kComboTwoTriangles), 0.0f },
        { std::string(kComboTextPadding), 2.0f },     { std::string(kScrollbarRoundedCorner), 0.0f },
        { std::string(kScrollbarThumbIndent), 2.0f }, { std::string(kPopupMenuItemHeight), 32.0f },
        { std::string(kPopupMenuRoundedCornerSize), 0.0f },
    };
    mStrings = { { std::string(kPopupMenuSubmenuIcon), "" }, { std::string(kPopupMenuTickIcon), "" } };
    SetUpCloseButtonImages();
}

BaseLookAndFeel::BaseLookAndFeel(const std::string& name, const juce::LookAndFeel& other)
    : BaseLookAndFeel(name)
{
    for (const int id : InheritedColourIds())
        setColour(id, other.findColour(id));
    if (const auto* ours = dynamic_cast<const BaseLookAndFeel*>(&other))
    {
        mUseDefaultToggleButton = ours->mUseDefaultToggleButton;
        mConstants = ours->mConstants;
        mStrings = ours->mStrings;
        mPopupMenuFont = ours->mPopupMenuFont;
    }
}

BaseLookAndFeel::~BaseLookAndFeel() = default;

juce::Colour BaseLookAndFeel::NamedColour(const std::string& name)
{
    return OColour::GetInstance()->GetColour(name);
}

void BaseLookAndFeel::ApplyDefaultColours()
{
    for (const auto& [key, ids] : LookAndFeelColourKeys())
    {
        if (key.starts_with("combobox"))
            continue;
        for (const int id : ids)
            setColour(id, NamedColour(key));
    }
    for (const auto& [id, argb] : kFixedColours)
        setColour(id, juce::Colour(argb));
}

void BaseLookAndFeel::SetUpCloseButtonImages()
{
    const juce::Colour white(0xFFFFFFFF);
    const std::pair<juce::DrawableText*, juce::Colour> images[] = {
        { &mCloseButtonNormal, white }, { &mCloseButtonOver, white.darker(0.3f) }, { &mCloseButtonDown, white.darker(0.6f) }
    };
    for (const auto& [image, colour] : images)
    {
        image->setFont(GetIconFont().withHeight(60.0f), true);
        image->setBoundingBox(juce::Parallelogram<float>({ 0, 0 }, { 60, 0 }, { 0, 60 }));
        image->setFontHeight(60.0f);
        image->setText(kCloseGlyph);
        image->setColour(colour);
    }
}

// ---- Fonts --------------------------------------------------------------------------------------

juce::Font BaseLookAndFeel::GetFontAwesomeFont()
{
    try
    {
        return OFont::GetInstance()->GetFont(std::string(EditorNames::kFontAwesomeFont));
    }
    catch (const std::exception& e)
    {
        LogFontFailure(e);
        return juce::Font(15.0f);
    }
}

juce::Font BaseLookAndFeel::GetIconFont()
{
    try
    {
        return OFont::GetInstance()->GetFont(std::string(EditorNames::kIconFont));
    }
    catch (const std::exception& e)
    {
        LogFontFailure(e);
        return juce::Font(15.0f);
    }
}

juce::Font BaseLookAndFeel::GetPopupMenuBaseFont()
{
    juce::Font font;
    try
    {
        font = OFont::GetInstance()->GetFont(std::string(EditorNames::kMenuFont));
    }
    catch (const std::exception& e)
    {
        LogFontFailure(e);
    }
    return font.withPointHeight(mConstants.at(std::string(EditorNames::kPopupMenuItemHeight)));
}

void BaseLookAndFeel::SetPopupMenuFontScale(float scale)
{
    juce::Font font = GetPopupMenuBaseFont();
    font.setHeight(juce::jlimit(0.1f, 10000.0f, font.getHeight() * scale));
    SetPopupMenuFont(font);
}

// ---- Glows --------------------------------------------------------------------------------------

void BaseLookAndFeel::DrawPathGlow(juce::Graphics& g, const juce::Path& path, juce::Colour colour, float width)
{
    const juce::PathStrokeType::JointStyle curved = juce::PathStrokeType::curved;
    const juce::PathStrokeType::EndCapStyle rounded = juce::PathStrokeType::rounded;
    for (const auto& [widthFactor, alphaFactor] : { std::pair(1.0f, 0.02f), std::pair(0.8f, 0.04f),
                                                    std::pair(0.65f, 0.06f), std::pair(0.4f, 0.1f) })
    {
        g.setColour(WithAlphaFactor(colour, alphaFactor));
        g.strokePath(path, juce::PathStrokeType(width * widthFactor, curved, rounded));
    }
}

void BaseLookAndFeel::DrawPathGradientGlow(juce::Graphics& g, const juce::Path& path, juce::ColourGradient& gradient,
                                           float width)
{
    for (const auto& [alphaFactor, widthFactor] : { std::pair(0.2f, 0.4f), std::pair(0.5f, 0.65f), std::pair(0.6f, 0.8f),
                                                    std::pair(0.8f, 1.0f) })
    {
        for (int i = 0; i < gradient.getNumColours(); ++i)
            gradient.setColour(i, WithAlphaFactor(gradient.getColour(i), alphaFactor));
        g.setGradientFill(gradient);
        g.strokePath(path, juce::PathStrokeType(width * widthFactor, juce::PathStrokeType::curved,
                                                juce::PathStrokeType::rounded));
    }
}

void BaseLookAndFeel::StrokePathWithGlow(juce::Graphics& g, const juce::Path& path, juce::Colour colour,
                                         float strokeWidth, float glowWidth)
{
    DrawPathGlow(g, path, colour, glowWidth);
    g.setColour(colour);
    g.strokePath(path, juce::PathStrokeType(strokeWidth));
}

void BaseLookAndFeel::StrokePathWithGradientGlow(juce::Graphics& g, const juce::Path& path,
                                                 const juce::ColourGradient& gradient, float strokeWidth, float glowWidth)
{
    juce::ColourGradient copy = gradient;
    DrawPathGradientGlow(g, path, copy, glowWidth);
    g.setGradientFill(gradient);
    g.strokePath(path, juce::PathStrokeType(strokeWidth));
}

void BaseLookAndFeel::StrokePathTypeWithGlow(juce::Graphics& g, const juce::Path& path, juce::Colour colour,
                                             const juce::PathStrokeType& type, float glowWidth)
{
    DrawPathGlow(g, path, colour, glowWidth);
    g.setColour(colour);
    g.strokePath(path, type);
}

void BaseLookAndFeel::FillPathWithGlow(juce::Graphics& g, const juce::Path& path, juce::Colour colour, float glowWidth)
{
    DrawPathGlow(g, path, colour, glowWidth);
    g.setColour(colour);
    g.fillPath(path);
}

// ---- Description ------------------------------------------------------------------------------

void BaseLookAndFeel::SetKeyColour(const std::string& name, juce::Colour colour)
{
    for (const auto& [key, ids] : LookAndFeelColourKeys())
    {
        if (key != name)
            continue;
        for (const int id : ids)
            setColour(id, colour);
        return;
    }
    ORV_THROW("Colour " + name + " is not a part of the colors available for look'n'feel customization.");
}

bool BaseLookAndFeel::InitFromXML(const XmlNode* node, DeclarativeUI::SShared& shared)
{
    return InitFromXML(node, shared, [this](const std::string& name, juce::Colour colour) { SetKeyColour(name, colour); });
}

bool BaseLookAndFeel::InitFromXML(const XmlNode* node, DeclarativeUI::SShared& shared, const ColourHandler& handler)
{
    if (node == nullptr)
        return true;
    for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string element(child->name(), child->name_size());
        XmlAttribute* nameAttribute = child->first_attribute("name");
        XmlAttribute* valueAttribute = child->first_attribute("value");
        const auto required = [&](XmlAttribute* attribute, const char* attributeName) {
            XMLUtils::GetRequiredAttribute(attribute, __FILE__, __LINE__, attributeName);
            return std::string(attribute->value(), attribute->value_size());
        };
        if (element == "xmlfile")
        {
            const ColourHandler copy = handler;
            const std::string fileName = shared.Substitute(required(child->first_attribute("filename"), "filename"));
            std::string path;
            const bool found = Resources::GetInstance()->FindFile(fileName, path, true, false);
            CLog::GetInstance()->LogMessage("gui", CLog::kInfo, "Read xmlfilecomponent ", found ? path : "");
            if (!found)
                continue;
            if (std::find(mFilesBeingRead.begin(), mFilesBeingRead.end(), path) != mFilesBeingRead.end())
                ORV_THROW("Look-and-feel file " + path + " includes itself");
            XmlDocument document;
            std::string text;
            if (!LoadXmlDocument(path, &document, text, true))
                continue;
            const XmlNode* root = FindRootNode(&document);
            RequireNode(root, __FILE__, __LINE__, "rootnode in file " + path);
            mFilesBeingRead.push_back(path);
            struct Pop
            {
                std::vector<std::string>& files;
                ~Pop() { files.pop_back(); }
            } pop { mFilesBeingRead };
            InitFromXML(root->first_node("lookandfeel"), shared, copy);
        }
        else if (element == EditorNames::kUserToggleButton)
            mUseDefaultToggleButton = false;
        else if (element == "colour")
        {
            const std::string name = required(nameAttribute, "name");
            required(valueAttribute, "value");
            handler(name, OColour::GetColourFromAttribute(valueAttribute, shared));
        }
        else if (element == EditorNames::kConstants)
        {
            const std::string name = required(nameAttribute, "name");
            const std::string value = required(valueAttribute, "value");
            const auto found = mConstants.find(name);
            if (found == mConstants.end())
                ORV_THROW("Attribute " + name + " not initialized on lookandfeel CTOR");
            found->second = LeadingNumber(value, name);
        }
        else if (element == "string")
        {
            const std::string name = required(nameAttribute, "name");
            const std::string value = required(valueAttribute, "value");
            const auto found = mStrings.find(name);
            if (found == mStrings.end())
                ORV_THROW("Attribute " + name + " not initialized on lookandfeel <string>");
            found->second = value;
        }
        else
            ORV_THROW("[XML] Invalid Node in LookAndFeel: " + element);
    }
    return true;
}

// ---- Scroll bars --------------------------------------------------------------------------------

void BaseLookAndFeel::drawScrollbarButton(juce::Graphics& g, juce::ScrollBar& bar, int width, int height, int direction,
                                          bool vertical, bool over, bool down)
{
    juce::LookAndFeel_V2::drawScrollbarButton(g, bar, width, height, direction, vertical, over, down);
}

void BaseLookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                    bool vertical, int thumbStart, int thumbSize, bool, bool)
{
    if (thumbSize <= 0)
        return;
    const float thickness = static_cast<float>(vertical ? width : height);
    const float indent = mConstants.at(std::string(EditorNames::kScrollbarThumbIndent)) * thickness;
    const float cornerFactor = mConstants.at(std::string(EditorNames::kScrollbarRoundedCorner));
    const float trackCorner = 0.1f * thickness * cornerFactor;
    const float thumbCorner = (thickness - 0.2f * indent) * 0.1f * cornerFactor;
    const juce::Colour track = bar.findColour(juce::ScrollBar::backgroundColourId);
    if (track.getAlpha() != 0)
    {
        g.setColour(track);
        g.fillRoundedRectangle(juce::Rectangle<int>(x, y, width, height).toFloat(), trackCorner);
    }
    const float inset = 0.1f * indent;
    const juce::Rectangle<float> thumb = vertical
        ? juce::Rectangle<float>(x + inset, thumbStart + inset, width - 2 * inset, thumbSize - 2 * inset)
        : juce::Rectangle<float>(thumbStart + inset, y + inset, thumbSize - 2 * inset, height - 2 * inset);
    g.setColour(bar.findColour(juce::ScrollBar::thumbColourId));
    g.fillRoundedRectangle(thumb, thumbCorner);
}

int BaseLookAndFeel::getMinimumScrollbarThumbSize(juce::ScrollBar& bar)
{
    return std::min(bar.getWidth() * 2, bar.getHeight());
}

int BaseLookAndFeel::getScrollbarButtonSize(juce::ScrollBar& bar)
{
    return 2 + (bar.isVertical() ? bar.getWidth() : bar.getHeight());
}

// ---- Buttons ------------------------------------------------------------------------------------

void BaseLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted,
                                           bool)
{
    const auto bounds = button.getLocalBounds().toFloat();
    if (highlighted)
    {
        g.setColour(juce::Colour(0xFF111116));
        g.fillRoundedRectangle(bounds.reduced(1.0f), 2.0f);
        g.setColour(juce::Colour(0xFF00BCFA));
        g.drawRoundedRectangle(bounds, 1.0f, 1.0f);
    }
    else
    {
        g.setColour(juce::Colour(0xFF1B1B20));
        g.fillRoundedRectangle(bounds.reduced(1.0f), 2.0f);
    }
    g.setColour(juce::Colours::black);
}

void BaseLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    bool disabled = false;
    for (const juce::Component* c = &button; c != nullptr; c = c->getParentComponent())
        disabled |= !c->isEnabled();
    g.setColour(disabled ? juce::Colour(0xFF808080)
                         : button.findColour(down ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId));
    g.setFont(getTextButtonFont(button, button.getHeight()));
    g.drawFittedText(button.getButtonText(), 4, 4, button.getWidth() - 8, button.getHeight() - 8,
                     juce::Justification::centred, 1);
    juce::ignoreUnused(highlighted);
}

void BaseLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    if (mUseDefaultToggleButton)
    {
        juce::LookAndFeel_V2::drawToggleButton(g, button, highlighted, down);
        return;
    }
    const float size = std::min(20.0f, static_cast<float>(button.getHeight()));
    const bool disabled = IsDisabled(button);
    drawTickBox(g, button, 0, 0, size, size, button.getToggleState(), !disabled, highlighted, down);
    g.setColour(juce::Colours::white);
    if (disabled)
        g.setOpacity(0.5f);
    g.drawFittedText(button.getButtonText(), static_cast<int>(size) + 8, 0, button.getWidth() - static_cast<int>(size) - 10,
                     button.getHeight(), juce::Justification::centredLeft, 1);
}

void BaseLookAndFeel::drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                                  bool ticked, bool enabled, bool highlighted, bool down)
{
    if (mUseDefaultToggleButton)
    {
        juce::LookAndFeel_V2::drawTickBox(g, component, x, y, w, h, ticked, enabled, highlighted, down);
        return;
    }
    g.setColour(juce::Colour(0xFF2A2A2A));
    g.fillRoundedRectangle(x, y, w, h, 5.0f);
    if (!ticked)
        return;
    const juce::Path tick = getTickShape(1.0f);
    const auto area = juce::Rectangle<float>(13.0f, 11.0f).withCentre({ x + w / 2 - 0.5f, y + h / 2 + 0.5f });
    g.setColour(NamedColour("tavik-blue"));
    g.fillPath(tick, tick.getTransformToScaleToFit(area, true));
}

void BaseLookAndFeel::drawAlertBox(juce::Graphics& g, juce::AlertWindow& window, const juce::Rectangle<int>& area,
                                   juce::TextLayout& layout)
{
    juce::LookAndFeel_V2::drawAlertBox(g, window, area, layout);
}

void BaseLookAndFeel::drawTreeviewPlusMinusBox(juce::Graphics& g, const juce::Rectangle<float>& area,
                                               juce::Colour background, bool open, bool)
{
    const int x = static_cast<int>(area.getX());
    const int y = static_cast<int>(area.getY());
    const int w = static_cast<int>(area.getWidth());
    const int h = static_cast<int>(area.getHeight());
    g.setColour(background);
    g.drawRoundedRectangle(juce::Rectangle<int>(x, y + (h - w) / 2, w, h).toFloat(), 5.0f, 1.0f);
    g.fillRect(x + w / 2 - 4, y + h / 2 - 1, 8, 2);
    if (!open)
        g.fillRect(x + w / 2 - 1, y + h / 2 - 4, 2, 8);
}

void BaseLookAndFeel::drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    for (const juce::Component* c = &editor; c != nullptr; c = c->getParentComponent())
        if (!c->isEnabled())
            return;
    const bool focused = editor.hasKeyboardFocus(true) && !editor.isReadOnly();
    g.setColour(editor.findColour(focused ? juce::TextEditor::focusedOutlineColourId : juce::TextEditor::outlineColourId));
    g.drawRect(0, 0, width, height, 1);
    g.setOpacity(1.0f);
    juce::Colour shadow = editor.findColour(juce::TextEditor::shadowColourId);
    if (focused)
        shadow = shadow.withMultipliedAlpha(0.75f);
    juce::LookAndFeel_V2::drawBevel(g, 0, 0, width, height + 2, 3, shadow, shadow, true, true);
}

// ---- Bubbles and menus --------------------------------------------------------------------------

void BaseLookAndFeel::drawBubble(juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>& tip,
                                 const juce::Rectangle<float>& body)
{
    const float arrowBase = std::min({ 15.0f, body.getWidth() * 0.3f, body.getHeight() * 0.3f });
    juce::Path bubble;
    bubble.addBubble(body.reduced(2.0f), body, tip, 5.0f, arrowBase);
    g.setColour(juce::Colours::white);
    g.fillPath(bubble);
    g.setColour(juce::Colour(0xFF969696));
    g.strokePath(bubble, juce::PathStrokeType(1.33f));
}

void BaseLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int, int)
{
    g.fillAll(findColour(PM::backgroundColourId));
}

void BaseLookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool separator, bool active,
                                        bool highlighted, bool ticked, bool hasSubMenu, const juce::String& text,
                                        const juce::String& shortcut, const juce::Drawable* icon,
                                        const juce::Colour* textColourToUse)
{
    if (separator)
    {
        const int f = static_cast<int>(0.1 * area.getWidth());
        const int gap = static_cast<int>(0.1 * area.getHeight());
        g.setColour(findColour(PopupMenuSeparatorColourId));
        g.fillRect(area.getX() + f, area.getY() + area.getHeight() / 2, std::max(0, area.getWidth() - 2 * f),
                   std::max(1, gap));
        return;
    }
    juce::Colour textColour = textColourToUse != nullptr ? *textColourToUse : findColour(PM::textColourId);
    const juce::Rectangle<int> r = area.reduced(1);
    if (highlighted)
    {
        const int m = static_cast<int>(0.015 * area.getWidth());
        const juce::Rectangle<int> highlight(r.getX() + m, r.getY(), std::max(0, r.getWidth() - 2 * m), r.getHeight());
        g.setColour(findColour(PM::highlightedBackgroundColourId));
        const float corner = mConstants.at(std::string(EditorNames::kPopupMenuRoundedCornerSize));
        if (corner <= 0.0f)
            g.fillRect(highlight);
        else
            g.fillRoundedRectangle(highlight.toFloat(), corner * r.getHeight());
        textColour = findColour(PM::highlightedTextColourId);
    }
    if (!active)
        g.setOpacity(0.3f);
    const float ascent = getPopupMenuFont().getAscent();
    juce::Font font = getPopupMenuFont();
    font.setHeight(juce::jlimit(0.1f, 10000.0f, area.getHeight() / 1.4f));
    g.setFont(font);

    const int q = r.getHeight() / 4;
    const int left = std::min(r.getWidth(), r.getHeight() * 5 / 4);
    const juce::Rectangle<int> iconArea(r.getX() + q, r.getY() + q, std::max(0, left - 2 * q), std::max(0, r.getHeight() - 2 * q));
    const std::string& tickIcon = mStrings.at(std::string(EditorNames::kPopupMenuTickIcon));
    const std::string& subMenuIcon = mStrings.at(std::string(EditorNames::kPopupMenuSubmenuIcon));
    if (icon != nullptr)
    {
        std::unique_ptr<juce::Drawable> copy = icon->createCopy();
        if (auto* textIcon = dynamic_cast<juce::DrawableText*>(copy.get()))
        {
            textIcon->setColour(textColour);
            const float side = static_cast<float>(iconArea.getWidth());
            const float top = iconArea.getY() + (iconArea.getHeight() - side) / 2;
            textIcon->setBoundingBox(juce::Parallelogram<float>(juce::Rectangle<float>(iconArea.getX(), top, side, side)));
            textIcon->setFontHeight(side);
            copy->drawWithin(g, juce::Rectangle<float>(iconArea.getX(), top, side, side), juce::RectanglePlacement::centred, 1.0f);
        }
        else
        {
            copy->replaceColour(juce::Colours::black, textColour);
            copy->drawWithin(g, iconArea.toFloat(), juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        }
    }
    else if (ticked)
    {
        g.setColour(textColour);
        if (!tickIcon.empty())
        {
            g.setFont(GetIconFont().withHeight(font.getHeight()));
            g.drawFittedText(juce::String::fromUTF8(tickIcon.c_str()), iconArea, juce::Justification::centredLeft, 1);
            g.setFont(font);
        }
        else
        {
            const juce::Path tick = getTickShape(1.0f);
            g.fillPath(tick, tick.getTransformToScaleToFit(iconArea.toFloat(), true));
        }
    }

    const int textX = r.getX() + left;
    int textWidth = r.getWidth() - left;
    g.setColour(textColour);
    if (hasSubMenu)
    {
        if (!subMenuIcon.empty())
        {
            g.setFont(GetIconFont().withHeight(font.getHeight()));
            g.drawFittedText(juce::String::fromUTF8(subMenuIcon.c_str()),
                             juce::Rectangle<int>(textX, r.getY(), std::max(0, juce::roundToInt(0.97 * textWidth)), r.getHeight()),
                             juce::Justification::centredRight, 1);
            g.setFont(font);
        }
        else
        {
            const int d = std::min(textWidth, static_cast<int>(0.6f * ascent));
            const float cy = static_cast<float>(r.getY() + r.getHeight() / 2);
            const float x0 = static_cast<float>(r.getRight() - d);
            juce::Path arrow;
            arrow.addTriangle(x0, cy - 0.3f * ascent, x0, cy + 0.3f * ascent, x0 + 0.36f * ascent, cy);
            g.fillPath(arrow);
            textWidth -= d;
        }
    }
    textWidth -= std::min(textWidth, 3);
    g.drawFittedText(text, textX, r.getY(), textWidth, r.getHeight(), juce::Justification::centredLeft, 1);
    if (shortcut.isNotEmpty())
    {
        juce::Font small = font;
        small.setHeight(juce::jlimit(0.1f, 10000.0f, font.getHeight() * 0.75f));
        small.setHorizontalScale(0.95f);
        g.setFont(small);
        g.drawText(shortcut, textX, r.getY(), textWidth, r.getHeight(), juce::Justification::centredRight, true);
    }
}

void BaseLookAndFeel::drawMenuBarBackground(juce::Graphics& g, int, int, bool, juce::MenuBarComponent&)
{
    g.fillAll(juce::Colour(0xFF1C1C1C));
}

// ---- Combo boxes, sliders, tooltips, windows -----------------------------------------------------

void BaseLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int buttonY, int, int buttonH,
                                   juce::ComboBox& box)
{
    const float p = mConstants.at(std::string(EditorNames::kComboTextPadding));
    g.setColour(box.findColour(juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle(p, p, width - 2 * p, height - 2 * p, mConstants.at(std::string(EditorNames::kComboRoundedCorner)));
    for (const juce::Component* c = &box; c != nullptr; c = c->getParentComponent())
        if (!c->isEnabled())
            return;
    const float b = static_cast<float>(buttonH);
    const float y = static_cast<float>(buttonY);
    juce::Path arrows;
    if (mConstants.at(std::string(EditorNames::kComboTwoTriangles)) != 0.0f)
        arrows.addTriangle(0.5f * b, y + 0.25f * b, 0.7f * b, y + 0.45f * b, 0.3f * b, y + 0.45f * b);
    arrows.addTriangle(0.5f * b, y + 0.75f * b, 0.7f * b, y + 0.55f * b, 0.3f * b, y + 0.55f * b);
    g.setColour(box.findColour(juce::ComboBox::arrowColourId));
    g.fillPath(arrows);
}

juce::Font BaseLookAndFeel::getComboBoxFont(juce::ComboBox& box)
{
    return juce::Font(std::max(0.1f, std::min(17.0f, 0.85f * box.getHeight())));
}

void BaseLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    label.setBounds(15, 1, box.getWidth() - 15, box.getHeight() - 2);
    label.setFont(getComboBoxFont(box));
}

void BaseLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float position,
                                       float minPosition, float maxPosition, juce::Slider::SliderStyle style,
                                       juce::Slider& slider)
{
    if (style == juce::Slider::LinearBar)
    {
        g.setColour(slider.findColour(juce::Slider::thumbColourId));
        g.fillRect(juce::Rectangle<float>(static_cast<float>(x), static_cast<float>(y), position - x, static_cast<float>(height)));
        return;
    }
    juce::LookAndFeel_V2::drawLinearSlider(g, x, y, width, height, position, minPosition, maxPosition, style, slider);
}

void BaseLookAndFeel::drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height)
{
    // The tooltip window is drawn like any JUCE tooltip, in this look-and-feel's colours.
    juce::LookAndFeel_V2::drawTooltip(g, text, width, height);
}

void BaseLookAndFeel::drawCornerResizer(juce::Graphics& g, int w, int h, bool, bool)
{
    for (const auto& [k, argb] : { std::pair(4, 0xFF555555u), std::pair(5, 0xFFD3D3D3u), std::pair(8, 0xFF555555u),
                                   std::pair(9, 0xFFD3D3D3u), std::pair(12, 0xFF555555u), std::pair(13, 0xFFD3D3D3u) })
    {
        g.setColour(juce::Colour(argb));
        g.drawLine(static_cast<float>(w - k), static_cast<float>(h - 2), static_cast<float>(w - 2), static_cast<float>(h - k));
    }
}

void BaseLookAndFeel::drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                 int titleSpaceX, int titleSpaceW, const juce::Image* icon, bool)
{
    g.setColour(juce::Colour(0xFF111015));
    g.fillRect(0, 0, w, h);
    g.setFont(getAlertWindowFont().withHeight(20.0f));
    const int x0 = window.getCloseButton() != nullptr ? window.getCloseButton()->getWidth() : 0;
    int textX = x0 + titleSpaceX;
    int textW = titleSpaceW - x0;
    if (icon != nullptr && icon->getHeight() > 0)
    {
        const int iconWidth = icon->getWidth() * 20 / icon->getHeight();
        g.setOpacity(window.isActiveWindow() ? 1.0f : 0.6f);
        g.drawImageWithin(*icon, titleSpaceX, (h - 20) / 2, iconWidth + 4, 20, juce::RectanglePlacement::centred, false);
        textX += iconWidth + 4 + titleSpaceX;
        textW -= iconWidth + 4 + titleSpaceX;
    }
    juce::Font title = BaseLookAndFeel::GetPopupMenuBaseFont();
    title.setBold(true);
    g.setFont(title.withHeight(15.0f));
    g.setColour(juce::Colours::white);
    g.drawText(window.getName(), textX, (h - 20) / 2, textW, 20, juce::Justification::centredLeft, true);
}

juce::Button* BaseLookAndFeel::createDocumentWindowButton(int buttonType)
{
    if (buttonType != juce::DocumentWindow::closeButton)
        return juce::LookAndFeel_V3::createDocumentWindowButton(buttonType);
    auto* button = new juce::DrawableButton("Close", juce::DrawableButton::ImageFitted);
    button->setImages(&mCloseButtonNormal, &mCloseButtonOver, &mCloseButtonDown);
    return button;
}

} // namespace Orvessa::DuzeZeroduzOze
