#include "wrapperlib/src/Params/BaseParameter.h"

#include "wrapperlib/src/Params/ParamListenerRegistry.h"

namespace Orvessa::WrapperLib {

const std::vector<std::string>& NoItems()
{
    static const std::vector<std::string> none;
    return none;
}

BaseParameter::BaseParameter(uint32_t id, std::string name, bool discrete, const std::vector<std::string>* items,
                             std::string units, float defaultValue, ParamListenerRegistry* registry)
    : mName(std::move(name)),
      mUnits(std::move(units)),
      mItems(items != nullptr ? items : &NoItems()),
      mRegistry(registry),
      mId(id),
      mDefault(defaultValue),
      mDiscrete(discrete)
{
}

void BaseParameter::UpdateValue(ParamValue&& value, uint32_t origin, int32_t mode)
{
    mChangePending = mChangePending || !value.IsFloat() || !(value == mValue);
    if (&value != &mValue)
        mValue = std::move(value);
    SetValue(mValue, origin);
    if (mode == kNotifyAlways || (mode == kNotifyWhenChanged && mChangePending))
    {
        mChangePending = false;
        NotifyListeners(mValue, origin);
    }
}

void BaseParameter::NotifyListeners(const ParamValue& value, uint32_t origin)
{
    if (mRegistry != nullptr)
        mRegistry->NotifyParamListeners(mId, value, origin);
}

} // namespace Orvessa::WrapperLib
