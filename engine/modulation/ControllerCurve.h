#pragma once
// How the processor shapes a controller value through one of its response curves
// ("VelocityCurve", "AfterTouchCurve", "ModWheelCurve", "KbdCurve"): the curve tool's value for
// the controller, which also reports where on the curve the value fell.

#include "engine/modulation/FunctionTool.h"

#include <cstdint>

namespace Orvessa::Processor {

using ControllerCurveTool = dsp::FunctionTool<4, false>;

// The curve's value for a controller value in 0..1 (pressure, mod wheel). Reads the points as
// of the tool's last block and writes its "FeedbackPositionInSegment" and "FeedbackNextPoint".
float EvaluateControllerCurve(ControllerCurveTool& curve, float value) noexcept;

// A 7-bit MIDI value (velocity, key number) as the curves take it: value / 127.
float EvaluateControllerCurve7Bit(ControllerCurveTool& curve, uint8_t value) noexcept;

} // namespace Orvessa::Processor
