#include "duzezeroduzoze/src/DeclarativeUI/SShared.h"

#include "basictools/CException.h"
#include "duzezeroduzoze/src/Utils/XMLUtils.h"

namespace Orvessa::DuzeZeroduzOze::UIBuilderUtils {

const XmlNode* GetStyleNode(const XmlNode* element, const DeclarativeUI::SShared& shared)
{
    const XmlAttribute* attribute = XMLUtils::FindAttribute("predefined-style", element, nullptr);
    if (attribute == nullptr)
        return nullptr;
    const std::string name = shared.Substitute({ attribute->value(), attribute->value_size() });
    const auto found = shared.mPredefinedStyles.find(name);
    if (found == shared.mPredefinedStyles.end())
        ORV_THROW("Style " + name + " not existing");
    return found->second;
}

} // namespace Orvessa::DuzeZeroduzOze::UIBuilderUtils
