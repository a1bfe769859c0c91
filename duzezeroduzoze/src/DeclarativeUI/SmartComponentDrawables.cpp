#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"

#include "basictools/CException.h"
#include "duzezeroduzoze/src/Utils/XMLUtils.h"
#include "duzezeroduzoze/src/graphics/DrawableImage.h"
#include "duzezeroduzoze/src/graphics/DrawableLine.h"
#include "duzezeroduzoze/src/graphics/GraphicsChildren.h"

#include <array>

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

std::unique_ptr<IDrawable> SmartComponent::CopyDrawable(const IDrawable* source)
{
    if (source == nullptr)
        return nullptr;
    // The image first: it is a composite too.
    if (const auto* image = dynamic_cast<const DrawableImage*>(source))
        return std::make_unique<DrawableImage>(*image);
    if (const auto* composite = dynamic_cast<const ODrawable*>(source))
        return std::make_unique<ODrawable>(*composite);
    if (const auto* line = dynamic_cast<const DrawableLine*>(source))
        return std::make_unique<DrawableLine>(*line);
    throw CException("Can't copy drawable " + source->GetTitle() + ": Unknown drawable type.", "CopyDrawable",
                     __LINE__);
}

void SmartComponent::ConfigureMainDrawable(const XmlNode* element, const XmlNode* style, SShared& shared)
{
    SetBounds({ 0.0f, 0.0f, static_cast<float>(getWidth()), static_cast<float>(getHeight()) });
    SetAttributes(element, style, shared, "", false);
}

void SmartComponent::ConfigureStateDrawables(const XmlNode* element, const XmlNode* style, SShared& shared)
{
    if (XMLUtils::HasAttributeWithPrefix("hover-", element, style))
    {
        mHoverDrawable.SetAttributes(element, style, shared, "hover-", false);
        SetRepaintsOnMouseActivity(true);
    }
    if (XMLUtils::HasAttributeWithPrefix("disable-", element, style))
        mDisableDrawable.SetAttributes(element, style, shared, "disable-", false);
}

void SmartComponent::ReadExtraDrawables(const XmlNode* element, SShared& shared)
{
    const XmlNode* graphics = element != nullptr ? element->first_node("graphics") : nullptr;
    if (graphics == nullptr)
        return;
    // Expressions inside "graphics" describe this component, never its siblings.
    shared.mNumberConstants["PW"] = getWidth();
    shared.mNumberConstants["PH"] = getHeight();
    static constexpr std::array kSiblingConstants { "PXB", "PXE", "PXC", "PYB", "PYE", "PYC", "FILL" };
    for (const char* name : kSiblingConstants)
        shared.mNumberConstants.erase(name);
    ReadGraphicsChildren(graphics, shared, static_cast<float>(getWidth()), static_cast<float>(getHeight()), this,
                         mExtraDrawables);
}

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
