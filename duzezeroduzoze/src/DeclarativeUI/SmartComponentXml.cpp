#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"

#include "basictools/CException.h"
#include "basictools/logging/CLog.h"
#include "basictools/xml_tools/XMLUtils.h"
#include "duzezeroduzoze/src/BaseLookAndFeel.h"
#include "duzezeroduzoze/src/OColour.h"
#include "duzezeroduzoze/src/Utils/XMLUtils.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cfloat>
#include <climits>
#include <cmath>
#include <mutex>
#include <optional>
#include <vector>

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

namespace {

// Faults of the description name this file, whichever source reads the attribute.
constexpr const char* kSourceFile = "duzezeroduzoze/src/DeclarativeUI/SmartComponent";
constexpr const char* kXmlUtilsFile = "duzezeroduzoze/src/Utils/XMLUtils";

std::atomic<bool> sBuiltUnderHostKind2 { false };
std::once_flag sHostKindRecorded;

[[noreturn]] void Fail(const std::string& message)
{
    throw CException(message, kSourceFile, __LINE__);
}

std::string_view ValueOf(const XmlAttribute* attribute)
{
    return { attribute->value(), attribute->value_size() };
}

// Offsets and fractions stay within what the painting code can turn into pixels.
double Bounded(double value)
{
    return std::clamp(value, -kLongestLength, kLongestLength);
}

// `value` / `extent`, 0 for a component without that extent.
double FractionOf(double value, int extent)
{
    return extent > 0 ? Bounded(value) / extent : 0.0;
}

// The attribute readers of a component element: each looks on the element, then on its style.
class ElementReader
{
public:
    ElementReader(const XmlNode* element, const XmlNode* style, SShared& shared)
        : mElement(element), mStyle(style), mShared(shared)
    {
    }

