#include "engine/modulation/ControllerCurve.h"

namespace Orvessa::Processor {

float EvaluateControllerCurve(ControllerCurveTool& curve, float value) noexcept
{
    return curve.Evaluate(value);
}

float EvaluateControllerCurve7Bit(ControllerCurveTool& curve, uint8_t value) noexcept
{
    return curve.Evaluate(static_cast<float>(value) / 127.0f);
}

} // namespace Orvessa::Processor
