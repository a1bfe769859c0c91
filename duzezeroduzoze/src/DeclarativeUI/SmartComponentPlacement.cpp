#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"

#include "basictools/CException.h"
#include "duzezeroduzoze/src/DeclarativeUI/ComponentNames.h"
#include "duzezeroduzoze/src/OrvessaImageManager.h"
#include "duzezeroduzoze/src/Utils/XMLUtils.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <string>

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

namespace {

bool Has(const char* name, const XmlNode* element, const XmlNode* style)
{
    return XMLUtils::FindAttribute(name, element, style) != nullptr;
}

double Number(SShared& shared, const char* name, const XmlNode* element, const XmlNode* style)
{
    return XMLUtils::EvaluateNumber(shared, XMLUtils::GetStringAttribute(shared, name, element, style, {}));
}

double Constant(const SShared& shared, const char* name)
{
    const auto it = shared.mNumberConstants.find(name);
    return it == shared.mNumberConstants.end() ? 0.0 : it->second;
}

std::string Decimal(double value)
{
    return std::to_string(value);
}

std::string_view ElementName(const XmlNode* element)
{
    return element == nullptr ? std::string_view() : std::string_view(element->name(), element->name_size());
}

} // namespace

void SmartComponent::SetPlacementConstants(SShared& shared) const
{
    juce::Component* parent = getParentComponent();
    if (parent == nullptr)
        return;
    shared.mNumberConstants["PW"] = parent->getWidth();
    shared.mNumberConstants["PH"] = parent->getHeight();
    auto* owner = dynamic_cast<SmartComponent*>(parent);
    if (owner == nullptr || owner->mChildren.empty())
        return;
    const auto& children = owner->mChildren;
    const auto previous = std::find_if(children.begin(), children.end(),
                                       [&](const ChildEntry& e) { return e.name == owner->mLastAddedChildName; });
    if (previous == children.end() || previous->child == nullptr)
        ORV_THROW("Error when getting previous component of component " + getName().toStdString());
    const juce::Rectangle<int> b = previous->child->getBounds();
    shared.mNumberConstants["PXB"] = b.getX();
    shared.mNumberConstants["PXE"] = b.getRight();
    shared.mNumberConstants["PXC"] = b.getX() + b.getWidth() / 2;
    shared.mNumberConstants["PYB"] = b.getY();
    shared.mNumberConstants["PYE"] = b.getBottom();
    shared.mNumberConstants["PYC"] = b.getY() + b.getHeight() / 2;
}

void SmartComponent::ReadFlexItem(const XmlNode* element, const XmlNode* style, SShared& shared)
{
    auto* parent = dynamic_cast<SmartComponent*>(getParentComponent());
    if (parent == nullptr || !parent->IsFlexContainer())
        return;
    const auto readInt = [&](const char* name, int32_t defaultValue) {
        return XMLUtils::GetAttribute<int>(name, element, style, defaultValue, shared.mNumberConstants, INT_MAX);
    };
    mFlexOrder = readInt("flex-order", 0);
    mFlex = readInt("flex", -1);
    mMinWidth = readInt("min-width", 0);
    mMaxWidth = readInt("max-width", -1);
    mMinHeight = readInt("min-height", 0);
    mMaxHeight = readInt("max-height", -1);
    mFlexMarginLeft = readInt("flex-margin-left", 0);
    mFlexMarginRight = readInt("flex-margin-right", 0);
    mFlexMarginTop = readInt("flex-margin-top", 0);
    mFlexMarginBottom = readInt("flex-margin-bottom", 0);
    mForceScaleResize = XMLUtils::GetAttributeBool("force-scale-resize", element, style, true, shared.mNumberConstants);
    const std::string align = XMLUtils::GetStringAttribute(shared, "align-self", element, style, "auto-align");
    const std::optional<int> alignment = ComponentNames::AlignSelfValue(align);
    if (!alignment.has_value())
        ORV_THROW(align + ": '" + align + "' doesn't exist.");
    mAlignSelf = *alignment;
}

