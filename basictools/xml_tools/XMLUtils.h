#pragma once
// Attribute checks of the editor's XML utilities that the core readers share.

#include "basictools/xml_tools/xml_tools.h"

#include <string_view>

namespace Orvessa::XMLUtils {

// Returns `attribute` when present; otherwise throws CException at `file`:`line` with
// [context ": "] "Attribute (" name ") required not defined".
XmlAttribute* GetRequiredAttribute(XmlAttribute* attribute, const char* file, int line, std::string_view name,
                                   std::string_view context = {});

} // namespace Orvessa::XMLUtils
