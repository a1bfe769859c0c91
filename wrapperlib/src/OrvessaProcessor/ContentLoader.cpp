#include "wrapperlib/src/OrvessaProcessor/ContentLoader.h"
#include "wrapperlib/src/OrvessaProcessor/XmlText.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "basictools/math/mapping/TablePotardMapping.h"
#include "basictools/xml_tools/XMLUtils.h"
#include "wrapperlib/src/OrvessaProcessor/ReadItemListNodes.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <cerrno>
#include <cfloat>
#include <cstdlib>
#include <limits>
#include <memory>
#include <sstream>
#include <vector>

namespace Orvessa::WrapperLib {

namespace {

constexpr int64_t kMaxValue = std::numeric_limits<int32_t>::max();

ParameterDescriptors& Descriptors(const ContentLoader::SPredefinedInfo& info)
{
    if (info.mParameterDescriptors == nullptr)
        ORV_THROW("Internal error: no parameter descriptions to hold item lists and mapping tables.");
    return *info.mParameterDescriptors;
}

// A range end or step as the whole number it stands for; refused outside the 32-bit range, where
// truncation is undefined.
int32_t ToInt32(double value, std::string_view attribute, const std::string& context)
{
    if (!(value > -2147483649.0 && value < 2147483648.0))
        ORV_THROW(context + ": '" + std::string(attribute) + "' out of range.");
    return static_cast<int32_t>(value);
}

// The "first-processor-value" attribute: a whole decimal number in the 32-bit range.
int32_t ReadFirstValue(const XmlAttribute* attribute, const std::string& context)
{
    const std::string text = AttributeText(attribute);
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || errno == ERANGE || value < std::numeric_limits<int32_t>::min()
        || value > kMaxValue)
        ORV_THROW(context + ": 'first-processor-value' must be an integer: " + text);
    return static_cast<int32_t>(value);
}

[[noreturn]] void ThrowTooManyItems(const std::string& context)
{
    ORV_THROW(context + ": item list can't hold more than " + std::to_string(ContentLoader::kMaxItemCount) + " items.");
}

float ToFloat(double value, std::string_view attribute, std::string_view context)
{
    if (!(value >= -FLT_MAX && value <= FLT_MAX))
    {
        std::string message(context);
        if (!message.empty())
            message += ": ";
        ORV_THROW(message + "'" + std::string(attribute) + "' out of range.");
    }
    return static_cast<float>(value);
}

std::vector<float> ReadTableValues(const std::string& name, const std::string& text)
{
    std::vector<float> values;
    const char* position = text.c_str();
    while (*position != '\0')
    {
        if (*position == 'f' || *position == ',' || *position == ' ' || *position == '\t')
        {
            ++position;
            continue;
        }
        char* end = nullptr;
        const float value = std::strtof(position, &end);
        // An infinity or NaN would make the mapping produce them for every knob position.
        if (end == position || !std::isfinite(value))
            ORV_THROW("mapping-table '" + name + "': Can't convert value to float: " + std::string(position));
        values.push_back(value);
        position = end;
    }
    return values;
}

} // namespace

ItemList* ContentLoader::SPredefinedInfo::FindItemList(std::string_view name) const
{
    const auto found = mItemLists.find(name);
    return found == mItemLists.end() ? nullptr : found->second;
}

ItemList* ContentLoader::ReadUnversionnedItemList(const XmlNode& node, SPredefinedInfo& info, std::string_view listName,
                                                  bool processorValuesRequired)
{
    const XmlNode* first = node.first_node();
    if (first != nullptr && first->next_sibling() == nullptr)
    {
        if (NodeName(*first) == "item_list")
        {
            const std::string name
                = AttributeText(XMLUtils::GetRequiredAttribute(first->first_attribute("name"), __FILE__, __LINE__, "name"));
            ItemList* named = info.FindItemList(name);
            if (named == nullptr)
                ORV_THROW("Item List " + name + " not existing");
            return named;
        }
        if (NodeName(*first) == "item" && first->first_attribute("from") != nullptr)
        {
            int32_t counter = 0;
            return GetPrecomputedFromToList(nullptr, *first, listName, info, counter);
        }
    }

    ItemList* list = Descriptors(info).AddItemList();
    std::size_t children = 0;
    for (const XmlNode* child = first; child != nullptr; child = child->next_sibling())
        ++children;
    list->mTexts.reserve(children);
    list->mValues.reserve(children);
    int32_t counter = 0;
    ReadItemListNodes reader(info, listName, *list, counter, processorValuesRequired);
    reader(node);
    return list;
}