SmartComponent::SPlacement SmartComponent::ComputePlacement(const XmlNode* element, const XmlNode* style,
                                                            SShared& shared) const
{
    const std::string name = getName().toStdString();
    const std::string scaleFault = name + ": 'scale' is available only when using an image to deduce the size.";

    // The image's size, or what the component's creator gave it.
    double imageW = getWidth(), imageH = getHeight();
    if (Has(kBgImage, element, style) && !GetImageAttributeValue(kBgImage).empty())
    {
        imageW = imageH = -1;
        const std::string value = XMLUtils::GetStringAttribute(shared, kBgImage, element, style, {});
        const std::string stored = GetImageAttributeValue(kBgImage);
        if (juce::String(value).endsWithIgnoreCase(".svg"))
        {
            if (juce::Drawable* drawable = OrvessaImageManager::GetInstance()->GetDrawable(stored))
            {
                imageW = drawable->getDrawableBounds().getWidth();
                imageH = drawable->getDrawableBounds().getHeight();
            }
        }
        else if (int w = 0, h = 0; GetImageSize(kBgImage, w, h))
        {
            imageW = w;
            imageH = h;
        }
    }

    SPlacement p;
    double defaultW = imageW, defaultH = imageH;
    const bool offsetX = Has("offset-x", element, style), offsetY = Has("offset-y", element, style);
    if (offsetX || offsetY)
    {
        p.x = offsetX ? Number(shared, "offset-x", element, style) + Constant(shared, "PXE") : Constant(shared, "PXB");
        p.y = offsetY ? Number(shared, "offset-y", element, style) + Constant(shared, "PYE") : Constant(shared, "PYB");
        defaultW = Constant(shared, "PXE") - Constant(shared, "PXB");
        defaultH = Constant(shared, "PYE") - Constant(shared, "PYB");
    }

    const bool hasX = Has("x", element, style), hasY = Has("y", element, style);
    bool centreX = false, centreY = false;
    if (Has("center-x", element, style) && !offsetX && !hasX)
    {
        p.x = Number(shared, "center-x", element, style);
        centreX = true;
    }
    if (Has("center-y", element, style) && !offsetY && !hasY)
    {
        p.y = Number(shared, "center-y", element, style);
        centreY = true;
    }
    if (p.x == -1 && !hasX)
        ORV_THROW(name + ": Attribute (x) required not defined");
    if (hasX)
        p.x = Number(shared, "x", element, style);
    if (p.y == -1 && !hasY)
        ORV_THROW(name + ": Attribute (y) required not defined");
    if (hasY)
        p.y = Number(shared, "y", element, style);

    const auto fill = [&](double position, double extent, bool centre) {
        const double room = extent - position;
        shared.mNumberConstants["FILL"] = centre ? 2 * std::min(room, position) : room;
    };
    fill(p.x, Constant(shared, "PW"), centreX);
    bool derivedW = false;
    const bool hasW = Has("w", element, style);
    if (defaultW == -1 && !hasW)
        ORV_THROW(name + ": Attribute (w) required not defined");
    if (hasW)
    {
        if (XMLUtils::GetStringAttribute(shared, "w", element, style, {}) == "scale")
            derivedW = true;
        else
            p.w = Number(shared, "w", element, style);
    }
    else
        p.w = defaultW;

    fill(p.y, Constant(shared, "PH"), centreY);
    const bool hasH = Has("h", element, style);
    if (defaultH == -1 && !hasH)
        ORV_THROW(name + ": Attribute (h) required not defined");
    const bool imageKnown = imageW > 0 && imageH > 0;
    if (hasH)
    {
        if (XMLUtils::GetStringAttribute(shared, "h", element, style, {}) == "scale")
        {
            if (!imageKnown)
                ORV_THROW(scaleFault);
            if (derivedW)
                ORV_THROW(name + ": can't use 'scale' for both w and h.");
            p.h = p.w * imageH / imageW;
        }
        else
            p.h = Number(shared, "h", element, style);
    }
    else
        p.h = defaultH;

    if (!(p.h > 0))
        ORV_THROW("Height is negative or null for component " + name + " (h=" + Decimal(p.h) + ")");
    if (derivedW)
    {
        if (!imageKnown)
            ORV_THROW(scaleFault);
        p.w = p.h * imageW / imageH;
    }
    if (!(p.w > 0))
        ORV_THROW("Width is negative or null for component " + name + " (w=" + Decimal(p.w) + ")");
    if (centreX)
        p.x -= p.w * 0.5;
    if (centreY)
        p.y -= p.h * 0.5;
    // Bounds become ints: anything they cannot hold is refused rather than cut into nonsense.
    for (const double v : { p.x, p.y, p.w, p.h, p.x + p.w, p.y + p.h })
        if (!std::isfinite(v) || v <= double(INT_MIN) || v >= double(INT_MAX))
            ORV_THROW("Bounds out of range for component " + name + " (x=" + Decimal(p.x) + ",y=" + Decimal(p.y)
                      + ",w=" + Decimal(p.w) + ",h=" + Decimal(p.h) + ")");
    return p;
}

