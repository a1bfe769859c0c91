#include "wrapperlib/src/VST3/BaseController.h"

namespace Orvessa::WrapperLib {

void BaseController::RunPreMixerTransitions()
{
}

void BaseController::RunPostMixerFades(int32_t)
{
}

} // namespace Orvessa::WrapperLib