ItemList* ContentLoader::GetPrecomputedFromToList(ItemList* list, const XmlNode& node, std::string_view listName,
                                                  SPredefinedInfo& info, int32_t& counter)
{
    const XmlAttribute* from = node.first_attribute("from");
    const XmlAttribute* to = node.first_attribute("to");
    const XmlAttribute* textAttribute = node.first_attribute("text");
    const XmlAttribute* nb = node.first_attribute("nb");
    const XmlAttribute* stepAttribute = node.first_attribute("step");
    const XmlAttribute* firstValueAttribute = node.first_attribute("first-processor-value");
    if (from == nullptr)
        ORV_THROW("Internal error in GetPrecomputedFromToList.");
    const std::string context(listName);
    if (to != nullptr)
    {
        if (nb != nullptr)
            ORV_THROW(context + ": 'to' and 'nb' are mutually exclusive.");
        if (stepAttribute != nullptr)
            ORV_THROW(context + ": 'to' and 'step' can't be used together. Use 'step' and 'nb' instead.");
    }
    else if (nb == nullptr)
    {
        ORV_THROW(context + ": 'from' requires 'to' or 'nb'.");
    }

    const auto evaluate = [&info](const XmlAttribute* attribute) {
        return ArithmeticExpression::Evaluate(AttributeText(attribute), info.mNumericConstants);
    };
    const std::string text = textAttribute != nullptr ? AttributeText(textAttribute) : std::string();

    // "to" form: whole numbers from `first` to `last`; "nb" form: `count` numbers from `start` by `step`.
    int32_t first = 0;
    int32_t last = 0;
    float start = 0.0f;
    double step = 1.0;
    bool whole = true;
    int64_t count = 0;
    std::string key;
    if (to != nullptr)
    {
        first = ToInt32(evaluate(from), "from", context);
        last = ToInt32(evaluate(to), "to", context);
        count = (last >= first ? int64_t(last) - first : int64_t(first) - last) + 1;
        key = "__From" + std::to_string(first) + "_To" + std::to_string(last);
    }
    else
    {
        start = ToFloat(evaluate(from), "from", context);
        if (stepAttribute != nullptr)
            step = evaluate(stepAttribute);
        const double nbValue = evaluate(nb);
        if (nbValue < 0.0)
            ORV_THROW(context + ": 'nb' can't be negative.");
        if (nbValue > double(kMaxItemCount))
            ThrowTooManyItems(context);
        count = static_cast<int64_t>(nbValue);
        whole = step == std::floor(step) && start == std::floor(start);
        if (whole)
            key = "__From" + std::to_string(ToInt32(start, "from", context)) + "_Step"
                + std::to_string(ToInt32(step, "step", context)) + "_Nb" + std::to_string(count);
        else
            key = "__From" + std::to_string(double(start)) + "_Step" + std::to_string(step) + "_Nb"
                + std::to_string(count);
    }
    if (!text.empty())
        key += "_" + text;

    if (ItemList* known = info.FindItemList(key))
    {
        ItemList* result = known;
        if (list != nullptr)
        {
            AppendItemList(*list, *known);
            result = list;
        }
        counter = ValueAfterLast(*result, context);
        return result;
    }

    const std::size_t present = list != nullptr ? list->mTexts.size() : 0;
    if (present + count > kMaxItemCount)
        ThrowTooManyItems(context);
    const int32_t firstValue = firstValueAttribute != nullptr ? ReadFirstValue(firstValueAttribute, context) : counter;
    // The counter ends one past the last value and must stay a 32-bit value too.
    if (firstValue + count > kMaxValue)
        ORV_THROW(context + ": processor values out of range.");

    ItemList* result = list;
    if (result == nullptr)
    {
        result = Descriptors(info).AddItemList();
        info.mItemLists.emplace(key, result);
    }
    result->mTexts.reserve(present + count);
    result->mValues.reserve(present + count);
    double running = start;
    for (int64_t i = 0; i < count; ++i)
    {
        if (to != nullptr)
        {
            result->mTexts.push_back(text + std::to_string(last >= first ? first + i : first - i));
        }
        else
        {
            std::ostringstream number;
            number << static_cast<float>(whole ? std::trunc(running) : running);
            result->mTexts.push_back(text + number.str());
            running += step;
        }
        result->mValues.push_back(static_cast<int32_t>(firstValue + i));
    }
    counter = static_cast<int32_t>(firstValue + count);
    return result;
}

