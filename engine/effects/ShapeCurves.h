#pragma once
// The distortion's sixteen static transfer curves (codes 0 to 15), their continuous
// antiderivatives for first-order antiderivative anti-aliasing, and the make-up gain that keeps a
// curve's level steady as the drive grows. Pure functions: any thread may call them.

#include <cstdint>

namespace Orvessa::dsp {

inline constexpr uint32_t kShapeCurveCount = 16;
// Make-up entries per curve: entry i belongs to a total drive of 3 i - 60 dB.
inline constexpr uint32_t kCompensationEntries = 42;
// Curve 7's antiderivative is defined up to this magnitude; beyond it inputs are clamped.
inline constexpr float kFoldCurveLimit = 124.75f;

// A curve from (x0, y0) to (x1, y1) whose curvature is k: k < 0 is steep at the first point,
// k > 0 at the second, 0 is straight; the result stays between y0 and y1.
float ExpSegment(float x0, float y0, float x1, float y1, float k, float x) noexcept;

// f of the curve at x; a code outside 0..15 passes x unchanged.
float ShapeCurve(uint32_t code, float x) noexcept;

// A continuous F with F' = f (the additive constant is free); 0 for a code outside 0..15.
float ShapeCurveIntegral(uint32_t code, float x) noexcept;

// Make-up gain in dB for a total drive in dB, read from the curve's table with linear
// interpolation; drives below -60 dB read the first entry and drives from +60 dB on the entry of
// +60 dB (the tables end there). 0 dB for a code outside 0..15.
float CompensationGainDb(uint32_t code, float driveDb) noexcept;

// The last input of a channel's anti-aliased shaping and F of it under the current curve.
struct AntiderivativeState
{
    float previousInput = 0.0f;
    float previousIntegral = 0.0f;

    // After a change of curve: F of the remembered input under the new one.
    void Recompute(uint32_t code) noexcept;
};

// One sample through first-order antiderivative anti-aliasing: (F(x) - F(xp)) / (x - xp), or
// f((x + xp) / 2) when the two are within 1e-4; state moves on to x.
float ShapeAntiAliased(uint32_t code, float x, AntiderivativeState& state) noexcept;

// count samples replaced by f in place.
void ShapeCurveBlock(uint32_t code, float* samples, uint32_t count) noexcept;

} // namespace Orvessa::dsp
