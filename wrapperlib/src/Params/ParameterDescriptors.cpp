#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include "basictools/CException.h"

namespace Orvessa::WrapperLib {

ParameterDescriptors::ParameterDescriptors() = default;

ParameterDescriptors::~ParameterDescriptors() = default;

ItemList* ParameterDescriptors::AddItemList()
{
    return mItemLists.emplace_back(std::make_unique<ItemList>()).get();
}

void ParameterDescriptors::AddCustomMapping(const std::string& name,
                                            std::unique_ptr<MappingTools::IPotardMappingCustom> mapping)
{
    if (mCustomMappings.contains(name))
        ORV_THROW("Custom mapping '" + name + "' already defined");
    mCustomMappings.emplace(name, std::move(mapping));
}

const MappingTools::IPotardMappingCustom* ParameterDescriptors::GetCustomMapping(std::string_view name) const
{
    const auto found = mCustomMappings.find(name);
    return found == mCustomMappings.end() ? nullptr : found->second.get();
}

} // namespace Orvessa::WrapperLib
