#include "wrapperlib/src/OrvessaProcessor/ReadItemListNodes.h"
#include "wrapperlib/src/OrvessaProcessor/XmlText.h"

#include "basictools/CException.h"
#include "basictools/logging/CLog.h"
#include "basictools/stlutils/utils.h"
#include "basictools/xml_tools/XMLUtils.h"
#include "wrapperlib/src/Macros/ArithmeticExpression.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace Orvessa::WrapperLib {

namespace {

} // namespace

ReadItemListNodes::ReadItemListNodes(ContentLoader::SPredefinedInfo& info, std::string_view listName, ItemList& list,
                                     int32_t& counter, bool processorValuesRequired)
    : mInfo(info)
    , mListName(listName)
    , mList(list)
    , mCounter(counter)
    , mProcessorValuesRequired(processorValuesRequired)
{
}

void ReadItemListNodes::operator()(const XmlNode& node)
{
    for (const XmlNode* child = node.first_node(); child != nullptr; child = child->next_sibling())
    {
        const std::string_view name = NodeName(*child);
        if (name == "item")
            ReadItem(*child);
        else if (name == "if")
            ReadCondition(*child);
        else if (name == "item_list")
            ReadReference(*child);
    }
}

void ReadItemListNodes::ReadItem(const XmlNode& item)
{
    if (item.first_attribute("from") != nullptr)
    {
        ContentLoader::GetPrecomputedFromToList(&mList, item, mListName, mInfo, mCounter);
        return;
    }

    std::string text = AttributeText(XMLUtils::GetRequiredAttribute(item.first_attribute("text"), __FILE__, __LINE__, "text"));
    if (text.size() > kMaxItemTextLength)
        ORV_THROW("Item too long " + text);
    if (mCounter == std::numeric_limits<int32_t>::max())
        ORV_THROW(std::string(mListName) + ": processor values out of range.");

    // The value is read before anything is stored, so that texts and values stay parallel.
    const XmlAttribute* const processorValue = item.first_attribute("processorvalue");
    int32_t value = mCounter;
    if (processorValue != nullptr)
    {
        mList.mAutomaticValues = false;
        value = ReadProcessorValue(item, *processorValue);
    }
    else if (!mList.mAutomaticValues)
    {
        CLog::GetInstance()->LogMessage("description", CLog::kError, "Node ", NodeName(item), " in ", mListName,
            " uses item without specifying the value for the processor\n"
            "If you prefer to have automatic values use just never set the processor value for any of the items and "
            "values will be starting at zero like an enumeration ");
    }
    mList.mTexts.push_back(std::move(text));
    mList.mValues.push_back(value);

    if (mProcessorValuesRequired && !mList.mAutomaticValues && processorValue == nullptr)
        XMLUtils::GetRequiredAttribute(nullptr, __FILE__, __LINE__, "processorvalue");
    ++mCounter;
}

int32_t ReadItemListNodes::ReadProcessorValue(const XmlNode& item, const XmlAttribute& attribute) const
{
    const std::string text = AttributeText(&attribute);
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    bool valid = end != text.c_str() && std::isfinite(number);
    for (; valid && *end != '\0'; ++end)
        valid = std::isspace(static_cast<unsigned char>(*end)) != 0;
    if (!valid)
        ORV_THROW(std::string(mListName) + ": processorvalue is not a number: " + text);

    // Outside the 32-bit range truncation is undefined; such a value is no engine value either.
    const bool inRange = number > -2147483649.0 && number < 2147483648.0;
    const int32_t value = inRange ? static_cast<int32_t>(number) : 0;
    if (!inRange || static_cast<float>(number) != static_cast<float>(value))
    {
        const std::string reason = " uses a non int discrete value, the items should be mapped to int values for the processor";
        CLog::GetInstance()->LogMessage("description", CLog::kError, "Node ", NodeName(item), " in ", mListName, reason);
        throw CException(std::string(mListName) + reason, "operator()", __LINE__);
    }
    return value;
}

void ReadItemListNodes::ReadCondition(const XmlNode& condition)
{
    const std::string constant = AttributeText(
        XMLUtils::GetRequiredAttribute(condition.first_attribute("constant"), __FILE__, __LINE__, "constant", "if"));
    const std::string resolved = ResolveConstant(constant, mInfo.mStringConstants);
    if (ContentLoader::IsConditionMet(ArithmeticExpression::Evaluate(resolved, mInfo.mNumericConstants)))
        (*this)(condition);
}

void ReadItemListNodes::ReadReference(const XmlNode& reference)
{
    if (reference.first_attribute("version") != nullptr)
        ORV_THROW(std::string(mListName) + ": can't have versionned item_list inside another item_list.");
    const std::string name
        = AttributeText(XMLUtils::GetRequiredAttribute(reference.first_attribute("name"), __FILE__, __LINE__, "name"));
    const ItemList* named = mInfo.FindItemList(name);
    if (named == nullptr)
        ORV_THROW("Item List " + name + " not existing");
    ContentLoader::AppendItemList(mList, *named);
    mCounter = ContentLoader::ValueAfterLast(mList, mListName);
}

} // namespace Orvessa::WrapperLib
