#pragma once
// Creation of value mappings from a mapping code (engine modules, UI components) or from a
// mapping name with arguments as written in description files, e.g. "X(2)" or "StToFreq(8.1758,128)".

#include "basictools/math/mapping/PotardMappingValue.h"

#include <cstdint>
#include <string>

namespace Orvessa::MappingTools {

// Codes shared by both deliverables: the same code builds the same mapping in each.
enum EMappingCode : int32_t
{
    kCodeNone = 0, // Linear with the range forced to 0..1
    kCodeLinear = 1,
    kCodeX = 2,
    kCodeInvX = 3,
    kCodeExp = 4,
    kCodeBipolarExp = 5,
    kCodeBipolarX = 6,
    kCodeBipolarVariableCenterInvPow = 7,
    kCodePotA = 8,
    kCodeEnveloppeTime = 9,
    kCodeMixerTime = 10,
    kCodeVuMeter = 11,
    kCodeHarmonic = 12,
    kCodeReverse = 13,
    kCodePiecewiseLinear = 14,
    kCodeInverse = 15,
    kCodeStToFreq = 16,
};

// Throws CException for an unknown code or for arguments that would make the mapping produce
// NaN or infinity.
PotardMappingValue CreatePotardMapping(int code, int precision, float min, float max, float order, float center);

// name is Type, Type(order) or Type(order,center). Throws CException for an unknown type, badly
// formed arguments, or arguments the mapping refuses.
PotardMappingValue CreatePotardMapping(const std::string& name, int precision, float min, float max);

// Null when the code and arguments make a usable mapping, else the reason (a fixed text).
const char* CheckPotardMapping(int code, float order, float center) noexcept;

// As CreatePotardMapping by code, for callers that must not throw (the audio thread): builds
// into out without allocating, or returns false and leaves out untouched.
bool TryCreatePotardMapping(int code, int precision, float min, float max, float order, float center,
    PotardMappingValue& out) noexcept;

} // namespace Orvessa::MappingTools
