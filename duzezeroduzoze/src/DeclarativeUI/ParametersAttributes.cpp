#include "duzezeroduzoze/src/DeclarativeUI/ParametersAttributes.h"

#include "basictools/CException.h"
#include "duzezeroduzoze/src/DeclarativeUI/SShared.h"
#include "duzezeroduzoze/src/Utils/XMLUtils.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

namespace {

// Parameter ids are slot × 1,000,000 + index, so no family of one slot can be longer.
constexpr int64_t kMaxFamilySize = 1'000'000;

std::string_view ValueOf(const XmlAttribute* attribute)
{
    return { attribute->value(), attribute->value_size() };
}

std::string NodeName(const XmlNode* element)
{
    return { element->name(), element->name_size() };
}

int AtoiOf(const XmlAttribute* attribute)
{
    return std::atoi(std::string(ValueOf(attribute)).c_str());
}

int ReadRangeEnd(const XmlNode* element, const char* name, const char* constant, SShared& shared)
{
    const int value = AtoiOf(
        XMLUtils::GetRequiredAttribute(XMLUtils::FindAttribute(name, element, nullptr), __FILE__, __LINE__, name));
    shared.mNumberConstants[constant] = value;
    return value;
}

void ReadFamily(const XmlNode* element, const XmlAttribute* family, const std::string& componentName, SShared& shared,
                SParameterAttribute& record)
{
    const int first = ReadRangeEnd(element, "param-idx-min", "PARAM_MIN", shared);
    const int last = ReadRangeEnd(element, "param-idx-max", "PARAM_MAX", shared);
    if (!shared.mStringConstants.contains("PARAM_IDX"))
        ORV_THROW(std::string("PARAM_IDX") + " need to be defined as string when using multi-param");

    const int64_t count = int64_t { last } - first + 1;
    if (count < 0)
        ORV_THROW("Component " + componentName + " : param-idx-max " + std::to_string(last)
                  + " is below param-idx-min " + std::to_string(first) + " - 1");
    if (count > kMaxFamilySize)
        ORV_THROW("Component " + componentName + " : the range from param-idx-min " + std::to_string(first)
                  + " to param-idx-max " + std::to_string(last) + " is too large");

    record.paramIds.reserve(record.paramIds.size() + static_cast<std::size_t>(count));
    record.paramTitles.reserve(record.paramTitles.size() + static_cast<std::size_t>(count));
    for (int64_t index = first; index <= last; ++index)
    {
        XMLUtils::SetStringConstant("PARAM_IDX", std::to_string(index), shared.mStringConstants, shared.mDollarSyntax);
        SingleParameterAttribute single = ReadSingleParameterAttribute(element, componentName, family, shared);
        record.paramIds.push_back(static_cast<uint32_t>(single.paramId));
        record.paramTitles.push_back(std::move(single.text));
    }
}

void ReadTooltipAttributes(const XmlNode* element, const XmlNode* style, const SShared& shared,
                           SParameterAttribute& record)
{
    const std::string nodeName = NodeName(element);
    if (const XmlAttribute* tooltip = XMLUtils::FindAttribute("param-tooltip", element, style))
        record.tooltipEnabled = std::atoi(shared.Substitute(ValueOf(tooltip)).c_str()) > 0;
    if (const XmlAttribute* popup = XMLUtils::FindAttribute("param-tooltip-popup", element, style))
        record.tooltipPopupMode = XmlTools::GetBoolAttribute(popup, nodeName, shared.mNumberConstants,
                                                             shared.mStringConstants, shared.mDollarSyntax)
                                      ? 1
                                      : 0;
    if (const XmlAttribute* description = XMLUtils::FindAttribute("param-tooltip-desc", element, style))
        record.tooltipShowDescription = XMLUtils::GetBoolValue(ValueOf(description), nodeName, "param-tooltip-desc",
                                                               shared.mNumberConstants);
}

void AddParameterChild(const XmlNode* child, const std::string& componentName, SShared& shared, bool strict,
                       std::size_t baseCount, std::vector<uint32_t>& paramIds, std::vector<std::string>& paramTitles)
{
    const XmlAttribute* param =
        XMLUtils::GetRequiredAttribute(XMLUtils::FindAttribute("param", child, nullptr), __FILE__, __LINE__, "param");
    const std::string text = shared.Substitute(ValueOf(param));
    const auto id = static_cast<uint32_t>(ResolveParameterId(componentName, shared, text, false));

    const XmlAttribute* titleAttribute = XMLUtils::FindAttribute("title", child, nullptr);
    if (titleAttribute == nullptr)
    {
        paramIds.push_back(id);
        return;
    }
    if (paramTitles.size() != paramIds.size())
        ORV_THROW("Component " + componentName
                  + " : You cannot add multiple_params with a title after multiple_params without title.");
    std::string title = shared.Substitute(ValueOf(titleAttribute));
    const auto found = std::find(paramTitles.begin(), paramTitles.end(), title);
    if (found == paramTitles.end())
    {
        paramTitles.push_back(std::move(title));
        paramIds.push_back(id);
        return;
    }
    const auto position = static_cast<std::size_t>(found - paramTitles.begin());
    if (strict && position >= baseCount)
        ORV_THROW("Component " + componentName
                  + " : There are multiple_params nodes sharing the same title, this seems to be a typo.");
    paramIds[position] = id;
}

void VisitParameterChildren(const XmlNode* parent, const std::string& componentName, SShared& shared, bool strict,
                            std::vector<uint32_t>& paramIds, std::vector<std::string>& paramTitles)
{
    const std::size_t baseCount = paramTitles.size();
    // Loops and conditions of the description are not expanded here: children are taken as written.
    for (const XmlNode* child = parent->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string_view name(child->name(), child->name_size());
        if (name == "params")
            AddMultipleParameterNodes(child, componentName, shared, paramIds, paramTitles);
        else if (name == "multiple_params")
            AddParameterChild(child, componentName, shared, strict, baseCount, paramIds, paramTitles);
    }
}

} // namespace

