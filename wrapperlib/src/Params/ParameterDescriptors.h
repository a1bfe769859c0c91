#pragma once
// The parameter descriptions of one instrument: for now the item lists and the named table
// mappings that its parameters refer to, owned here for the descriptions' whole life.

#include "basictools/math/mapping/IPotardMappingCustom.h"
#include "wrapperlib/src/OrvessaProcessor/ItemList.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Orvessa::WrapperLib {

class ParameterDescriptors
{
public:
    ParameterDescriptors();
    ~ParameterDescriptors();
    ParameterDescriptors(const ParameterDescriptors&) = delete;
    ParameterDescriptors& operator=(const ParameterDescriptors&) = delete;

    // A new empty list (automatic values), kept alive as long as the descriptions.
    ItemList* AddItemList();

    // Takes `mapping` over under `name`; parameters refer to it from then on. A second mapping
    // under the same name throws CException "Custom mapping '<name>' already defined".
    void AddCustomMapping(const std::string& name, std::unique_ptr<MappingTools::IPotardMappingCustom> mapping);
    // The mapping registered under `name`, or null.
    const MappingTools::IPotardMappingCustom* GetCustomMapping(std::string_view name) const;

private:
    // Pointers to the lists are handed out, so each list keeps its own allocation.
    std::vector<std::unique_ptr<ItemList>> mItemLists;
    std::map<std::string, std::unique_ptr<MappingTools::IPotardMappingCustom>, std::less<>> mCustomMappings;
};

} // namespace Orvessa::WrapperLib