void ContentLoader::AppendItemList(ItemList& target, const ItemList& source)
{
    if (!target.mAutomaticValues || !source.mAutomaticValues)
        ORV_THROW("Can't use item_list with processor_value attributes when it's not the only node.");
    if (&target == &source)
    {
        const ItemList copy = source;
        AppendItemList(target, copy);
        return;
    }
    if (target.mTexts.size() + source.mTexts.size() > kMaxItemCount)
        ORV_THROW("Item list can't hold more than " + std::to_string(kMaxItemCount) + " items.");
    const int64_t shift = static_cast<int64_t>(target.mValues.size());
    for (const int32_t value : source.mValues)
        if (value + shift > kMaxValue)
            ORV_THROW("Item list processor values out of range.");

    target.mTexts.insert(target.mTexts.end(), source.mTexts.begin(), source.mTexts.end());
    target.mValues.reserve(target.mValues.size() + source.mValues.size());
    for (const int32_t value : source.mValues)
        target.mValues.push_back(static_cast<int32_t>(value + shift));
}

void ContentLoader::ReadMappingTables(const XmlNode& description, SPredefinedInfo& info)
{
    for (const XmlNode* table = description.first_node("mapping-table"); table != nullptr;
         table = table->next_sibling("mapping-table"))
    {
        const std::string name
            = AttributeText(XMLUtils::GetRequiredAttribute(table->first_attribute("name"), __FILE__, __LINE__, "name"));
        const std::string values
            = AttributeText(XMLUtils::GetRequiredAttribute(table->first_attribute("values"), __FILE__, __LINE__, "values"));
        // The table's own invalid_argument (empty or not increasing) passes through unchanged.
        auto mapping = std::make_unique<MappingTools::TablePotardMapping>(ReadTableValues(name, values));
        Descriptors(info).AddCustomMapping(name, std::move(mapping));
    }
}

std::optional<MappingTools::PotardMappingValue> ContentLoader::ReadMapping(const XmlNode& node,
                                                                           const SPredefinedInfo& info,
                                                                           std::string_view parameterName)
{
    XmlAttribute* const name = node.first_attribute("mapping");
    XmlAttribute* const min = node.first_attribute("mapping-min");
    XmlAttribute* const max = node.first_attribute("mapping-max");
    const XmlAttribute* const table = node.first_attribute("mapping-table");
    const XmlAttribute* const precision = node.first_attribute("mapping-precision");
    const XmlAttribute* const finetune = node.first_attribute("mapping-precision-finetune");
    const XmlAttribute* const flipped = node.first_attribute("mapping-flipped");

    MappingTools::PotardMappingValue mapping;
    if (name != nullptr || min != nullptr || max != nullptr)
    {
        if (table != nullptr)
            ORV_THROW("mapping-table is not compatible with mapping, mapping-min, and mapping-max.");
        const std::string mappingName = name != nullptr ? AttributeText(name) : "linear";
        mapping = info.mLoader != nullptr ? info.mLoader->CreateMapping(mappingName)
                                          : MappingTools::CreatePotardMapping(mappingName, -1, 0.0f, 1.0f);
        if (!mapping.mIsAbsolute)
        {
            XMLUtils::GetRequiredAttribute(min, __FILE__, __LINE__, "mapping-min", parameterName);
            XMLUtils::GetRequiredAttribute(max, __FILE__, __LINE__, "mapping-max", parameterName);
            mapping.mMin = ToFloat(ArithmeticExpression::Evaluate(AttributeText(min), info.mNumericConstants), "mapping-min",
                                   parameterName);
            mapping.mMax = ToFloat(ArithmeticExpression::Evaluate(AttributeText(max), info.mNumericConstants), "mapping-max",
                                   parameterName);
        }
    }
    else if (table != nullptr)
    {
        const std::string tableName = AttributeText(table);
        const MappingTools::IPotardMappingCustom* custom = info.mParameterDescriptors != nullptr
            ? info.mParameterDescriptors->GetCustomMapping(tableName)
            : nullptr;
        if (custom == nullptr)
            ORV_THROW("mapping-table '" + tableName + "' not found.");
        mapping.SetCustomMapping(*custom);
    }
    else
    {
        return std::nullopt;
    }

    if (precision != nullptr)
    {
        // Display decimals only: text that is not a number reads 0, as it always has.
        mapping.mPrecision = ReadLeadingInt(AttributeText(precision));
        const int fine = finetune != nullptr ? ReadLeadingInt(AttributeText(finetune)) : -1;
        mapping.mPrecisionFinetune = fine != -1 ? fine : mapping.mPrecision;
    }
    if (flipped != nullptr)
        mapping.mFlipped = GetBoolAttribute(flipped, NodeName(node));
    return mapping;
}

int32_t ContentLoader::ValueAfterLast(const ItemList& list, std::string_view context)
{
    if (list.mValues.empty())
        return 0;
    if (list.mValues.back() == kMaxValue)
        ORV_THROW(std::string(context) + ": processor values out of range.");
    return list.mValues.back() + 1;
}

} // namespace Orvessa::WrapperLib
