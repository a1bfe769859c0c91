#pragma once
// Reader of an instrument's engine contents and parameter description: item lists (named,
// written item by item or generated from a numeric range), mapping tables and parameter mappings.

#include "basictools/CException.h"
#include "basictools/math/mapping/PotardMappingValue.h"
#include "basictools/stlutils/utils.h"
#include "basictools/xml_tools/xml_tools.h"
#include "wrapperlib/src/Macros/ArithmeticExpression.h"
#include "wrapperlib/src/OrvessaProcessor/ItemList.h"

#include <tsl/robin_map.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Orvessa::WrapperLib {

class ParameterDescriptors;

class ContentLoader
{
public:
    // The reading state of one description document, handed to every reader.
    struct SPredefinedInfo
    {
        // Named item lists, including the generated ones under their "__From..." keys. The lists
        // belong to the parameter descriptions.
        tsl::robin_map<std::string, ItemList*, TransparentStringHash, std::equal_to<>> mItemLists;
        NumericConstants mNumericConstants;
        ConstantsMap mStringConstants;
        // Where new item lists and mapping tables are kept; not owned.
        ParameterDescriptors* mParameterDescriptors = nullptr;

        // The list registered under exactly `name`, or null.
        ItemList* FindItemList(std::string_view name) const;
    };

    // Most items one list may hold: generated ranges and merges past it are refused, so a
    // description cannot make the plug-in allocate without bound.
    static constexpr std::size_t kMaxItemCount = 100000;

    // The list an item-list element describes: the named list itself for a lone reference, the
    // shared generated list for a lone range, else a new list read item by item. With
    // `processorValuesRequired`, an item without "processorvalue" in a list that has explicit
    // values is refused instead of warned about.
    static ItemList* ReadUnversionnedItemList(const XmlNode& node, SPredefinedInfo& info, std::string_view listName,
                                              bool processorValuesRequired);

    // Expands an "item" node with "from" ("to" and optional "text", or "nb" and optional "step")
    // into `list`, or, without a list, into the shared list of the range's key. `counter` is the
    // value of the next automatic item, before and after. `listName` starts every error message.
    static ItemList* GetPrecomputedFromToList(ItemList* list, const XmlNode& node, std::string_view listName,
                                              SPredefinedInfo& info, int32_t& counter);

    // Appends `source` to `target`, continuing the target's automatic numbering. Lists with
    // explicit values are refused.
    static void AppendItemList(ItemList& target, const ItemList& source);

    // Registers every "mapping-table" child of `description` as a table mapping of the
    // parameter descriptions.
    static void ReadMappingTables(const XmlNode& description, SPredefinedInfo& info);

    // The mapping that the attributes of a parameter node describe, or none when the node has no
    // mapping attribute. `parameterName` names the parameter in required-attribute errors.
    static std::optional<MappingTools::PotardMappingValue> ReadMapping(const XmlNode& node, const SPredefinedInfo& info,
                                                                       std::string_view parameterName = {});

    // The processor value after the last one of `list` (0 for an empty list); refused when it
    // would leave the 32-bit range, with `context` starting the message.
    static int32_t ValueAfterLast(const ItemList& list, std::string_view context);

    // Whether an <if> block is read: its evaluated condition, truncated, must be 0 or 1.
    static bool IsConditionMet(double value)
    {
        const double truncated = std::trunc(value);
        if (truncated == 0.0)
            return false;
        if (truncated == 1.0)
            return true;
        ORV_THROW("<if>: constant must evaluate to 0 or 1.");
    }
};

} // namespace Orvessa::WrapperLib
