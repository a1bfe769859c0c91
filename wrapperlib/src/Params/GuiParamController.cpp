#include "wrapperlib/src/Params/GuiParamController.h"

namespace Orvessa::WrapperLib {

GuiParamController::GuiParamController(IParamManager& manager, uint32_t paramId, uint32_t ownOrigin)
    : mManager(manager), mParamId(paramId), mOwnOrigin(ownOrigin)
{
}

GuiParamController::~GuiParamController()
{
    mManager.UnregisterController(mParamId, this);
}

void GuiParamController::OnParamChanged(uint32_t id, const ParamValue& value, uint32_t origin)
{
    if (origin == mOwnOrigin || id != mParamId)
        return;
    if (origin == kOriginMidiAssignment)
        OnMidiAssignmentChanged(value);
    else
        OnValueChanged(value);
}

} // namespace Orvessa::WrapperLib
