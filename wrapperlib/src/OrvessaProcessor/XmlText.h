#pragma once
// The texts of parsed nodes and attributes, which RapidXML keeps unterminated in the document.

#include "basictools/xml_tools/xml_tools.h"

#include <string>
#include <string_view>

namespace Orvessa::WrapperLib {

inline std::string AttributeText(const XmlAttribute* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}

inline std::string_view AttributeView(const XmlAttribute* attribute)
{
    return std::string_view(attribute->value(), attribute->value_size());
}

inline std::string_view NodeName(const XmlNode& node)
{
    return std::string_view(node.name(), node.name_size());
}

} // namespace Orvessa::WrapperLib
