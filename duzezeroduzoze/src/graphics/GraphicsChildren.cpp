#include "duzezeroduzoze/src/graphics/GraphicsChildren.h"

#include "basictools/CException.h"
#include "basictools/xml_tools/XMLUtils.h"
#include "duzezeroduzoze/src/Utils/XMLUtils.h"
#include "duzezeroduzoze/src/graphics/DrawableImage.h"
#include "duzezeroduzoze/src/graphics/DrawableLine.h"
#include "duzezeroduzoze/src/graphics/ODrawable.h"

namespace Orvessa::DuzeZeroduzOze {

std::vector<std::unique_ptr<IDrawable>> ReadGraphicsChildren(const XmlNode* graphics, DeclarativeUI::SShared& shared,
                                                             float width, float height,
                                                             IDrawable::RepaintHandler* handler)
{
    std::vector<std::unique_ptr<IDrawable>> drawables;
    ReadGraphicsChildren(graphics, shared, width, height, handler, drawables);
    return drawables;
}

void ReadGraphicsChildren(const XmlNode* graphics, DeclarativeUI::SShared& shared, float width, float height,
                          IDrawable::RepaintHandler* handler, std::vector<std::unique_ptr<IDrawable>>& into)
{
    for (const XmlNode* child = graphics->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        XMLUtils::GetRequiredAttribute(XMLUtils::FindAttribute("title", child, nullptr), __FILE__, __LINE__, "title");
        const std::string title = XMLUtils::GetStringAttribute(shared, "title", child, nullptr, "");
        const XmlNode* style = UIBuilderUtils::GetStyleNode(child, shared);
        const std::string_view element(child->name(), child->name_size());
        std::unique_ptr<IDrawable> drawable;
        if (element == "drawable")
            drawable = std::make_unique<ODrawable>(title);
        else if (element == "line")
            drawable = std::make_unique<DrawableLine>(title);
        else if (element == "drawable-image")
            drawable = std::make_unique<DrawableImage>(title);
        else
            throw CException("Unknown drawable type : " + std::string(element) + " for drawable " + title,
                             "GetSmartComponentAttribute", __LINE__);
        drawable->SetArea({ 0.0f, 0.0f, width, height });
        drawable->SetAttributes(child, style, shared, "", true);
        drawable->SetRepaintHandler(handler);
        into.push_back(std::move(drawable));
    }
}

} // namespace Orvessa::DuzeZeroduzOze
