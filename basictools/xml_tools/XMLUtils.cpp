#include "basictools/xml_tools/XMLUtils.h"

#include "basictools/CException.h"

#include <string>

namespace Orvessa::XMLUtils {

XmlAttribute* GetRequiredAttribute(XmlAttribute* attribute, const char* file, int line, std::string_view name,
                                   std::string_view context)
{
    if (attribute != nullptr)
        return attribute;
    std::string message;
    if (!context.empty())
        message.append(context).append(": ");
    message.append("Attribute (").append(name).append(") required not defined");
    throw CException(message, file, line);
}

} // namespace Orvessa::XMLUtils