    XmlAttribute* Find(std::string_view name) const { return XMLUtils::FindAttribute(name, mElement, mStyle); }
    std::string NodeName() const
    {
        return mElement != nullptr ? std::string(mElement->name(), mElement->name_size()) : std::string();
    }
    double Expression(std::string_view text) const { return XMLUtils::EvaluateNumber(mShared, text); }
    std::optional<double> Expression(const char* name) const
    {
        const XmlAttribute* attribute = Find(name);
        if (attribute == nullptr)
            return std::nullopt;
        return Expression(ValueOf(attribute));
    }
    // "0", "1", "false", "true" and nothing else.
    std::optional<bool> StrictFlag(const char* name) const
    {
        const XmlAttribute* attribute = Find(name);
        if (attribute == nullptr)
            return std::nullopt;
        return ParseBoolAttributeValue(ValueOf(attribute), NodeName(), name);
    }
    std::optional<bool> Flag(const char* name) const
    {
        const XmlAttribute* attribute = Find(name);
        if (attribute == nullptr)
            return std::nullopt;
        return XMLUtils::GetBoolValue(ValueOf(attribute), NodeName(), name, mShared.mNumberConstants);
    }
    // A flag whose text may first name string constants.
    std::optional<bool> ConstFlag(const char* name) const
    {
        const XmlAttribute* attribute = Find(name);
        if (attribute == nullptr)
            return std::nullopt;
        return XmlTools::GetBoolAttribute(attribute, NodeName(), mShared.mNumberConstants, mShared.mStringConstants,
                                          mShared.mDollarSyntax);
    }
    std::optional<std::string> Text(const char* name) const
    {
        if (Find(name) == nullptr)
            return std::nullopt;
        return XMLUtils::GetStringAttribute(mShared, name, mElement, mStyle, "");
    }
    int Int(const char* name, int fallback) const
    {
        return XMLUtils::GetAttribute<int>(name, mElement, mStyle, fallback, mShared.mNumberConstants, INT_MAX);
    }
    float Float(const char* name, float fallback) const
    {
        return XMLUtils::GetAttribute<float>(name, mElement, mStyle, fallback, mShared.mNumberConstants, FLT_MAX);
    }
    std::optional<juce::Colour> Colour(const char* name) const
    {
        const XmlAttribute* attribute = Find(name);
        if (attribute == nullptr)
            return std::nullopt;
        return OColour::GetColourFromAttribute(attribute, mShared);
    }

private:
    const XmlNode* mElement;
    const XmlNode* mStyle;
    SShared& mShared;
};

// A whole decimal integer with an optional sign and nothing after it.
std::optional<int32_t> WholeInteger(const std::string& text)
{
    if (text.empty() || !(text[0] == '-' || text[0] == '+' || std::isdigit(static_cast<unsigned char>(text[0]))))
        return std::nullopt;
    const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
    const char* end = text.data() + text.size();
    int32_t value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// A plain decimal number, no expression.
std::optional<float> PlainDecimal(std::string_view text)
{
    float value = 0.0f;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || stop != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

bool SmartComponent::IsBuiltUnderHostKind2()
{
    return sBuiltUnderHostKind2.load(std::memory_order_relaxed);
}

void SmartComponent::PlaceFromDescription(const XmlNode* element, const XmlNode* style, SShared& shared)
{
    // The placement rules proper (sibling constants, flex items, centres, "FILL", "scale", the
    // bounds checks) take this function's place once they exist; until then the position is
    // what "x" and "y" say and the size what "w" and "h" say, else the size the creator gave.
    const ElementReader read(element, style, shared);
    if (const juce::Component* parent = getParentComponent())
    {
        shared.mNumberConstants["PW"] = parent->getWidth();
        shared.mNumberConstants["PH"] = parent->getHeight();
    }
    const auto place = [&](const char* name, int current) {
        const std::optional<double> value = read.Expression(name);
        return value.has_value() ? static_cast<int>(Bounded(*value)) : current;
    };
    const int x = place("x", getX());
    const int y = place("y", getY());
    const int w = place("w", getWidth());
    const int h = place("h", getHeight());
    if (const std::optional<bool> check = read.StrictFlag("check-bounds"))
        mCheckBounds = *check;
    if (const std::optional<bool> save = read.StrictFlag("should-save-bounds"))
        SetShouldSaveBounds(*save);
    mInitialBounds = { x, y, std::max(w, 0), std::max(h, 0) };
    setBounds(mInitialBounds);
    shared.mNumberConstants["THIS_W"] = getWidth();
    shared.mNumberConstants["THIS_H"] = getHeight();
}

void SmartComponent::InitFromNode(const XmlNode* element, SShared& shared)
{
    const std::string name = getName().toStdString();
    const XmlNode* style = element != nullptr ? UIBuilderUtils::GetStyleNode(element, shared) : nullptr;
    const ElementReader read(element, style, shared);

    if (const XmlAttribute* image = read.Find(kBgImage))
    {
        const std::string written(ValueOf(image));
        if (!SetImageAttribute(kBgImage, *read.Text(kBgImage), false))
            Fail("Can't find background image " + written + " for component " + name);
        SetSizeFromImage(kBgImage);
        SetImageAttribute(kBgImageHover, *read.Text(kBgImage), false);
    }

    PlaceFromDescription(element, style, shared);
    if (const std::optional<bool> buffered = read.StrictFlag("save-buffer-to-image"))
        setBufferedToImage(*buffered);
    if (const std::optional<bool> opaque = read.StrictFlag("is-opaque"))
        setOpaque(*opaque);

    ConfigureMainDrawable(element, style, shared);
    ConfigureStateDrawables(element, style, shared);
    ReadPaintingArea(element, style, shared);

    if (const std::optional<bool> alphaHitTest = read.StrictFlag("alpha-hit-test"))
        mHitTestByBounds = !*alphaHitTest;
    if (const XmlAttribute* threshold = read.Find("alpha-hit-test-threshold"))
    {
        if (const std::optional<float> value = PlainDecimal(ValueOf(threshold)))
            mAlphaHitTestThreshold = *value;
        else
            CLog::GetInstance()->LogMessage(kGuiCategory, CLog::kError, name, ": alpha-hit-test-threshold ",
                                            std::string(ValueOf(threshold)), " is not a number, kept ",
                                            mAlphaHitTestThreshold);
    }
    if (read.Flag("intercept-mouse") == false)
        setInterceptsMouseClicks(false, read.Flag("allow-click-on-children").value_or(false));

    const XmlAttribute* hoverImage = read.Find("hover-bg-image");
    const char* hoverImageName = hoverImage != nullptr ? "hover-bg-image" : kBgImageHover;
    if (hoverImage == nullptr)
        hoverImage = read.Find(kBgImageHover);
    if (hoverImage != nullptr && !SetImageAttribute(kBgImageHover, *read.Text(hoverImageName), false))
        Fail("Can't find background image hover " + std::string(ValueOf(hoverImage)) + " for component " + name);

    mBgImageCorners = read.Flag("bg-image-corners").value_or(false);
    // A margin as wide as the image leaves nothing to stretch.
    if (const float margin = read.Float("bg-image-margin-x", 0.0f); margin < static_cast<float>(getWidth()))
        mBgImageMarginX = margin;
    if (const float margin = read.Float("bg-image-margin-y", 0.0f); margin < static_cast<float>(getHeight()))
        mBgImageMarginY = margin;
    if (const auto colour = read.Colour("hover-color"))
        mHoverDrawable.GetBackground().SetColour(*colour);
    if (const auto colour = read.Colour("bg-disable-color"))
        mDisableDrawable.GetBackground().SetColour(*colour);
    if (const auto colour = read.Colour("text-disable-color"))
        mDisableDrawable.SetTextColour(*colour);
    if (const auto colour = read.Colour("border-disable-color"))
        mDisableDrawable.GetBorder().SetColour(*colour);
    if (const auto colour = read.Colour("disable-color"))
        mDisabledOverlayColour = *colour;
    if (const auto colour = read.Colour("opengl-overlay-color"))
        mOpenGLOverlayColour = *colour;

    if (const std::optional<bool> disable = read.ConstFlag("disable"))
        setEnabled(!*disable);
    if (const std::optional<bool> react = read.Flag("react-to-mouse-when-disabled"))
        mReactToMouseWhenDisabled = *react;
    if (const std::optional<std::string> url = read.Text("url"))
        SetUrl(*url);
    SetRotation(read.Float("rotate", 0.0f));
    if (std::optional<std::string> tooltip = read.Text("tooltip"))
        mTooltip = std::move(*tooltip);
    mTooltipDelayMs = read.Int("tooltip-delay-ms", 350);
    mTooltipOffsetX = read.Int("tooltip-offset-x", 1);
    mTooltipOffsetXLeft = read.Int("tooltip-offset-x-left", 1);
    mTooltipOffsetY = read.Int("tooltip-offset-y", 1);
    mTooltipOnLeft = read.Flag("tooltip-on-left").value_or(false);
    if (const std::optional<std::string> container = read.Text("tooltip-container"))
    {
        const auto found = shared.mComponents.find(*container);
        if (found == shared.mComponents.end())
            Fail("The tooltip container " + *container + " has not been found.");
        mTooltipContainer = found->second;
    }

    if (const std::optional<double> hide = read.Expression("hide"); hide.has_value() && *hide > 0)
        Hide();
    mClipChildren = read.StrictFlag("clip-children").value_or(false);
    if (mClipChildren)
    {
        if (read.Find("excluded-region") != nullptr)
            Fail(name + ": excluded-region and clip-children are incompatible");
        mClipInsideBorders = read.StrictFlag("clip-inside-borders").value_or(false);
    }
    setBroughtToFrontOnMouseClick(read.StrictFlag("bring-to-front-on-click").value_or(false));
    if (shared.mHosted && read.StrictFlag("hide-if-hosted") == true)
        Hide();
    if (shared.mHosted && read.StrictFlag("disable-if-hosted") == true)
        setEnabled(false);

    if (read.Flag("bg-noise") == true)
    {
        mNoise = true;
        XMLUtils::GetRequiredAttribute(read.Find("bg-noise-texture"), kXmlUtilsFile, __LINE__, "bg-noise-texture");
        SetImageAttribute("bg-noise-texture", *read.Text("bg-noise-texture"), false);
        mNoiseAlpha = read.Float("bg-noise-alpha", 1.0f);
    }

    ReadTextFitting(element, style, shared);
    ReadLookAndFeelAndEffects(element, style, shared);
    AfterInitFromNode(element, style, shared);

    std::call_once(sHostKindRecorded,
                   [&] { sBuiltUnderHostKind2.store(shared.mHostKind == 2, std::memory_order_relaxed); });
    shared.mNumberConstants.erase("THIS_W");
    shared.mNumberConstants.erase("THIS_H");
    ReadExtraDrawables(element, shared);
}

void SmartComponent::ReadPaintingArea(const XmlNode* element, const XmlNode* style, SShared& shared)
{
    const std::string name = getName().toStdString();
    const ElementReader read(element, style, shared);
    if (const std::optional<std::string> region = read.Text("excluded-region"))
    {
        const std::vector<std::string> parts = XMLUtils::SplitAtEvery(*region, ',');
        if (parts.size() != 4)
            Fail("Excluded region must explicit x, y, w & h coordinates for component " + name);
        const double w = read.Expression(parts[2]);
        const double h = read.Expression(parts[3]);
        // "c" centres the region along that side.
        const double x = parts[0] == "c" ? (getWidth() - w) / 2 : read.Expression(parts[0]);
        const double y = parts[1] == "c" ? (getHeight() - h) / 2 : read.Expression(parts[1]);
        mExcludedRegion = { static_cast<float>(FractionOf(x, getWidth())), static_cast<float>(FractionOf(y, getHeight())),
                            static_cast<float>(FractionOf(w, getWidth())),
                            static_cast<float>(FractionOf(h, getHeight())) };
    }
    if (read.Find("extend-painting-bounds-by") != nullptr)
    {
        const std::string text = *read.Text("extend-painting-bounds-by");
        if (!text.empty())
        {
            const std::vector<std::string> parts = XMLUtils::SplitAtEvery(text, ',');
            if (parts.size() != 4)
                Fail("Extended painting bounds must explicit l, t, r & b offsets for component " + name);
            const double l = read.Expression(parts[0]), t = read.Expression(parts[1]);
            const double r = read.Expression(parts[2]), b = read.Expression(parts[3]);
            mExtendedPaintingBounds = { -FractionOf(l, getWidth()), -FractionOf(t, getHeight()),
                                        1 + FractionOf(l, getWidth()) + FractionOf(r, getWidth()),
                                        1 + FractionOf(t, getHeight()) + FractionOf(b, getHeight()) };
        }
    }
}

void SmartComponent::ReadTextFitting(const XmlNode* element, const XmlNode* style, SShared& shared)
{
    const std::string name = getName().toStdString();
    const ElementReader read(element, style, shared);
    const bool fitHeight = read.Flag("fit-height-to-text").value_or(false);
    const bool fitWidth = read.Flag("fit-width-to-text").value_or(false);
    if (fitHeight && fitWidth)
        Fail(name + ": fit-height-to-text and fit-width-to-text are incompatible");
    const bool multiline = GetTextPart().GetLayoutMode() == 1;
    if (fitHeight)
    {
        if (GetTextPart().GetEllipsize())
            Fail(name + ": fit-height-to-text=\"1\" is not compatible with ellipsize=\"1\"");
        mFitHeightToText = true;
        mFitWidthToText = false;
        if (multiline)
        {
            mPaddingForFitToText = read.Int("padding-for-fit-to-text", 0);
            FitHeightToText(GetText(), 0);
        }
    }
    if (fitWidth)
    {
        if (multiline)
            Fail(name + ": fit-width-to-text and text-multiline are incompatible");
        mFitWidthToText = true;
        mFitHeightToText = false;
        mPaddingForFitToText = read.Int("padding-for-fit-to-text", 0);
        FitWidthToText();
    }

    const std::optional<std::string> popup = read.Text("popup-position");
    if (!popup.has_value() || popup->empty())
        return;
    const std::vector<std::string> parts = XMLUtils::SplitAtEvery(*popup, ',');
    if (parts.size() != 2)
        Fail("Poupup position must be defined as a string \"x,y\" for component " + name);
    const std::optional<int32_t> x = WholeInteger(parts[0]);
    const std::optional<int32_t> y = WholeInteger(parts[1]);
    if (!x.has_value() || !y.has_value())
        Fail("x and y position for popup must be integers for component " + name);
    mPopupPosition = { *x, *y };
}

void SmartComponent::ReadLookAndFeelAndEffects(const XmlNode* element, const XmlNode* style, SShared& shared)
{
    const XmlNode* lookAndFeelNode = element != nullptr ? element->first_node("lookandfeel") : nullptr;
    if (lookAndFeelNode == nullptr && style != nullptr)
        lookAndFeelNode = style->first_node("lookandfeel");
    if (lookAndFeelNode != nullptr)
    {
        auto lookAndFeel = std::make_unique<BaseLookAndFeel>(getName().toStdString(), getLookAndFeel());
        lookAndFeel->InitFromXML(lookAndFeelNode, shared);
        // The component lets the old one go before it is destroyed.
        setLookAndFeel(lookAndFeel.get());
        mOwnLookAndFeel = std::move(lookAndFeel);
    }
    if (auto effects = ComponentFXStack::ReadFromXml(*this, element, style, shared))
        mEffects = std::move(effects);
}

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