int32_t ResolveParameterId(const std::string& componentName, SShared& shared, const std::string& text, bool internal)
{
    if (shared.mParamIdResolver)
    {
        const int32_t id = shared.mParamIdResolver(componentName, text, internal);
        if (id != -1)
            return id;
    }
    if (shared.mStrictParamIds)
        ORV_THROW("Param id not found " + text);
    try
    {
        return std::stoi(text, nullptr, 10);
    }
    catch (const std::exception&)
    {
        return -1;
    }
}

SingleParameterAttribute ReadSingleParameterAttribute(const XmlNode* element, const std::string& componentName,
                                                      const XmlAttribute* attribute, SShared& shared)
{
    if (attribute == nullptr)
        ORV_THROW("No parameter attribute for node " + componentName);
    SingleParameterAttribute result;
    result.text = shared.Substitute(ValueOf(attribute));
    if (const XmlAttribute* internal = XMLUtils::FindAttribute("internal", element, nullptr))
        result.internal = AtoiOf(internal) > 0;
    result.paramId = ResolveParameterId(componentName, shared, result.text, result.internal);
    return result;
}

SParameterAttribute ReadParameterAttributes(const XmlNode* element, const std::string& componentName, SShared& shared,
                                            const std::string& mainAttributeName)
{
    SParameterAttribute record;
    record.generator = shared.mParamControllerGenerator;

    if (const XmlAttribute* family = XMLUtils::FindAttribute("multi-param", element, nullptr))
        ReadFamily(element, family, componentName, shared, record);

    AddMultipleParameterNodes(element, componentName, shared, record.paramIds, record.paramTitles);

    if (const XmlAttribute* main = XMLUtils::FindAttribute(mainAttributeName, element, nullptr))
    {
        SingleParameterAttribute single = ReadSingleParameterAttribute(element, componentName, main, shared);
        record.paramText = std::move(single.text);
        record.paramId = single.paramId;
        record.internal = single.internal;
    }
    else if (!record.paramIds.empty())
    {
        record.paramId = static_cast<int32_t>(record.paramIds.front());
    }

    const XmlNode* style = UIBuilderUtils::GetStyleNode(element, shared);
    ReadTooltipAttributes(element, style, shared, record);
    return record;
}

void AddMultipleParameterNodes(const XmlNode* element, const std::string& componentName, SShared& shared,
                               std::vector<uint32_t>& paramIds, std::vector<std::string>& paramTitles)
{
    if (const XmlNode* style = UIBuilderUtils::GetStyleNode(element, shared))
        VisitParameterChildren(style, componentName, shared, false, paramIds, paramTitles);
    VisitParameterChildren(element, componentName, shared, true, paramIds, paramTitles);
}

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