void SmartComponent::ReadScalingMode(const XmlNode* element, const XmlNode* style, SShared& shared)
{
    const bool resizingGiven = Has("is-resizing", element, style);
    const bool resizing = resizingGiven && Number(shared, "is-resizing", element, style) > 0;
    const XmlAttribute* desktopAttribute = XMLUtils::FindAttribute("using-desktop-scale", element, style);
    const bool desktop = desktopAttribute != nullptr
                         && ParseBoolAttributeValue(desktopAttribute->value(), ElementName(element), "using-desktop-scale");
    const bool scale = XMLUtils::GetAttributeBool("using-scale", element, style, false, shared.mNumberConstants);
    if (!resizingGiven && desktopAttribute == nullptr && !scale)
        return;
    if (scale && desktop)
        ORV_THROW(getName().toStdString() + ": Can't use both 'using-scale' and 'using-desktop-scale'");
    mLayoutMode = scale ? kLayoutScale : desktop ? kLayoutDesktopScale : resizing ? kLayoutResizing : kLayoutNone;
}

void SmartComponent::ApplyPlacement(const SPlacement& p, SShared& shared)
{
    const std::string name = getName().toStdString();
    if (juce::Component* parent = getParentComponent(); parent != nullptr && shared.mBoundsChecking && mCheckBounds)
    {
        const std::string parentName = parent->getName().toStdString();
        if (p.x < 0)
            ORV_THROW("Position X is negative for component " + name + " (x=" + Decimal(p.x) + ")");
        if (p.y < 0)
            ORV_THROW("Position Y is negative for component " + name + " (y=" + Decimal(p.y) + ")");
        if (p.x + p.w > parent->getWidth())
            ORV_THROW("Horizontal Bounds Failure: " + name + " (x:" + Decimal(p.x) + ",w:" + Decimal(p.w) + ",right:"
                      + Decimal(p.x + p.w) + ") Parent : " + parentName + " (w:" + std::to_string(parent->getWidth())
                      + ")\n");
        if (p.y + p.h > parent->getHeight())
            ORV_THROW("Vertical Bounds Failure: " + name + " (y:" + Decimal(p.y) + ",h:" + Decimal(p.h) + ",bot:"
                      + Decimal(p.y + p.h) + ") Parent : " + parentName + " (h:" + std::to_string(parent->getHeight())
                      + ")\n");
    }
    mInitialBounds = { static_cast<int>(p.x), static_cast<int>(p.y), static_cast<int>(p.w), static_cast<int>(p.h) };
    setBounds(mInitialBounds);
    shared.mNumberConstants["THIS_W"] = getWidth();
    shared.mNumberConstants["THIS_H"] = getHeight();
}

void SmartComponent::PlaceFromNode(const XmlNode* element, const XmlNode* style, SShared& shared)
{
    SetPlacementConstants(shared);
    ReadFlexItem(element, style, shared);
    const SPlacement placement = ComputePlacement(element, style, shared);
    if (const XmlAttribute* check = XMLUtils::FindAttribute("check-bounds", element, style))
        mCheckBounds = ParseBoolAttributeValue(check->value(), ElementName(element), "check-bounds");
    if (const XmlAttribute* save = XMLUtils::FindAttribute("should-save-bounds", element, style))
        SetShouldSaveBounds(ParseBoolAttributeValue(save->value(), ElementName(element), "should-save-bounds"));
    ReadScalingMode(element, style, shared);
    ApplyPlacement(placement, shared);
}

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
