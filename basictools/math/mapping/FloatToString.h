#pragma once
// A value's display text, with a given number of decimals or with a number chosen from the
// value's magnitude.

#include <cstdint>
#include <string>

namespace Orvessa::MappingTools {

// A negative precision picks the decimals by magnitude: 0 from 100 up, 1 from 10, 2 from 1, 3
// from 0.0005, and 2 below that. Rounds half away from zero and never prints "-0".
std::string FloatToString(int32_t precision, float value);

} // namespace Orvessa::MappingTools
