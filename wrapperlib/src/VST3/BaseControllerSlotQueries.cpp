// What the rest of the program asks the controller about its slots and parameters, on the
// table the calling thread uses.

#include "wrapperlib/src/VST3/BaseController.h"

#include "wrapperlib/src/Params/InstrumentParamDescArray.h"

namespace Orvessa::WrapperLib {

std::optional<ParamSlotInfo> BaseController::GetParamSlotInfo(uint32_t slot)
{
    if (slot >= kSlotCount)
        return std::nullopt;
    const ERecordSet set = ChosenRecordSet();
    return ParamSlotInfo { &mSlots[set][slot], &GetHostParameters(set), InstrumentParamDescArray::GetInstance(), slot,
                           set == kLoadingRecords };
}

bool BaseController::IsSlotGuiVisible(uint32_t index) const
{
    return index < kSlotGuiFlagCount && (mSlotGuiFlags[index].load() & 1u) != 0;
}

void BaseController::SetSlotGuiFlag(uint32_t index, bool set)
{
    if (index < kSlotGuiFlagCount)
        mSlotGuiFlags[index].store(set ? 1u : 0u);
}

std::optional<float> BaseController::GetParamValueByName(const std::string& name)
{
    const std::optional<uint32_t> id = GetParamIdByName(GetSlotInstrumentId(0u), name);
    const BaseParameter* param = id ? GetParamObject(*id) : nullptr;
    if (param == nullptr || !param->GetValue().IsFloat())
        return std::nullopt;
    return param->GetValue().GetFloat();
}

void BaseController::SetParamValue(uint32_t id, float value)
{
    ParamValue pushed(value);
    PushParamValue(2, id, pushed);
}

bool BaseController::GetParamData(uint32_t id, size_t& size, const void*& data, bool& touched)
{
    touched = false;
    if (!GetParamData(id, size, data))
        return false;
    touched = GetParamObject(id)->IsTouched();
    return true;
}

} // namespace Orvessa::WrapperLib
