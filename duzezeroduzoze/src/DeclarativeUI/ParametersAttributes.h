#pragma once
// Which plug-in parameters a component's element names: singly, as a numbered family, or as
// child elements, turned into parameter ids once while the editor is built.

#include "basictools/xml_tools/xml_tools.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

class IParameterControllerGenerator;
class SShared;

struct SParameterAttribute
{
    std::string paramText;
    int32_t paramId = -1;
    bool internal = false;
    std::vector<uint32_t> paramIds;
    // Shorter than paramIds when some entries carry no title.
    std::vector<std::string> paramTitles;
    bool tooltipEnabled = true;
    // 0 or 1; 2 leaves the component's own setting.
    int32_t tooltipPopupMode = 2;
    bool tooltipShowDescription = true;
    IParameterControllerGenerator* generator = nullptr;
};

struct SingleParameterAttribute
{
    std::string text;
    int32_t paramId = -1;
    bool internal = false;
};

// Throws CException on a malformed family, an unknown text under strict ids, or a malformed child.
SParameterAttribute ReadParameterAttributes(const XmlNode* element, const std::string& componentName, SShared& shared,
                                            const std::string& mainAttributeName);

// `attribute` belongs to `element`; null throws.
SingleParameterAttribute ReadSingleParameterAttribute(const XmlNode* element, const std::string& componentName,
                                                      const XmlAttribute* attribute, SShared& shared);

// The resolver's id; else, without strict ids, the text's leading decimal number, or −1.
int32_t ResolveParameterId(const std::string& componentName, SShared& shared, const std::string& text, bool internal);

// Appends the parameters of the "multiple_params" children (also inside "params" children and
// the element's style) to both lists; a titled child replaces the entry of the same title.
void AddMultipleParameterNodes(const XmlNode* element, const std::string& componentName, SShared& shared,
                               std::vector<uint32_t>& paramIds, std::vector<std::string>& paramTitles);

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
